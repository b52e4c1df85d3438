#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "platform/external_program.h"

#include <QFileInfo>

// pcmanfm-qt 1.2 draws nothing at all in its "zoom" mode; "stretch" fills the screen as well.
const FileManagerDesktop::Program FileManagerDesktop::lxqt = {"pcmanfm-qt",
                                                              "--wallpaper-mode=stretch"};
const FileManagerDesktop::Program FileManagerDesktop::lxde = {"pcmanfm", "--wallpaper-mode=crop"};

QCoro::Task<void> FileManagerDesktop::setWallpaper(QString file, DesktopScreen) {
    const QString name = QString::fromLatin1(program_.name);
    const QString program = ExternalProgram::find(name);
    if (program.isEmpty())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt ") + name + u'.');
    const QString path = QFileInfo(file).absoluteFilePath();
    auto setting = ExternalProgram::check(program, {QStringLiteral("--set-wallpaper"), path,
                                                    QString::fromLatin1(program_.modeArgument)});
    co_await std::move(setting);
    lastSet_ = path;
}

// What Halvea set last is all that is known.
QCoro::Task<std::optional<QUrl>> FileManagerDesktop::wallpaper(DesktopScreen) const {
    if (lastSet_.isEmpty())
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(lastSet_);
}
