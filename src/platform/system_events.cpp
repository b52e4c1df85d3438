/*
 * Turns D-Bus signals about sleep, the screen saver and the session lock into woke() and
 * sleeping(). start() subscribes to the first two at once and asks logind for this process's
 * session; Lock and Unlock are added when connectSession() gets the answer. stop() takes back what
 * was subscribed and drops a lookup still pending. The sources are not merged, so a session that
 * locks and then sleeps can report sleeping() twice, and receivers have to cope with repeats.
 */
#include "platform/system_events.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// The screen savers that announce ActiveChanged(b): the freedesktop one (KDE, XFCE, and GNOME's
// settings daemon) and GNOME Shell's own. Any sender is heard: a false report only forgets
// the cached key or stops a slideshow early.
struct ScreenSaver {
    const char* path;
    const char* interface;
};
// start() and stop() both walk this table, so a new row is subscribed and unsubscribed alike.
constexpr ScreenSaver screenSavers[] = {
    {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

} // namespace

SessionEvents::~SessionEvents() {
    stop();
}

void SessionEvents::start() {
    // A second start would send another lookup and replace the watcher of the first.
    if (started_)
        return;
    started_ = true;

    QDBusConnection system = QDBusConnection::systemBus();
    system.connect(login1, login1Path, managerInterface, QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)));

    QDBusConnection session = QDBusConnection::sessionBus();
    for (const ScreenSaver& saver : screenSavers)
        session.connect(QString(), QString::fromLatin1(saver.path),
                        QString::fromLatin1(saver.interface), QStringLiteral("ActiveChanged"), this,
                        SLOT(screenSaverActive(bool)));

    // The session object is looked up without waiting; its Lock and Unlock follow once known.
    QDBusMessage ask = QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                      QStringLiteral("GetSessionByPID"));
    // The method takes an unsigned 32-bit number; the qint64 that Qt returns would be sent as
    // another D-Bus type and not match.
    ask << quint32(QCoreApplication::applicationPid());
    auto* call = new QDBusPendingCallWatcher(system.asyncCall(ask));
    lookup_.reset(call);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) { connectSession(finished); });
}

void SessionEvents::connectSession(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    // This runs inside the watcher's own finished signal, so it gives up ownership and deletes it
    // later; a plain reset() would destroy the object while it is still emitting.
    lookup_.release()->deleteLater();
    // session_ stays empty, so stop() has no Lock and Unlock to take back; the other subscriptions
    // go on working.
    if (reply.isError())
        return;
    session_ = reply.value();
    QDBusConnection system = QDBusConnection::systemBus();
    system.connect(login1, session_.path(), sessionInterface, QStringLiteral("Lock"), this,
                   SLOT(locked()));
    system.connect(login1, session_.path(), sessionInterface, QStringLiteral("Unlock"), this,
                   SLOT(unlocked()));
}

void SessionEvents::stop() {
    if (!started_)
        return;
    started_ = false;
    // Destroying the watcher keeps a late answer from subscribing to Lock and Unlock after the
    // stop.
    lookup_.reset();

    QDBusConnection system = QDBusConnection::systemBus();
    // Disconnecting needs the same service, path, interface, name and slot as connecting did.
    system.disconnect(login1, login1Path, managerInterface, QStringLiteral("PrepareForSleep"), this,
                      SLOT(prepareForSleep(bool)));
    QDBusConnection session = QDBusConnection::sessionBus();
    for (const ScreenSaver& saver : screenSavers)
        session.disconnect(QString(), QString::fromLatin1(saver.path),
                           QString::fromLatin1(saver.interface), QStringLiteral("ActiveChanged"),
                           this, SLOT(screenSaverActive(bool)));
    if (!session_.path().isEmpty()) {
        system.disconnect(login1, session_.path(), sessionInterface, QStringLiteral("Lock"), this,
                          SLOT(locked()));
        system.disconnect(login1, session_.path(), sessionInterface, QStringLiteral("Unlock"), this,
                          SLOT(unlocked()));
        // Cleared so that a later start() whose lookup fails does not leave stop() with the path
        // of the earlier run.
        session_ = QDBusObjectPath();
    }
}

// logind sends true before the machine sleeps and false after it has resumed.
void SessionEvents::prepareForSleep(bool goingDown) {
    if (goingDown)
        Q_EMIT sleeping();
    else
        Q_EMIT woke();
}

void SessionEvents::screenSaverActive(bool active) {
    if (active)
        Q_EMIT sleeping();
    else
        Q_EMIT woke();
}

// Lock and Unlock carry no argument to tell them apart, hence a slot for each.
void SessionEvents::locked() {
    Q_EMIT sleeping();
}

void SessionEvents::unlocked() {
    Q_EMIT woke();
}
