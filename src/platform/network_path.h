#pragma once

#include <QNetworkInformation>
#include <QObject>

// Whether the network can be reached. Once started it reports the state it finds at once and
// then every change, until cancelled.
class NetworkPath : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    void updated(bool satisfied);
};

// QNetworkInformation's reachability. Where no backend loads, or the backend cannot tell, the
// network counts as reachable, so that nothing waits forever for a report that never comes.
class SystemNetworkPath final : public NetworkPath {
    Q_OBJECT
public:
    using NetworkPath::NetworkPath;

    void start() override;
    void cancel() override;

    // Only no network and a local network alone keep requests from going out.
    static bool satisfied(QNetworkInformation::Reachability reachability);

private:
    bool started_ = false;
};
