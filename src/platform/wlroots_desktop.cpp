#include "platform/desktop_backends.h"

#include "model/errors.h"
#include "model/file_contents.h"
#include "platform/external_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>

namespace {

// A swaybg that Halvea started for an output.
struct Started {
    qint64 pid = 0;
    QString program;
    QString file;
};

QHash<QString, Started> readStarted(const QString& stateFile) {
    QHash<QString, Started> started;
    FileContents contents;
    try {
        contents = FileContents::read(stateFile, 1024 * 1024);
    } catch (const SystemError&) {
        return started;
    }
    if (contents.status != FileContents::Status::read)
        return started;
    const QJsonObject outputs = QJsonDocument::fromJson(contents.bytes).object();
    for (auto output = outputs.begin(); output != outputs.end(); ++output) {
        const QJsonObject item = output.value().toObject();
        started.insert(output.key(), {qint64(item.value(QStringLiteral("pid")).toDouble()),
                                      item.value(QStringLiteral("program")).toString(),
                                      item.value(QStringLiteral("file")).toString()});
    }
    return started;
}

// Losing the note only means a later run cannot end that swaybg.
void writeStarted(const QString& stateFile, const QHash<QString, Started>& started) {
    QJsonObject outputs;
    for (auto item = started.cbegin(); item != started.cend(); ++item)
        outputs.insert(item.key(), QJsonObject{{QStringLiteral("pid"), double(item->pid)},
                                               {QStringLiteral("program"), item->program},
                                               {QStringLiteral("file"), item->file}});
    try {
        QDir().mkpath(QFileInfo(stateFile).absolutePath());
        FileContents::write(stateFile, QJsonDocument(outputs).toJson(QJsonDocument::Compact));
    } catch (const SystemError&) {
    }
}

QStringList swaybgArguments(const QString& output, const QString& file) {
    return {QStringLiteral("-o"),  output, QStringLiteral("-i"), file, QStringLiteral("-m"),
            QStringLiteral("fill")};
}

// Whether the process is still the swaybg started for this output, so that a process id the
// system has given to someone else since, or a note naming any other process, is never
// signalled: its argument vector must be the one Halvea started swaybg with.
bool isOurSwaybg(const Started& started, const QString& output) {
    if (started.pid <= 0 || QFileInfo(started.program).fileName() != QStringLiteral("swaybg"))
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(started.pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> arguments = cmdline.readAll().split('\0');
    arguments.removeLast(); // after the terminating NUL
    QList<QByteArray> expected{started.program.toLocal8Bit()};
    for (const QString& argument : swaybgArguments(output, started.file))
        expected << argument.toLocal8Bit();
    // A swaybg that is a script runs under its interpreter, which comes first.
    const qsizetype before = arguments.size() - expected.size();
    return before >= 0 && before <= 2 && arguments.mid(before) == expected;
}

// Ends the swaybg noted for the output, where it is still ours, and drops the note.
void endNoted(QHash<QString, Started>& started, const QString& output) {
    const auto previous = started.constFind(output);
    if (previous == started.cend())
        return;
    if (isOurSwaybg(*previous, output))
        ::kill(pid_t(previous->pid), SIGTERM);
    started.erase(previous);
}

// The swww program when its daemon answers.
QCoro::Task<QString> runningSwww() {
    const QString swww = ExternalProgram::find(QStringLiteral("swww"));
    if (swww.isEmpty())
        co_return QString();
    try {
        auto asking = ExternalProgram::run(swww, {QStringLiteral("query")}, 5000);
        const ExternalProgram::Result answer = co_await std::move(asking);
        if (answer.exitCode == 0)
            co_return swww;
    } catch (const SystemError&) {
    }
    co_return QString();
}

QString outputOf(const DesktopScreen& screen) {
    return screen.name.isEmpty() ? QStringLiteral("*") : screen.name;
}

} // namespace

WlrootsDesktop::WlrootsDesktop(QString stateFile) : stateFile_(std::move(stateFile)) {}

QString WlrootsDesktop::defaultStateFile() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/halvea-swaybg.json");
}

bool WlrootsDesktop::plainWord(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() && !QStringLiteral("/._-+@%:=").contains(c))
            return false;
    }
    return true;
}

QCoro::Task<void> WlrootsDesktop::setWallpaper(QString file, DesktopScreen screen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    auto asking = runningSwww();
    if (const QString swww = co_await std::move(asking); !swww.isEmpty()) {
        QStringList arguments{QStringLiteral("img")};
        if (!screen.name.isEmpty())
            arguments << QStringLiteral("--outputs") << screen.name;
        arguments << QStringLiteral("--resize") << QStringLiteral("crop") << path;
        auto setting = ExternalProgram::check(swww, arguments);
        co_await std::move(setting);
        co_return;
    }
    const QString swaybg = ExternalProgram::find(QStringLiteral("swaybg"));
    if (swaybg.isEmpty())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt swww oder swaybg."));
    const QString output = outputOf(screen);
    auto starting = ExternalProgram::startLasting(swaybg, swaybgArguments(output, path));
    const qint64 pid = co_await std::move(starting);
    // The new swaybg covers the output; the one started before, in this run or an earlier
    // one, would only stay behind.
    QHash<QString, Started> started = readStarted(stateFile_);
    endNoted(started, output);
    started.insert(output, {pid, swaybg, path});
    writeStarted(stateFile_, started);
}

void WlrootsDesktop::endStarted(const QString& output) const {
    QHash<QString, Started> started = readStarted(stateFile_);
    if (!started.contains(output))
        return;
    endNoted(started, output);
    writeStarted(stateFile_, started);
}

QCoro::Task<std::optional<QUrl>> WlrootsDesktop::wallpaper(DesktopScreen screen) const {
    auto asking = runningSwww();
    if (const QString swww = co_await std::move(asking); !swww.isEmpty()) {
        try {
            auto querying = ExternalProgram::check(swww, {QStringLiteral("query")}, 5000);
            const QByteArray listing = co_await std::move(querying);
            // ": DP-1: 1920x1080, scale: 1, currently displaying: image: /path"
            static const QRegularExpression line(
                QStringLiteral("^:?\\s*([^:]+):.*currently displaying: image: (.+)$"));
            for (const QString& text :
                 QString::fromUtf8(listing).split(u'\n', Qt::SkipEmptyParts)) {
                const QRegularExpressionMatch match = line.match(text);
                if (match.hasMatch() && (screen.name.isEmpty() || match.captured(1) == screen.name))
                    co_return QUrl::fromLocalFile(match.captured(2));
            }
        } catch (const SystemError&) {
        }
        co_return std::nullopt;
    }
    // swaybg tells nothing; what Halvea started is what the output shows while it runs.
    const QString output = outputOf(screen);
    const QHash<QString, Started> started = readStarted(stateFile_);
    const auto found = started.constFind(output);
    if (found == started.cend() || !isOurSwaybg(*found, output))
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(found->file);
}

QCoro::Task<void> SwayDesktop::setWallpaper(QString file, DesktopScreen screen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString output = outputOf(screen);
    const QString swaymsg = ExternalProgram::find(QStringLiteral("swaymsg"));
    // sway expands a background path like a shell word; anything but a plain path goes as an
    // argument vector to swaybg instead.
    if (swaymsg.isEmpty() || !plainWord(path) ||
        (output != QStringLiteral("*") && !plainWord(output))) {
        auto setting = WlrootsDesktop::setWallpaper(file, screen);
        co_await std::move(setting);
        set_.remove(output);
        co_return;
    }
    auto setting =
        ExternalProgram::check(swaymsg, {QStringLiteral("output"), output, QStringLiteral("bg"),
                                         path, QStringLiteral("fill")});
    co_await std::move(setting);
    set_.insert(output, path);
    endStarted(output);
}

// sway does not tell its background; what Halvea had it show is all that is known.
QCoro::Task<std::optional<QUrl>> SwayDesktop::wallpaper(DesktopScreen screen) const {
    for (const QString& output : {outputOf(screen), QStringLiteral("*")}) {
        if (const auto found = set_.constFind(output); found != set_.cend())
            co_return QUrl::fromLocalFile(*found);
    }
    auto reading = WlrootsDesktop::wallpaper(screen);
    const std::optional<QUrl> shown = co_await std::move(reading);
    co_return shown;
}

namespace {

// Whether hyprpaper runs for this Hyprland session: a process of that name of ours that shares
// the session's instance signature.
bool hyprpaperRuns() {
    const QByteArray signature =
        QByteArrayLiteral("HYPRLAND_INSTANCE_SIGNATURE=") + qgetenv("HYPRLAND_INSTANCE_SIGNATURE");
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "hyprpaper")
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(signature))
            return true;
    }
    return false;
}

// hyprpaper answers "ok"; anything else is its refusal.
QCoro::Task<void> askHyprpaper(QString hyprctl, QStringList arguments) {
    auto asking =
        ExternalProgram::check(hyprctl, QStringList{QStringLiteral("hyprpaper")} + arguments);
    const QByteArray reply = co_await std::move(asking);
    const QString answer = QString::fromUtf8(reply).trimmed();
    if (!answer.isEmpty() && answer != QStringLiteral("ok"))
        throw SystemError(QStringLiteral("hyprpaper: ") + answer.section(u'\n', 0, 0));
}

} // namespace

QCoro::Task<void> HyprlandDesktop::setWallpaper(QString file, DesktopScreen screen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString hyprctl = ExternalProgram::find(QStringLiteral("hyprctl"));
    // hyprpaper reads its commands as lines of text; anything but a plain path goes the
    // wlroots way.
    if (hyprctl.isEmpty() || !hyprpaperRuns() || !plainWord(path) ||
        (!screen.name.isEmpty() && !plainWord(screen.name))) {
        auto setting = WlrootsDesktop::setWallpaper(file, screen);
        co_await std::move(setting);
        co_return;
    }
    auto preloading = askHyprpaper(hyprctl, {QStringLiteral("preload"), path});
    co_await std::move(preloading);
    // An empty monitor name stands for every monitor.
    auto showing = askHyprpaper(hyprctl, {QStringLiteral("wallpaper"), screen.name + u',' + path});
    co_await std::move(showing);
    endStarted(outputOf(screen));
    // hyprpaper keeps every preloaded picture in memory until told otherwise; older versions
    // that lack the command keep them as before.
    try {
        auto unloading =
            ExternalProgram::run(hyprctl, {QStringLiteral("hyprpaper"), QStringLiteral("unload"),
                                           QStringLiteral("unused")});
        co_await std::move(unloading);
    } catch (const SystemError&) {
    }
}

QCoro::Task<std::optional<QUrl>> HyprlandDesktop::wallpaper(DesktopScreen screen) const {
    const QString hyprctl = ExternalProgram::find(QStringLiteral("hyprctl"));
    if (hyprctl.isEmpty() || !hyprpaperRuns()) {
        auto reading = WlrootsDesktop::wallpaper(screen);
        const std::optional<QUrl> shown = co_await std::move(reading);
        co_return shown;
    }
    try {
        auto listing = ExternalProgram::check(
            hyprctl, {QStringLiteral("hyprpaper"), QStringLiteral("listactive")});
        const QByteArray active = co_await std::move(listing);
        // "DP-1 = /path"; an empty monitor stands for every monitor.
        for (const QString& line : QString::fromUtf8(active).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype equals = line.indexOf(QStringLiteral(" = "));
            if (equals < 0)
                continue;
            const QString monitor = line.left(equals).trimmed();
            const QString picture = line.mid(equals + 3).trimmed();
            if ((monitor.isEmpty() || screen.name.isEmpty() || monitor == screen.name) &&
                picture.startsWith(u'/'))
                co_return QUrl::fromLocalFile(picture);
        }
    } catch (const SystemError&) {
    }
    co_return std::nullopt;
}
