#pragma once

#include "services/image_api.h"
#include "support/fake_http_server.h"
#include "support/loopback.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <optional>

// Sends a request built for a fixed service address through the real sender to the fake server.
namespace LoopbackExchange {

inline QCoro::Task<> deliver(HttpRequest request, std::optional<HttpReply>* outcome) {
    try {
        *outcome = co_await ImageAPI::send(std::move(request));
    } catch (const TransportError& error) {
        ADD_FAILURE() << "transport failed: " << error.description.toStdString();
        *outcome = HttpReply{};
    }
}

inline HttpReply send(HttpRequest request, const FakeHttpServer& server) {
    Loopback::redirect(request, server.port());
    std::optional<HttpReply> outcome;
    auto task = deliver(std::move(request), &outcome);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(10000);
    while (!outcome && guard.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(outcome.has_value()) << "the sender never finished";
    return outcome.value_or(HttpReply{});
}

} // namespace LoopbackExchange
