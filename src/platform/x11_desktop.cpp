#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "platform/external_program.h"

#include <QFileInfo>

void X11Desktop::setWallpaper(const QString& file, const DesktopScreen&) {
    const QString path = QFileInfo(file).absoluteFilePath();
    if (const QString feh = ExternalProgram::find(QStringLiteral("feh")); !feh.isEmpty()) {
        ExternalProgram::check(feh, {QStringLiteral("--bg-fill"), path});
    } else if (const QString xwallpaper = ExternalProgram::find(QStringLiteral("xwallpaper"));
               !xwallpaper.isEmpty()) {
        ExternalProgram::check(xwallpaper, {QStringLiteral("--zoom"), path});
    } else {
        throw NoteError(
            QStringLiteral("Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."));
    }
    lastSet_ = path;
}

// The root window holds only pixels; what Halvea set last is all that is known.
std::optional<QUrl> X11Desktop::wallpaper(const DesktopScreen&) const {
    if (lastSet_.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(lastSet_);
}
