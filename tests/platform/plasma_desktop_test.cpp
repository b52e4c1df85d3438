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
// placed on any screen) and the screens' geometries.
const char* prelude = R"(
function makeDesktop(screen) {
    return {
        screen: screen, wallpaperPlugin: "org.kde.color", currentConfigGroup: [], config: {},
        writeConfig: function (key, value) { this.config[this.currentConfigGroup.join("/") + "/" + key] = value; },
        readConfig: function (key, fallback) {
            var k = this.currentConfigGroup.join("/") + "/" + key;
            return k in this.config ? this.config[k] : fallback;
        }
    };
}
var theDesktops = [makeDesktop(0), makeDesktop(1), makeDesktop(1), makeDesktop(-1)];
function desktops() { return theDesktops; }
var geometries = [{x: 0, y: 0, width: 1920, height: 1080}, {x: 1920, y: 0, width: 2560, height: 1440}];
function screenGeometry(id) { return geometries[id]; }
var printed = [];
function print(text) { printed.push(String(text)); }
)";

// org.kde.plasmashell on the test session bus, running what it receives in a JavaScript engine.
class FakePlasmaShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public Q_SLOTS:
    QString evaluateScript(const QString& script) {
        if (!engine_) {
            engine_ = std::make_unique<QJSEngine>();
            engine_->evaluate(QString::fromUtf8(prelude));
        }
        const QJSValue result = engine_->evaluate(script);
        if (result.isError()) {
            sendErrorReply(QDBusError::Failed, result.toString());
            return {};
        }
        return engine_->evaluate(QStringLiteral("printed.splice(0).join('\\n')")).toString();
    }

    // The desktops as JSON, for the test.
    QString desktopState() {
        return engine_ ? engine_
                             ->evaluate(QStringLiteral(
                                 "JSON.stringify(theDesktops.map(function (d) { return {screen: "
                                 "d.screen, plugin: d.wallpaperPlugin, config: d.config}; }))"))
                             .toString()
                       : QString();
    }

private:
    std::unique_ptr<QJSEngine> engine_;
};

using FakeShellHost = ServiceHost<FakePlasmaShell>;

// Each desktop: screen, plugin, and its configuration by "group/key".
QJsonArray desktopsOf(FakeShellHost& host) {
    const QString state = host.call([&] { return host.service()->desktopState(); });
    return QJsonDocument::fromJson(state.toUtf8()).array();
}

const QString imageKey = QStringLiteral("Wallpaper/org.kde.image/General/Image");
const QString fillKey = QStringLiteral("Wallpaper/org.kde.image/General/FillMode");

class PlasmaDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_COMPONENT(bus.running(), "dbus-daemon");
        host = std::make_unique<FakeShellHost>(bus, QStringLiteral("org.kde.plasmashell"),
                                               QStringLiteral("/PlasmaShell"));
        ASSERT_TRUE(host->registered);
        desktop = std::make_unique<PlasmaDesktop>(bus.connect());
    }

    PrivateBus bus;
    std::unique_ptr<FakeShellHost> host;
    std::unique_ptr<PlasmaDesktop> desktop;
    DesktopScreen second{QStringLiteral("HDMI-1"), {1920, 0, 2560, 1440}, {5120, 2880}, 1};
};

TEST_F(PlasmaDesktopTest, SetsTheFileOnTheDesktopsOfThatScreenOnly) {
    const QString file = QStringLiteral("/home/anna/Bilder/Herbst am See.jpg");
    desktop->setWallpaper(file, second);

    const QJsonArray desktops = desktopsOf(*host);
    ASSERT_EQ(desktops.size(), 4);
    for (const QJsonValue& value : desktops) {
        const QJsonObject d = value.toObject();
        SCOPED_TRACE(d.value(QStringLiteral("screen")).toInt());
        const QJsonObject config = d.value(QStringLiteral("config")).toObject();
        if (d.value(QStringLiteral("screen")).toInt() == 1) {
            EXPECT_EQ(d.value(QStringLiteral("plugin")).toString(),
                      QStringLiteral("org.kde.image"));
            EXPECT_EQ(QUrl(config.value(imageKey).toString()).toLocalFile(), file);
            EXPECT_EQ(config.value(fillKey).toInt(), 2); // crop: fill, cut off the overflow
        } else {
            EXPECT_EQ(d.value(QStringLiteral("plugin")).toString(),
                      QStringLiteral("org.kde.color"));
            EXPECT_TRUE(config.isEmpty());
        }
    }
    EXPECT_EQ(desktop->wallpaper(second), QUrl::fromLocalFile(file));
    EXPECT_TRUE(desktop->setsSingleScreens());
}

TEST_F(PlasmaDesktopTest, FindsTheScreenByNumberWhenTheGeometryIsUnknown) {
    const DesktopScreen first{QStringLiteral("offscreen"), {}, {800, 600}, 0};
    EXPECT_EQ(desktop->wallpaper(first), std::nullopt); // still the colour plugin
    desktop->setWallpaper(QStringLiteral("/tmp/eins.png"), first);
    const QJsonArray desktops = desktopsOf(*host);
    EXPECT_EQ(desktops.at(0)[QStringLiteral("config")][imageKey].toString(),
              QStringLiteral("file:///tmp/eins.png"));
    EXPECT_TRUE(desktops.at(1)[QStringLiteral("config")].toObject().isEmpty());
    EXPECT_EQ(desktop->wallpaper(first), QUrl::fromLocalFile(QStringLiteral("/tmp/eins.png")));
}

TEST_F(PlasmaDesktopTest, APathCannotChangeTheScript) {
    const QStringList paths = {
        QStringLiteral("/tmp/a\"b'c\\d\nzwei Zeilen.jpg"),
        QStringLiteral("/tmp/x\"); desktops()[0].writeConfig(\"Image\", \"pwned\"); (\".jpg"),
        QStringLiteral("/tmp/x'; theDesktops = []; '\u2028\u00fc.jpg"),
        QStringLiteral("/tmp/#?%20&.jpg"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        desktop->setWallpaper(path, second);
        const QJsonArray desktops = desktopsOf(*host);
        ASSERT_EQ(desktops.size(), 4);
        EXPECT_TRUE(desktops.at(0)[QStringLiteral("config")].toObject().isEmpty());
        const QString image = desktops.at(1)[QStringLiteral("config")][imageKey].toString();
        EXPECT_EQ(QUrl(image).toLocalFile(), path);
        EXPECT_EQ(desktop->wallpaper(second), QUrl::fromLocalFile(path));
    }
}

TEST_F(PlasmaDesktopTest, AScreenWithoutDesktopIsRefused) {
    const DesktopScreen unknown{QStringLiteral("DP-9"), {5000, 0, 800, 600}, {800, 600}, 7};
    try {
        desktop->setWallpaper(QStringLiteral("/tmp/a.jpg"), unknown);
        FAIL() << "no failure";
    } catch (const SystemError& error) {
        EXPECT_TRUE(error.description.contains(
            QStringLiteral("Kein Plasma-Schreibtisch auf diesem Bildschirm.")))
            << error.description.toStdString();
    }
    EXPECT_EQ(desktop->wallpaper(unknown), std::nullopt);
}

TEST(PlasmaDesktop, WithoutThePlasmaShellTheFailureNamesIt) {
    PrivateBus bus;
    REQUIRE_COMPONENT(bus.running(), "dbus-daemon");
    auto desktop = std::make_unique<PlasmaDesktop>(bus.connect());
    const DesktopScreen screen{QStringLiteral("DP-1"), {0, 0, 800, 600}, {800, 600}, 0};
    try {
        desktop->setWallpaper(QStringLiteral("/tmp/a.jpg"), screen);
        FAIL() << "no failure";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Zum Setzen des Hintergrundbilds fehlt die "
                                                "Plasma-Shell (org.kde.plasmashell)."));
    }
    EXPECT_EQ(desktop->wallpaper(screen), std::nullopt);
}

} // namespace

#include "plasma_desktop_test.moc"
