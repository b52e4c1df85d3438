/*
 * Drives PlasmaDesktop against a JavaScript imitation of the Plasma shell on a private D-Bus
 * daemon. setOn() makes the backend send its script over the bus to evaluateScript(), which runs
 * it on the shell's own thread in a QJSEngine preloaded with four desktops; what the script
 * printed, or an error reply, travels back. The tests then read those desktops as JSON through
 * desktopsOf() or ask the backend with shownOn(). State stays in the engine between calls, so a
 * test that needs untouched desktops has to call reset() first.
 */
#include "model/errors.h"
#include "platform/desktop_backends.h"
#include "platform_test_support.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// What the Plasma shell offers a script: its desktops (one per screen and activity, one not
// placed on any screen), the screens' geometries and connectors, and the activities.
const char* prelude = R"(
function makeDesktop(id, screen, activity) {
    return {
        id: id, screen: screen, activity: activity, wallpaperPlugin: "org.kde.color",
        currentConfigGroup: [], config: {},
        writeConfig: function (key, value) { this.config[this.currentConfigGroup.join("/") + "/" + key] = value; },
        readConfig: function (key, fallback) {
            var k = this.currentConfigGroup.join("/") + "/" + key;
            return k in this.config ? this.config[k] : fallback;
        }
    };
}
var theDesktops = [makeDesktop(1, 0, "a"), makeDesktop(2, 1, "a"), makeDesktop(3, 1, "b"),
                   makeDesktop(4, -1, "a")];
function desktops() { return theDesktops; }
var geometries = [{x: 0, y: 0, width: 1920, height: 1080}, {x: 1920, y: 0, width: 2560, height: 1440}];
function screenGeometry(id) { return geometries[id]; }
var connectors = {"DP-1": 0, "HDMI-1": 1};
function screenForConnector(name) { return name in connectors ? connectors[name] : -1; }
function currentActivity() { return "b"; }
function desktopsForActivity(id) {
    return theDesktops.filter(function (d) { return d.activity == id; });
}
var printed = [];
function print(text) { printed.push(String(text)); }
)";

// org.kde.plasmashell on the test session bus, running what it receives in a JavaScript engine
// and answering failures as Plasma does.
class FakePlasmaShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    // Plasma's own refusal of every script, when set.
    QString refusal;

    // A shell as it starts; one before Plasma 5.27 knows no connectors.
    void reset(bool connectors) {
        // A new engine drops the pictures and overrides of earlier scripts. The refusal is a
        // member of the service, not of the engine, and survives.
        engine_ = std::make_unique<QJSEngine>();
        engine_->evaluate(QString::fromUtf8(prelude));
        // The name stays declared with the value undefined: typeof gives "undefined", while
        // calling it throws a TypeError.
        if (!connectors)
            engine_->evaluate(QStringLiteral("screenForConnector = undefined;"));
    }

    // Runs a script of the test's own.
    void run(const QString& script) { engine_->evaluate(script); }

public Q_SLOTS:
    // Called over the bus on the service's thread. After sendErrorReply() Qt sends no ordinary
    // reply for the call, so the empty strings returned on failure never reach the caller.
    QString evaluateScript(const QString& script) {
        if (!engine_)
            reset(true);
        // Checked before the script runs, so a refused script leaves the desktops as they were.
        if (!refusal.isEmpty()) {
            sendErrorReply(QDBusError::Failed, refusal);
            return {};
        }
        const QJSValue result = engine_->evaluate(script);
        if (result.isError()) {
            // The message is wrapped in "Error:", a line number and a backtrace; a test below
            // checks that none of this shows up in the user's text.
            sendErrorReply(QDBusError::Failed,
                           QStringLiteral("Error: %1 at line %2\n\nBacktrace:\n%3")
                               .arg(result.toString(),
                                    result.property(QStringLiteral("lineNumber")).toString(),
                                    result.property(QStringLiteral("stack")).toString()));
            return {};
        }
        // splice(0) hands out the printed lines and empties the list in one step, so a reply holds
        // just its own script's output: two prints of "a" and "b" give "a\nb", and the next call
        // starts from nothing.
        return engine_->evaluate(QStringLiteral("printed.splice(0).join('\\n')")).toString();
    }

    // The desktops as JSON, for the test.
    QString desktopState() {
        // Without an engine this is a null string, which desktopsOf() turns into an empty array.
        return engine_ ? engine_
                             ->evaluate(QStringLiteral(
                                 "JSON.stringify(theDesktops.map(function (d) { return {screen: "
                                 "d.screen, plugin: d.wallpaperPlugin, config: d.config}; }))"))
                             .toString()
                       : QString();
    }

private:
    // Made by reset(), at the latest when the first script arrives, and so on the service's
    // thread. run() uses it unchecked: a script or reset() has to come first.
    std::unique_ptr<QJSEngine> engine_;
};

using FakeShellHost = ServiceHost<FakePlasmaShell>;

// Each desktop: screen, plugin, and its configuration by "group/key".
QJsonArray desktopsOf(FakeShellHost& host) {
    // Goes through call() because the engine belongs to the service's thread.
    const QString state = host.call([&] { return host.service()->desktopState(); });
    return QJsonDocument::fromJson(state.toUtf8()).array();
}

// Keys as writeConfig() in the prelude builds them: the config group joined with "/", then the
// key. The group Wallpaper, org.kde.image, General and the key Image give this string.
const QString imageKey = QStringLiteral("Wallpaper/org.kde.image/General/Image");
const QString fillKey = QStringLiteral("Wallpaper/org.kde.image/General/FillMode");

class PlasmaDesktopTest : public ::testing::Test {
protected:
    // The shell has to be registered before the backend speaks to it. The backend gets a
    // connection of its own, so its calls really cross the bus.
    void SetUp() override {
        REQUIRE_COMPONENT(bus.running(), "dbus-daemon");
        host = std::make_unique<FakeShellHost>(bus, QStringLiteral("org.kde.plasmashell"),
                                               QStringLiteral("/PlasmaShell"));
        ASSERT_TRUE(host->registered);
        desktop = std::make_unique<PlasmaDesktop>(bus.connect());
    }

    // The failure the user reads for setting the picture on the screen.
    QString failure(const DesktopScreen& screen) {
        // Catches HalveaError, the type whose errorDescription() is the text for the user. An
        // empty result means that setting the picture succeeded.
        try {
            setOn(*desktop, QStringLiteral("/tmp/a.jpg"), screen);
        } catch (const HalveaError& error) {
            return error.errorDescription();
        }
        return {};
    }

    // Declared first and so destroyed last: the host still unregisters its service and object
    // while its connection is open.
    PrivateBus bus;
    std::unique_ptr<FakeShellHost> host;
    std::unique_ptr<PlasmaDesktop> desktop;
    // Connector, geometry and number all point to Plasma's screen 1, which holds desktop 2 in
    // activity "a" and desktop 3 in activity "b".
    DesktopScreen second{QStringLiteral("HDMI-1"), {1920, 0, 2560, 1440}, {5120, 2880}, 1};
};

// The picture goes to the screen's desktops in both activities. Desktop 1 on screen 0 and desktop
// 4, which is on no screen, keep the colour plugin and an empty configuration.
TEST_F(PlasmaDesktopTest, SetsTheFileOnTheDesktopsOfThatScreenOnly) {
    const QString file = QStringLiteral("/home/anna/Bilder/Herbst am See.jpg");
    setOn(*desktop, file, second);

    const QJsonArray desktops = desktopsOf(*host);
    ASSERT_EQ(desktops.size(), 4);
    for (const QJsonValue& value : desktops) {
        const QJsonObject d = value.toObject();
        SCOPED_TRACE(d.value(QStringLiteral("screen")).toInt());
        const QJsonObject config = d.value(QStringLiteral("config")).toObject();
        if (d.value(QStringLiteral("screen")).toInt() == 1) {
            EXPECT_EQ(d.value(QStringLiteral("plugin")).toString(),
                      QStringLiteral("org.kde.image"));
            // The configuration holds a URL, so the path is compared after decoding; its spaces
            // may be percent-encoded there.
            EXPECT_EQ(QUrl(config.value(imageKey).toString()).toLocalFile(), file);
            EXPECT_EQ(config.value(fillKey).toInt(), 2); // crop: fill, cut off the overflow
        } else {
            EXPECT_EQ(d.value(QStringLiteral("plugin")).toString(),
                      QStringLiteral("org.kde.color"));
            EXPECT_TRUE(config.isEmpty());
        }
    }
    EXPECT_EQ(shownOn(*desktop, second), QUrl::fromLocalFile(file));
    EXPECT_TRUE(desktop->setsSingleScreens());
}

// The connectors don't know "offscreen" and the geometry is empty, which leaves the number 0 to
// pick the first desktop.
TEST_F(PlasmaDesktopTest, FindsTheScreenByNumberWhenTheGeometryIsUnknown) {
    const DesktopScreen first{QStringLiteral("offscreen"), {}, {800, 600}, 0};
    EXPECT_EQ(shownOn(*desktop, first), std::nullopt); // still the colour plugin
    setOn(*desktop, QStringLiteral("/tmp/eins.png"), first);
    const QJsonArray desktops = desktopsOf(*host);
    EXPECT_EQ(desktops.at(0)[QStringLiteral("config")][imageKey].toString(),
              QStringLiteral("file:///tmp/eins.png"));
    EXPECT_TRUE(desktops.at(1)[QStringLiteral("config")].toObject().isEmpty());
    EXPECT_EQ(shownOn(*desktop, first), QUrl::fromLocalFile(QStringLiteral("/tmp/eins.png")));
}

TEST_F(PlasmaDesktopTest, MatchesTheScreenByConnectorThenGeometryThenNumber) {
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 2560, 1440);
    struct Case {
        const char* name;
        bool connectors;
        DesktopScreen screen;
        int plasmaScreen;
    };
    // In the first row the connector says screen 1 while geometry and number say 0. In the second
    // the connector is unknown and the geometry gives 1 against the number 0. In the third there
    // are no connectors, so the geometry gives 0 against the number 1. In the last only the number
    // is left.
    const Case cases[] = {
        {"the connector outweighs the geometry",
         true,
         {QStringLiteral("HDMI-1"), left, {1920, 1080}, 0},
         1},
        {"an unknown connector", true, {QStringLiteral("XWAYLAND3"), right, {2560, 1440}, 0}, 1},
        {"a Plasma without connectors",
         false,
         {QStringLiteral("HDMI-1"), left, {1920, 1080}, 1},
         0},
        {"neither", true, {QStringLiteral("DP-7"), {}, {800, 600}, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without fresh desktops the picture of the case before would still be on its screen and
        // fail the check for an empty value.
        host->call([&] { host->service()->reset(c.connectors); });
        setOn(*desktop, QStringLiteral("/tmp/bild.png"), c.screen);
        const QJsonArray desktops = desktopsOf(*host);
        for (const QJsonValue& value : desktops) {
            const int screen = value[QStringLiteral("screen")].toInt();
            // A desktop without the key yields an undefined JSON value, whose toString() is empty
            // and so equals QString().
            EXPECT_EQ(value[QStringLiteral("config")][imageKey].toString(),
                      screen == c.plasmaScreen ? QStringLiteral("file:///tmp/bild.png") : QString())
                << "screen " << screen;
        }
    }
}

// Setting writes to desktops 2 and 3 alike; the test then changes number 3 alone, at index 2.
// Getting the changed picture back proves that reading follows currentActivity(), which is "b",
// and not the first desktop on the screen.
TEST_F(PlasmaDesktopTest, ReadsTheDesktopOfTheCurrentActivity) {
    setOn(*desktop, QStringLiteral("/tmp/gesetzt.jpg"), second);
    // Screen 1 has a desktop in activity "a" and one in "b", the current one.
    host->call([&] {
        host->service()->run(QStringLiteral("theDesktops[2].config[\"") + imageKey +
                             QStringLiteral("\"] = \"file:///tmp/aktuell.jpg\";"));
    });
    EXPECT_EQ(shownOn(*desktop, second), QUrl::fromLocalFile(QStringLiteral("/tmp/aktuell.jpg")));
}

TEST_F(PlasmaDesktopTest, APathCannotChangeTheScript) {
    // The paths try to end a string literal and go on as code: with quotes, a backslash and a line
    // break, with a call that writes to desktop 0, and with an assignment that empties the list.
    // U+2028 counted as a line end inside older JavaScript strings. The last path holds characters
    // with a meaning in URLs.
    const QStringList paths = {
        QStringLiteral("/tmp/a\"b'c\\d\nzwei Zeilen.jpg"),
        QStringLiteral("/tmp/x\"); desktops()[0].writeConfig(\"Image\", \"pwned\"); (\".jpg"),
        QStringLiteral("/tmp/x'; theDesktops = []; '\u2028\u00fc.jpg"),
        QStringLiteral("/tmp/#?%20&.jpg"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        setOn(*desktop, path, second);
        const QJsonArray desktops = desktopsOf(*host);
        // Fewer than four would mean that the assignment inside the third path was run.
        ASSERT_EQ(desktops.size(), 4);
        // The second path would have written its "pwned" here.
        EXPECT_TRUE(desktops.at(0)[QStringLiteral("config")].toObject().isEmpty());
        const QString image = desktops.at(1)[QStringLiteral("config")][imageKey].toString();
        // Index 1 is the desktop in activity "a"; the read below comes from the one in "b", so
        // both copies are compared with the path.
        EXPECT_EQ(QUrl(image).toLocalFile(), path);
        EXPECT_EQ(shownOn(*desktop, second), QUrl::fromLocalFile(path));
    }
}

TEST_F(PlasmaDesktopTest, AScreenWithoutDesktopIsRefused) {
    // Matches nothing in the prelude: no such connector, no geometry at x = 5000, no screen number
    // 7.
    const DesktopScreen unknown{QStringLiteral("DP-9"), {5000, 0, 800, 600}, {800, 600}, 7};
    EXPECT_EQ(systemErrorOf([&] { setOn(*desktop, QStringLiteral("/tmp/a.jpg"), unknown); }),
              QStringLiteral("Kein Plasma-Schreibtisch auf diesem Bildschirm."));
    EXPECT_EQ(shownOn(*desktop, unknown), std::nullopt);
}

TEST_F(PlasmaDesktopTest, PlasmasOwnWordsNeverReachTheUser) {
    struct Case {
        const char* name;
        QString refusal;
        QString script; // run in the shell first
        DesktopScreen screen;
        QString text;
    };
    const DesktopScreen unknown{QStringLiteral("DP-9"), {5000, 0, 800, 600}, {800, 600}, 7};
    // The failures take three ways: the backend's script finding no desktop, a refusal before any
    // script runs, and an exception inside the shell. The known refusals get a text of their own,
    // the TypeError a general one.
    const Case cases[] = {
        {"the script's own refusal",
         {},
         {},
         unknown,
         QStringLiteral("Kein Plasma-Schreibtisch auf diesem Bildschirm.")},
        {"locked widgets",
         QStringLiteral("Widgets are locked"),
         {},
         second,
         QStringLiteral("Die Plasma-Miniprogramme sind gesperrt. Entsperre sie, damit sich das "
                        "Hintergrundbild ändern lässt.")},
        {"an administrator's policy",
         QStringLiteral("Administrative policies prevent script execution"),
         {},
         second,
         QStringLiteral("Eine Richtlinie des Administrators verbietet es, das Hintergrundbild "
                        "von Plasma zu ändern.")},
        {"a failure inside the shell",
         {},
         QStringLiteral("desktops = function () { throw new TypeError(\"d is undefined\"); };"),
         second,
         QStringLiteral("Plasma konnte das Hintergrundbild nicht setzen.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // reset() has to precede run(), whose override would be lost with the old engine. The
        // refusal is set in each round, also to empty, or it would carry over from the case
        // before. An empty script does nothing.
        host->call([&] {
            host->service()->reset(true);
            host->service()->refusal = c.refusal;
            host->service()->run(c.script);
        });
        const QString text = failure(c.screen);
        EXPECT_EQ(text, c.text);
        // Words from the wrapping that evaluateScript() puts around a script's error.
        for (const char* wrapper : {"Error:", "line", "Backtrace"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(wrapper))) << wrapper;
    }
}

// The daemon runs but nobody owns the shell's name. Setting then fails with a NoteError that says
// what is missing, while reading gives no picture instead of throwing.
TEST(PlasmaDesktop, WithoutThePlasmaShellTheFailureNamesIt) {
    PrivateBus bus;
    REQUIRE_COMPONENT(bus.running(), "dbus-daemon");
    auto desktop = std::make_unique<PlasmaDesktop>(bus.connect());
    const DesktopScreen screen{QStringLiteral("DP-1"), {0, 0, 800, 600}, {800, 600}, 0};
    try {
        setOn(*desktop, QStringLiteral("/tmp/a.jpg"), screen);
        FAIL() << "no failure";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Zum Setzen des Hintergrundbilds fehlt die "
                                                "Plasma-Shell (org.kde.plasmashell)."));
    }
    EXPECT_EQ(shownOn(*desktop, screen), std::nullopt);
}

} // namespace

#include "plasma_desktop_test.moc"
