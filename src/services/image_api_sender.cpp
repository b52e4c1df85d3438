#include "image_api.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace ImageAPI {
namespace {
using Kind = TransportError::Kind;

constexpr qint64 readAhead = 1024 * 1024;

// Qt turns an HTTP error status into a reply error too; these errors are never such a
// translation, they mean the exchange itself broke off.
bool brokeOff(QNetworkReply::NetworkError error) {
    const int code = error;
    return (code >= 1 && code <= 199 && error != QNetworkReply::ProxyAuthenticationRequiredError) ||
           error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ContentReSendError;
}

} // namespace

Kind failureKind(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return Kind::refused;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    // Qt: "the connection was broken" by the network going away; the request may have arrived.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return Kind::cutOff;
    case QNetworkReply::HostNotFoundError:
        return Kind::hostNotFound;
    case QNetworkReply::TimeoutError:
        return Kind::timedOut;
    case QNetworkReply::OperationCanceledError:
        return Kind::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::secureChannel;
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

namespace {

// A body that can be read once only. Qt quietly sends a request again when the connection closes
// before the status line; a paid request may already be at work on the other side, so that
// second attempt must fail instead.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent)
        : QIODevice(parent), data(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override {
        return data.size() - at + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 most) override {
        const qint64 count = std::min<qint64>(most, data.size() - at);
        std::memcpy(out, data.constData() + at, static_cast<std::size_t>(count));
        at += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data;
    qint64 at = 0;
};

QNetworkRequest networkRequest(const HttpRequest& request) {
    QNetworkRequest out(request.url);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    if (!request.body.isEmpty())
        out.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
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
    if (request.body.isEmpty())
        reply = manager.sendCustomRequest(outgoing, request.method);
    else
        reply = manager.sendCustomRequest(outgoing, request.method,
                                          new OneShotBody(request.body, &manager));
    // Qt reads no further ahead than this while the body is being taken, so only the reader's
    // limit and this much are ever held.
    reply->setReadBufferSize(readAhead);

    enum class Stop { none, timedOut, tooLarge };
    Stop stop = Stop::none;
    const qint64 most =
        request.replyLimit ? request.replyLimit->most : std::numeric_limits<qint64>::max() - 1;
    QByteArray body;
    const auto take = [&stop, &body, reply, most] {
        if (stop != Stop::none)
            return;
        body += reply->read(std::min(most + 1 - body.size(), reply->bytesAvailable()));
        if (body.size() > most) {
            stop = Stop::tooLarge;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    const auto expire = [&stop, reply] {
        // The coroutine resumes only after a queued call: a reply that finished before a limit
        // ran out may still be waiting to be taken, and it counts as arrived.
        if (reply->isFinished())
            return;
        stop = Stop::timedOut;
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
    take();

    if (stop == Stop::timedOut)
        throw TransportError(Kind::timedOut);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    HttpReply result;
    if (status.isValid()) {
        result.status = status.toInt();
        if (reply->hasRawHeader("Retry-After"))
            result.retryAfter = retryAfter(reply->rawHeader("Retry-After"));
    }
    if (stop == Stop::tooLarge) {
        if (result.status >= 200 && result.status <= 299)
            throw request.replyLimit->tooLarge(result.status);
        // The status decides an error reply; a body this long only adds weight.
        co_return result;
    }

    const QNetworkReply::NetworkError error = reply->error();
    // Qt prepares the body for a 307 or 308 even though the redirect is never followed, and our
    // one-shot body refuses that; the answer itself arrived whole.
    const bool keptRedirect = error == QNetworkReply::ContentReSendError && status.isValid() &&
                              (status.toInt() == 307 || status.toInt() == 308);
    if (error != QNetworkReply::NoError && !keptRedirect && (!status.isValid() || brokeOff(error)))
        throw TransportError(failureKind(error));

    result.body = std::move(body);
    co_return result;
}

} // namespace ImageAPI

QCoro::Task<HttpReply> NetworkTransport::send(HttpRequest request) {
    co_return co_await ImageAPI::send(std::move(request));
}
