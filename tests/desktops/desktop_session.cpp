/*
 * Builds private desktop sessions for tests out of child processes, and talks to a probe program
 * that runs inside them. A DesktopSession prepares folders and a cleaned environment; its start
 * methods launch a bus, an X server or a compositor, wait through awaitReady and only then write
 * the new address into env. Order therefore matters: the servers come first, then the desktop
 * program, and the probe's environment is copied last. Setup steps return nothing on success and
 * otherwise a text that says why. At the end endAll finds the session's processes by their groups
 * and by a mark in their environment.
 */
#include "desktop_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same number is written out in the --reuid and --regid arguments in startSway. They have to
// agree, or sway would not own its runtime folder.
constexpr uid_t unprivileged = 65534;

// Children inherit this variable, so a process that moved to a process group of its own can still
// be traced back to its session.
const char* const markName = "HALVEA_DESKTOP_SESSION";

// Whatever of the caller's session would lead a program of the test's session out of it.
const char* const foreign[] = {"DISPLAY",
                               "WAYLAND_DISPLAY",
                               "SWAYSOCK",
                               "XDG_CURRENT_DESKTOP",
                               "XDG_SESSION_TYPE",
                               "XDG_SESSION_DESKTOP",
                               "DESKTOP_SESSION",
                               "DBUS_SESSION_BUS_ADDRESS",
                               "DBUS_SYSTEM_BUS_ADDRESS",
                               "HYPRLAND_INSTANCE_SIGNATURE",
                               "I3SOCK",
                               "XAUTHORITY",
                               "GNOME_KEYRING_CONTROL",
                               "QT_QPA_PLATFORM",
                               "KDE_FULL_SESSION",
                               "XDG_DATA_HOME",
                               "XDG_CONFIG_HOME",
                               "XDG_CACHE_HOME",
                               "XDG_STATE_HOME"};

// Finds the processes whose environment carries the given NAME=value entry by reading /proc. The
// test's own process is left out, so endAll cannot signal it.
QList<pid_t> marked(const QByteArray& mark) {
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        // Only entries that are plain numbers are processes; names such as "self" fail the
        // conversion and are skipped.
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // The entries of environ are separated by zero bytes. Splitting first means that a whole
        // entry has to match, and a value that merely contains the mark does not count. A file
        // that cannot be opened counts as not marked.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
            found << pid;
    }
    return found;
}

// Tells whether a process still runs, judged by its state letter in /proc. A missing stat file
// means that it is gone.
bool alive(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // A zombie has ended; only its parent's wait is left.
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself contain one, so the last one is
    // searched. In "812 (a) b) Z 1" it is at index 9, and the state letter two places further is
    // Z: ended.
    const qsizetype close = line.lastIndexOf(')');
    // A line without a parenthesis counts as alive, so the waiting loop in endAll looks again
    // instead of giving up early.
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// Keeps the last lines of a log and joins them for a one-line message. Trimming first stops the
// final line break from counting as a line: "a\nb\nc\n" with two lines gives "b | c".
QByteArray tail(const QByteArray& text, int lines) {
    QList<QByteArray> all = text.trimmed().split('\n');
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(" | ");
}

} // namespace

DesktopSession::DesktopSession() {
    // Set before anything else, since folder() and the paths below are built on it.
    root = dir_.path();
    // Traversable by the compositor's user, which reads the pictures below.
    ::chmod(root.toLocal8Bit().constData(), 0711);
    // Unique for each session, so that ending one session leaves the processes of another alone.
    mark_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    home = folder(QStringLiteral("home"));
    // The runtime folder holds the session's sockets. The XDG rules want it open to its owner
    // only, hence the tighter mode than that of the other folders.
    const QString run = root + QStringLiteral("/run");
    QDir().mkpath(run);
    ::chmod(run.toLocal8Bit().constData(), 0700);
    QDir().mkpath(root + QStringLiteral("/logs"));

    // Starts from the caller's environment, so that PATH and the like remain. The foreign
    // variables are removed before the session's own are added; the other way round would delete
    // the XDG folders set below.
    env = QProcessEnvironment::systemEnvironment();
    for (const char* name : foreign)
        env.remove(QString::fromLatin1(name));
    env.insert(QString::fromLatin1(markName), mark_);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    // Keeps messages untranslated, which startGnomeShell relies on when it searches the shell's
    // log for an English sentence.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Stops GTK programs from looking for the accessibility bus, which this session does not
    // start.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    for (const char* sub : {"/.config", "/.local/share", "/.cache", "/.local/state"})
        QDir().mkpath(home + QString::fromLatin1(sub));
}

DesktopSession::~DesktopSession() {
    // Runs before the members are destroyed, so the programs are ended while the session's folder
    // is still there for them.
    endAll();
}

// Gives the path of a folder below the session's root and creates it if needed; asking again for
// the same name returns the same folder. The mode is set explicitly, so that the compositor's user
// can enter whatever the umask is.
QString DesktopSession::folder(const QString& name) const {
    const QString path = root + u'/' + name;
    QDir().mkpath(path);
    ::chmod(path.toLocal8Bit().constData(), 0755);
    return path;
}

// One flat colour looks the same however a desktop scales or crops it, so the middle of a
// screenshot is enough to recognise the picture. The file is made readable for the compositor's
// user.
QString DesktopSession::picture(const QString& name, const QColor& colour) const {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder(QStringLiteral("pictures")) + u'/' + name + QStringLiteral(".png");
    image.save(path, "PNG");
    ::chmod(path.toLocal8Bit().constData(), 0644);
    return path;
}

// Makes a folder of links that can serve as a whole PATH: programs that are not named here cannot
// be found through it. A program that is not installed is left out without an error, so callers
// check for it themselves.
QString DesktopSession::binWith(const QString& name, const QStringList& programs) const {
    const QString bin = folder(QStringLiteral("bin-") + name);
    for (const QString& program : programs) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            QFile::link(found, bin + u'/' + program);
    }
    return bin;
}

// Starts a program that lives as long as the session. The session keeps the returned process and
// deletes it in endAll, so callers must neither delete it nor use it afterwards. A failed start is
// not reported here but by the awaitReady that follows.
QProcess* DesktopSession::start(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment) {
    auto* process = new QProcess;
    // The number of processes so far makes the name unique: a dbus-daemon started first logs to
    // dbus-daemon-0.log, and one started second to dbus-daemon-1.log.
    const QString log = QStringLiteral("%1/logs/%2-%3.log")
                            .arg(root, QFileInfo(program).fileName())
                            .arg(processes_.size());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    // Errors go to the same log as the output, so that reason() can quote them and startXvfb and
    // startGnomeShell can search one file.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(log);
    // A group of its own, so that the session ends it with everything it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start();
    process->waitForStarted(30000);
    // The two lists grow together: log() finds the file of a process by the position they share.
    processes_ << process;
    logs_ << log;
    return process;
}

// Runs a short command to its end and collects its output. It is not added to the session's
// processes, as it is over when this returns.
DesktopSession::Ran DesktopSession::run(const QString& program, const QStringList& arguments,
                                        const QProcessEnvironment& environment,
                                        int timeoutMs) const {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    Ran ran;
    // A command that could not start leaves its reason in errors; the other fields keep their
    // initial values.
    if (!process.waitForStarted(30000)) {
        ran.errors = program.toUtf8() + ": " + process.errorString().toUtf8();
        return ran;
    }
    ran.finished = process.waitForFinished(timeoutMs);
    // A command that overran its time is killed and waited for, so that it does not outlive the
    // call.
    if (!ran.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // The exit code means something only after a normal exit. A crashed or killed command gives
    // -1, so a test for zero does not take it for a success.
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.output = process.readAllStandardOutput();
    ran.errors = process.readAllStandardError();
    return ran;
}

QByteArray DesktopSession::log(QProcess* process) const {
    const qsizetype at = processes_.indexOf(process);
    // A process that is not in the list gets an empty file name, the open fails and the log comes
    // back empty.
    QFile file(at >= 0 ? logs_.at(at) : QString());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString DesktopSession::reason(QProcess* process, const QString& what) const {
    const QString said = QString::fromUtf8(tail(log(process), 6));
    // Composes a message such as "Xvfb ended with 1; it said: ..." from the last six lines of the
    // log. A process that is still running can only have missed its deadline, so the state alone
    // selects the wording.
    QString state = process->state() == QProcess::NotRunning
                        ? QStringLiteral("ended with %1").arg(process->exitCode())
                        : QStringLiteral("did not get ready in time");
    // Replaces the text above, because a program that never ran has no exit code worth showing.
    if (process->error() == QProcess::FailedToStart)
        state = QStringLiteral("could not be started (") + process->errorString() + u')';
    return what + u' ' + state + QStringLiteral("; it said: ") +
           (said.isEmpty() ? QStringLiteral("nothing") : said);
}

// Polls the condition until it holds, the process ends or the time is up. The condition is asked
// first in each round, so readiness wins over a deadline that has just passed.
std::optional<QString> DesktopSession::awaitReady(QProcess* process, const QString& what,
                                                  const std::function<bool()>& ready,
                                                  int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (process->state() == QProcess::NotRunning || deadline.hasExpired())
            return reason(process, what);
        // Serves as the pause between two looks and also updates the state: without an event loop,
        // QProcess notices the end of its child only in such a call. It returns early if the
        // program ends.
        process->waitForFinished(50);
    }
    return std::nullopt;
}

// Starts a session bus and, on request, a second bus in the place of the system bus. Neither is
// the machine's own; each listens on a socket inside the session's folders.
std::optional<QString> DesktopSession::startBus(bool system) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    const auto startOne = [&](const QString& kind, const QString& socket,
                              const QString& variable) -> std::optional<QString> {
        // With --nofork the daemon stays the very process that was started. If it went to the
        // background, awaitReady would take its parent's exit for a failure.
        QStringList arguments{QStringLiteral("--nofork"),
                              QStringLiteral("--address=unix:path=") + socket};
        if (kind == QStringLiteral("session"))
            arguments.prepend(QStringLiteral("--session"));
        else
            arguments.prepend(QStringLiteral(
                "--config-file=/usr/share/dbus-1/session.conf")); // a plain bus, no policy
        QProcess* bus = start(daemon, arguments);
        // The socket file appears once the daemon listens, so its existence serves as the sign of
        // readiness. The address goes into the environment only after that.
        if (auto failed = awaitReady(bus, QStringLiteral("dbus-daemon (") + kind + u')',
                                     [&] { return QFileInfo::exists(socket); }))
            return failed;
        env.insert(variable, QStringLiteral("unix:path=") + socket);
        return std::nullopt;
    };
    if (system) {
        if (auto failed = startOne(QStringLiteral("system"), root + QStringLiteral("/system_bus"),
                                   QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS")))
            return failed;
    }
    // The file "bus" in the runtime folder is also where clients look when no address is set, so
    // both ways lead to this bus.
    return startOne(QStringLiteral("session"),
                    env.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/bus"),
                    QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
}

// Starts a virtual X server that picks a free display number itself, so sessions running side by
// side do not compete for one.
std::optional<QString> DesktopSession::startXvfb(int width, int height) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return QStringLiteral("Xvfb is not installed");
    const QString displayFile = root + QStringLiteral("/display");
    // Xvfb writes the number of the display it chose to descriptor 1, our log; a second file
    // would need a descriptor of its own, so the log is read instead.
    QProcess* server =
        start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                     QStringLiteral("+extension"), QStringLiteral("RANDR")});
    QString display;
    // Taken right after the start, while the server's log is still the last in the list.
    const QString log = logs_.last();
    // Looks for a log line that is nothing but a number and then for the socket that belongs to
    // it: "99" gives the display ":99" and the file /tmp/.X11-unix/X99. Other output of the server
    // is passed over.
    const auto ready = [&] {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n')) {
            bool number = false;
            line.trimmed().toInt(&number);
            if (number) {
                display = u':' + QString::fromUtf8(line.trimmed());
                return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1));
            }
        }
        return false;
    };
    if (auto failed = awaitReady(server, QStringLiteral("Xvfb"), ready))
        return failed;
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    return std::nullopt;
}

// Starts the shell without a monitor, as a Wayland session. With x11 set, programs can also reach
// it through Xwayland, and the overview is closed so that windows can be seen.
std::optional<QString> DesktopSession::startGnomeShell(bool x11) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("gnome-shell"));
    if (shell.isEmpty())
        return QStringLiteral("gnome-shell is not installed");
    // The shell aborts without a system bus for its login manager: a private one.
    if (auto failed = startBus(true))
        return failed;
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // The runtime folder belongs to this session alone, so no other compositor can already hold
    // this socket name.
    const QString socket = runtime + QStringLiteral("/wayland-0");
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("1280x720"), QStringLiteral("--wayland")};
    if (!x11)
        arguments << QStringLiteral("--no-x11");
    QProcess* process = start(shell, arguments);
    // Calls a method of the shell over the session bus with gdbus. A shell that does not answer
    // yet gives a nonzero exit code, which the readiness check below uses.
    const auto shellCall = [this](const QString& method, const QStringList& values) {
        return run(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                               QStringLiteral("--dest"), QStringLiteral("org.gnome.Shell"),
                               QStringLiteral("--object-path"), QStringLiteral("/org/gnome/Shell"),
                               QStringLiteral("--method"), method} +
                       values,
                   10000);
    };
    // Captures the display with its colon, for example ":1"; the number after the colon gives the
    // name of the socket file.
    const QRegularExpression named(QStringLiteral("Using public X11 display (:\\d+)"));
    QString display;
    const auto ready = [&] {
        // The socket is checked first, as that costs nothing, while the bus call starts a program.
        // The socket alone would be too early: the shell must also answer on the bus.
        if (!QFileInfo::exists(socket) ||
            shellCall(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                      {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")})
                    .exitCode != 0)
            return false;
        if (!x11)
            return true;
        const QRegularExpressionMatch match = named.match(QString::fromUtf8(log(process)));
        display = match.captured(1);
        return match.hasMatch() &&
               QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1));
    };
    if (auto failed = awaitReady(process, QStringLiteral("gnome-shell --headless"), ready, 90000))
        return failed;
    // An absolute path, which Wayland clients accept in place of a name, so they do not depend on
    // their runtime folder.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    if (x11) {
        // The file name starts with a dot, so it is listed only with QDir::Hidden. Its last part
        // varies, hence the pattern.
        const QStringList authority = QDir(runtime).entryList(
            {QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (authority.isEmpty())
            return QStringLiteral("gnome-shell left no X authority file in ") + runtime;
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XAUTHORITY"), runtime + u'/' + authority.constFirst());
        // The headless shell opens its overview, which covers the windows, once its start-up
        // animation ends: it is left once the shell stays out of it for three looks in a row.
        const QDeadlineTimer deadline(60000);
        int outside = 0;
        while (outside < 3) {
            if (deadline.hasExpired())
                return QStringLiteral("the shell stayed in its overview");
            // Asked again in each round, because the overview may open after an earlier request.
            // The pause gives the shell time to act before it is looked at.
            shellCall(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                      {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"),
                       QStringLiteral("<false>")});
            QThread::msleep(500);
            const Ran active =
                shellCall(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                          {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")});
            // One look outside the overview is not enough. The sequence false, true, false, false,
            // false counts 1, 0, 1, 2, 3 and ends the loop; a failed call has no "false" in its
            // output and also starts the count again.
            outside = active.output.contains("false") ? outside + 1 : 0;
        }
    }
    return std::nullopt;
}

QImage DesktopSession::gnomeScreenshot() {
    // The shell lets the holder of this name take screenshots.
    QDBusConnection bus = QDBusConnection::connectToBus(
        env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("camera-") + root);
    bus.registerService(QStringLiteral("org.gnome.Screenshot"));
    const QString file = folder(QStringLiteral("shots")) + QStringLiteral("/shot.png");
    // An older shot is deleted first: if the call fails, the result is then a null image and not
    // the previous picture.
    QFile::remove(file);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    // The arguments are the cursor, the flash and the file to write. The call blocks until the
    // shell has answered, so the file is read after that; a failure shows only as a null image.
    call << false << false << file;
    bus.call(call, QDBus::Block, 30000);
    return QImage(file);
}

// Starts sway on a headless backend with two outputs. It works for root and for an ordinary user
// alike; only root needs to change the user first.
std::optional<QString> DesktopSession::startSway() {
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (sway.isEmpty() || setpriv.isEmpty())
        return QStringLiteral("sway or setpriv is not installed");
    // sway refuses to run as root: it runs as an unprivileged user with a runtime folder of
    // that user's.
    const QString swayRun = root + QStringLiteral("/sway-run");
    QDir().mkpath(swayRun);
    ::chmod(swayRun.toLocal8Bit().constData(), 0700);
    if (::getuid() == 0 &&
        ::chown(swayRun.toLocal8Bit().constData(), unprivileged, unprivileged) != 0)
        return QStringLiteral("could not hand the runtime folder to the unprivileged user");
    const QString config = folder(QStringLiteral("sway")) + QStringLiteral("/config");
    {
        // The block closes the file, and so writes it out, before sway is started and reads it.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("could not write the sway configuration");
        // Two outputs of 640 by 480 side by side: the second begins at x 640, where the first
        // ends. The line for HEADLESS-2 waits for the output that is created further below.
        file.write("output HEADLESS-1 mode 640x480 position 0 0\n"
                   "output HEADLESS-2 mode 640x480 position 640 0\n");
    }
    ::chmod(config.toLocal8Bit().constData(), 0644);

    // A copy for the compositor alone. The session's env keeps its own home and runtime folder,
    // which the unprivileged user could not write to.
    QProcessEnvironment swayEnv = env;
    swayEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), swayRun);
    swayEnv.insert(QStringLiteral("HOME"), swayRun);
    // wlroots then needs no graphics card, no input devices and no GPU driver, since pixman draws
    // in software.
    swayEnv.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    swayEnv.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    swayEnv.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    // The socket's path is chosen here and handed to sway, so the readiness check and the later
    // swaymsg calls know it in advance.
    const QString socket = swayRun + QStringLiteral("/sway-ipc.sock");
    swayEnv.insert(QStringLiteral("SWAYSOCK"), socket);
    QStringList command;
    // setpriv replaces itself with sway, so the process that is watched and ended later is the
    // compositor itself.
    if (::getuid() == 0)
        command << setpriv << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                << QStringLiteral("--clear-groups");
    command << sway << QStringLiteral("-c") << config;
    // start receives the list by reference, so the program name has been taken out by the time it
    // reads the arguments, whichever of the two is evaluated first.
    QProcess* compositor = start(command.takeFirst(), command, swayEnv);
    QString wayland;
    const auto ready = [&] {
        if (!QFileInfo::exists(socket))
            return false;
        // Sockets are not regular files and are listed only with QDir::System. The lock file
        // beside the socket fits the same pattern and is skipped by its ending.
        const QStringList sockets =
            QDir(swayRun).entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
        for (const QString& name : sockets) {
            if (!name.endsWith(QStringLiteral(".lock")))
                wayland = swayRun + u'/' + name;
        }
        return !wayland.isEmpty();
    };
    if (auto failed = awaitReady(compositor, QStringLiteral("sway"), ready))
        return failed;
    // Has to be the full path: the socket lies in sway's runtime folder, while XDG_RUNTIME_DIR in
    // env names a different one.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    env.insert(QStringLiteral("SWAYSOCK"), socket);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    const QString swaymsg = QStandardPaths::findExecutable(QStringLiteral("swaymsg"));
    // The headless backend starts with one output; the second is made here.
    const Ran outputs = run(swaymsg, {QStringLiteral("-t"), QStringLiteral("get_outputs")});
    if (!outputs.output.contains("HEADLESS-2")) {
        const Ran made = run(swaymsg, {QStringLiteral("create_output")});
        if (made.exitCode != 0)
            return QStringLiteral("swaymsg create_output failed: ") +
                   QString::fromUtf8(made.output + made.errors);
    }
    const QDeadlineTimer deadline(30000);
    // The command's success does not yet mean that the output is listed, so the list is asked
    // until the name turns up or half a minute has passed.
    while (!run(swaymsg, {QStringLiteral("-t"), QStringLiteral("get_outputs")})
                .output.contains("HEADLESS-2")) {
        if (deadline.hasExpired())
            return QStringLiteral("sway did not show a second output");
        QThread::msleep(100);
    }
    return std::nullopt;
}

// Ends the session in steps: a polite signal to every process group and every marked process, up
// to three seconds of waiting, then a kill for what is left. It may be called before the
// destructor, which then finds empty lists.
void DesktopSession::endAll() {
    // Spelled exactly as the entry stands in /proc, because marked() compares whole entries.
    const QByteArray mark = QByteArray(markName) + '=' + mark_.toUtf8();
    // A negative number addresses a process group. start() made each program the leader of its own
    // group, so its process id is the group's id too.
    for (QProcess* process : std::as_const(processes_)) {
        if (process->state() != QProcess::NotRunning && process->processId() > 0)
            ::kill(-pid_t(process->processId()), SIGTERM);
    }
    // Reaches programs that left their starter's group but inherited the mark.
    for (pid_t pid : marked(mark))
        ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(3000);
    QList<pid_t> left = marked(mark);
    while (!deadline.hasExpired()) {
        // Zombies are dropped here as well: nothing is left of them to wait for, and otherwise
        // they could use up the whole three seconds.
        left.removeIf([](pid_t pid) { return !alive(pid); });
        if (left.isEmpty())
            break;
        QThread::msleep(50);
    }
    // What did not end when asked is ended for good, with its process group.
    for (pid_t pid : marked(mark)) {
        ::kill(pid, SIGKILL);
    }
    for (QProcess* process : std::as_const(processes_)) {
        if (process->state() != QProcess::NotRunning && process->processId() > 0)
            ::kill(-pid_t(process->processId()), SIGKILL);
        // Collects the ended child before its QProcess is deleted, since QProcess must not be
        // destroyed while its program still counts as running.
        process->waitForFinished(5000);
        delete process;
    }
    processes_.clear();
    logs_.clear();
}

// A null image gives an invalid colour, which sameColour never accepts and describe() turns into
// "no picture". A missing screenshot thus fails a comparison with a clear message.
QColor centreColour(const QImage& image) {
    if (image.isNull())
        return {};
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Compares channel by channel and includes the limit: with a tolerance of 8, a red of 200 matches
// 208 but not 209. Two invalid colours are not the same.
bool sameColour(const QColor& a, const QColor& b, int tolerance) {
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& colour) {
    if (!colour.isValid())
        return QStringLiteral("no picture");
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue());
}

// Turns an X window dump into an image. It takes dumps in format 2 with 24 or 32 bits per pixel,
// and gives a null image for others and for data that is too short.
QImage readXwd(const QByteArray& bytes) {
    if (bytes.size() < 100)
        return {};
    // Header fields are 32-bit numbers with the highest byte first, whatever the machine. The
    // highest index used is 19, which ends at byte 80 and so lies within the 100 bytes checked
    // above.
    const auto field = [&](int index) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + index * 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5),
                  byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                  redMask = field(14), greenMask = field(15), blueMask = field(16),
                  colours = field(19);
    // The pixels follow the header and a colour table of 12 bytes per entry: a header of 107 bytes
    // and 256 colours put them at 107 + 3072 = 3179. The sum is made in 64 bits, so that large
    // header values cannot wrap round.
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
        start + qint64(bytesPerLine) * height > bytes.size())
        return {};
    // Cuts one channel out of a pixel and scales it to 0 to 255. For the mask 0x00ff0000 the pixel
    // 0x00804020 gives 128. A ten-bit mask has the top value 1023, so 512 becomes 512 * 255 / 1023
    // = 127. A zero mask would never end the shift loop and is handled first.
    const auto channel = [](quint32 pixel, quint32 mask) {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!(mask >> shift & 1))
            ++shift;
        const quint32 top = mask >> shift;
        return int((pixel >> shift & top) * 255 / top);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const int step = int(bitsPerPixel / 8);
    for (quint32 y = 0; y < height; ++y) {
        // Each row starts at a multiple of bytesPerLine, not of width times step, because rows may
        // be padded at their end.
        const auto* line =
            reinterpret_cast<const uchar*>(bytes.constData()) + start + qint64(y) * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = line + x * step;
            // Puts the pixel together in the dump's byte order. With order 0 the bytes 20 40 80 00
            // give 0x00804020, the first byte being the lowest; otherwise the first byte is the
            // highest and they give 0x20408000.
            quint32 pixel = 0;
            for (int k = 0; k < step; ++k)
                pixel |= quint32(p[k]) << (byteOrder == 0 ? 8 * k : 8 * (step - 1 - k));
            image.setPixel(
                int(x), int(y),
                qRgb(channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask)));
        }
    }
    return image;
}

// Starts the probe program, which answers one line for each command. The session does not list
// this process, so the destructor ends it. An empty profile leaves the probe to use a folder of
// its own.
Probe::Probe(DesktopSession& session, const QProcessEnvironment& environment,
             const QString& profile)
    : session_(session) {
    process_ = new QProcess;
    process_->setProgram(QStringLiteral(HALVEA_DESKTOP_PROBE));
    if (!profile.isEmpty())
        process_->setArguments({profile});
    process_->setProcessEnvironment(environment);
    // The answers on standard output stay free of Qt's messages, which go to standard error and
    // are quoted by reason().
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
    process_->start();
    process_->waitForStarted(30000);
}

Probe::~Probe() {
    // The end of its input is the probe's signal to leave its command loop and exit normally; the
    // kill is for one that hangs.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(10000)) {
        ::kill(-pid_t(process_->processId()), SIGKILL);
        process_->waitForFinished(5000);
    }
    delete process_;
}

bool Probe::running() const {
    return process_->state() == QProcess::Running;
}

// Reading the error output also empties it, so a second call quotes only what has been written
// since.
QString Probe::reason() const {
    return QStringLiteral("the probe ended (%1): ").arg(process_->exitCode()) +
           QString::fromUtf8(tail(process_->readAllStandardError(), 6));
}

// Sends one command and waits for its line of answer; the result is empty when the probe ended or
// the time ran out. Answers carry no number and belong to commands by order alone, so commands are
// sent one at a time.
QString Probe::ask(const QString& command, int timeoutMs) {
    process_->write(command.toUtf8() + '\n');
    const QDeadlineTimer deadline(timeoutMs);
    // Waits for a complete line, so an answer that arrives in pieces is not cut short.
    while (!process_->canReadLine()) {
        if (process_->state() == QProcess::NotRunning || deadline.hasExpired())
            return {};
        process_->waitForReadyRead(100);
    }
    QString line = QString::fromUtf8(process_->readLine());
    if (line.endsWith(u'\n'))
        line.chop(1);
    return line;
}

// Gives "ok", or the error text without its prefix of six characters, or the reason for the
// probe's silence. The fields are separated by tabs, so a file name with a tab would make a fourth
// field and be refused as an unknown command.
QString Probe::set(const QString& target, const QString& file) {
    const QString reply = ask(QStringLiteral("set\t") + target + u'\t' + file);
    if (reply.startsWith(QStringLiteral("error\t")))
        return reply.mid(6);
    return reply.isEmpty() ? reason() : reply;
}

// An empty result stands both for a screen without a known picture and for a probe that did not
// answer.
QString Probe::read(int screen) {
    const QString reply = ask(QStringLiteral("read\t") + QString::number(screen));
    return reply.startsWith(QStringLiteral("url\t")) ? reply.mid(4) : QString();
}

// Lists the screen names in the desktop's own order, so an index in this list is the position that
// set and read expect.
QStringList Probe::screens() {
    QStringList names;
    const QString reply = ask(QStringLiteral("screens"));
    // Everything after the first tab is the JSON text. An empty reply parses to an empty array and
    // gives an empty list.
    const QJsonArray list = QJsonDocument::fromJson(reply.section(u'\t', 1).toUtf8()).array();
    for (const QJsonValue& screen : list)
        names << screen.toObject().value(QStringLiteral("name")).toString();
    return names;
}

bool desktopWindowShown(const DesktopSession& session, const QString& windowClass) {
    // Looks in the window tree for an entry such as ("pcmanfm" "Pcmanfm") 800x600+0+0. The window
    // must cover the screen from its corner, which tells the desktop from a small window of the
    // same program. The size is fixed in the pattern, so it fits only a screen of 800 by 600.
    const DesktopSession::Ran tree = session.run(
        QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, 10000);
    return QString::fromUtf8(tree.output)
        .contains(QRegularExpression(QStringLiteral("\\(\"[^\"]*\" \"%1\"\\)\\s+800x600\\+0\\+0")
                                         .arg(QRegularExpression::escape(windowClass))));
}

std::optional<QString> startAndAwait(DesktopSession& session, const QString& what,
                                     const QString& program, const QStringList& arguments,
                                     const std::function<bool()>& ready,
                                     const QProcessEnvironment& environment) {
    // Checked first so that a test can tell a program that is not installed from one that failed
    // to start.
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return program + QStringLiteral(" is not installed");
    QProcess* process = session.start(found, arguments, environment);
    return session.awaitReady(process, what, ready, 90000);
}

// The common base of the X11 desktops: a session bus, then the X server, then the desktop's name.
// An empty name leaves the variable unset, which stands for plain X11.
std::optional<QString> startX11(DesktopSession& session, const QString& desktop) {
    if (auto failed = session.startBus())
        return failed;
    if (auto failed = session.startXvfb())
        return failed;
    if (!desktop.isEmpty())
        session.env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    return std::nullopt;
}

QProcessEnvironment probeEnvironment(const DesktopSession& session) {
    // A copy of env as it is now, so this is called after the session has been started. Wayland is
    // preferred where both displays exist, as in a GNOME session with Xwayland.
    QProcessEnvironment environment = session.env;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       environment.contains(QStringLiteral("WAYLAND_DISPLAY"))
                           ? QStringLiteral("wayland")
                           : QStringLiteral("xcb"));
    return environment;
}

std::optional<QString> startXwallpaper(DesktopSession& session) {
    // Checked before PATH is narrowed. startX11 still finds the bus and the X server afterwards,
    // because they are looked up on the test's own PATH and not on the session's.
    if (QStandardPaths::findExecutable(QStringLiteral("xwallpaper")).isEmpty())
        return QStringLiteral("xwallpaper is not installed");
    // Without feh on PATH, plain X11 goes to xwallpaper.
    session.env.insert(QStringLiteral("PATH"), session.binWith(QStringLiteral("xwallpaper"),
                                                               {QStringLiteral("xwallpaper")}));
    return startX11(session, {});
}

std::optional<QString> startLxqt(DesktopSession& session) {
    if (auto failed = startX11(session, QStringLiteral("LXQt")))
        return failed;
    // The platform is set in a copy for the file manager only, as probeEnvironment makes its own
    // choice for the probe.
    QProcessEnvironment environment = session.env;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return startAndAwait(
        session, QStringLiteral("pcmanfm-qt --desktop"), QStringLiteral("pcmanfm-qt"),
        {QStringLiteral("--desktop")},
        [&session] { return desktopWindowShown(session, QStringLiteral("pcmanfm-qt")); },
        environment);
}

std::optional<QString> startLxde(DesktopSession& session) {
    if (auto failed = startX11(session, QStringLiteral("LXDE")))
        return failed;
    // Works like the LXQt variant, but this program needs no Qt platform setting, and its window
    // class is written with a capital letter, which the search takes literally.
    return startAndAwait(
        session, QStringLiteral("pcmanfm --desktop"), QStringLiteral("pcmanfm"),
        {QStringLiteral("--desktop")},
        [&session] { return desktopWindowShown(session, QStringLiteral("Pcmanfm")); }, session.env);
}
