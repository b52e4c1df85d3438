#include "platform/network_path.h"

#include <QNetworkInformation>
#include <QTimer>

bool SystemNetworkPath::satisfied(QNetworkInformation::Reachability reachability) {
    using R = QNetworkInformation::Reachability;
    // "Site" is what NetworkManager calls limited: also reported when only its check host is
    // blocked while the internet works. A request that then fails says so itself.
    return reachability != R::Disconnected && reachability != R::Local;
}

void SystemNetworkPath::start() {
    if (started_)
        return;
    started_ = true;
    const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    if (info)
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability now) { Q_EMIT updated(satisfied(now)); });
    // The first report comes from the event loop, as every later one does.
    QTimer::singleShot(0, this, [this, info] {
        if (started_)
            Q_EMIT updated(!info || satisfied(info->reachability()));
    });
}

void SystemNetworkPath::cancel() {
    if (!started_)
        return;
    started_ = false;
    if (QNetworkInformation* info = QNetworkInformation::instance())
        disconnect(info, nullptr, this, nullptr);
}
