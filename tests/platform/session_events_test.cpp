/*
 * Sends the screen saver signal ActiveChanged over the session bus and checks that SessionEvents
 * reports sleeping for true and woke for false. The freedesktop and the GNOME form are tried in
 * turn, sent from a second, named connection as another program would. start() must have its
 * subscriptions in place before the first signal, or that signal would be lost.
 */
#include "platform/system_events.h"
#include "platform_test_support.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

// The screen saver's signal as another program on the session bus sends it.
void screenSaverActive(QDBusConnection& sender, const char* path, const char* interface,
                       bool active) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"));
    signal << active;
    ASSERT_TRUE(sender.send(signal));
}

TEST(SessionEventsTest, TheScreenSaverSleepsAndWakes) {
    REQUIRE_COMPONENT(QDBusConnection::sessionBus().isConnected(), "a D-Bus session bus");
    QDBusConnection sender =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screen saver"));
    ASSERT_TRUE(sender.isConnected());

    SessionEvents events;
    QSignalSpy sleeping(&events, &SystemEvents::sleeping);
    QSignalSpy woke(&events, &SystemEvents::woke);
    events.start();
    // The bus takes the subscriptions in order with this call, so they are in place before any
    // signal is sent.
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.DBus")));

    const struct {
        const char* path;
        const char* interface;
    } savers[] = {{"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
                  {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"}};
    for (const auto& saver : savers) {
        SCOPED_TRACE(saver.interface);
        sleeping.clear();
        woke.clear();
        screenSaverActive(sender, saver.path, saver.interface, true);
        ASSERT_TRUE(sleeping.wait(10000));
        screenSaverActive(sender, saver.path, saver.interface, false);
        ASSERT_TRUE(woke.wait(10000));
        // Counted only after woke has arrived, so a second sleeping for the same signal would
        // show.
        EXPECT_EQ(sleeping.size(), 1);
    }

    events.stop();
    // QtDBus keeps a named connection until it is removed by its name.
    QDBusConnection::disconnectFromBus(QStringLiteral("screen saver"));
}

} // namespace
