/*
 * Checks how ReducedMotion follows two desktop settings: GNOME's enable-animations through
 * GSettings, and Plasma's AnimationDurationFactor in kdeglobals files. The tests change a setting
 * from outside the object, then pump the event loop until reduced() or the list of changed reports
 * shows the new value. The tests that run gsettings first require a valid settingsHome(), while
 * those of kdeGlobalsMotion keep their files in temporary directories.
 */
#include "platform/reduced_motion.h"
#include "platform_test_support.h"
#include "settings_home.h"
#include "support/pump_until.h"

#include <QDir>
#include <QSaveFile>
#include <functional>

namespace {

// Sets a key the way the desktop's settings do, from another process.
bool gsettingsSet(const char* schema, const char* key, const char* value) {
    QProcess process;
    process.start(QStringLiteral("gsettings"),
                  {QStringLiteral("set"), QString::fromLatin1(schema), QString::fromLatin1(key),
                   QString::fromLatin1(value)});
    // False also when the program cannot be started or runs longer than a minute.
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Replaces the file as Plasma does: a new file renamed over the old one.
void replaceFile(const QString& path, const QByteArray& bytes) {
    // After commit() the path names a different file than before, so a watch bound to the old file
    // alone would lose track of it.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

TEST(ReducedMotionTest, GnomeAnimationsSwitchedOffReduceAlsoWhileRunning) {
    ASSERT_TRUE(settingsHome().isValid());
    // Written before this process reads any setting: GSettings reads the key file once, then
    // follows its changes.
    const bool set = gsettingsSet("org.gnome.desktop.interface", "enable-animations", "false");
    REQUIRE_COMPONENT(set, "gsettings and the schema org.gnome.desktop.interface");
    std::unique_ptr<ReducedMotion> motion = gsettingsMotion();
    ASSERT_TRUE(motion);
    EXPECT_TRUE(motion->reduced()) << "read at start";

    QList<bool> reports;
    QObject::connect(motion.get(), &ReducedMotion::changed,
                     [&](bool reduced) { reports << reduced; });
    // Animations are off already, so switching them on comes first; that way each pass is a real
    // change. The key is the opposite of reduced(): true must give false.
    for (const bool animations : {true, false}) {
        SCOPED_TRACE(animations);
        ASSERT_TRUE(gsettingsSet("org.gnome.desktop.interface", "enable-animations",
                                 animations ? "true" : "false"));
        EXPECT_TRUE(pumpUntil([&] { return motion->reduced() == !animations; }));
    }
    // One report per change, in order. A second report for the same value would make the list
    // longer.
    EXPECT_EQ(reports, (QList<bool>{false, true}));
}

TEST(ReducedMotionTest, KdeReducesForAnAnimationSpeedOfZero) {
    const struct {
        const char* name;
        // nullopt means that the file is not created at all, unlike a file that lacks the key.
        std::optional<QByteArray> user;
        std::optional<QByteArray> system;
        bool reduced;
    } cases[] = {
        {"no file", std::nullopt, std::nullopt, false},
        {"zero", "[General]\nColorScheme=Breeze\n\n[KDE]\nAnimationDurationFactor=0\n",
         std::nullopt, true},
        {"slower", "[KDE]\nAnimationDurationFactor=0.5\n", std::nullopt, false},
        {"zero, locked by the administrator", "[KDE]\nAnimationDurationFactor[$i]=0\n",
         std::nullopt, true},
        {"zero in another group",
         "[General]\nAnimationDurationFactor=0\n[KDE]\nSingleClick=false\n", std::nullopt, false},
        {"the system's default", "[KDE]\nSingleClick=false\n", "[KDE]\nAnimationDurationFactor=0\n",
         true},
        {"the user's over the system's", "[KDE]\nAnimationDurationFactor=1\n",
         "[KDE]\nAnimationDurationFactor=0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir user, system;
        const QString userFile = user.filePath(QStringLiteral("kdeglobals"));
        const QString systemFile = system.filePath(QStringLiteral("kdeglobals"));
        if (c.user)
            writeFile(userFile, *c.user);
        if (c.system)
            writeFile(systemFile, *c.system);
        // The first file in the list wins. A user's factor of 1 hides the system's 0, while a
        // user's file without the key lets the 0 through.
        EXPECT_EQ(kdeGlobalsMotion({userFile, systemFile})->reduced(), c.reduced);
    }
}

TEST(ReducedMotionTest, KdeFollowsTheSettingWhileRunning) {
    QTemporaryDir user;
    const QString file = user.filePath(QStringLiteral("kdeglobals"));
    // The file does not exist yet, so following it has to work from a missing file on.
    std::unique_ptr<ReducedMotion> motion = kdeGlobalsMotion({file});
    QList<bool> reports;
    QObject::connect(motion.get(), &ReducedMotion::changed,
                     [&](bool reduced) { reports << reduced; });
    EXPECT_FALSE(motion->reduced());

    const struct {
        const char* name;
        std::function<void()> change;
        bool reduced;
    } steps[] = {
        {"the file made", [&] { replaceFile(file, "[KDE]\nAnimationDurationFactor=0\n"); }, true},
        {"written in place", [&] { writeFile(file, "[KDE]\nAnimationDurationFactor=1\n"); }, false},
        {"replaced again", [&] { replaceFile(file, "[KDE]\nAnimationDurationFactor=0\n"); }, true},
        {"removed", [&] { QFile::remove(file); }, false},
    };
    QList<bool> expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        expected << step.reduced;
        // Compares all reports since the start: after the second step they must be exactly true,
        // false. A report too many therefore fails the later steps as well.
        EXPECT_TRUE(pumpUntil([&] { return reports == expected; }));
        EXPECT_EQ(motion->reduced(), step.reduced);
    }
}

// Plasma's setting on Plasma, GNOME's elsewhere: each desktop reads its own, however the other
// one is set.
TEST(ReducedMotionTest, TheDesktopsOwnSettingIsRead) {
    ASSERT_TRUE(settingsHome().isValid());
    const bool set = gsettingsSet("org.gnome.desktop.interface", "enable-animations", "false");
    REQUIRE_COMPONENT(set, "gsettings and the schema org.gnome.desktop.interface");
    // The two settings contradict each other: GNOME's asks for reduced motion, Plasma's factor of
    // 1 does not. The result thus tells which one was read.
    writeFile(settingsHome().filePath(QStringLiteral("kdeglobals")),
              "[KDE]\nAnimationDurationFactor=1\n");
    const struct {
        const char* desktop;
        bool reduced;
    } cases[] = {{"KDE", false}, {"ubuntu:GNOME", true}, {"XFCE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        // The poll below calls system() anew each time, so the desktop's name has to stay set
        // during the whole wait.
        const ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        // GSettings may still be taking in the key file written above.
        EXPECT_TRUE(pumpUntil([&] { return ReducedMotion::system()->reduced() == c.reduced; }));
    }
    // The settings home is shared, so the file would otherwise still be there for later tests.
    QFile::remove(settingsHome().filePath(QStringLiteral("kdeglobals")));
}

} // namespace
