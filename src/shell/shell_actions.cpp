/*
 * Supplies the action that reads the desktop: it takes the wallpaper of the first screen, or
 * nothing without a screen, and passes it to the controller if that still exists.
 */
#include "shell/shell_actions.h"

#include "controller/studio.h"
#include "platform/desktop.h"

#include <QPointer>

ShellActions studioActions() {
    ShellActions actions;
    actions.readDesktop = [](Studio& studio) -> QCoro::Task<void> {
        const QPointer<Studio> open(&studio);
        const std::shared_ptr<Desktop> desktop = studio.platform().desktop;
        const QList<DesktopScreen> screens = desktop->screens();
        const std::optional<QUrl> shown =
            screens.isEmpty() ? std::nullopt : desktop->wallpaper(screens.first());
        if (open)
            open->refreshDesktop(shown);
        co_return;
    };
    return actions;
}
