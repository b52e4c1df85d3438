/*
 * Runs the desktop backends that set a wallpaper through external programs against shell scripts,
 * and compares the recorded argument vectors, the picture read back and the error texts. A test
 * first creates StandIns, which points PATH and HOME at a temporary folder, then adds scripts,
 * builds a backend and drives it with setOn() and shownOn(). A second backend on the same state or
 * note file plays a later run of the application. A program that was not added is not found on
 * PATH, which is how a missing one is staged.
 */
#include "model/errors.h"
#include "platform/desktop_backends.h"
#include "platform_test_support.h"
#include "support/note_failure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <csignal>

namespace {

// Stand-in programs on an otherwise empty PATH, in a HOME of their own. Each records its
// argument vector to <name>.calls (the count, then every argument, NUL-terminated) and then
// runs `body`.
class StandIns {
public:
    // Runs before the members go, so the lasting programs have ended by the time the variables are
    // restored and the folder is deleted.
    ~StandIns() { endLasting(); }

    // Adding a name again replaces the script but keeps its record, because the script is
    // truncated while the calls file is appended to. Tests use this to change a program's
    // behaviour halfway and still see the earlier calls.
    void add(const QString& name, const QByteArray& body = {}) {
        const QString script = dir.filePath(name);
        // The shell's printf repeats its format for each argument. A call with --bg-fill and a.jpg
        // is recorded as 2, --bg-fill, a.jpg, each followed by a NUL, so spaces and line breaks in
        // arguments survive.
        writeFile(script, "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" + log(name).toUtf8() +
                              "'\n" + body + "\n");
        // QFile creates files without the right to execute, and without it the script could not be
        // started.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    }

    // A program that stays up like a wallpaper daemon. When it is ended it notes the picture
    // it showed (its fourth argument, as swaybg's -o <output> -i <picture>) in <name>.ended.
    void addLasting(const QString& name) {
        // The sleep runs in the background because a shell handles a trap only after its
        // foreground command has ended, whereas wait is interrupted at once. The trap ends the
        // sleep too, or it would outlive the script. $0 is the script's full path, so both notes
        // land beside it, and $$ is the pid that endLasting() looks for.
        add(name, "echo $$ >> \"$0.pids\"\n"
                  "trap 'printf \"%s\\n\" \"$4\" >> \"$0.ended\"; kill $!; exit 0' TERM\n"
                  "/bin/sleep 60 & wait");
        lasting_ << name;
    }

    QString log(const QString& name) const { return dir.filePath(name + QStringLiteral(".calls")); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The file in which the backends that start swaybg note its process. Handing it to a second
    // backend lets that one find what the first started.
    QString state() const { return dir.filePath(QStringLiteral("swaybg.json")); }

    // Reads the record back into one list per call, in the order of the calls. A program that was
    // never called has no file, which gives an empty list.
    QList<QStringList> calls(const QString& name) const {
        QList<QStringList> result;
        const QList<QByteArray> fields = readFile(log(name)).split('\0');
        // The final NUL leaves an empty field at the end, which i + 1 keeps out. The record 2,
        // --bg-fill, a.jpg splits into four fields: the count at 0, the arguments at 1 and 2, and
        // the empty rest at 3, where the loop stops.
        for (qsizetype i = 0; i + 1 < fields.size();) {
            const int count = fields.at(i++).toInt();
            QStringList arguments;
            // The second condition stops at the end of the file if a record holds fewer arguments
            // than its count says.
            for (int k = 0; k < count && i < fields.size(); ++k)
                arguments << QString::fromUtf8(fields.at(i++));
            result << arguments;
        }
        return result;
    }

    // The pictures the lasting program showed when it was ended, waiting until `count` are in.
    QList<QByteArray> awaitEnded(const QString& name, qsizetype count) const {
        const QString ended = path(name + QStringLiteral(".ended"));
        // The program writes its note from the signal handler, some time after the backend has
        // returned, so the file is polled. After ten seconds whatever is there is returned and the
        // caller's comparison fails instead of hanging.
        QDeadlineTimer deadline(10000);
        while (readFile(ended).count('\n') < count && !deadline.hasExpired())
            QThread::msleep(20);
        // Cuts off the empty field behind the last line break: two lines split into three fields,
        // and a count of 2 keeps the first two.
        return readFile(ended).split('\n').mid(0, count);
    }

    // Declared before path_ and home_, whose initial values are taken from it.
    QTemporaryDir dir;

private:
    // Ends the lasting programs that are still up, those only, and waits until they have gone:
    // one that is ending still writes into the folder.
    void endLasting() {
        // Pairs each pid with its script's path, by which the process is recognised again below.
        QList<QPair<qint64, QByteArray>> up;
        for (const QString& name : std::as_const(lasting_)) {
            for (const QByteArray& pid :
                 readFile(path(name + QStringLiteral(".pids"))).split('\n')) {
                if (!pid.isEmpty())
                    up.append({pid.toLongLong(), path(name).toUtf8()});
            }
        }
        // A pid alone is not enough, since the system may have given it to another process by now.
        // The command line of a script started through its #! line contains the script's path. A
        // process that is gone has no readable command line, so the empty result counts as not
        // running.
        const auto running = [](const QPair<qint64, QByteArray>& program) {
            return readFile(QStringLiteral("/proc/%1/cmdline").arg(program.first))
                .contains(program.second);
        };
        // SIGTERM rather than SIGKILL, so that the trap runs and takes the background sleep along.
        for (const auto& program : std::as_const(up)) {
            if (running(program))
                ::kill(pid_t(program.first), SIGTERM);
        }
        QDeadlineTimer deadline(10000);
        while (std::any_of(up.cbegin(), up.cend(), running) && !deadline.hasExpired())
            QThread::msleep(20);
    }

    // PATH holds nothing but this folder, which is why the scripts use shell builtins and call
    // /bin/sleep by its full path.
    ScopedEnv path_{"PATH", dir.path().toUtf8()};
    ScopedEnv home_{"HOME", dir.path().toUtf8()};
    QStringList lasting_;
};

// A program of the test's own that runs until the object goes.
class Running {
public:
    // Waits until the process is up, since the code under test looks for a running program. If it
    // can't be started, started stays false for the test to check.
    explicit Running(const QString& program) {
        process_.setProgram(program);
        process_.start();
        started = process_.waitForStarted(10000);
    }
    ~Running() {
        // Asks with SIGTERM first, so a script can end its own child; QProcess kills what is still
        // running when it is destroyed.
        process_.terminate();
        process_.waitForFinished(5000);
    }
    bool started = false;

private:
    QProcess process_;
};

// Nothing of this name may reach a shell: quotes, a variable, a command separator.
const QString picture = QStringLiteral("/home/anna/Bilder/Anna's \"Bild\" $HOME; rm -rf ~ `x`.jpg");
// A path that a compositor's command language reads as it stands.
const QString plainPicture = QStringLiteral("/home/jürgen/Bilder/4F1C0A2B-Bild_1.jpg");

// The last value is the screen's number, 0 here and 1 for the next. It matters where a desktop
// numbers its monitors or keeps a settings file per screen.
const DesktopScreen dp1{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {1920, 1080}, 0};
const DesktopScreen hdmi1{QStringLiteral("HDMI-1"), {1920, 0, 2560, 1440}, {2560, 1440}, 1};
const DesktopScreen unnamed{QString(), {0, 0, 1920, 1080}, {1920, 1080}, 0};

QStringList swaybgArguments(const QString& output, const QString& file) {
    return {QStringLiteral("-o"),  output, QStringLiteral("-i"), file, QStringLiteral("-m"),
            QStringLiteral("fill")};
}

// The third argument tells the calls apart, as the first two are -c and the channel. The list
// holds near misses: another property of the same monitor, DP-10, which begins like DP-1, another
// monitor, and DP-1 on a second screen. With -p, exactly four arguments are a read and get a path;
// a call that sets has more and prints nothing.
const QByteArray xfceListing = R"(
case "$3" in
-l) printf '%s\n' /backdrop/screen0/monitorDP-1/workspace0/color-style \
        /backdrop/screen0/monitorDP-1/workspace0/last-image \
        /backdrop/screen0/monitorDP-1/workspace1/last-image \
        /backdrop/screen0/monitorDP-10/workspace0/last-image \
        /backdrop/screen0/monitorHDMI-1/workspace0/last-image \
        /backdrop/screen1/monitorDP-1/workspace0/last-image ;;
-p) [ "$#" = 4 ] && printf '%s\n' '/home/anna/alt bild.jpg' ;;
esac
exit 0
)";

QStringList xfconf(const QStringList& rest) {
    return QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop")} + rest;
}

// -n lets xfconf-query create a property that is not there yet, for which it needs the type given
// with -t.
QStringList setStyle(const QString& monitorPath) {
    return xfconf({QStringLiteral("-p"), monitorPath + QStringLiteral("/image-style"),
                   QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"),
                   QStringLiteral("-s"), QStringLiteral("5")});
}

QStringList setImage(const QString& monitorPath, const QString& file) {
    return xfconf({QStringLiteral("-p"), monitorPath + QStringLiteral("/last-image"),
                   QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                   QStringLiteral("-s"), file});
}

// Of the six listed properties three match: workspaces 0 and 1 on screen0 and workspace 0 on
// screen1. With one listing and two calls for each match that makes seven calls, the style before
// the image each time.
TEST(XfceDesktop, SetsEveryLastImageOfTheMonitor) {
    StandIns programs;
    programs.add(QStringLiteral("xfconf-query"), xfceListing);
    XfceDesktop desktop;
    setOn(desktop, picture, dp1);

    const QString w0 = QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0");
    const QString w1 = QStringLiteral("/backdrop/screen0/monitorDP-1/workspace1");
    const QString s1 = QStringLiteral("/backdrop/screen1/monitorDP-1/workspace0");
    const QList<QStringList> expected = {
        xfconf({QStringLiteral("-l")}), setStyle(w0), setImage(w0, picture), setStyle(w1),
        setImage(w1, picture),          setStyle(s1), setImage(s1, picture),
    };
    EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")), expected);
}

// When the listing names no last-image for the monitor, the backend asks xfwm4 for the number of
// workspaces and creates the properties itself.
TEST(XfceDesktop, CreatesTheLastImageOfEveryWorkspaceWhenTheMonitorHasNone) {
    struct Case {
        const char* name;
        QByteArray script;
        int workspaces;
    };
    // A listing that fails counts like an empty one. A workspace count that can't be had or read
    // falls back to one workspace, so the picture is still set.
    const Case cases[] = {
        {"other properties only", "exit 0", 1},
        // A channel without properties fails to list them.
        {"an empty channel",
         "[ \"$3\" = -l ] && { echo 'Channel \"xfce4-desktop\" contains no properties' >&2; "
         "exit 1; }; exit 0",
         1},
        {"three workspaces", "[ \"$2\" = xfwm4 ] && echo 3; exit 0", 3},
        {"a count that is no number", "[ \"$2\" = xfwm4 ] && echo viele; exit 0", 1},
        {"no window manager settings", "[ \"$2\" = xfwm4 ] && exit 1; exit 0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIns programs;
        programs.add(QStringLiteral("xfconf-query"), c.script);
        XfceDesktop desktop;
        setOn(desktop, picture, hdmi1);
        QList<QStringList> expected = {xfconf({QStringLiteral("-l")}),
                                       {QStringLiteral("-c"), QStringLiteral("xfwm4"),
                                        QStringLiteral("-p"),
                                        QStringLiteral("/general/workspace_count")}};
        // Workspaces count from 0: three of them give workspace0 to workspace2.
        for (int i = 0; i < c.workspaces; ++i) {
            const QString w = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace%1").arg(i);
            expected << setStyle(w) << setImage(w, picture);
        }
        EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")), expected);
        EXPECT_EQ(shownOn(desktop, hdmi1), std::nullopt);
    }
}

// No property carries the name HDMI-1, so the screen's number 1 leads to monitor1. The last-image
// found there also saves asking for the workspace count.
TEST(XfceDesktop, OlderVersionsNumberTheMonitors) {
    StandIns programs;
    programs.add(QStringLiteral("xfconf-query"),
                 "[ \"$3\" = -l ] && printf '%s\\n' "
                 "/backdrop/screen0/monitor0/workspace0/last-image "
                 "/backdrop/screen0/monitor1/workspace0/last-image\nexit 0");
    XfceDesktop desktop;
    setOn(desktop, picture, hdmi1);
    const QString w0 = QStringLiteral("/backdrop/screen0/monitor1/workspace0");
    const QList<QStringList> expected = {xfconf({QStringLiteral("-l")}), setStyle(w0),
                                         setImage(w0, picture)};
    EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")), expected);
}

TEST(XfceDesktop, ReadsTheFirstLastImageBack) {
    StandIns programs;
    programs.add(QStringLiteral("xfconf-query"), xfceListing);
    XfceDesktop desktop;
    EXPECT_EQ(shownOn(desktop, dp1),
              QUrl::fromLocalFile(QStringLiteral("/home/anna/alt bild.jpg")));
    // Of the three matching properties the first in the listing is read. The path it returns
    // contains a space and comes back whole.
    EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")).last(),
              xfconf({QStringLiteral("-p"),
                      QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0/last-image")}));
}

TEST(XfceDesktop, FailuresNameWhatWentWrong) {
    StandIns programs;
    XfceDesktop desktop;
    EXPECT_EQ(failureOf([&] { setOn(desktop, picture, dp1); }),
              QStringLiteral("Zum Setzen des Hintergrundbilds fehlt xfconf-query."));
    // Listing succeeds with nothing, and every call with -p fails, the workspace query included.
    // That one falls back to a single workspace, so the error comes from setting a property. Of
    // the two lines on stderr only the first goes into the message.
    programs.add(QStringLiteral("xfconf-query"),
                 "[ \"$3\" = -p ] && { printf 'Kanal gesperrt\\nmehr\\n' >&2; exit 1; }; exit 0");
    EXPECT_EQ(systemErrorOf([&] { setOn(desktop, picture, dp1); }),
              QStringLiteral("xfconf-query: Kanal gesperrt"));
}

TEST(ExternalPrograms, AreAwaitedWhileTheThreadGoesOn) {
    StandIns programs;
    // Two seconds leave room for about 20 ticks of the 100 ms timer. Five are enough to show that
    // the event loop kept running, with slack for a busy machine; a blocked thread would count
    // none.
    programs.add(QStringLiteral("feh"), "/bin/sleep 2");
    X11Desktop desktop;
    TickCounter counter;
    setOn(desktop, picture, dp1);
    EXPECT_GE(counter.ticks, 5);
}

// One output shows an image and the other a plain colour, so reading has to tell the two apart.
// The path runs to the end of the line and contains a space.
const QByteArray swwwRunning = R"(
[ "$1" = query ] && printf '%s\n' \
    ': DP-1: 1920x1080, scale: 1, currently displaying: image: /home/anna/alt bild.jpg' \
    ': HDMI-1: 2560x1440, scale: 2, currently displaying: color: 000000'
exit 0
)";

TEST(WlrootsDesktop, UsesSwwwWhereItsDaemonRuns) {
    StandIns programs;
    programs.add(QStringLiteral("swww"), swwwRunning);
    programs.add(QStringLiteral("swaybg"));
    WlrootsDesktop desktop(programs.state());
    setOn(desktop, picture, QList<DesktopScreen>{dp1, hdmi1});

    const QStringList query{QStringLiteral("query")};
    const auto img = [](const QString& output) {
        return QStringList{QStringLiteral("img"),      QStringLiteral("--outputs"), output,
                           QStringLiteral("--resize"), QStringLiteral("crop"),      picture};
    };
    // The daemon is asked again before each output, so two screens give two pairs of calls.
    const QList<QStringList> expected = {query, img(QStringLiteral("DP-1")), query,
                                         img(QStringLiteral("HDMI-1"))};
    EXPECT_EQ(programs.calls(QStringLiteral("swww")), expected);
    // swaybg is installed as well, but must stay unused while swww answers.
    EXPECT_TRUE(programs.calls(QStringLiteral("swaybg")).isEmpty());

    // The path comes from swww's answer, not from the picture set above, so a change made outside
    // the application is seen too.
    EXPECT_EQ(shownOn(desktop, dp1),
              QUrl::fromLocalFile(QStringLiteral("/home/anna/alt bild.jpg")));
    EXPECT_EQ(shownOn(desktop, hdmi1), std::nullopt);
}

TEST(WlrootsDesktop, StartsOneSwaybgPerOutputAndEndsTheOneItReplaces) {
    StandIns programs;
    programs.add(QStringLiteral("swww"), "exit 1"); // installed, daemon not running
    programs.addLasting(QStringLiteral("swaybg"));
    const QString second = QStringLiteral("/home/anna/Bilder/zwei.jpg");
    const QString third = QStringLiteral("/home/anna/Bilder/drei.jpg");
    {
        // The inner scope ends this backend while its swaybg stays up, as when the application
        // quits and leaves the wallpaper in place.
        WlrootsDesktop desktop(programs.state());
        setOn(desktop, picture, dp1);
        EXPECT_EQ(programs.calls(QStringLiteral("swaybg")),
                  QList<QStringList>{swaybgArguments(QStringLiteral("DP-1"), picture)});
        EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(picture));
        EXPECT_EQ(shownOn(desktop, hdmi1), std::nullopt);

        setOn(desktop, second, dp1);
        // The ended process notes the picture it showed. Finding the first picture proves that the
        // old swaybg was ended and not the new one.
        EXPECT_EQ(programs.awaitEnded(QStringLiteral("swaybg"), 1),
                  QList<QByteArray>{picture.toUtf8()});
        EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(second));
    }
    // A later run ends the swaybg of an earlier one.
    WlrootsDesktop later(programs.state());
    // This backend has started nothing itself; it knows the picture from the state file and the
    // process noted there.
    EXPECT_EQ(shownOn(later, dp1), QUrl::fromLocalFile(second));
    setOn(later, third, dp1);
    EXPECT_EQ(programs.awaitEnded(QStringLiteral("swaybg"), 2),
              (QList<QByteArray>{picture.toUtf8(), second.toUtf8()}));
    EXPECT_EQ(programs.calls(QStringLiteral("swaybg")),
              (QList<QStringList>{swaybgArguments(QStringLiteral("DP-1"), picture),
                                  swaybgArguments(QStringLiteral("DP-1"), second),
                                  swaybgArguments(QStringLiteral("DP-1"), third)}));
    EXPECT_EQ(shownOn(later, dp1), QUrl::fromLocalFile(third));
    // Three pictures set and five read back make eight queries.
    EXPECT_EQ(programs.calls(QStringLiteral("swww")).size(), 8); // asked for the daemon each time
}

// A process noted in the state file is ended only if it really is the swaybg that was started for
// that picture. Pids are reused, so a number left by an earlier run may belong to something else
// by now.
TEST(WlrootsDesktop, ANoteThatNamesAnotherProcessNeverEndsIt) {
    struct Case {
        const char* name;
        QString program;       // as the note names it
        QStringList arguments; // those the process runs with
    };
    StandIns programs;
    programs.add(QStringLiteral("swww"), "exit 1");
    programs.addLasting(QStringLiteral("swaybg"));
    const QString swaybg = programs.path(QStringLiteral("swaybg"));
    // The note names the same file in each case, and the process differs from it in one respect:
    // the program is not swaybg, it shows a colour and no picture, or it shows a different
    // picture.
    const QList<Case> cases = {
        {"a program that is no swaybg", QStringLiteral("/bin/sh"),
         swaybgArguments(QStringLiteral("DP-1"), picture)},
        {"a swaybg of the user's own",
         swaybg,
         {QStringLiteral("-o"), QStringLiteral("DP-1"), QStringLiteral("-c"),
          QStringLiteral("000000")}},
        {"a swaybg for another picture", swaybg,
         swaybgArguments(QStringLiteral("DP-1"), plainPicture)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Waits on its input, in its own name: an argument vector of `program` + `arguments`.
        QProcess other;
        // With -c, the words after the command become $0 and its parameters, so the process
        // carries them in its argument vector without being that program. read waits on the open
        // pipe and keeps it alive.
        other.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"), QStringLiteral("read x"), c.program} +
                        c.arguments);
        ASSERT_TRUE(other.waitForStarted(10000));
        // The shape in which the state file is read: per output the process, its program and the
        // picture. JSON has one kind of number, hence the double.
        const QJsonObject note{
            {QStringLiteral("DP-1"), QJsonObject{{QStringLiteral("pid"), double(other.processId())},
                                                 {QStringLiteral("program"), c.program},
                                                 {QStringLiteral("file"), picture}}}};
        writeFile(programs.state(), QJsonDocument(note).toJson());

        WlrootsDesktop desktop(programs.state());
        // The process does not fit the note, so the note's picture is not reported as shown.
        EXPECT_EQ(shownOn(desktop, dp1), std::nullopt);
        setOn(desktop, plainPicture, dp1);
        EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(plainPicture));
        // A signal sent to it before is the one it ends by.
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(10000);
        }
        // For a process ended by a signal QProcess gives the signal's number on Unix. Had the
        // backend sent SIGTERM before, that number would stand here instead of SIGKILL's.
        EXPECT_EQ(other.exitCode(), SIGKILL);
    }
}

TEST(WlrootsDesktop, ASwaybgThatEndsAtOnceIsAFailure) {
    // Say, a picture it cannot read: it ends at once, with an error or without one; either way
    // it shows nothing.
    const struct {
        const char* script;
        QString error;
    } cases[] = {
        {"exit 1", QStringLiteral("swaybg endete mit Fehlercode 1.")},
        {"exit 0", QStringLiteral("swaybg endete gleich nach dem Start.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        StandIns programs;
        // First a swaybg that stays up, so that there is a picture to keep when the next start
        // fails.
        programs.addLasting(QStringLiteral("swaybg"));
        WlrootsDesktop desktop(programs.state());
        setOn(desktop, picture, dp1);

        // Changes what the next start does; the swaybg already running shows its picture on.
        programs.add(QStringLiteral("swaybg"), c.script);
        EXPECT_EQ(systemErrorOf([&] { setOn(desktop, plainPicture, dp1); }), c.error);
        EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(picture)) << "the first one stays";
        // No such file means the first swaybg was not told to end. The old one may go only after
        // the new one has proved that it stays up, or a bad picture would leave the output bare.
        EXPECT_FALSE(QFile::exists(programs.path(QStringLiteral("swaybg.ended"))));

        // Another state file, hence no earlier swaybg to fall back on: after the failure nothing
        // is shown.
        WlrootsDesktop fresh(programs.dir.filePath(QStringLiteral("leer.json")));
        EXPECT_THROW(setOn(fresh, plainPicture, hdmi1), SystemError);
        EXPECT_EQ(shownOn(fresh, hdmi1), std::nullopt);
    }
}

TEST(WlrootsDesktop, WithoutSwwwOrSwaybgTheFailureNamesThem) {
    StandIns programs;
    WlrootsDesktop desktop(programs.state());
    EXPECT_EQ(failureOf([&] { setOn(desktop, picture, dp1); }),
              QStringLiteral("Zum Setzen des Hintergrundbilds fehlt swww oder swaybg."));
}

TEST(SwayDesktop, SetsTheBackgroundThroughSwayWhereThePathIsPlain) {
    struct Case {
        const char* name;
        QString file;
        DesktopScreen screen;
        QList<QStringList> swaymsg;
        QList<QStringList> swaybg;
    };
    // Each row lists the calls expected of both programs, and one of the two lists is empty. A
    // plain path goes to swaymsg, with * for an output without a name. A path with a space, a
    // quote or a variable would be taken apart by sway, so it goes to swaybg as a single argument.
    const QList<Case> cases = {
        {"a plain path",
         plainPicture,
         dp1,
         {{QStringLiteral("output"), QStringLiteral("DP-1"), QStringLiteral("bg"), plainPicture,
           QStringLiteral("fill")}},
         {}},
        {"an output without a name",
         plainPicture,
         unnamed,
         {{QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), plainPicture,
           QStringLiteral("fill")}},
         {}},
        // sway would expand it like a shell word.
        {"a path with quotes and a variable",
         picture,
         dp1,
         {},
         {swaybgArguments(QStringLiteral("DP-1"), picture)}},
        {"a path with a space",
         QStringLiteral("/home/anna/Meine Bilder/a.jpg"),
         dp1,
         {},
         {swaybgArguments(QStringLiteral("DP-1"),
                          QStringLiteral("/home/anna/Meine Bilder/a.jpg"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIns programs;
        programs.add(QStringLiteral("swaymsg"));
        programs.addLasting(QStringLiteral("swaybg"));
        SwayDesktop desktop(programs.state());
        setOn(desktop, c.file, c.screen);
        EXPECT_EQ(programs.calls(QStringLiteral("swaymsg")), c.swaymsg);
        EXPECT_EQ(programs.calls(QStringLiteral("swaybg")), c.swaybg);
        // The picture must be known afterwards whichever of the two programs has set it.
        EXPECT_EQ(shownOn(desktop, c.screen), QUrl::fromLocalFile(c.file));
        // Only the output without a name stands for all of them.
        EXPECT_EQ(shownOn(desktop, hdmi1), c.screen.name.isEmpty()
                                               ? std::optional<QUrl>(QUrl::fromLocalFile(c.file))
                                               : std::nullopt);
    }
}

// An output changes hands twice, from sway to swaybg and back. What is read back has to follow the
// last change, although the two ways remember their picture differently.
TEST(SwayDesktop, WhatSetTheOutputLastIsWhatItShows) {
    StandIns programs;
    programs.add(QStringLiteral("swaymsg"));
    programs.addLasting(QStringLiteral("swaybg"));
    const QString spaced = QStringLiteral("/home/anna/Meine Bilder/a.jpg"); // goes to swaybg
    SwayDesktop desktop(programs.state());
    setOn(desktop, plainPicture, dp1);
    setOn(desktop, spaced, dp1);
    EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(spaced));

    // sway's background takes the output over: Halvea's swaybg goes, and a later run does not
    // take its picture for the one shown.
    setOn(desktop, plainPicture, dp1);
    // The swaybg has to go, or two programs would hold a background for the same output.
    EXPECT_EQ(programs.awaitEnded(QStringLiteral("swaybg"), 1), QList<QByteArray>{spaced.toUtf8()});
    EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(plainPicture));
    SwayDesktop later(programs.state());
    // The state file no longer names a picture for this output, and what was set through sway is
    // remembered by the first backend alone, so a later run knows nothing rather than something
    // outdated.
    EXPECT_EQ(shownOn(later, dp1), std::nullopt);
}

TEST(SwayDesktop, ARefusalIsAFailure) {
    StandIns programs;
    // The reason on stderr goes into the message behind the program's name. After the refusal no
    // picture is remembered.
    programs.add(QStringLiteral("swaymsg"),
                 "echo 'Error: Background file unreadable (/x.jpg).' >&2; exit 2");
    SwayDesktop desktop(programs.state());
    EXPECT_EQ(systemErrorOf([&] { setOn(desktop, plainPicture, dp1); }),
              QStringLiteral("swaymsg: Error: Background file unreadable (/x.jpg)."));
    EXPECT_EQ(shownOn(desktop, dp1), std::nullopt);
}

TEST(HyprlandDesktop, UsesHyprpaperWhereThisSessionRunsIt) {
    StandIns programs;
    // A signature of this test's own: another test's stand-in hyprpaper is not this session's.
    ScopedEnv signature("HYPRLAND_INSTANCE_SIGNATURE", programs.dir.path().toUtf8());
    // listactive answers with both outputs, DP-1 second, so the reader has to pick the right line.
    // Every other request gets "ok".
    programs.add(QStringLiteral("hyprctl"),
                 "[ \"$2\" = listactive ] && { printf '%s\\n' 'HDMI-1 = /home/anna/x.jpg' "
                 "'DP-1 = " +
                     plainPicture.toUtf8() + "'; exit 0; }\necho ok");
    programs.addLasting(QStringLiteral("swaybg"));
    HyprlandDesktop desktop(programs.state());

    // Without hyprpaper it goes the wlroots way.
    setOn(desktop, plainPicture, hdmi1);
    // hyprctl is installed but not asked while no hyprpaper runs.
    EXPECT_TRUE(programs.calls(QStringLiteral("hyprctl")).isEmpty());
    EXPECT_EQ(programs.calls(QStringLiteral("swaybg")),
              QList<QStringList>{swaybgArguments(QStringLiteral("HDMI-1"), plainPicture)});

    programs.add(QStringLiteral("hyprpaper"), "trap 'kill $!; exit 0' TERM\n/bin/sleep 60 & wait");
    // Started after the signature was set, so the process inherits it and belongs to this session.
    // It has to be a real process: having the program installed is not enough.
    Running hyprpaper(programs.path(QStringLiteral("hyprpaper")));
    ASSERT_TRUE(hyprpaper.started);
    setOn(desktop, plainPicture, dp1);
    const QStringList prefix{QStringLiteral("hyprpaper")};
    // The order matters: hyprpaper shows only what has been preloaded, and "unload unused"
    // afterwards frees the pictures no output shows any more. The output and the path form one
    // argument, separated by a comma.
    const QList<QStringList> expected = {
        prefix + QStringList{QStringLiteral("preload"), plainPicture},
        prefix + QStringList{QStringLiteral("wallpaper"), QStringLiteral("DP-1,") + plainPicture},
        prefix + QStringList{QStringLiteral("unload"), QStringLiteral("unused")},
    };
    EXPECT_EQ(programs.calls(QStringLiteral("hyprctl")), expected);
    // Still the one call from before hyprpaper ran.
    EXPECT_EQ(programs.calls(QStringLiteral("swaybg")).size(), 1);
    // The picture for DP-1 comes from hyprpaper's own list, as the call checked next shows.
    EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(plainPicture));
    EXPECT_EQ(programs.calls(QStringLiteral("hyprctl")).last(),
              (QStringList{QStringLiteral("hyprpaper"), QStringLiteral("listactive")}));
    // hyprpaper takes over the output that Halvea's swaybg showed.
    setOn(desktop, plainPicture, hdmi1);
    EXPECT_EQ(programs.awaitEnded(QStringLiteral("swaybg"), 1),
              QList<QByteArray>{plainPicture.toUtf8()});

    // echo leaves the exit code at 0, so the failure has to be recognised by the text: a reply
    // other than "ok" becomes the message.
    programs.add(QStringLiteral("hyprctl"), "echo 'wallpaper failed (not preloaded)'");
    EXPECT_EQ(systemErrorOf([&] { setOn(desktop, plainPicture, dp1); }),
              QStringLiteral("hyprpaper: wallpaper failed (not preloaded)"));
}

TEST(FileManagerDesktop, LxqtAndLxdeAreToldThePicture) {
    struct Case {
        FileManagerDesktop::Program program;
        QStringList arguments;
    };
    const QList<Case> cases = {
        {FileManagerDesktop::lxqt,
         {QStringLiteral("--set-wallpaper"), picture, QStringLiteral("--wallpaper-mode=stretch")}},
        {FileManagerDesktop::lxde,
         {QStringLiteral("--set-wallpaper"), picture, QStringLiteral("--wallpaper-mode=crop")}},
    };
    // The program is missing at first, and the failure names it. Once added, it is called with the
    // picture as one argument, quotes and all.
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.program.name);
        SCOPED_TRACE(name.toStdString());
        StandIns programs;
        FileManagerDesktop desktop(c.program);
        EXPECT_FALSE(desktop.setsSingleScreens());
        EXPECT_EQ(failureOf([&] { setOn(desktop, picture, dp1); }),
                  QStringLiteral("Zum Setzen des Hintergrundbilds fehlt ") + name + u'.');

        programs.add(name);
        // The program is there but no settings are, so nothing is known until a picture is set.
        EXPECT_EQ(shownOn(desktop, dp1), std::nullopt);
        setOn(desktop, picture, QList<DesktopScreen>{dp1, hdmi1});
        // One call for two screens, since these programs set the whole desktop. The picture then
        // counts for both screens.
        EXPECT_EQ(programs.calls(name), QList<QStringList>{c.arguments});
        EXPECT_EQ(shownOn(desktop, hdmi1), QUrl::fromLocalFile(picture));
    }
}

// A file of the desktop's settings, written `age` seconds ago.
struct SettingsFile {
    QString path; // below the configuration folder
    QByteArray bytes;
    int age = 0;
};

// Writes the files into the configuration folder of the stand-ins' home.
void writeSettings(const StandIns& programs, const QList<SettingsFile>& files) {
    // An ASSERT in here leaves this function only, not the test that called it.
    for (const SettingsFile& file : files) {
        const QString path = programs.dir.filePath(QStringLiteral(".config/") + file.path);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, file.bytes);
        // The time is set in a second step, after the write is finished, because writing would
        // move it to the present again. setFileTime() needs an open file. An age of 60 puts the
        // file a minute into the past, which decides between two profiles without any waiting.
        QFile touched(path);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-file.age),
                                        QFileDevice::FileModificationTime));
    }
}

// Reads settings files as the two file managers keep them, without setting a picture first, so the
// answer can only come from the files.
TEST(FileManagerDesktop, ReadsTheWallpaperFromTheDesktopsOwnSettings) {
    struct Case {
        const char* name;
        FileManagerDesktop::Program program;
        QList<SettingsFile> files;
        DesktopScreen screen;
        std::optional<QString> shown; // "~" stands for the home folder
    };
    const auto qt = FileManagerDesktop::lxqt;
    const auto gtk = FileManagerDesktop::lxde;
    const QString qtSettings = QStringLiteral("pcmanfm-qt/lxqt/settings.conf");
    const QString items = QStringLiteral("pcmanfm/LXDE/desktop-items-0.conf");
    // The two formats differ. pcmanfm-qt's values are unescaped: the quotes go and \xe4 becomes ä.
    // In pcmanfm's a backslash stays as it is, and only the group [*] counts, even if another
    // group's name looks like the key. For screen 1, desktop-items-1.conf comes first and
    // desktop-items-0.conf stands in when it is missing. With two profiles the file written last
    // decides. Relative paths, damaged files and a file of over 300 KB yield no picture.
    const QList<Case> cases = {
        {"pcmanfm-qt",
         qt,
         {{qtSettings, "[Behavior]\nBookmarks=\n[Desktop]\nWallpaper=/home/anna/rot.jpg\n"}},
         dp1,
         QStringLiteral("/home/anna/rot.jpg")},
        {"pcmanfm-qt: quoting and escapes as its settings write them",
         qt,
         {{qtSettings, "[Desktop]\nWallpaper=\"/home/anna/Anna's b,ild \\xe4=x.png\"\n"}},
         dp1,
         QStringLiteral("/home/anna/Anna's b,ild \u00e4=x.png")},
        {"pcmanfm-qt: the profile written last, the default one",
         qt,
         {{QStringLiteral("pcmanfm-qt/default/settings.conf"), "[Desktop]\nWallpaper=/neu.jpg\n",
           0},
          {qtSettings, "[Desktop]\nWallpaper=/alt.jpg\n", 60}},
         dp1,
         QStringLiteral("/neu.jpg")},
        {"pcmanfm-qt: the profile written last, lxqt",
         qt,
         {{QStringLiteral("pcmanfm-qt/default/settings.conf"), "[Desktop]\nWallpaper=/alt.jpg\n",
           60},
          {qtSettings, "[Desktop]\nWallpaper=/neu.jpg\n", 0}},
         dp1,
         QStringLiteral("/neu.jpg")},
        {"pcmanfm-qt: below the home folder",
         qt,
         {{qtSettings, "[Desktop]\nWallpaper=~/Bilder/rot.jpg\n"}},
         dp1,
         QStringLiteral("~/Bilder/rot.jpg")},
        {"pcmanfm-qt: a relative path",
         qt,
         {{qtSettings, "[Desktop]\nWallpaper=Bilder/rot.jpg\n"}},
         dp1,
         std::nullopt},
        {"pcmanfm-qt: no wallpaper",
         qt,
         {{qtSettings, "[Desktop]\nWallpaper=\n"}},
         dp1,
         std::nullopt},
        {"pcmanfm-qt: another group's key",
         qt,
         {{qtSettings, "[Behavior]\nWallpaper=/a.jpg\n"}},
         dp1,
         std::nullopt},
        {"pcmanfm-qt: garbage",
         qt,
         {{qtSettings, QByteArray("\0\xff[[=\n\x01\x02]", 10)}},
         dp1,
         std::nullopt},
        {"pcmanfm-qt: far too large for settings",
         qt,
         {{qtSettings, "[Desktop]\nWallpaper=/a.jpg\n" + QByteArray(300 * 1024, '#')}},
         dp1,
         std::nullopt},
        {"pcmanfm-qt: no settings", qt, {}, dp1, std::nullopt},
        {"pcmanfm",
         gtk,
         {{items, "[*]\nwallpaper_mode=crop\nwallpaper_common=1\n"
                  "wallpaper=/home/anna/Anna's b,ild \xc3\xa4=x.png\ndesktop_bg=#000000\n"}},
         dp1,
         QStringLiteral("/home/anna/Anna's b,ild \u00e4=x.png")},
        {"pcmanfm: a backslash as it stands",
         gtk,
         {{items, "[*]\nwallpaper=/home/a\\b.jpg\n"}},
         dp1,
         QStringLiteral("/home/a\\b.jpg")},
        {"pcmanfm: an icon's group",
         gtk,
         {{items, "[wallpaper=/b.jpg]\nwallpaper=/falsch.jpg\n[*]\nwallpaper=/echt.jpg\n"}},
         dp1,
         QStringLiteral("/echt.jpg")},
        {"pcmanfm: the second screen's own file",
         gtk,
         {{items, "[*]\nwallpaper=/eins.jpg\n"},
          {QStringLiteral("pcmanfm/LXDE/desktop-items-1.conf"), "[*]\nwallpaper=/zwei.jpg\n"}},
         hdmi1,
         QStringLiteral("/zwei.jpg")},
        {"pcmanfm: a screen without a file of its own",
         gtk,
         {{items, "[*]\nwallpaper=/eins.jpg\n"}},
         hdmi1,
         QStringLiteral("/eins.jpg")},
        {"pcmanfm: the profile written last",
         gtk,
         {{QStringLiteral("pcmanfm/default/desktop-items-0.conf"), "[*]\nwallpaper=/alt.jpg\n", 60},
          {items, "[*]\nwallpaper=/neu.jpg\n", 0}},
         dp1,
         QStringLiteral("/neu.jpg")},
        {"pcmanfm: below the home folder",
         gtk,
         {{items, "[*]\nwallpaper=~/rot.jpg\n"}},
         dp1,
         QStringLiteral("~/rot.jpg")},
        {"pcmanfm: a relative path", gtk, {{items, "[*]\nwallpaper=rot.jpg\n"}}, dp1, std::nullopt},
        {"pcmanfm: garbage",
         gtk,
         {{items, QByteArray("\0\xff[*]\nwallpaper", 16)}},
         dp1,
         std::nullopt},
        {"pcmanfm: no settings", gtk, {}, dp1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIns programs;
        // Keeps the settings of the account that runs the tests out of it; the backend looks in
        // the temporary folder.
        ScopedEnv config("XDG_CONFIG_HOME",
                         programs.dir.filePath(QStringLiteral(".config")).toUtf8());
        writeSettings(programs, c.files);
        FileManagerDesktop desktop(c.program);
        std::optional<QUrl> expected;
        if (c.shown)
            expected = QUrl::fromLocalFile(QString(*c.shown).replace(u'~', programs.dir.path()));
        EXPECT_EQ(shownOn(desktop, c.screen), expected);
    }
    // A folder in the place of the settings is no settings.
    StandIns programs;
    ScopedEnv config("XDG_CONFIG_HOME", programs.dir.filePath(QStringLiteral(".config")).toUtf8());
    // Creates a directory that carries the name of the settings file. Reading must give nothing
    // instead of failing.
    ASSERT_TRUE(QDir().mkpath(programs.dir.filePath(QStringLiteral(".config/") + items)));
    EXPECT_EQ(shownOn(FileManagerDesktop(gtk), dp1), std::nullopt);
}

// pcmanfm writes its settings a moment after it has taken the picture: until then they still
// name the one before.
TEST(FileManagerDesktop, WhatHalveaSetCountsUntilTheSettingsAreWrittenAgain) {
    StandIns programs;
    ScopedEnv config("XDG_CONFIG_HOME", programs.dir.filePath(QStringLiteral(".config")).toUtf8());
    programs.add(QStringLiteral("pcmanfm"));
    const QString items = QStringLiteral("pcmanfm/LXDE/desktop-items-0.conf");
    // Dated a minute back, so these settings are clearly older than the picture set below.
    writeSettings(programs, {{items, "[*]\nwallpaper=/alt.jpg\n", 60}});
    FileManagerDesktop desktop(FileManagerDesktop::lxde);
    EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(QStringLiteral("/alt.jpg")));

    setOn(desktop, picture, dp1);
    EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(picture));
    // The user picks another picture in the desktop's own settings.
    writeSettings(programs, {{items, "[*]\nwallpaper=/neu.jpg\n", 0}});
    // The settings have been written since, so they count again, ahead of what the backend
    // remembers.
    EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(QStringLiteral("/neu.jpg")));
}

// Desktops that keep no note of their own: what Halvea set is noted in the profile, for the
// next run.
TEST(DesktopNote, ALaterRunReadsBackWhatAnEarlierOneSet) {
    struct Kind {
        const char* name;
        QString program;
        std::function<std::unique_ptr<Desktop>(const QString& note)> make;
    };
    const QList<Kind> kinds = {
        {"xwallpaper", QStringLiteral("xwallpaper"),
         [](const QString& note) { return std::make_unique<X11Desktop>(note); }},
        {"feh without its script", QStringLiteral("feh"),
         [](const QString& note) { return std::make_unique<X11Desktop>(note); }},
        {"pcmanfm-qt without settings", QStringLiteral("pcmanfm-qt"),
         [](const QString& note) {
             return std::make_unique<FileManagerDesktop>(FileManagerDesktop::lxqt, note);
         }},
        {"pcmanfm without settings", QStringLiteral("pcmanfm"),
         [](const QString& note) {
             return std::make_unique<FileManagerDesktop>(FileManagerDesktop::lxde, note);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        StandIns programs;
        ScopedEnv config("XDG_CONFIG_HOME",
                         programs.dir.filePath(QStringLiteral(".config")).toUtf8());
        programs.add(kind.program);
        const QString note = programs.dir.filePath(QStringLiteral("Brisel/Hintergrund.json"));
        // The note's folder has to exist beforehand; the next test shows that a note in a missing
        // folder is not kept.
        QDir().mkpath(QFileInfo(note).path());
        const QString file = programs.dir.filePath(QStringLiteral("Brisel/4F1C0A2B.jpg"));
        // A real file, because a noted picture that no longer exists does not count.
        writeFile(file, "Bild");

        // The backend is a temporary and gone at the end of this statement, so nothing held in
        // memory can help the next one.
        setOn(*kind.make(note), file, QList<DesktopScreen>{dp1, hdmi1});
        const std::unique_ptr<Desktop> later = kind.make(note);
        EXPECT_EQ(shownOn(*later, dp1), QUrl::fromLocalFile(file));
        EXPECT_EQ(shownOn(*later, hdmi1), QUrl::fromLocalFile(file));
    }
}

TEST(DesktopNote, OnlyANoteOfAnExistingPictureCounts) {
    struct Case {
        const char* name;
        std::function<void(const QString& note, const QString& file)> change; // after the run
        bool shown;
    };
    // Each change is made between the two runs. Apart from the first row, the later run must
    // report nothing: the picture has gone, or the note is missing, can't be parsed, holds a
    // relative path or names a folder. The garbage is given with its length of 6 because it begins
    // with a NUL, which would otherwise end it at once.
    const QList<Case> cases = {
        {"as the earlier run left it", [](const QString&, const QString&) {}, true},
        {"the picture deleted since",
         [](const QString&, const QString& file) { QFile::remove(file); }, false},
        {"no note", [](const QString& note, const QString&) { QFile::remove(note); }, false},
        {"garbage",
         [](const QString& note, const QString&) { writeFile(note, QByteArray("\0{\"pic", 6)); },
         false},
        {"a relative path",
         [](const QString& note, const QString&) {
             writeFile(note, "{\"picture\":\"Brisel/4F1C0A2B.jpg\"}");
         },
         false},
        {"a folder",
         [](const QString& note, const QString& file) {
             // The picture's folder exists and its path is absolute, so only a check for a regular
             // file turns it down.
             writeFile(note, "{\"picture\":\"" + QFileInfo(file).path().toUtf8() + "\"}");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIns programs;
        programs.add(QStringLiteral("xwallpaper"));
        const QString note = programs.dir.filePath(QStringLiteral("Hintergrund.json"));
        const QString file = programs.dir.filePath(QStringLiteral("Brisel/4F1C0A2B.jpg"));
        QDir().mkpath(QFileInfo(file).path());
        writeFile(file, "Bild");
        {
            // Gone before the note is changed, so it can't write it again afterwards.
            X11Desktop earlier(note);
            setOn(earlier, file, dp1);
        }
        c.change(note, file);
        X11Desktop later(note);
        EXPECT_EQ(shownOn(later, dp1),
                  c.shown ? std::optional<QUrl>(QUrl::fromLocalFile(file)) : std::nullopt);
    }
    // A note that can't be written: the run itself still knows what it set, a later one not.
    StandIns programs;
    programs.add(QStringLiteral("xwallpaper"));
    // The folder "fehlt" is never created. Setting must succeed all the same, since the note is
    // only an extra for the next run.
    const QString note = programs.dir.filePath(QStringLiteral("fehlt/Hintergrund.json"));
    X11Desktop earlier(note);
    setOn(earlier, picture, dp1);
    EXPECT_EQ(shownOn(earlier, dp1), QUrl::fromLocalFile(picture));
    EXPECT_EQ(shownOn(X11Desktop(note), dp1), std::nullopt);
}

TEST(X11Desktop, SetsEveryScreenAtOnceWithFehOrXwallpaper) {
    struct Case {
        QStringList installed;
        QString program;
        QStringList arguments;
    };
    // With both programs installed feh is preferred, and xwallpaper is used when feh is missing.
    // The options differ, but both fill the screen.
    const QList<Case> cases = {
        {{QStringLiteral("feh"), QStringLiteral("xwallpaper")},
         QStringLiteral("feh"),
         {QStringLiteral("--bg-fill"), picture}},
        {{QStringLiteral("xwallpaper")},
         QStringLiteral("xwallpaper"),
         {QStringLiteral("--zoom"), picture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        StandIns programs;
        for (const QString& name : c.installed)
            programs.add(name);
        X11Desktop desktop;
        EXPECT_EQ(shownOn(desktop, dp1), std::nullopt);
        setOn(desktop, picture, QList<DesktopScreen>{dp1, hdmi1});
        // One call although two screens are given, as either program sets all of them.
        EXPECT_EQ(programs.calls(c.program), QList<QStringList>{c.arguments});
        for (const QString& name : c.installed) {
            if (name != c.program) {
                EXPECT_TRUE(programs.calls(name).isEmpty());
            }
        }
        EXPECT_EQ(shownOn(desktop, hdmi1), QUrl::fromLocalFile(picture));
    }
}

TEST(X11Desktop, ReadsFehsPictureFromItsScript) {
    struct Case {
        const char* name;
        QByteArray fehbg;
        std::optional<QString> shown;
    };
    // The quoting is undone as a shell would do it: '\'' closes the quote, adds an apostrophe and
    // opens it again, giving Anna's, while inside double quotes \" and \$ lose their backslash.
    // The first absolute path is the picture, so "black" is passed over and /a/eins.jpg is taken
    // of two. The garbage row gives its 18 bytes explicitly because it starts with a NUL.
    const QList<Case> cases = {
        {"feh 3", "#!/bin/sh\nfeh --no-fehbg --bg-fill '/home/anna/Bilder/Anna'\\''s Bild.jpg' \n",
         QStringLiteral("/home/anna/Bilder/Anna's Bild.jpg")},
        {"older feh, double quotes", "feh  --bg-fill \"/home/anna/a \\\"b\\\" \\$c.jpg\"\n",
         QStringLiteral("/home/anna/a \"b\" $c.jpg")},
        {"one picture per screen", "feh --bg-fill --image-bg black '/a/eins.jpg' '/a/zwei.jpg'\n",
         QStringLiteral("/a/eins.jpg")},
        {"no feh line: what was set last", "#!/bin/sh\n", std::nullopt},
        {"an unfinished quote: what was set last", "feh --bg-fill '/a/b.jpg\n", std::nullopt},
        {"a relative path only: what was set last", "feh --bg-fill 'Bilder/b.jpg'\n", std::nullopt},
        {"garbage: what was set last", QByteArray("\0\xff feh '/a/b.jpg'\n", 18), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIns programs;
        programs.add(QStringLiteral("feh"));
        X11Desktop desktop;
        // QDir::home() follows HOME, which StandIns has set, so the script lands in the temporary
        // folder and not in a real home.
        writeFile(QDir::home().filePath(QStringLiteral(".fehbg")), c.fehbg);
        EXPECT_EQ(shownOn(desktop, dp1),
                  c.shown ? std::optional<QUrl>(QUrl::fromLocalFile(*c.shown)) : std::nullopt);
        setOn(desktop, picture, dp1); // the stand-in leaves the script as it is
        // A script that can be read stays ahead of what was just set, because feh rewrites it on
        // its own calls. Where it names no picture, the one set last is reported.
        EXPECT_EQ(shownOn(desktop, dp1), QUrl::fromLocalFile(c.shown.value_or(picture)));
    }
    // xwallpaper notes nothing: feh's old script does not count then.
    StandIns programs;
    programs.add(QStringLiteral("xwallpaper"));
    writeFile(QDir::home().filePath(QStringLiteral(".fehbg")), "feh --bg-fill '/a/alt.jpg'\n");
    X11Desktop desktop;
    EXPECT_EQ(shownOn(desktop, dp1), std::nullopt);
}

TEST(X11Desktop, FailuresNameWhatWentWrong) {
    StandIns programs;
    X11Desktop desktop;
    EXPECT_EQ(failureOf([&] { setOn(desktop, picture, dp1); }),
              QStringLiteral("Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."));
    // Nothing on stderr this time, so the message falls back to the exit code; a program that
    // explains itself is quoted instead.
    programs.add(QStringLiteral("feh"), "exit 2");
    EXPECT_EQ(systemErrorOf([&] { setOn(desktop, picture, dp1); }),
              QStringLiteral("feh endete mit Fehlercode 2."));
    EXPECT_EQ(shownOn(desktop, dp1), std::nullopt); // a refused picture is not on the desktop
}

} // namespace
