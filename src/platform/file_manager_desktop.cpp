#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "platform/desktop_state.h"
#include "platform/external_program.h"

#include <QFileInfo>
#include <QStandardPaths>

// pcmanfm-qt 1.2 draws nothing at all in its "zoom" mode; "stretch" fills the screen as well.
const FileManagerDesktop::Program FileManagerDesktop::lxqt = {
    "pcmanfm-qt", "--wallpaper-mode=stretch",
    [](const QString& configHome, int) { return pcmanfmQtPicture(configHome); }};
const FileManagerDesktop::Program FileManagerDesktop::lxde = {"pcmanfm", "--wallpaper-mode=crop",
                                                              pcmanfmPicture};

QCoro::Task<void> FileManagerDesktop::setWallpaper(QString file, DesktopScreen) {
    const QString name = QString::fromLatin1(program_.name);
    const QString program = ExternalProgram::find(name);
    if (program.isEmpty())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt ") + name + u'.');
    const QString path = QFileInfo(file).absoluteFilePath();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    auto setting = ExternalProgram::check(program, {QStringLiteral("--set-wallpaper"), path,
                                                    QString::fromLatin1(program_.modeArgument)});
    co_await std::move(setting);
    note_.remember(path, started);
}

// The file manager notes its wallpaper in its settings, pcmanfm a moment after it was told.
QCoro::Task<std::optional<QUrl>> FileManagerDesktop::wallpaper(DesktopScreen screen) const {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    co_return note_.shown(program_.noted(config, screen.index));
}
