#pragma once

#include "services/http_transport.h"

#include <QList>
#include <exception>
#include <variant>

// A transport that plays scripted answers in order and records every request it is given.
// An answer is a reply or a failure to throw; with nothing scripted it fails as cut off.
class FakeTransport final : public HttpTransport {
public:
    using Answer = std::variant<HttpReply, std::exception_ptr>;

    QCoro::Task<HttpReply> send(HttpRequest request) override {
        requests.append(request);
        if (answers.isEmpty())
            throw TransportError(TransportError::Kind::cutOff);
        const Answer next = answers.takeFirst();
        if (const auto* failure = std::get_if<std::exception_ptr>(&next))
            std::rethrow_exception(*failure);
        co_return std::get<HttpReply>(next);
    }

    void reply(QByteArray body, int status = 200, std::optional<int> retryAfter = std::nullopt) {
        answers.append(HttpReply{std::move(body), status, retryAfter});
    }
    void fail(TransportError::Kind kind) {
        answers.append(std::make_exception_ptr(TransportError(kind)));
    }

    QList<Answer> answers;
    QList<HttpRequest> requests;
};
