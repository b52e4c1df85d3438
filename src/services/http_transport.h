#pragma once

#include "model/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

// The most reply bytes the reader of a request takes, and what that reader says of a successful
// reply with more. The sender stops reading there, so a longer reply never fills memory.
struct ReplyLimit {
    qint64 most = 0;
    // The reader's failure for a 2xx reply of this status that is longer than `most`.
    NoteError (*tooLarge)(int status) = nullptr;

    bool operator==(const ReplyLimit&) const = default;
};

// One ready HTTP request as a plain value, so that builders can be compared byte for byte.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // In the order they are sent; names as written.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The longest silence the sender accepts; the whole exchange may last at least 600 s.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // Set by every builder for its reader; none reads the reply whole.
    std::optional<ReplyLimit> replyLimit;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;

    bool operator==(const HttpRequest&) const = default;
};

// What came back over HTTP. An error status is a reply like any other; `status` is 0 when the
// answer was not HTTP. An error reply longer than the request's limit comes without its body:
// every reader decides such a reply by its status alone.
struct HttpReply {
    QByteArray body;
    int status = 0;
    // Seconds, only within 1 to 86400.
    std::optional<int> retryAfter;

    bool operator==(const HttpReply&) const = default;
};

// The exchange itself failed: no complete reply arrived. `description` names the kind of fault
// only; it never holds an address, a header or a body.
struct TransportError : HalveaError {
    enum class Kind {
        timedOut,
        offline,
        refused,
        hostNotFound,
        cutOff,
        secureChannel,
        proxy,
        cancelled,
        protocol,
        other
    };

    Kind kind;
    QString description;

    explicit TransportError(Kind which);
    QString errorDescription() const override { return description; }
    const char* what() const noexcept override { return "TransportError"; }
};

// The one way a request reaches the network; the controller holds one, tests hand in fakes.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Throws TransportError when no complete reply arrives.
    virtual QCoro::Task<HttpReply> send(HttpRequest request) = 0;
};
