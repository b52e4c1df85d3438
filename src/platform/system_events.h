#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <memory>

class QDBusPendingCallWatcher;

// What the session tells about the machine going to sleep and coming back. `woke` stands for
// the machine waking, the screens waking and the user session becoming active again;
// `sleeping` for the machine going to sleep, the screens going dark and the session becoming
// inactive. Nothing is reported before start() or after stop().
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void woke();
    void sleeping();
};

// logind's PrepareForSleep on the system bus, the screen saver's ActiveChanged on the session
// bus and the Lock and Unlock signals of this process's logind session. A bus that is not
// there only means that its signals never come.
class SessionEvents final : public SystemEvents {
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;
    ~SessionEvents() override;

    void start() override;
    void stop() override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void screenSaverActive(bool active);
    void locked();
    void unlocked();

private:
    void connectSession(QDBusPendingCallWatcher* call);

    bool started_ = false;
    QDBusObjectPath session_;
    std::unique_ptr<QObject> lookup_; // the pending session lookup, dropped by stop()
};
