#include "model/errors.h"
#include "platform/desktop_backends.h"
#include "platform_test_support.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTimer>
#include <QVariantMap>

namespace {

// The request object the portal exports while the user has not answered.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public Q_SLOTS:
    void Close() {}
};

// The desktop portal's Wallpaper interface on the test session bus. It reads the picture through
// the descriptor it is handed and, after `delayMs`, answers on the request object with `code`;
// with `answers` off it drops the request without an answer. The request object is exported
// until then with `exportsRequest`.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

public:
    uint code = 0;
    int delayMs = 0;
    bool answers = true;
    bool exportsRequest = false;
    QByteArray received;
    QVariantMap options;

public Q_SLOTS:
    QDBusObjectPath SetWallpaperFile(const QString&, const QDBusUnixFileDescriptor& picture,
                                     const QVariantMap& given) {
        options = given;
        QFile file;
        if (file.open(picture.fileDescriptor(), QIODevice::ReadOnly, QFile::DontCloseHandle)) {
            file.seek(0);
            received = file.readAll();
        }
        QString sender = message().service().mid(1).replace(u'.', u'_');
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") +
                                sender + u'/' +
                                given.value(QStringLiteral("handle_token")).toString();
        QDBusConnection bus = connection();
        if (exportsRequest)
            bus.registerObject(request, new FakeRequest, QDBusConnection::ExportAllSlots);
        // Answers after the reply, as the portal does once the desktop has done its part.
        // The answer goes out before the request object is withdrawn, as the portal does, so
        // that a look at the object in between never finds it gone without an answer.
        QTimer::singleShot(delayMs, this, [this, request, bus]() mutable {
            if (answers) {
                QDBusMessage response = QDBusMessage::createSignal(
                    request, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
                response << code << QVariantMap();
                bus.send(response);
            }
            if (QObject* exported = bus.objectRegisteredAt(request)) {
                bus.unregisterObject(request);
                delete exported;
            }
        });
        return QDBusObjectPath(request);
    }
};

using PortalHost = ServiceHost<FakePortal>;

const DesktopScreen screen{QStringLiteral("DP-1"), {0, 0, 1920, 1080}, {1920, 1080}, 0};

class PortalDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_COMPONENT(bus.running(), "dbus-daemon");
        client = bus.connect();
        REQUIRE_COMPONENT(client.connectionCapabilities() &
                              QDBusConnection::UnixFileDescriptorPassing,
                          "file descriptor passing on D-Bus");
        desktop = std::make_unique<PortalDesktop>(client);
        ASSERT_TRUE(folder.isValid());
        writeFile(file, "picture bytes");
    }

    // A portal on the bus; the desktop looks at open requests every 100 ms.
    std::unique_ptr<PortalHost> portal() {
        auto host =
            std::make_unique<PortalHost>(bus, QStringLiteral("org.freedesktop.portal.Desktop"),
                                         QStringLiteral("/org/freedesktop/portal/desktop"));
        desktop = std::make_unique<PortalDesktop>(client, std::chrono::milliseconds(100));
        return host;
    }

    // The failure text of setting the file; empty on success.
    QString failure() {
        try {
            setOn(*desktop, file, screen);
        } catch (const HalveaError& error) {
            return error.errorDescription();
        }
        return {};
    }

    PrivateBus bus;
    QDBusConnection client{QString()};
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("Anna's \"Bild\".jpg"));
    std::unique_ptr<PortalDesktop> desktop;
};

TEST_F(PortalDesktopTest, HandsThePictureOverAndWaitsForTheAnswer) {
    const auto host = portal();
    ASSERT_TRUE(host->registered);
    EXPECT_EQ(shownOn(*desktop, screen), std::nullopt);

    setOn(*desktop, file, screen);

    EXPECT_EQ(host->call([&] { return host->service()->received; }), "picture bytes");
    const QVariantMap options = host->call([&] { return host->service()->options; });
    EXPECT_EQ(options.value(QStringLiteral("show-preview")), QVariant(false));
    EXPECT_EQ(options.value(QStringLiteral("set-on")), QVariant(QStringLiteral("background")));
    EXPECT_EQ(shownOn(*desktop, screen), QUrl::fromLocalFile(file));
    EXPECT_FALSE(desktop->setsSingleScreens());
}

// The portal can't be asked: what Halvea set is noted for the next run.
TEST_F(PortalDesktopTest, ALaterRunReadsBackWhatAnEarlierOneSet) {
    const auto host = portal();
    ASSERT_TRUE(host->registered);
    const QString note = folder.filePath(QStringLiteral("Hintergrund.json"));
    desktop = std::make_unique<PortalDesktop>(client, std::chrono::milliseconds(100),
                                              PortalDesktop::Lacking::portal, note);
    setOn(*desktop, file, screen);
    const PortalDesktop later(client, std::chrono::seconds(30), PortalDesktop::Lacking::portal,
                              note);
    EXPECT_EQ(shownOn(later, screen), QUrl::fromLocalFile(file));
}

TEST_F(PortalDesktopTest, APermissionGivenLateStillSetsThePictureWhileTheThreadGoesOn) {
    const auto host = portal();
    ASSERT_TRUE(host->registered);
    host->call([&] {
        host->service()->delayMs = 2000; // the user takes a while over the dialog
        host->service()->exportsRequest = true;
    });
    TickCounter counter;
    EXPECT_EQ(failure(), QString());
    EXPECT_GE(counter.ticks, 5);
    EXPECT_EQ(shownOn(*desktop, screen), QUrl::fromLocalFile(file));
}

TEST_F(PortalDesktopTest, ARefusalIsAFailure) {
    struct Case {
        const char* name;
        uint code;
        bool answers;
        bool note;
        QString text;
    };
    const QList<Case> cases = {
        {"refused", 1, true, true,
         QStringLiteral("Das Setzen des Hintergrundbilds wurde abgebrochen.")},
        {"failed", 2, true, false,
         QStringLiteral("Die Desktop-Schnittstelle hat das Hintergrundbild abgelehnt.")},
        {"dropped without an answer", 0, false, false,
         QStringLiteral("Die Desktop-Schnittstelle hat die Anfrage ohne Antwort beendet.")},
    };
    const auto host = portal();
    ASSERT_TRUE(host->registered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->call([&] {
            host->service()->code = c.code;
            host->service()->answers = c.answers;
        });
        QString text;
        try {
            setOn(*desktop, file, screen);
        } catch (const NoteError& error) {
            EXPECT_TRUE(c.note);
            text = error.message;
        } catch (const SystemError& error) {
            EXPECT_FALSE(c.note);
            text = error.description;
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(shownOn(*desktop, screen), std::nullopt);
    }
}

// On plain X11 the portal is only the last resort: what is missing there is feh or xwallpaper.
TEST_F(PortalDesktopTest, WithoutThePortalTheFailureNamesWhatToInstall) {
    const struct {
        PortalDesktop::Lacking lacking;
        const char* text;
    } cases[] = {
        {PortalDesktop::Lacking::portal,
         "Zum Setzen des Hintergrundbilds fehlt xdg-desktop-portal mit Hintergrund-Unterstützung."},
        {PortalDesktop::Lacking::x11Setter,
         "Zum Setzen des Hintergrundbilds fehlt feh oder xwallpaper."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        desktop = std::make_unique<PortalDesktop>(client, std::chrono::seconds(30), c.lacking);
        try {
            setOn(*desktop, file, screen);
            ADD_FAILURE() << "no failure";
        } catch (const NoteError& error) {
            EXPECT_EQ(error.message, QString::fromUtf8(c.text));
        }
    }
}

} // namespace

#include "portal_desktop_test.moc"
