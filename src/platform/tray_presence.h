#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QDBusServiceWatcher;

// Whether the desktop offers a tray, and when that changes. This base never finds one.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool available() const { return available_; }
    // Looks now and watches from then on.
    virtual void start() {}

Q_SIGNALS:
    void changed(bool available);

protected:
    void set(bool available);

private:
    bool available_ = false;
};

// The session's tray: an XEmbed tray manager on the X screen (the owner of the selection
// _NET_SYSTEM_TRAY_S<screen>) while Qt runs on X11, or a StatusNotifierItem host on the session
// bus. A panel may start after the application, or restart.
class SystemTrayPresence final : public TrayPresence {
    Q_OBJECT
public:
    explicit SystemTrayPresence(std::chrono::milliseconds period = std::chrono::seconds(1),
                                QObject* parent = nullptr);

    void start() override;

private Q_SLOTS:
    void lookForHost();

private:
    bool xembedManager() const;

    QTimer poll_;
    // The tray manager's selection on the X screen, once asked for.
    mutable quint32 selection_ = 0;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool xembed_ = false;
    bool host_ = false;
};
