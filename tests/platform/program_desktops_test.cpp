#include "model/errors.h"
#include "platform/desktop_backends.h"
#include "platform_test_support.h"
#include "support/note_failure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <functional>

namespace {

// Stand-in programs on an otherwise empty PATH. Each records its argument vector to
// <name>.calls (the count, then every argument, NUL-terminated) and then runs `body`.
class StandIns {
public:
    void add(const QString& name, const QByteArray& body = {}) {
        const QString script = dir.filePath(name);
        writeFile(script, "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" + log(name).toUtf8() +
                              "'\n" + body + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    }

    QString log(const QString& name) const { return dir.filePath(name + QStringLiteral(".calls")); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QList<QStringList> calls(const QString& name) const {
        QList<QStringList> result;
        const QList<QByteArray> fields = readFile(log(name)).split('\0');
        for (qsizetype i = 0; i + 1 < fields.size();) {
            const int count = fields.at(i++).toInt();
            QStringList arguments;
            for (int k = 0; k < count && i < fields.size(); ++k)
                arguments << QString::fromUtf8(fields.at(i++));
            result << arguments;
        }
        return result;
    }

    // For programs started detached: waits until `count` calls are recorded.
    QList<QStringList> awaitCalls(const QString& name, qsizetype count) const {
        awaitUntil([&] { return calls(name).size() >= count; });
        return calls(name);
    }

    // Waits until the file a detached program writes holds at least `size` bytes.
    QByteArray awaitWritten(const QString& name, qsizetype size) const {
        awaitUntil([&] { return readFile(path(name)).size() >= size; });
        return readFile(path(name));
    }

    QTemporaryDir dir;

private:
    static void awaitUntil(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QThread::msleep(20);
    }

    ScopedEnv path_{"PATH", dir.path().toUtf8()};
};

// Nothing of this name may reach a shell: quotes, a variable, a command separator.
const QString picture = QStringLiteral("/home/anna/Bilder/Anna's \"Bild\" $HOME; rm -rf ~ `x`.jpg");

const DesktopScreen dp1{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {1920, 1080}, 0};
const DesktopScreen hdmi1{QStringLiteral("HDMI-1"), {1920, 0, 2560, 1440}, {2560, 1440}, 1};

template <typename F> QString systemErrorOf(F&& f) {
    try {
        f();
    } catch (const SystemError& error) {
        return error.description;
    }
    return QStringLiteral("<no SystemError>");
}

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

TEST(XfceDesktop, SetsEveryLastImageOfTheMonitor) {
    StandIns programs;
    programs.add(QStringLiteral("xfconf-query"), xfceListing);
    XfceDesktop desktop;
    desktop.setWallpaper(picture, dp1);

    const QString w0 = QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0");
    const QString w1 = QStringLiteral("/backdrop/screen0/monitorDP-1/workspace1");
    const QString s1 = QStringLiteral("/backdrop/screen1/monitorDP-1/workspace0");
    const QList<QStringList> expected = {
        xfconf({QStringLiteral("-l")}), setStyle(w0), setImage(w0, picture), setStyle(w1),
        setImage(w1, picture),          setStyle(s1), setImage(s1, picture),
    };
    EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")), expected);
}

TEST(XfceDesktop, CreatesTheLastImageWhenTheMonitorHasNone) {
    const QByteArray listings[] = {
        "exit 0", // other properties only
        // A channel without properties fails to list them.
        "[ \"$3\" = -l ] && { echo 'Channel \"xfce4-desktop\" contains no properties' >&2; "
        "exit 1; }; exit 0",
    };
    for (const QByteArray& listing : listings) {
        SCOPED_TRACE(listing.toStdString());
        StandIns programs;
        programs.add(QStringLiteral("xfconf-query"), listing);
        XfceDesktop desktop;
        desktop.setWallpaper(picture, hdmi1);
        const QString w0 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0");
        const QList<QStringList> expected = {xfconf({QStringLiteral("-l")}), setStyle(w0),
                                             setImage(w0, picture)};
        EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")), expected);
        EXPECT_EQ(desktop.wallpaper(hdmi1), std::nullopt);
    }
}

TEST(XfceDesktop, OlderVersionsNumberTheMonitors) {
    StandIns programs;
    programs.add(QStringLiteral("xfconf-query"),
                 "[ \"$3\" = -l ] && printf '%s\\n' "
                 "/backdrop/screen0/monitor0/workspace0/last-image "
                 "/backdrop/screen0/monitor1/workspace0/last-image\nexit 0");
    XfceDesktop desktop;
    desktop.setWallpaper(picture, hdmi1);
    const QString w0 = QStringLiteral("/backdrop/screen0/monitor1/workspace0");
    const QList<QStringList> expected = {xfconf({QStringLiteral("-l")}), setStyle(w0),
                                         setImage(w0, picture)};
    EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")), expected);
}

TEST(XfceDesktop, ReadsTheFirstLastImageBack) {
    StandIns programs;
    programs.add(QStringLiteral("xfconf-query"), xfceListing);
    XfceDesktop desktop;
    EXPECT_EQ(desktop.wallpaper(dp1),
              QUrl::fromLocalFile(QStringLiteral("/home/anna/alt bild.jpg")));
    EXPECT_EQ(programs.calls(QStringLiteral("xfconf-query")).last(),
              xfconf({QStringLiteral("-p"),
                      QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0/last-image")}));
}

TEST(XfceDesktop, FailuresNameWhatWentWrong) {
    StandIns programs;
    XfceDesktop desktop;
    EXPECT_EQ(failureOf([&] { desktop.setWallpaper(picture, dp1); }),
              QStringLiteral("Zum Setzen des Hintergrundbilds fehlt xfconf-query."));
    programs.add(QStringLiteral("xfconf-query"),
                 "[ \"$3\" = -p ] && { printf 'Kanal gesperrt\\nmehr\\n' >&2; exit 1; }; exit 0");
    EXPECT_EQ(systemErrorOf([&] { desktop.setWallpaper(picture, dp1); }),
              QStringLiteral("xfconf-query: Kanal gesperrt"));
}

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
    WlrootsDesktop desktop;
    desktop.setWallpaper(picture, QList<DesktopScreen>{dp1, hdmi1});

    const QStringList query{QStringLiteral("query")};
    const auto img = [](const QString& output) {
        return QStringList{QStringLiteral("img"),      QStringLiteral("--outputs"), output,
                           QStringLiteral("--resize"), QStringLiteral("crop"),      picture};
    };
    const QList<QStringList> expected = {query, img(QStringLiteral("DP-1")), query,
                                         img(QStringLiteral("HDMI-1"))};
    EXPECT_EQ(programs.calls(QStringLiteral("swww")), expected);
    EXPECT_TRUE(programs.calls(QStringLiteral("swaybg")).isEmpty());

    EXPECT_EQ(desktop.wallpaper(dp1),
              QUrl::fromLocalFile(QStringLiteral("/home/anna/alt bild.jpg")));
    EXPECT_EQ(desktop.wallpaper(hdmi1), std::nullopt);
}

TEST(WlrootsDesktop, StartsOneSwaybgPerOutputAndEndsTheOneItReplaces) {
    StandIns programs;
    programs.add(QStringLiteral("swww"), "exit 1"); // installed, daemon not running
    // Stays up like swaybg and notes which picture it showed when it is ended. It says when it
    // listens for the end: a signal before that would end it unnoted.
    programs.add(QStringLiteral("swaybg"),
                 "exec >/dev/null 2>&1\n"
                 "trap 'printf \"%s\\n\" \"$4\" >> \"$0.ended\"; kill $!; exit 0' TERM\n"
                 "/bin/sleep 60 & printf x >> \"$0.ready\"; wait");
    WlrootsDesktop desktop;

    desktop.setWallpaper(picture, dp1);
    const QStringList first{QStringLiteral("-o"), QStringLiteral("DP-1"),
                            QStringLiteral("-i"), picture,
                            QStringLiteral("-m"), QStringLiteral("fill")};
    EXPECT_EQ(programs.awaitCalls(QStringLiteral("swaybg"), 1), QList<QStringList>{first});
    ASSERT_EQ(programs.awaitWritten(QStringLiteral("swaybg.ready"), 1), "x");
    EXPECT_EQ(desktop.wallpaper(dp1), QUrl::fromLocalFile(picture));
    EXPECT_EQ(desktop.wallpaper(hdmi1), std::nullopt);

    const QString next = QStringLiteral("/home/anna/Bilder/zwei.jpg");
    desktop.setWallpaper(next, dp1);
    const QStringList second{QStringLiteral("-o"), QStringLiteral("DP-1"),
                             QStringLiteral("-i"), next,
                             QStringLiteral("-m"), QStringLiteral("fill")};
    EXPECT_EQ(programs.awaitCalls(QStringLiteral("swaybg"), 2),
              (QList<QStringList>{first, second}));
    const QByteArray ended = picture.toUtf8() + '\n';
    EXPECT_EQ(programs.awaitWritten(QStringLiteral("swaybg.ended"), ended.size()), ended);
    EXPECT_EQ(desktop.wallpaper(dp1), QUrl::fromLocalFile(next));
    EXPECT_EQ(programs.calls(QStringLiteral("swww")).size(), 5); // asked for the daemon each time
}

TEST(WlrootsDesktop, WithoutSwwwOrSwaybgTheFailureNamesThem) {
    StandIns programs;
    WlrootsDesktop desktop;
    EXPECT_EQ(failureOf([&] { desktop.setWallpaper(picture, dp1); }),
              QStringLiteral("Zum Setzen des Hintergrundbilds fehlt swww oder swaybg."));
}

TEST(X11Desktop, SetsEveryScreenAtOnceWithFehOrXwallpaper) {
    struct Case {
        QStringList installed;
        QString program;
        QStringList arguments;
    };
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
        EXPECT_EQ(desktop.wallpaper(dp1), std::nullopt);
        desktop.setWallpaper(picture, QList<DesktopScreen>{dp1, hdmi1});
        EXPECT_EQ(programs.calls(c.program), QList<QStringList>{c.arguments});
        for (const QString& name : c.installed) {
            if (name != c.program) {
                EXPECT_TRUE(programs.calls(name).isEmpty());
            }
        }
        EXPECT_EQ(desktop.wallpaper(hdmi1), QUrl::fromLocalFile(picture));
    }
}

TEST(X11Desktop, FailuresNameWhatWentWrong) {
    StandIns programs;
    X11Desktop desktop;
    EXPECT_EQ(failureOf([&] { desktop.setWallpaper(picture, dp1); }),
              QStringLiteral("Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."));
    programs.add(QStringLiteral("feh"), "exit 2");
    EXPECT_EQ(systemErrorOf([&] { desktop.setWallpaper(picture, dp1); }),
              QStringLiteral("feh endete mit Fehlercode 2."));
    EXPECT_EQ(desktop.wallpaper(dp1), std::nullopt); // a refused picture is not on the desktop
}

} // namespace
