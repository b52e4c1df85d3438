/*
 * Sets the wallpaper through feh or, where that is missing, xwallpaper, and notes the path
 * afterwards. Reading it back asks feh's own record first and then that note. Neither direction
 * uses the screen argument.
 */
#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "platform/desktop_state.h"
#include "platform/external_program.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<void> X11Desktop::setWallpaper(QString file, DesktopScreen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // Taken before the program starts, so the noted time is not later than anything that program
    // writes.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    if (const QString feh = ExternalProgram::find(QStringLiteral("feh")); !feh.isEmpty()) {
        auto setting = ExternalProgram::check(feh, {QStringLiteral("--bg-fill"), path});
        co_await std::move(setting);
    } else if (const QString xwallpaper = ExternalProgram::find(QStringLiteral("xwallpaper"));
               !xwallpaper.isEmpty()) {
        auto setting = ExternalProgram::check(xwallpaper, {QStringLiteral("--zoom"), path});
        co_await std::move(setting);
    } else {
        throw NoteError(
            QStringLiteral("Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."));
    }
    // Reached only when the awaited program call has not thrown, so a failed attempt leaves the
    // earlier note as it was.
    note_.remember(path, started);
}

// The root window holds only pixels. feh notes what it shows, before it ends; otherwise what
// Halvea set last is all that is known.
QCoro::Task<std::optional<QUrl>> X11Desktop::wallpaper(DesktopScreen) const {
    if (!ExternalProgram::find(QStringLiteral("feh")).isEmpty()) {
        if (const std::optional<NotedPicture> shown = fehPicture(QDir::homePath()))
            co_return QUrl::fromLocalFile(shown->path);
    }
    co_return note_.shown(std::nullopt);
}
