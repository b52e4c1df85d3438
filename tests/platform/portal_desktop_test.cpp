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

// The desktop portal's Wallpaper interface on the test session bus. It reads the picture through
// the descriptor it is handed and answers on the request object with `code`.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

public:
    uint code = 0;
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
        // Answers after the reply, as the portal does once the desktop has done its part.
        QTimer::singleShot(0, this, [this, request, bus = connection()] {
            QDBusMessage response = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            response << code << QVariantMap();
            bus.send(response);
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
        QDBusConnection client = bus.connect();
        REQUIRE_COMPONENT(client.connectionCapabilities() &
                              QDBusConnection::UnixFileDescriptorPassing,
                          "file descriptor passing on D-Bus");
        desktop = std::make_unique<PortalDesktop>(client);
        ASSERT_TRUE(folder.isValid());
        writeFile(file, "picture bytes");
    }

    PrivateBus bus;
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("Anna's \"Bild\".jpg"));
    std::unique_ptr<PortalDesktop> desktop;
};

TEST_F(PortalDesktopTest, HandsThePictureOverAndWaitsForTheAnswer) {
    PortalHost portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"),
                      QStringLiteral("/org/freedesktop/portal/desktop"));
    ASSERT_TRUE(portal.registered);
    EXPECT_EQ(desktop->wallpaper(screen), std::nullopt);

    desktop->setWallpaper(file, screen);

    EXPECT_EQ(portal.call([&] { return portal.service()->received; }), "picture bytes");
    const QVariantMap options = portal.call([&] { return portal.service()->options; });
    EXPECT_EQ(options.value(QStringLiteral("show-preview")), QVariant(false));
    EXPECT_EQ(options.value(QStringLiteral("set-on")), QVariant(QStringLiteral("background")));
    EXPECT_EQ(desktop->wallpaper(screen), QUrl::fromLocalFile(file));
    EXPECT_FALSE(desktop->setsSingleScreens());
}

TEST_F(PortalDesktopTest, ARefusalIsAFailure) {
    struct Case {
        uint code;
        bool note;
        QString text;
    };
    const QList<Case> cases = {
        {1, true, QStringLiteral("Das Setzen des Hintergrundbilds wurde abgebrochen.")},
        {2, false, QStringLiteral("Die Desktop-Schnittstelle hat das Hintergrundbild abgelehnt.")},
    };
    PortalHost portal(bus, QStringLiteral("org.freedesktop.portal.Desktop"),
                      QStringLiteral("/org/freedesktop/portal/desktop"));
    ASSERT_TRUE(portal.registered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        portal.call([&] { portal.service()->code = c.code; });
        QString text;
        try {
            desktop->setWallpaper(file, screen);
        } catch (const NoteError& error) {
            EXPECT_TRUE(c.note);
            text = error.message;
        } catch (const SystemError& error) {
            EXPECT_FALSE(c.note);
            text = error.description;
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(desktop->wallpaper(screen), std::nullopt);
    }
}

TEST_F(PortalDesktopTest, WithoutThePortalTheFailureNamesIt) {
    try {
        desktop->setWallpaper(file, screen);
        FAIL() << "no failure";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message,
                  QStringLiteral("Zum Setzen des Hintergrundbilds fehlt "
                                 "xdg-desktop-portal mit Hintergrund-Unterstützung."));
    }
}

} // namespace

#include "portal_desktop_test.moc"
