#include "services/image_api.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QThread>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <variant>

using namespace std::chrono_literals;

namespace {
using Outcome = std::variant<HttpReply, TransportError>;

QCoro::Task<Outcome> attempt(HttpRequest request, ImageAPI::SendLimits limits) {
    try {
        co_return co_await ImageAPI::send(std::move(request), limits);
    } catch (const TransportError& error) {
        co_return error;
    }
}

// A coroutine keeps its parameters, never a lambda's captures: hence a plain function.
QCoro::Task<> deliver(HttpRequest request, ImageAPI::SendLimits limits, Outcome* outcome,
                      bool* done) {
    *outcome = co_await attempt(std::move(request), limits);
    *done = true;
}

// Runs the event loop until `done`, at most five seconds.
void waitFor(const bool& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(done) << "the sender never finished";
}

// Sends with limits short enough for a test and waits for the outcome.
Outcome run(HttpRequest request, ImageAPI::SendLimits limits = {.minimumTotal = 3s}) {
    Outcome outcome = TransportError(TransportError::Kind::other);
    bool done = false;
    auto task = deliver(std::move(request), limits, &outcome, &done);
    waitFor(done);
    return outcome;
}

HttpRequest post(const QUrl& url) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Authorization", "Bearer sk-test-0123456789abcdef"},
                       {"Content-Type", "application/json"}};
    request.body = R"({"prompt":"a lighthouse"})";
    // Generous for answers that come; the silent case shortens it.
    request.timeout = 2s;
    return request;
}

const HttpReply* reply(const Outcome& outcome) {
    return std::get_if<HttpReply>(&outcome);
}
const TransportError* failure(const Outcome& outcome) {
    return std::get_if<TransportError>(&outcome);
}

TEST(Sender, ReturnsBodyAndStatusOfAnyHttpReply) {
    const struct {
        int status;
        QByteArray body;
    } cases[] = {{200, R"({"data":[]})"},
                 {500, "server trouble"},
                 {404, "none"},
                 {400, ""},
                 {401, "who"},
                 {403, "no"},
                 {407, "proxy?"},
                 {503, "busy"}};
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::with(c.status, c.body));
        const Outcome outcome = run(post(server.url(QStringLiteral("/v1/images/edits"))));
        ASSERT_TRUE(reply(outcome)) << c.status;
        EXPECT_EQ(*reply(outcome), (HttpReply{c.body, c.status, std::nullopt}));
    }
}

QCoro::Task<> viaTransport(HttpTransport* transport, HttpRequest request, HttpReply* out,
                           bool* done) {
    *out = co_await transport->send(std::move(request));
    *done = true;
}

TEST(Sender, IsTheApplicationsTransport) {
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(201, "made"));
    NetworkTransport network;
    HttpReply out;
    bool done = false;
    auto task = viaTransport(&network, post(server.url()), &out, &done);
    waitFor(done);
    EXPECT_EQ(out, (HttpReply{"made", 201, std::nullopt}));
}

TEST(Sender, SendsTheRequestAsBuilt) {
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "ok", {{"Set-Cookie", "session=1"}}));
    const HttpRequest request = post(server.url(QStringLiteral("/v1/images/edits")));
    run(request);
    run(request);
    ASSERT_EQ(server.requests().size(), 2);
    for (const auto& seen : server.requests()) {
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.target, "/v1/images/edits");
        EXPECT_EQ(seen.header("authorization"), "Bearer sk-test-0123456789abcdef");
        EXPECT_EQ(seen.body, request.body);
        // A cookie set by the first answer never travels with the second request.
        EXPECT_FALSE(seen.header("Cookie"));
    }
}

TEST(Sender, UploadsALargeBodyWhole) {
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "ok"));
    HttpRequest request = post(server.url());
    request.body = QByteArray(8 * 1024 * 1024, 'j') + "end";
    const Outcome outcome = run(request);
    ASSERT_TRUE(reply(outcome));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].header("Content-Length"),
              QByteArray::number(request.body.size()));
    EXPECT_TRUE(server.requests()[0].body == request.body);
}

TEST(Sender, SendsABodilessGet) {
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, R"({"done":false})"));
    HttpRequest request;
    request.url = server.url(QStringLiteral("/v1beta/batches/abc"));
    request.headers = {{"x-goog-api-key", "AIzaTestKey0123456789"}};
    request.timeout = 2s;
    const Outcome outcome = run(request);
    ASSERT_TRUE(reply(outcome));
    EXPECT_EQ(reply(outcome)->body, R"({"done":false})");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/v1beta/batches/abc");
    EXPECT_TRUE(server.requests()[0].body.isEmpty());
}

TEST(Sender, KeepsTheKeyOutOfTheAddress) {
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200));
    HttpRequest request = post(server.url(QStringLiteral("/v1beta/models/m:generateContent")));
    request.headers = {{"x-goog-api-key", "AIzaTestKey0123456789"}};
    run(request);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].header("X-Goog-Api-Key"), "AIzaTestKey0123456789");
    EXPECT_FALSE(server.requests()[0].target.contains("AIza"));
    EXPECT_FALSE(server.requests()[0].target.contains("key="));
}

TEST(Sender, NeverFollowsARedirect) {
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        FakeHttpServer elsewhere;
        elsewhere.play(FakeHttpServer::Reply::with(200, "followed"));
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::with(
            status, "moved", {{"Location", elsewhere.url(QStringLiteral("/stolen")).toEncoded()}}));
        const Outcome outcome = run(post(server.url()));
        ASSERT_TRUE(reply(outcome));
        EXPECT_EQ(reply(outcome)->status, status);
        EXPECT_EQ(reply(outcome)->body, "moved");
        EXPECT_EQ(elsewhere.connections(), 0);
    }
}

TEST(Sender, KeepsRetryAfterWithinItsBounds) {
    const struct {
        QByteArray name;
        QByteArray value;
        std::optional<int> expected;
    } cases[] = {
        {"Retry-After", "120", 120},     {"retry-after", "7", 7},
        {"RETRY-AFTER", "+30", 30},      {"Retry-After", "1", 1},
        {"Retry-After", "86400", 86400}, {"Retry-After", "0", {}},
        {"Retry-After", "86401", {}},    {"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT", {}},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::with(429, "slow down", {{c.name, c.value}}));
        const Outcome outcome = run(post(server.url()));
        ASSERT_TRUE(reply(outcome)) << c.value.constData();
        EXPECT_EQ(reply(outcome)->status, 429);
        EXPECT_EQ(reply(outcome)->retryAfter, c.expected)
            << c.name.constData() << ": " << c.value.constData();
    }
}

TEST(Sender, ReadsRetryAfterStrictly) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"120", 120},       {"+30", 30},
        {"0", {}},          {"-5", {}},
        {"86400", 86400},   {"86401", {}},
        {" 120", {}},       {"120 ", {}},
        {"", {}},           {"+", {}},
        {"1.5", {}},        {"99999999999999999999999", {}},
        {"0086400", 86400}, {"Wed, 21 Oct 2026 07:28:00 GMT", {}},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ImageAPI::retryAfter(value), expected) << value;
}

TEST(Sender, TotalLimitIsAtLeastTheResourceMinimum) {
    EXPECT_EQ(ImageAPI::totalLimit(900s), 900s);
    EXPECT_EQ(ImageAPI::totalLimit(90s), 600s);
    EXPECT_EQ(ImageAPI::totalLimit(480s), 600s);
    EXPECT_EQ(ImageAPI::totalLimit(300ms, {.minimumTotal = 1s}), 1s);
}

// A transport failure names its kind only: never the address, a header or the body.
void expectPlainDescription(const TransportError& error, const HttpRequest& request) {
    const QString text = error.errorDescription();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QLatin1String("127.0.0.1")));
    EXPECT_FALSE(text.contains(QString::number(request.url.port())));
    EXPECT_FALSE(text.contains(QLatin1String("secret-path")));
    EXPECT_FALSE(text.contains(QLatin1String("Bearer")));
    EXPECT_FALSE(text.contains(QLatin1String("lighthouse")));
}

TEST(Sender, FailsWhenNoCompleteReplyArrives) {
    const struct {
        const char* what;
        FakeHttpServer::Reply reply;
        TransportError::Kind kind;
    } cases[] = {
        {"closed before the headers", FakeHttpServer::Reply::closeBeforeHeaders(),
         TransportError::Kind::cutOff},
        {"200 cut off mid-body", FakeHttpServer::Reply::cutBody(200, QByteArray(4000, 'x'), 1000),
         TransportError::Kind::cutOff},
        {"500 cut off mid-body", FakeHttpServer::Reply::cutBody(500, QByteArray(4000, 'x'), 10),
         TransportError::Kind::cutOff},
        {"silent past the idle limit", FakeHttpServer::Reply::silent(),
         TransportError::Kind::timedOut},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.play(c.reply);
        HttpRequest request = post(server.url(QStringLiteral("/secret-path")));
        if (c.reply.mode == FakeHttpServer::Reply::Mode::silent)
            request.timeout = 300ms;
        const Outcome outcome = run(request);
        ASSERT_TRUE(failure(outcome)) << c.what;
        // A request that may have reached the service is never sent a second time.
        EXPECT_EQ(server.requests().size(), 1) << c.what;
        EXPECT_EQ(server.connections(), 1) << c.what;
        EXPECT_EQ(failure(outcome)->kind, c.kind) << c.what;
        expectPlainDescription(*failure(outcome), request);
    }
}

TEST(Sender, FailsOnARefusedPort) {
    QUrl url;
    {
        FakeHttpServer gone;
        url = gone.url(QStringLiteral("/secret-path"));
    }
    const HttpRequest request = post(url);
    const Outcome outcome = run(request);
    ASSERT_TRUE(failure(outcome));
    EXPECT_EQ(failure(outcome)->kind, TransportError::Kind::refused);
    expectPlainDescription(*failure(outcome), request);
}

TEST(Sender, IdleLimitCountsSilenceAndTotalLimitTheWhole) {
    // About 600 ms in all, but never more than 20 ms without a byte.
    const QByteArray body(30, 'x');
    {
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::trickle(200, body, 20ms));
        HttpRequest request = post(server.url());
        request.timeout = 150ms;
        const Outcome outcome = run(request, {.minimumTotal = 3s});
        ASSERT_TRUE(reply(outcome));
        EXPECT_EQ(reply(outcome)->body, body);
    }
    {
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::trickle(200, body, 20ms));
        HttpRequest request = post(server.url());
        request.timeout = 150ms;
        const Outcome outcome = run(request, {.minimumTotal = 300ms});
        ASSERT_TRUE(failure(outcome));
        EXPECT_EQ(failure(outcome)->kind, TransportError::Kind::timedOut);
    }
}

// Restores the application proxy whatever a test sets.
struct ProxyGuard {
    QNetworkProxy saved = QNetworkProxy::applicationProxy();
    ~ProxyGuard() { QNetworkProxy::setApplicationProxy(saved); }
};

TEST(Sender, AReplyThatFinishedBeforeTheLimitIsNoTimeout) {
    // The reply completes while the GUI thread is busy past both limits; when the loop runs
    // again it sees the finished reply first and the expired limits after it.
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "whole"));
    HttpRequest request = post(server.url());
    request.timeout = 100ms;
    Outcome outcome = TransportError(TransportError::Kind::other);
    bool done = false;
    auto task = deliver(request, {.minimumTotal = 100ms}, &outcome, &done);
    QElapsedTimer clock;
    clock.start();
    while (server.requests().isEmpty() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(250);
    waitFor(done);
    ASSERT_TRUE(reply(outcome));
    EXPECT_EQ(*reply(outcome), (HttpReply{"whole", 200, std::nullopt}));
}

TEST(Sender, BypassesTheProxyForTheLoopbackAddressOnly) {
    ProxyGuard guard;
    FakeHttpServer proxy;
    proxy.play(FakeHttpServer::Reply::with(200, "via proxy"));
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "direct"));
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

    const Outcome direct = run(post(server.url()));
    ASSERT_TRUE(reply(direct));
    EXPECT_EQ(reply(direct)->body, "direct");
    EXPECT_EQ(proxy.requests().size(), 0);

    // Any other host keeps the proxy settings; a reserved name never resolves, so only the
    // proxy can have answered.
    const Outcome proxied = run(post(QUrl(QStringLiteral("http://halvea.invalid/edits"))));
    ASSERT_TRUE(reply(proxied));
    EXPECT_EQ(reply(proxied)->body, "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].target, "http://halvea.invalid/edits");
}
} // namespace
