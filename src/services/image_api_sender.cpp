#include "image_api.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <limits>

namespace ImageAPI {
namespace {
using Kind = TransportError::Kind;

// Qt turns an HTTP error status into a reply error too; these errors are never such a
// translation, they mean the exchange itself broke off.
bool brokeOff(QNetworkReply::NetworkError error) {
    const int code = error;
    return (code >= 1 && code <= 199 && error != QNetworkReply::ProxyAuthenticationRequiredError) ||
           error == QNetworkReply::ProtocolFailure;
}

Kind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return Kind::refused;
    case QNetworkReply::RemoteHostClosedError:
        return Kind::cutOff;
    case QNetworkReply::HostNotFoundError:
        return Kind::hostNotFound;
    case QNetworkReply::TimeoutError:
        return Kind::timedOut;
    case QNetworkReply::OperationCanceledError:
        return Kind::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::secureChannel;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return Kind::offline;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return Kind::protocol;
    default:
        break;
    }
    const int code = error;
    if (code >= 101 && code <= 199)
        return Kind::proxy;
    return Kind::other;
}

QNetworkRequest networkRequest(const HttpRequest& request) {
    QNetworkRequest out(request.url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    return out;
}
} // namespace

std::chrono::milliseconds totalLimit(std::chrono::milliseconds timeout, const SendLimits& limits) {
    return std::max(timeout, limits.minimumTotal);
}

std::optional<int> retryAfter(const QByteArray& value) {
    qsizetype at = 0;
    bool negative = false;
    if (!value.isEmpty() && (value[0] == '+' || value[0] == '-')) {
        negative = value[0] == '-';
        at = 1;
    }
    if (at == value.size())
        return std::nullopt;
    qint64 number = 0;
    for (; at < value.size(); ++at) {
        const char c = value[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        if (number > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (negative || number < 1 || number > 86400)
        return std::nullopt;
    return static_cast<int>(number);
}

QCoro::Task<HttpReply> send(HttpRequest request, SendLimits limits) {
    // A manager per call: nothing (connections, cookies, credentials) outlives the exchange.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setStrictTransportSecurityEnabled(false);
    if (request.url.host() == QLatin1String("127.0.0.1"))
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    const QNetworkRequest outgoing = networkRequest(request);
    QNetworkReply* reply = nullptr;
    if (request.method == "GET" && request.body.isEmpty())
        reply = manager.get(outgoing);
    else
        reply = manager.sendCustomRequest(outgoing, request.method, request.body);

    bool timedOut = false;
    const auto expire = [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    };
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, reply, expire);
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, reply, expire);
    const auto active = [&idle] { idle.start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, active);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, active);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, active);
    idle.start(request.timeout);
    total.start(totalLimit(request.timeout, limits));

    co_await qCoro(reply).waitForFinished();
    idle.stop();
    total.stop();

    if (timedOut)
        throw TransportError(Kind::timedOut);
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error != QNetworkReply::NoError && (!status.isValid() || brokeOff(error)))
        throw TransportError(kindOf(error));

    HttpReply result;
    result.body = reply->readAll();
    if (status.isValid()) {
        result.status = status.toInt();
        if (reply->hasRawHeader("Retry-After"))
            result.retryAfter = retryAfter(reply->rawHeader("Retry-After"));
    }
    co_return result;
}

} // namespace ImageAPI

QCoro::Task<HttpReply> NetworkTransport::send(HttpRequest request) {
    co_return co_await ImageAPI::send(std::move(request));
}
