#pragma once

#include "services/image_api.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Sends a request built for a fixed service address to a test server on 127.0.0.1 instead: only
// scheme, host and port change, so the path, headers and body arrive as built.
namespace Loopback {

inline void redirect(HttpRequest& request, quint16 port) {
    request.url.setScheme(QStringLiteral("http"));
    request.url.setHost(QStringLiteral("127.0.0.1"));
    request.url.setPort(port);
}

} // namespace Loopback

// The application's own sender, with every request redirected to a port on 127.0.0.1.
class LoopbackTransport final : public HttpTransport {
public:
    explicit LoopbackTransport(quint16 target) : port(target) {}

    QCoro::Task<HttpReply> send(HttpRequest request) override {
        built.append(request);
        if (beforeSending)
            beforeSending(request);
        Loopback::redirect(request, port);
        if (idleLimit)
            request.timeout = *idleLimit;
        auto sending = sender.send(std::move(request));
        co_return co_await std::move(sending);
    }

    quint16 port;
    // Replaces the request's own limit of silence.
    std::optional<std::chrono::milliseconds> idleLimit;
    // Runs as the request is handed over, before anything is sent.
    std::function<void(const HttpRequest&)> beforeSending;
    // Every request as it was built.
    QList<HttpRequest> built;

private:
    NetworkTransport sender;
};
