#pragma once

#include "model/errors.h"
#include "services/image_api.h"
#include "support/fake_http_server.h"
#include "support/loopback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// Exchanges through the real sender with the fake server on 127.0.0.1.
namespace LoopbackExchange {

// A reply, the reader's failure for a reply past its limit, or a failed exchange.
using Outcome = std::variant<HttpReply, NoteError, TransportError>;

// A coroutine keeps its parameters, never a lambda's captures: hence a plain function.
inline QCoro::Task<> deliver(HttpRequest request, ImageAPI::SendLimits limits,
                             std::optional<Outcome>* outcome) {
    try {
        *outcome = co_await ImageAPI::send(std::move(request), limits);
    } catch (const NoteError& error) {
        *outcome = error;
    } catch (const TransportError& error) {
        *outcome = error;
    }
}

// Runs the event loop until `done` holds. The minute is a guard against a hang, never a limit
// that a slow machine could reach.
template <typename Done> bool runUntil(Done done) {
    const QDeadlineTimer guard(60000);
    // Wakes the wait for events now and then, so that the guard is seen.
    QTimer wake;
    wake.start(50);
    while (!done() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

inline void waitFor(const std::optional<Outcome>& outcome) {
    EXPECT_TRUE(runUntil([&] { return outcome.has_value(); })) << "the sender never finished";
}

inline Outcome exchange(HttpRequest request, ImageAPI::SendLimits limits = {}) {
    std::optional<Outcome> outcome;
    auto task = deliver(std::move(request), limits, &outcome);
    waitFor(outcome);
    return outcome.value_or(TransportError(TransportError::Kind::other));
}

// A request built for a fixed service address, sent to the fake server instead.
inline HttpRequest redirected(HttpRequest request, const FakeHttpServer& server) {
    Loopback::redirect(request, server.port());
    return request;
}

inline HttpReply send(HttpRequest request, const FakeHttpServer& server) {
    const Outcome outcome = exchange(redirected(std::move(request), server));
    if (const auto* reply = std::get_if<HttpReply>(&outcome))
        return *reply;
    if (const auto* refusal = std::get_if<NoteError>(&outcome))
        ADD_FAILURE() << "refused: " << refusal->message.toStdString();
    if (const auto* failure = std::get_if<TransportError>(&outcome))
        ADD_FAILURE() << "transport failed: " << failure->description.toStdString();
    return {};
}

} // namespace LoopbackExchange
