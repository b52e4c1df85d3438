#include "controller/studio.h"
#include "model/files.h"
#include "platform/network_path.h"
#include "platform/platform.h"
#include "platform/reduced_motion.h"
#include "platform/single_instance.h"
#include "platform/system_events.h"
#include "screens/shell_actions.h"
#include "shell/menubar.h"
#include "shell/popover.h"
#include "shell/scheduler.h"
#include "shell/status_item.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    // A second start hands over to the running one before anything else is built.
    SingleInstance instance(SingleInstance::defaultFolder(), Files::productionRoot(false));
    if (!instance.claim()) {
        const QCoreApplication core(argc, argv);
        return instance.askToShow(5s) ? 0 : 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvea"));
    QApplication::setApplicationVersion(QStringLiteral(HALVEA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("halvea"));
    QApplication::setQuitOnLastWindowClosed(false);
    instance.listen();

    Menubar::Parts parts;
    parts.open = [](bool trial) {
        Files files = Files::production(trial);
        Platform platform = Platform::system(files);
        return std::make_unique<Studio>(std::move(files), std::move(platform));
    };
    parts.actions = studioActions();
    parts.events = std::make_shared<SessionEvents>();
    parts.network = std::make_shared<SystemNetworkPath>();
    parts.motion = ReducedMotion::system();
    parts.scheduler = std::make_shared<QtScheduler>();
    parts.statusItem = [](QMenu* menu) -> std::unique_ptr<StatusItem> {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            return std::make_unique<TrayItem>(menu);
        return std::make_unique<StatusWindow>();
    };
    parts.quit = [] { QCoreApplication::quit(); };

    Menubar menubar(std::move(parts));
    menubar.popover()->setShadow(Popover::compositing());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &menubar, &Menubar::teardown);
    QObject::connect(&instance, &SingleInstance::showRequested, &menubar, &Menubar::showMenu);
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &menubar, &Menubar::launch);
    return app.exec();
}
