#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "platform/external_program.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

namespace {

// The swww program when its daemon answers.
QString runningSwww() {
    const QString swww = ExternalProgram::find(QStringLiteral("swww"));
    if (swww.isEmpty())
        return {};
    try {
        if (ExternalProgram::run(swww, {QStringLiteral("query")}, 5000).exitCode == 0)
            return swww;
    } catch (const SystemError&) {
    }
    return {};
}

// Whether the process is still the swaybg we started for this output, so that a process id
// the system has given to someone else since is never signalled.
bool isOurSwaybg(qint64 pid, const QString& program, const QString& output) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    return arguments.contains(program.toLocal8Bit()) &&
           arguments.contains(QByteArrayLiteral("-o")) && arguments.contains(output.toLocal8Bit());
}

} // namespace

void WlrootsDesktop::setWallpaper(const QString& file, const DesktopScreen& screen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    if (const QString swww = runningSwww(); !swww.isEmpty()) {
        QStringList arguments{QStringLiteral("img")};
        if (!screen.name.isEmpty())
            arguments << QStringLiteral("--outputs") << screen.name;
        arguments << QStringLiteral("--resize") << QStringLiteral("crop") << path;
        ExternalProgram::check(swww, arguments);
        return;
    }
    const QString swaybg = ExternalProgram::find(QStringLiteral("swaybg"));
    if (swaybg.isEmpty())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt swww oder swaybg."));
    const QString output = screen.name.isEmpty() ? QStringLiteral("*") : screen.name;
    qint64 pid = 0;
    if (!QProcess::startDetached(swaybg,
                                 {QStringLiteral("-o"), output, QStringLiteral("-i"), path,
                                  QStringLiteral("-m"), QStringLiteral("fill")},
                                 QString(), &pid))
        throw SystemError(QStringLiteral("swaybg konnte nicht gestartet werden."));
    // The new swaybg covers the output; the one we started before would only stay behind.
    const auto previous = swaybg_.constFind(output);
    if (previous != swaybg_.cend() && isOurSwaybg(previous->pid, previous->program, output))
        ::kill(pid_t(previous->pid), SIGTERM);
    swaybg_.insert(output, {pid, swaybg, path});
}

std::optional<QUrl> WlrootsDesktop::wallpaper(const DesktopScreen& screen) const {
    if (const QString swww = runningSwww(); !swww.isEmpty()) {
        try {
            const QString listing =
                QString::fromUtf8(ExternalProgram::check(swww, {QStringLiteral("query")}, 5000));
            // ": DP-1: 1920x1080, scale: 1, currently displaying: image: /path"
            static const QRegularExpression line(
                QStringLiteral("^:?\\s*([^:]+):.*currently displaying: image: (.+)$"));
            for (const QString& text : listing.split(u'\n', Qt::SkipEmptyParts)) {
                const QRegularExpressionMatch match = line.match(text);
                if (match.hasMatch() && (screen.name.isEmpty() || match.captured(1) == screen.name))
                    return QUrl::fromLocalFile(match.captured(2));
            }
        } catch (const SystemError&) {
        }
        return std::nullopt;
    }
    // swaybg tells nothing; what we started is what the output shows while it runs.
    const QString output = screen.name.isEmpty() ? QStringLiteral("*") : screen.name;
    const auto started = swaybg_.constFind(output);
    if (started == swaybg_.cend() || !isOurSwaybg(started->pid, started->program, output))
        return std::nullopt;
    return QUrl::fromLocalFile(started->file);
}
