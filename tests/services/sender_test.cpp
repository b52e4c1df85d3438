#include "loopback_exchange.h"
#include "services/image_api.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QThread>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <variant>

using namespace std::chrono_literals;
using LoopbackExchange::exchange;
using LoopbackExchange::Outcome;

namespace {

HttpRequest post(const QUrl& url) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Authorization", "Bearer sk-test-0123456789abcdef"},
                       {"Content-Type", "application/json"}};
    request.body = R"({"prompt":"a lighthouse"})";
    // Far beyond what a loaded machine needs for an answer that comes; the limit tests shorten
    // it.
    request.timeout = 30s;
    return request;
}

const HttpReply* reply(const Outcome& outcome) {
    return std::get_if<HttpReply>(&outcome);
}
const TransportError* failure(const Outcome& outcome) {
    return std::get_if<TransportError>(&outcome);
}
const NoteError* refusal(const Outcome& outcome) {
    return std::get_if<NoteError>(&outcome);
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
        const Outcome outcome = exchange(post(server.url(QStringLiteral("/v1/images/edits"))));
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
    EXPECT_TRUE(LoopbackExchange::runUntil([&] { return done; }));
    EXPECT_EQ(out, (HttpReply{"made", 201, std::nullopt}));
}

TEST(Sender, SendsTheRequestAsBuilt) {
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "ok", {{"Set-Cookie", "session=1"}}));
    const HttpRequest request = post(server.url(QStringLiteral("/v1/images/edits")));
    exchange(request);
    exchange(request);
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
    const Outcome outcome = exchange(request);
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
    request.timeout = 30s;
    const Outcome outcome = exchange(request);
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
    exchange(request);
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
        const Outcome outcome = exchange(post(server.url()));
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
        const Outcome outcome = exchange(post(server.url()));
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
        const Outcome outcome = exchange(request);
        ASSERT_TRUE(failure(outcome)) << c.what;
        // A request that may have reached the service is never sent a second time.
        EXPECT_EQ(server.requests().size(), 1) << c.what;
        EXPECT_EQ(server.connections(), 1) << c.what;
        EXPECT_EQ(failure(outcome)->kind, c.kind) << c.what;
        expectPlainDescription(*failure(outcome), request);
    }
}

// Only a failure that proves the request never left the machine may be settled to nothing.
TEST(Sender, NamesOnlyFailuresBeforeSendingOfflineRefusedOrUnknownHost) {
    using Kind = TransportError::Kind;
    const struct {
        QNetworkReply::NetworkError error;
        Kind kind;
    } cases[] = {
        {QNetworkReply::ConnectionRefusedError, Kind::refused},
        {QNetworkReply::HostNotFoundError, Kind::hostNotFound},
        {QNetworkReply::BackgroundRequestNotAllowedError, Kind::offline},
        {QNetworkReply::TemporaryNetworkFailureError, Kind::cutOff},
        {QNetworkReply::NetworkSessionFailedError, Kind::cutOff},
        {QNetworkReply::RemoteHostClosedError, Kind::cutOff},
        {QNetworkReply::TimeoutError, Kind::timedOut},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageAPI::failureKind(c.error), c.kind) << c.error;
}

// What a reader says of a reply past its limit; the status shows that it is handed on.
NoteError tooLarge(int status) {
    return NoteError(QStringLiteral("zu gross bei ") + QString::number(status));
}

HttpRequest limited(const QUrl& url, qint64 most) {
    HttpRequest request = post(url);
    request.replyLimit = ReplyLimit{most, tooLarge};
    return request;
}

TEST(Sender, TakesAReplyUpToItsLimitWhole) {
    // Longer than what is read ahead at a time, so it comes in several pieces.
    const qint64 most = 3 * 1024 * 1024 + 5;
    QByteArray body(most, 'b');
    for (qint64 at = 0; at < most; at += 4093)
        body[at] = char('A' + at % 26);
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, body));
    const Outcome outcome = exchange(limited(server.url(), most));
    ASSERT_TRUE(reply(outcome));
    EXPECT_EQ(reply(outcome)->status, 200);
    EXPECT_TRUE(reply(outcome)->body == body);
}

// An endless body in all but name: the server makes it as the peer takes it.
constexpr qint64 endless = qint64(1) << 34;

// The sender hung up on a streamed body soon after its limit.
void expectHungUp(const FakeHttpServer& server, qint64 most) {
    ASSERT_TRUE(LoopbackExchange::runUntil([&] { return server.streamed().ended; }));
    EXPECT_TRUE(server.streamed().cutByPeer);
    // Whatever the pace on either side, the server could push no more than the limit and what
    // the buffers on the way hold.
    EXPECT_LT(server.streamed().sent, most + 64 * 1024 * 1024);
}

TEST(Sender, StopsReadingOnceASuccessfulReplyPassesItsLimit) {
    const struct {
        const char* what;
        FakeHttpServer::Reply reply;
        const char* text;
    } cases[] = {
        {"one byte past it", FakeHttpServer::Reply::with(200, QByteArray(1001, 'x')),
         "zu gross bei 200"},
        {"an endless body", FakeHttpServer::Reply::stream(203, endless), "zu gross bei 203"},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.play(c.reply);
        const Outcome outcome = exchange(limited(server.url(), 1000));
        ASSERT_TRUE(refusal(outcome)) << c.what;
        EXPECT_EQ(refusal(outcome)->message, QString::fromUtf8(c.text)) << c.what;
        if (c.reply.mode == FakeHttpServer::Reply::Mode::stream)
            expectHungUp(server, 1000);
    }
}

TEST(Sender, AnErrorReplyPastItsLimitKeepsItsStatusWithoutTheBody) {
    FakeHttpServer::Reply slowDown = FakeHttpServer::Reply::stream(429, endless);
    slowDown.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "30"));
    const struct {
        FakeHttpServer::Reply reply;
        HttpReply expected;
    } cases[] = {
        {slowDown, {{}, 429, 30}},
        {FakeHttpServer::Reply::with(500, QByteArray(1001, 'x')), {{}, 500, std::nullopt}},
        {FakeHttpServer::Reply::with(404, QByteArray(1000, 'x')),
         {QByteArray(1000, 'x'), 404, std::nullopt}},
    };
    for (const auto& c : cases) {
        FakeHttpServer server;
        server.play(c.reply);
        const Outcome outcome = exchange(limited(server.url(), 1000));
        ASSERT_TRUE(reply(outcome)) << c.expected.status;
        EXPECT_EQ(*reply(outcome), c.expected);
        if (c.reply.mode == FakeHttpServer::Reply::Mode::stream)
            expectHungUp(server, 1000);
    }
}

TEST(Sender, FailsOnARefusedPort) {
    QUrl url;
    {
        FakeHttpServer gone;
        url = gone.url(QStringLiteral("/secret-path"));
    }
    const HttpRequest request = post(url);
    const Outcome outcome = exchange(request);
    ASSERT_TRUE(failure(outcome));
    EXPECT_EQ(failure(outcome)->kind, TransportError::Kind::refused);
    expectPlainDescription(*failure(outcome), request);
}

TEST(Sender, IdleLimitCountsSilenceAndTotalLimitTheWhole) {
    // A byte every 20 ms: the gaps stay far inside an idle limit of 500 ms, while the whole
    // reply takes more than twice that limit.
    const QByteArray body(60, 'x');
    {
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::trickle(200, body, 20ms));
        HttpRequest request = post(server.url());
        request.timeout = 500ms;
        const Outcome outcome = exchange(request);
        ASSERT_TRUE(reply(outcome));
        EXPECT_EQ(reply(outcome)->body, body);
    }
    {
        // The same trickle, but a body that would take half an hour: only a limit can end it.
        FakeHttpServer server;
        server.play(FakeHttpServer::Reply::trickle(200, QByteArray(100000, 'x'), 20ms));
        HttpRequest request = post(server.url());
        request.timeout = 500ms;
        const Outcome outcome = exchange(request, {.minimumTotal = 1s});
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
    // The reply arrives whole while the GUI thread is busy past both limits; when the loop runs
    // again it sees the finished reply first and the expired limits after it. The server hands
    // its answer over as soon as it has the request; the limits leave ten times what a loaded
    // machine needs for that, and the busy spell a second more for the answer to come in.
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "whole"));
    HttpRequest request = post(server.url());
    request.timeout = 500ms;
    std::optional<Outcome> outcome;
    QElapsedTimer clock;
    clock.start();
    auto task = LoopbackExchange::deliver(request, {.minimumTotal = 500ms}, &outcome);
    ASSERT_TRUE(LoopbackExchange::runUntil([&] { return !server.requests().isEmpty(); }));
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, 1500 - clock.elapsed())));
    LoopbackExchange::waitFor(outcome);
    ASSERT_TRUE(outcome && reply(*outcome));
    EXPECT_EQ(*reply(*outcome), (HttpReply{"whole", 200, std::nullopt}));
}

TEST(Sender, BypassesTheProxyForTheLoopbackAddressOnly) {
    ProxyGuard guard;
    FakeHttpServer proxy;
    proxy.play(FakeHttpServer::Reply::with(200, "via proxy"));
    FakeHttpServer server;
    server.play(FakeHttpServer::Reply::with(200, "direct"));
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

    const Outcome direct = exchange(post(server.url()));
    ASSERT_TRUE(reply(direct));
    EXPECT_EQ(reply(direct)->body, "direct");
    EXPECT_EQ(proxy.requests().size(), 0);

    // Any other host keeps the proxy settings; a reserved name never resolves, so only the
    // proxy can have answered.
    const Outcome proxied = exchange(post(QUrl(QStringLiteral("http://halvea.invalid/edits"))));
    ASSERT_TRUE(reply(proxied));
    EXPECT_EQ(reply(proxied)->body, "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].target, "http://halvea.invalid/edits");
}
} // namespace
