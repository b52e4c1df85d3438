/*
 * Finds out whether the desktop has a place for a tray icon and reports when that changes. Two
 * findings are kept apart: xembed_, renewed by a timer, and host_, renewed whenever the session
 * bus tells of a change. The tray counts as available while either holds, and set() emits only
 * when the combined result flips. start() takes the first look at both before it returns.
 */
#include "platform/tray_presence.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const QString notifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

void TrayPresence::set(bool available) {
    // When one kind of tray goes while the other stays, the result is still true and nothing is
    // emitted.
    if (available_ == available)
        return;
    available_ = available;
    Q_EMIT changed(available);
}

SystemTrayPresence::SystemTrayPresence(std::chrono::milliseconds period, QObject* parent)
    : TrayPresence(parent) {
    poll_.setInterval(period);
    connect(&poll_, &QTimer::timeout, this, [this] {
        xembed_ = xembedManager();
        set(xembed_ || host_);
    });
}

void SystemTrayPresence::start() {
    // X11 tells of a new selection owner only whoever selected the root window's events: a
    // look every period is simpler, at one round trip.
    xembed_ = xembedManager();
    poll_.start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        watcher_ = new QDBusServiceWatcher(notifierWatcher, bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        // Covers the watcher service itself appearing, vanishing or changing hands; the two
        // signals below cover hosts coming and going while it runs.
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &SystemTrayPresence::lookForHost);
        bus.connect(notifierWatcher, watcherPath, notifierWatcher,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(lookForHost()));
        bus.connect(notifierWatcher, watcherPath, notifierWatcher,
                    QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(lookForHost()));
    }
    // Comes after the subscriptions, so that a host registering meanwhile is not missed, and after
    // xembed_ is filled, so that the first set() already weighs both findings.
    lookForHost();
}

void SystemTrayPresence::lookForHost() {
    // Qt shows its icon as a StatusNotifierItem where the watcher says a host shows them.
    host_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without an owner of the name there is nobody to ask, and host_ stays false.
    if (bus.isConnected() && bus.interface()->isServiceRegistered(notifierWatcher)) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            notifierWatcher, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << notifierWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
        // Blocks the calling thread for up to 2000 ms without running an event loop; a timeout or
        // error reply counts as no host.
        const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
        // Get wraps the property in a D-Bus variant, which has to be opened before the boolean can
        // be read.
        host_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    }
    set(xembed_ || host_);
}

bool SystemTrayPresence::xembedManager() const {
    // Only Qt's X11 platform shows an icon in an XEmbed tray.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The atom stays valid as long as the X server runs, so it is asked for once; after a failure
    // the next poll tries again.
    if (selection_ == XCB_NONE) {
        int screen = 0;
        char* host = nullptr;
        int display = 0;
        // The screen comes from DISPLAY: ":0.1" gives screen 1 and so _NET_SYSTEM_TRAY_S1.
        if (xcb_parse_display(nullptr, &host, &display, &screen))
            std::free(host);
        const QByteArray name =
            QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen);
        // The 0 has the server create the atom if need be, so this works before a tray has ever
        // run.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
        if (!atom)
            return false;
        selection_ = atom->atom;
        std::free(atom);
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection_), nullptr);
    // Read before the reply is freed; a failed request gives null and counts as no tray.
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}
