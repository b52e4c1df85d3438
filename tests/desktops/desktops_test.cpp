/*
 * Runs each supported desktop for real, sets wallpapers through a Probe and checks the result
 * against photographs of the screen. A table of rows says how a desktop is started, how it is
 * photographed and how its setting program is withheld; one parameterised test walks through every
 * row. That test compares three views of the same change: the answer to the set, the colour in the
 * middle of each output, and the picture read back. Solid colours stand in for wallpapers, so one
 * pixel region is enough to tell them apart. Where HALVEA_EXECUTABLE is defined, a second test
 * starts the built application on sway with a prepared store and follows one daily change through
 * the outputs and the store.
 */
#include "desktop_session.h"
#include "model/daily_clock.h"
#include "model/files.h"
#include "support/print_qt.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// How the screen is photographed: the X root window, grim per output, or GNOME Shell's own
// screenshot call.
enum class Camera { root, grim, gnome };

// One desktop under test. The functions receive the session by reference, so a row keeps no state
// of its own and its order in the table does not matter.
struct Row {
    const char* name;
    // Starts the desktop in the session and sets what its programs are told about it; the
    // reason when it does not come up.
    std::function<std::optional<QString>(DesktopSession&)> start;
    // Has to fit the display server that start brings up: the X rows use root, the sway rows grim,
    // and GNOME its shell's call.
    Camera camera;
    // Whether the route sets one screen of two, and the desktop has two.
    bool twoScreens;
    // Takes the desktop's program away from the environment the layer runs in.
    std::function<void(DesktopSession&, QProcessEnvironment&)> takeAway;
    const char* missing; // the German text that setting fails with then
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it a
// failing row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// GSettings without its dconf module keeps changes to itself.
void withoutDconf(DesktopSession& session, QProcessEnvironment& environment) {
    // GIO loads its extension modules from the folder named here, so the dconf module is not found
    // while the programs on PATH stay reachable. That is why the rows using this expect a text
    // about the module and not about a program.
    environment.insert(QStringLiteral("GIO_MODULE_DIR"), session.folder(QStringLiteral("no-gio")));
}
const char* const dconfMissing = "Zum Setzen des Hintergrundbilds fehlt das dconf-Modul von "
                                 "GSettings (dconf-gsettings-backend).";

// Replaces PATH only in the environment passed in. The desktop that is already running, and the
// session's own environment, keep theirs, so photographs and helper programs go on working.
void withoutPrograms(DesktopSession& session, QProcessEnvironment& environment) {
    environment.insert(QStringLiteral("PATH"), session.binWith(QStringLiteral("none"), {}));
}

// The names become part of the test names, so they may hold only letters, digits and underscores
// and must differ from each other. The last text of a row is compared word for word with the
// answer to a failed set.
const Row rows[] = {
    {"X11_feh", [](DesktopSession& s) { return startX11(s, {}); }, Camera::root, false,
     withoutPrograms, "Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."},
    {"X11_xwallpaper", startXwallpaper, Camera::root, false, withoutPrograms,
     "Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."},
    {"XFCE",
     [](DesktopSession& s) -> std::optional<QString> {
         // A failed X start is handed on as the reason at once, so nothing is launched without a
         // display.
         if (auto failed = startX11(s, QStringLiteral("XFCE")))
             return failed;
         // The switch lets xfdesktop start without waiting for a window manager. The function
         // passed along is the readiness test: the row counts as started when xfconf lists a
         // last-image property.
         return startAndAwait(
             s, QStringLiteral("xfdesktop"), QStringLiteral("xfdesktop"),
             {QStringLiteral("--disable-wm-check")},
             [&s] {
                 // xfdesktop writes the backdrop of each monitor once it has laid out its
                 // desktop; a picture set earlier is overwritten.
                 return s
                     .run(QStringLiteral("xfconf-query"),
                          {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                           QStringLiteral("-l")},
                          10000)
                     .output.contains("/last-image");
             },
             s.env);
     },
     Camera::root, false, withoutPrograms, "Zum Setzen des Hintergrundbilds fehlt xfconf-query."},
    {"LXQt", startLxqt, Camera::root, false, withoutPrograms,
     "Zum Setzen des Hintergrundbilds fehlt pcmanfm-qt."},
    {"LXDE", startLxde, Camera::root, false, withoutPrograms,
     "Zum Setzen des Hintergrundbilds fehlt pcmanfm."},
    {"MATE",
     [](DesktopSession& s) -> std::optional<QString> {
         if (auto failed = startX11(s, QStringLiteral("MATE")))
             return failed;
         // Readiness has two stages here: the desktop window must exist, and then the middle of
         // the root window must have been painted.
         return startAndAwait(
             s, QStringLiteral("caja -n --force-desktop"), QStringLiteral("caja"),
             {QStringLiteral("-n"), QStringLiteral("--force-desktop")},
             // caja writes its background settings while it starts: a picture set before it
             // has painted its own background may be overwritten.
             [&s] {
                 // Asked first, so that no screen dump is taken while there is no window to look
                 // at.
                 if (!desktopWindowShown(s, QStringLiteral("Caja")))
                     return false;
                 const QColor centre =
                     centreColour(readXwd(s.run(QStringLiteral("xwd"), {QStringLiteral("-root"),
                                                                        QStringLiteral("-silent")})
                                              .output));
                 // Both an invalid colour and pure black count as not painted yet, so the wait
                 // goes on in either case.
                 return centre.isValid() && centre != QColor(Qt::black);
             },
             s.env);
     },
     Camera::root, false, withoutDconf, dconfMissing},
    {"GNOME", [](DesktopSession& s) { return s.startGnomeShell(false); }, Camera::gnome, false,
     withoutDconf, dconfMissing},
    {"KDE",
     [](DesktopSession& s) -> std::optional<QString> {
         if (auto failed = startX11(s, QStringLiteral("KDE")))
             return failed;
         // Set before the next call, because dbus-update-activation-environment copies the named
         // variables out of its own environment.
         s.env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
         // What the bus starts on demand (the activity manager, kded) needs the display.
         const DesktopSession::Ran updated =
             s.run(QStringLiteral("dbus-update-activation-environment"),
                   {QStringLiteral("DISPLAY"), QStringLiteral("XDG_CURRENT_DESKTOP"),
                    QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("XDG_SESSION_TYPE")});
         // Output and errors are both put into the reason, since a tool may report on either
         // stream.
         if (updated.exitCode != 0)
             return QStringLiteral("dbus-update-activation-environment failed: ") +
                    QString::fromUtf8(updated.output + updated.errors);
         // Looked up beforehand so that a machine without KWin gets a clear reason instead of a
         // desktop that never becomes ready.
         const QString kwin = QStandardPaths::findExecutable(QStringLiteral("kwin_x11"));
         if (kwin.isEmpty())
             return QStringLiteral("kwin_x11 is not installed");
         // The window manager is started but not waited for; only plasmashell has a readiness
         // test.
         s.start(kwin, {});
         return startAndAwait(
             s, QStringLiteral("plasmashell"), QStringLiteral("plasmashell"), {},
             [&s] {
                 // Being on the bus is not enough: the shell must run a script and count exactly
                 // one desktop. A failed call or a count of 0 lacks the quoted 1 and keeps the
                 // wait going.
                 return s
                     .run(QStringLiteral("gdbus"),
                          {QStringLiteral("call"), QStringLiteral("--session"),
                           QStringLiteral("--dest"), QStringLiteral("org.kde.plasmashell"),
                           QStringLiteral("--object-path"), QStringLiteral("/PlasmaShell"),
                           QStringLiteral("--method"),
                           QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                           QStringLiteral("print(desktops().length)")},
                          10000)
                     .output.contains("'1'");
             },
             s.env);
     },
     Camera::root, false,
     [](DesktopSession& s, QProcessEnvironment& environment) {
         // A session bus that no Plasma shell is on.
         DesktopSession::Ran bus =
             s.run(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--fork"),
                    QStringLiteral("--print-address"),
                    QStringLiteral("--address=unix:path=") + s.root + QStringLiteral("/bare_bus")});
         // The daemon prints its address with a line break, which must be trimmed off or it would
         // become part of the address. Plasma itself stays on the session's first bus; only
         // programs given this environment look on the bare one.
         environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            QString::fromUtf8(bus.output).trimmed());
     },
     "Zum Setzen des Hintergrundbilds fehlt die Plasma-Shell (org.kde.plasmashell)."},
    {"sway",
     [](DesktopSession& s) -> std::optional<QString> {
         if (auto failed = s.startBus())
             return failed;
         if (auto failed = s.startSway())
             return failed;
         // Sway is started by the session and not by a desktop login, so the desktop's name has to
         // be put into the environment by hand.
         s.env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
         return std::nullopt;
     },
     Camera::grim, true, withoutPrograms,
     "Zum Setzen des Hintergrundbilds fehlt swww oder swaybg."},
    {"swaybg",
     [](DesktopSession& s) -> std::optional<QString> {
         if (auto failed = s.startBus())
             return failed;
         // Sway still has to be up although the row poses as another compositor: grim photographs
         // through its Wayland socket, which dropping SWAYSOCK afterwards does not touch.
         if (auto failed = s.startSway())
             return failed;
         // A wlroots compositor that takes no commands of its own: swaybg per output.
         s.env.remove(QStringLiteral("SWAYSOCK"));
         s.env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("wlroots"));
         return std::nullopt;
     },
     Camera::grim, true, withoutPrograms,
     "Zum Setzen des Hintergrundbilds fehlt swww oder swaybg."},
};

// Photographs every output: by name, the picture it shows.
QHash<QString, QImage> photograph(DesktopSession& session, Camera camera,
                                  const QStringList& outputs) {
    // Keyed by output name. An output without an entry later yields a null image through value(),
    // not an error.
    QHash<QString, QImage> shots;
    if (camera == Camera::root) {
        const DesktopSession::Ran dump = session.run(
            QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
        // The dump covers the whole root window and is filed under the first output only, which
        // suits rows with a single screen. value(0) gives an empty name for an empty list where
        // at(0) would fail.
        shots.insert(outputs.value(0), readXwd(dump.output));
    } else if (camera == Camera::grim) {
        for (const QString& output : outputs) {
            // The final dash makes grim write the PNG to standard output, so no temporary file is
            // needed. Data that cannot be decoded becomes a null image.
            const DesktopSession::Ran shot = session.run(
                QStringLiteral("grim"), {QStringLiteral("-o"), output, QStringLiteral("-")});
            shots.insert(output, QImage::fromData(shot.output, "PNG"));
        }
    } else {
        shots.insert(outputs.value(0), session.gnomeScreenshot());
    }
    return shots;
}

// Waits until every output shows its expected colour; what they showed last when not.
QString awaitColours(DesktopSession& session, Camera camera, const QStringList& outputs,
                     const QHash<QString, QColor>& expected) {
    // Checked only after a comparison, so at least one photograph is taken, and a slow one that
    // arrives after the 60 s can still succeed.
    const QDeadlineTimer deadline(60000);
    QString seen;
    while (true) {
        const QHash<QString, QImage> shots = photograph(session, camera, outputs);
        // Emptied each round, so the returned text describes the last photograph and not the whole
        // wait.
        seen.clear();
        bool all = true;
        // Driven by the expected colours: an output missing from that map is not checked, and an
        // empty map succeeds at once. The loop does not stop at the first mismatch, so the text
        // names every expected output.
        for (auto want = expected.cbegin(); want != expected.cend(); ++want) {
            const QColor shown = centreColour(shots.value(want.key()));
            all = all && sameColour(shown, *want);
            seen += want.key() + QStringLiteral(" showed ") + describe(shown) +
                    QStringLiteral(", wanted ") + describe(*want) + QStringLiteral("; ");
        }
        if (all)
            return {};
        if (deadline.hasExpired())
            return seen;
        QThread::msleep(250);
    }
}

// Expects the same colour on all outputs, for a set that addressed every screen.
QHash<QString, QColor> everywhere(const QStringList& outputs, const QColor& colour) {
    QHash<QString, QColor> expected;
    for (const QString& output : outputs)
        expected.insert(output, colour);
    return expected;
}

// Empty on purpose: the parameter is all it adds. Each test builds its own session, so nothing
// carries over from one desktop to the next.
class DesktopTest : public ::testing::TestWithParam<Row> {};

// The steps build on each other: red everywhere, then green everywhere, then blue on one screen of
// two, and last a set that must fail. ASSERT guards what later steps depend on, while EXPECT lets
// the remaining steps still report.
TEST_P(DesktopTest, ThePictureSetIsThePictureShown) {
    const Row& row = GetParam();
    QElapsedTimer clock;
    clock.start();
    QStringList timings;
    // Restarts the clock after noting the time, so each figure covers one step and not the total:
    // 1234 ms after the previous lap, "set" is noted as "set 1.2 s".
    const auto lap = [&](const char* step) {
        timings << QStringLiteral("%1 %2 s")
                       .arg(QLatin1String(step))
                       .arg(clock.elapsed() / 1000.0, 0, 'f', 1);
        clock.restart();
    };
    // Prints on every way out, including the early return of a failed ASSERT. Being declared
    // before the session, it runs after the session has been destroyed.
    const auto report = qScopeGuard([&] {
        std::cout << "[desktop " << row.name << "] "
                  << timings.join(QStringLiteral(", ")).toStdString() << std::endl;
    });

    // Declared before the probes, which are given a reference to it, so that they are destroyed
    // first.
    DesktopSession session;
    REQUIRE_DESKTOP(row.start(session));
    lap("started");

    // Each has a different strongest channel, so a comparison that allows small deviations cannot
    // take one for another.
    const QColor red(200, 30, 40), green(40, 170, 60), blue(30, 60, 210);
    const QString first = session.picture(QStringLiteral("first"), red);
    const QString second = session.picture(QStringLiteral("second"), green);
    const QString third = session.picture(QStringLiteral("third"), blue);

    // The environment is taken after the start, because starting the desktop is what fills in
    // variables such as XDG_CURRENT_DESKTOP.
    Probe probe(session, probeEnvironment(session));
    const QStringList outputs = probe.screens();
    ASSERT_FALSE(outputs.isEmpty()) << probe.reason().toStdString();
    if (row.twoScreens) {
        ASSERT_EQ(outputs.size(), 2) << outputs.join(u',').toStdString();
    }

    ASSERT_EQ(probe.set(QStringLiteral("all"), first), QStringLiteral("ok"));
    lap("set");
    EXPECT_EQ(awaitColours(session, row.camera, outputs, everywhere(outputs, red)), QString());
    lap("photographed");
    for (int screen = 0; screen < outputs.size(); ++screen)
        EXPECT_EQ(probe.read(screen), QUrl::fromLocalFile(first).toString()) << screen;
    lap("read back");

    // A second picture shows that a wallpaper already set is really replaced, which a first set on
    // a fresh desktop cannot.
    ASSERT_EQ(probe.set(QStringLiteral("all"), second), QStringLiteral("ok"));
    EXPECT_EQ(awaitColours(session, row.camera, outputs, everywhere(outputs, green)), QString());
    EXPECT_EQ(probe.read(0), QUrl::fromLocalFile(second).toString());
    lap("replaced");

    if (row.twoScreens) {
        // Screens count from 0, so "1" is the second output. The first must keep the green
        // picture, both on the photograph and when read back.
        ASSERT_EQ(probe.set(QStringLiteral("1"), third), QStringLiteral("ok"));
        EXPECT_EQ(awaitColours(session, row.camera, outputs,
                               {{outputs.at(0), green}, {outputs.at(1), blue}}),
                  QString());
        EXPECT_EQ(probe.read(0), QUrl::fromLocalFile(second).toString());
        EXPECT_EQ(probe.read(1), QUrl::fromLocalFile(third).toString());
        lap("one screen of two");
    }

    // A fresh copy, so what is taken away affects only the second probe.
    QProcessEnvironment without = probeEnvironment(session);
    row.takeAway(session, without);
    Probe bare(session, without);
    EXPECT_EQ(bare.set(QStringLiteral("all"), first), QString::fromUtf8(row.missing));
    lap("failure reported");
}

// GoogleTest appends this to the test name, which then ends in, for example, /X11_feh and can be
// picked with a filter.
std::string rowName(const ::testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::ValuesIn(rows), rowName);

#ifdef HALVEA_EXECUTABLE

// The colour of the three whose picture an output shows; invalid when none.
QColor shownOf(const QImage& shot, const QList<QColor>& colours) {
    // The first match wins, so the result is the listed colour itself and not the slightly
    // different one photographed. Two results can therefore be compared with ==.
    for (const QColor& colour : colours) {
        if (sameColour(centreColour(shot), colour))
            return colour;
    }
    return {};
}

// The built application on sway: the daily change due at the next minute sets one of the
// stored pictures on every output and names it in the store; a second start that day leaves
// everything as it is.
TEST(DailyChange, TheApplicationChangesTheWallpaperOnceADay) {
    QElapsedTimer clock;
    clock.start();
    DesktopSession session;
    REQUIRE_DESKTOP(([&]() -> std::optional<QString> {
        if (auto failed = session.startBus())
            return failed;
        if (auto failed = session.startSway())
            return failed;
        session.env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
        return std::nullopt;
    }()));
    const double started = clock.elapsed() / 1000.0;

    const QList<QColor> colours = {QColor(200, 30, 40), QColor(40, 170, 60), QColor(30, 60, 210)};
    // Built on the session's own XDG_DATA_HOME, so the test and the application started in that
    // environment share one store.
    const Files files(session.env.value(QStringLiteral("XDG_DATA_HOME")) +
                          QStringLiteral("/Brisel"),
                      session.folder(QStringLiteral("assets")), false, true);
    files.prepare();
    CollectionState state = CollectionState::empty();
    QHash<QString, QColor> colourOf;
    // Makes three pictures of one colour each and remembers which id has which colour, so the id
    // in the store can later be compared with what the outputs show.
    for (int i = 0; i < colours.size(); ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colours.at(i));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Picture picture;
        picture.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        picture.title = QStringLiteral("Farbe %1").arg(i + 1);
        picture.group = QStringLiteral("Farben");
        picture.file = files.store(bytes);
        // Counts up by one, so no two pictures share a date.
        picture.date = 790000000 + i;
        colourOf.insert(picture.id, colours.at(i));
        state.pictures << picture;
    }
    state.current = state.pictures.first().id;
    // Due at the next minute; a change at midnight would fall on the next day's key.
    QDateTime now = QDateTime::currentDateTime();
    // In the last minute of the day the sum below would be 1440, which is no minute of a day.
    // Sleeping 61 s passes midnight, and the time must then be read again.
    if (now.time().hour() == 23 && now.time().minute() == 59) {
        QThread::sleep(61);
        now = QDateTime::currentDateTime();
    }
    state.preferences.daily = true;
    state.preferences.instant = true;
    state.preferences.mode = Rotation::originals;
    // Minutes since midnight: at 14:07 this is 14 * 60 + 7 + 1 = 848, which is 14:08.
    state.preferences.minute = now.time().hour() * 60 + now.time().minute() + 1;
    // Written before the application starts, so that its first read already finds the pictures and
    // the due minute.
    files.write(state);

    QProcessEnvironment environment = session.env;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    const QString halvea = QStringLiteral(HALVEA_EXECUTABLE);
    QProcess* first = session.start(halvea, {}, environment);
    // The names sway gives its headless outputs; grim is asked for each by name.
    const QStringList outputs = {QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")};

    // Within 90 s both outputs show the same one of the three, and the store names it.
    QColor shown;
    CollectionState stored;
    // A loaded machine may start late: the minute's own tick comes up to 20 s after it.
    const qint64 untilDue = QTime::currentTime().msecsTo(
        QTime(int(state.preferences.minute / 60), int(state.preferences.minute % 60)));
    // With 45 s to go this allows 105 s; with 20 s to go the sum of 80 s is raised to 90 s. Once
    // the minute has passed, the difference is negative and 90 s apply too.
    const QDeadlineTimer deadline(std::max<qint64>(90000, untilDue + 60000));
    QString seen;
    while (true) {
        const QHash<QString, QImage> shots = photograph(session, Camera::grim, outputs);
        const QColor left = shownOf(shots.value(outputs.at(0)), colours);
        const QColor right = shownOf(shots.value(outputs.at(1)), colours);
        stored = files.read();
        seen = QStringLiteral("outputs showed %1 and %2; the store names %3 for %4")
                   .arg(describe(centreColour(shots.value(outputs.at(0)))),
                        describe(centreColour(shots.value(outputs.at(1)))),
                        describe(colourOf.value(stored.current)),
                        stored.preferences.lastRun.value_or(QStringLiteral("no day")));
        // The outputs and the store do not change in one step, so a poll may catch them halfway.
        // Only when both outputs agree, a day is noted and the current picture has that colour is
        // the change complete.
        if (left.isValid() && left == right && stored.preferences.lastRun &&
            colourOf.value(stored.current) == left) {
            // Set only here, so a colour that is still invalid after the loop means the change was
            // not seen.
            shown = left;
            break;
        }
        if (deadline.hasExpired() || first->state() == QProcess::NotRunning)
            break;
        QThread::msleep(500);
    }
    ASSERT_TRUE(shown.isValid()) << seen.toStdString() << "; "
                                 << session.reason(first, QStringLiteral("halvea")).toStdString();
    EXPECT_EQ(stored.preferences.lastRun,
              DailyClock::key(QDateTime::currentDateTime(), QTimeZone::systemTimeZone()));
    EXPECT_EQ(stored.lastSet, std::optional<QString>(stored.current));
    const double changed = clock.elapsed() / 1000.0;

    ::kill(pid_t(first->processId()), SIGTERM);
    // The first instance must have ended before the second starts; otherwise two would work on the
    // same store and outputs.
    ASSERT_TRUE(first->waitForFinished(30000));

    // A second start the same day: its first check and a tick of its timer pass without a change.
    QProcess* second = session.start(halvea, {}, environment);
    // Longer than the up to 20 s a tick may take to come, so at least one falls into the wait.
    QThread::sleep(25);
    EXPECT_EQ(second->state(), QProcess::Running)
        << session.reason(second, QStringLiteral("halvea")).toStdString();
    // Compared with the state saved after the first change: current picture, day, used pictures
    // and trail must all be the same, so even a change that happened to pick the same picture
    // would show up in the records.
    const CollectionState after = files.read();
    EXPECT_EQ(after.current, stored.current);
    EXPECT_EQ(after.preferences.lastRun, stored.preferences.lastRun);
    EXPECT_EQ(after.usedPictures, stored.usedPictures);
    EXPECT_EQ(after.trail, stored.trail);
    const QHash<QString, QImage> shots = photograph(session, Camera::grim, outputs);
    for (const QString& output : outputs)
        EXPECT_TRUE(sameColour(centreColour(shots.value(output)), shown)) << output.toStdString();
    // The clock is never restarted in this test, so each later figure is the difference from the
    // one before.
    std::cout << "[desktop daily change on sway] started " << started << " s, changed "
              << changed - started << " s, second start " << clock.elapsed() / 1000.0 - changed
              << " s" << std::endl;
}

#endif

} // namespace
