/*
 * Checks the entry that starts the program at login, a .desktop file in the autostart folder. Two
 * table tests cover its Exec value, which quoteExec writes and splitExec reads. The LoginItemTest
 * fixture points XDG_CONFIG_HOME into a temporary folder and puts a program file there, so real
 * entries are written without touching the user's own. The last test sets a Studio on top and
 * follows its login switch down to the file.
 */
#include "platform/login_item.h"

#include "controller/studio.h"
#include "support/fake_platform.h"

#include "model/errors.h"
#include "platform_test_support.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A pair that must hold in both directions: quoting the command gives exec, and splitting exec
// gives the command back.
struct ExecCase {
    QStringList command;
    QString exec;
};

TEST(LoginItemExec, QuotesByTheDesktopEntryRules) {
    // Two layers of escaping meet here. In a"b the quoting puts one backslash before the quote,
    // and the key file doubles it, so the file holds two. A line break needs only the key-file
    // layer and becomes \n. A percent sign is doubled, or it would be read as a field code, but
    // does not call for quotes by itself. An apostrophe calls for quotes but no escape. An empty
    // argument is written as "" so that it is not lost.
    const QList<ExecCase> cases = {
        {{QStringLiteral("/usr/bin/halvea")}, QStringLiteral("/usr/bin/halvea")},
        {{QStringLiteral("/opt/Meine Programme/halvea")},
         QStringLiteral("\"/opt/Meine Programme/halvea\"")},
        {{QStringLiteral("/opt/a\"b/halvea")}, QStringLiteral("\"/opt/a\\\\\"b/halvea\"")},
        // A literal backslash needs four: one quoting escape, then the key-file escape of both.
        {{QStringLiteral("/opt/a\\b/halvea")}, QStringLiteral("\"/opt/a\\\\\\\\b/halvea\"")},
        {{QStringLiteral("/opt/100%/halvea")}, QStringLiteral("/opt/100%%/halvea")},
        {{QStringLiteral("/opt/$HOME 100%/halvea")},
         QStringLiteral("\"/opt/\\\\$HOME 100%%/halvea\"")},
        {{QStringLiteral("/opt/`x`/halvea")}, QStringLiteral("\"/opt/\\\\`x\\\\`/halvea\"")},
        {{QStringLiteral("/opt/it's/halvea")}, QStringLiteral("\"/opt/it's/halvea\"")},
        {{QStringLiteral("/opt/zeile\numbruch/halvea")},
         QStringLiteral("\"/opt/zeile\\numbruch/halvea\"")},
        {{QStringLiteral("/usr/bin/halvea"), QStringLiteral("--hidden"), QString()},
         QStringLiteral("/usr/bin/halvea --hidden \"\"")},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.command.join(u'|').toStdString());
        EXPECT_EQ(AutostartLoginItem::quoteExec(c.command), c.exec);
        EXPECT_EQ(AutostartLoginItem::splitExec(c.exec), c.command);
    }
}

TEST(LoginItemExec, ReadsWhatOtherToolsWrite) {
    // Field codes such as %U are dropped, as they are not part of the command, and repeated spaces
    // make no empty arguments. An unclosed quote gives no command at all instead of a partial one.
    const QList<std::pair<QString, std::optional<QStringList>>> cases = {
        {QStringLiteral("halvea %U"), QStringList{QStringLiteral("halvea")}},
        {QStringLiteral("  halvea   --a  "),
         QStringList{QStringLiteral("halvea"), QStringLiteral("--a")}},
        {QStringLiteral("\"/opt/x y/halvea\" --a"),
         QStringList{QStringLiteral("/opt/x y/halvea"), QStringLiteral("--a")}},
        {QStringLiteral("\"/opt/unclosed"), std::nullopt},
    };
    for (const auto& [exec, command] : cases) {
        SCOPED_TRACE(exec.toStdString());
        EXPECT_EQ(AutostartLoginItem::splitExec(exec), command);
    }
}

} // namespace

class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Meine Programme"))));
        // The program has to exist, because status() tells an entry whose program is gone from a
        // working one. The next line adds the owner's execute bit to the permissions already
        // there.
        writeFile(program, QByteArrayLiteral("#!/bin/sh\n"));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    }

    // Spelled out by hand instead of asking entryPath(), so the tests have a path of their own to
    // compare with.
    QString entry() const { return config + QStringLiteral("/autostart/halvea.desktop"); }

    // The order of these members matters, since they are initialised from top to bottom: config
    // and program need home, and configHome needs config. The variable is therefore set before
    // SetUp and the test body run.
    QTemporaryDir home;
    QString config = home.filePath(QStringLiteral("config"));
    ScopedEnv configHome{"XDG_CONFIG_HOME", config.toUtf8()};
    // The spaces in the folder and the file name make the Exec value need quotes.
    QString program = home.filePath(QStringLiteral("Meine Programme/hal vea"));
};

namespace {

TEST_F(LoginItemTest, RoundTripThroughTheAutostartFolder) {
    AutostartLoginItem item(program);
    EXPECT_EQ(AutostartLoginItem::entryPath(), entry());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    item.setEnabled(true);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const QByteArray text = readFile(entry());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // The line breaks on both sides make this match the whole line, so nothing may follow the
    // closing quote.
    EXPECT_TRUE(text.contains(QByteArray("\nExec=\"" + program.toUtf8() + "\"\n")))
        << text.constData();

    item.setEnabled(true); // again: still one valid entry
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);

    item.setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    item.setEnabled(false); // nothing to remove is no failure
}

TEST_F(LoginItemTest, ReadsTheStateOthersLeft) {
    struct Case {
        const char* name;
        QByteArray text;
        LoginItem::Status status;
    };
    // Quoted by the code under test, so the rows that use it differ only in the lines around it.
    const QByteArray exec = "Exec=" + AutostartLoginItem::quoteExec({program}).toUtf8() + "\n";
    // An entry that is switched off counts as notRegistered, as does one without an Exec in its
    // own group. notFound is kept for an entry that names a program which no longer exists.
    // Comments and localised keys must not disturb the reading.
    const QList<Case> cases = {
        {"switched off in the desktop's settings",
         "[Desktop Entry]\nType=Application\n" + exec + "Hidden=true\n",
         LoginItem::Status::notRegistered},
        {"switched off by GNOME",
         "[Desktop Entry]\nType=Application\n" + exec + "X-GNOME-Autostart-enabled=false\n",
         LoginItem::Status::notRegistered},
        {"program moved away",
         "[Desktop Entry]\nType=Application\nExec=\"/nicht/mehr/da/halvea\"\n",
         LoginItem::Status::notFound},
        {"no Exec", "[Desktop Entry]\nType=Application\n", LoginItem::Status::notRegistered},
        {"Exec of another group", "[Other]\n" + exec, LoginItem::Status::notRegistered},
        {"comments and a localised name",
         "# made by hand\n[Desktop Entry]\nName[de]=Halvea\n" + exec, LoginItem::Status::enabled},
    };
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/autostart")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entry(), c.text);
        // A new item for each row, so no state can carry over from the row before.
        EXPECT_EQ(AutostartLoginItem(program).status(), c.status);
    }
}

TEST_F(LoginItemTest, RefusalCarriesTheSystemsDescription) {
    // The autostart folder cannot be made where a file stands.
    ASSERT_TRUE(QDir().mkpath(config));
    writeFile(config + QStringLiteral("/autostart"), "");
    AutostartLoginItem item(program);
    // The config folder was made above, so what fails is the autostart folder itself.
    EXPECT_THROW(item.setEnabled(true), SystemError);
    // Reading the status does not throw here: a file in the folder's place simply means there is
    // no entry.
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

} // namespace

namespace {

// The controller against the real autostart folder; everything else it needs is a fake.
TEST_F(LoginItemTest, TheSwitchRoundTripsThroughTheAutostartEntry) {
    QTemporaryDir data;
    // Each call makes a new platform with a new login item, but these items share one entry file,
    // as its path comes from XDG_CONFIG_HOME. That lets the trial studio below meet the first
    // one's registration.
    const auto bundle = [this] {
        Platform platform = FakePlatform().bundle();
        platform.loginItem = std::make_shared<AutostartLoginItem>(program);
        return platform;
    };
    const QString folder = data.filePath(QStringLiteral("Brisel"));
    Studio studio(Files(folder, folder, false, true), bundle());

    studio.loginChanged(true);
    EXPECT_TRUE(studio.login);
    EXPECT_TRUE(QFileInfo::exists(entry()));

    QFile::remove(entry()); // the user removed it in the desktop's settings
    // The entry was removed behind the studio's back, so the refresh must take its answer from the
    // folder and not from the last switch.
    studio.refreshLogin();
    EXPECT_FALSE(studio.login);

    studio.loginChanged(true);
    studio.loginChanged(false);
    EXPECT_FALSE(studio.login);
    EXPECT_FALSE(QFileInfo::exists(entry()));

    // The test profile leaves a registration alone.
    studio.loginChanged(true);
    // Taken before the trial studio exists, to show afterwards that not a byte has changed.
    const QByteArray registered = readFile(entry());
    const QString trialFolder = data.filePath(QStringLiteral("Brisel-Testprofil"));
    Studio trial(Files(trialFolder, trialFolder, true, true), bundle());
    // On the ordinary profile this call removed the entry, as checked above. Here the third
    // argument of Files is true, and the file must stay.
    trial.loginChanged(false);
    trial.refreshLogin();
    // Off even after a refresh, although the entry is there: the test profile does not show the
    // other profile's registration as its own.
    EXPECT_FALSE(trial.login);
    EXPECT_EQ(readFile(entry()), registered);
}

} // namespace
