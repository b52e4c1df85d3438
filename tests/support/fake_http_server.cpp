/*
 * Plays an HTTP server over real loopback sockets, driven by signals in the test's own event loop.
 * accept() takes connections, readFrom() gathers bytes until one whole request is there and
 * records it, and answer() then picks a scripted reply and writes, delays or cuts it by its mode.
 * The server moves on only while its thread runs the event loop. Script, recorded requests and
 * stream state are shared by all connections, so the order in which requests become complete
 * decides which reply each gets.
 */
#include "fake_http_server.h"

#include <QHash>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// Largest single filler write in stream(), which also stops writing once four of these (1 MiB)
// wait unsent.
constexpr qint64 chunk = 256 * 1024;

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Content-Length falls back to the body's size only when the reply sets none. That lets stream()
// announce a length with an empty body, and makes a cutBody reply announce more than it sends.
QByteArray head(const FakeHttpServer::Reply& reply) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}
} // namespace

FakeHttpServer::Reply
FakeHttpServer::Reply::with(int status, QByteArray body,
                            QList<std::pair<QByteArray, QByteArray>> headers) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::closeBeforeHeaders() {
    Reply reply;
    reply.mode = Mode::closeBeforeHeaders;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::cutBody(int status, QByteArray body,
                                                     qsizetype sentBytes) {
    Reply reply = with(status, std::move(body));
    reply.mode = Mode::cutBody;
    reply.sentBytes = sentBytes;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::silent() {
    Reply reply;
    reply.mode = Mode::silent;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::trickle(int status, QByteArray body,
                                                     std::chrono::milliseconds interval) {
    Reply reply = with(status, std::move(body));
    reply.mode = Mode::trickle;
    reply.interval = interval;
    return reply;
}

// The length is kept twice: in the header for the peer, and in the reply for the loop that
// produces the filler.
FakeHttpServer::Reply FakeHttpServer::Reply::stream(int status, qint64 length) {
    Reply reply = with(status, {}, {{"Content-Length", QByteArray::number(length)}});
    reply.mode = Mode::stream;
    reply.length = length;
    return reply;
}

std::optional<QByteArray> FakeHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent) {
    connect(&server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system choose a free port, so port() and url() are meaningful only from here
    // on.
    server.listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer() {
    // The sockets are aborted while members that their handlers write to, such as lastStream,
    // still exist. deleteLater only schedules the deletion, so the list stays valid during the
    // loop.
    server.close();
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->abort();
}

quint16 FakeHttpServer::port() const {
    return server.serverPort();
}

QUrl FakeHttpServer::url(const QString& path) const {
    QUrl out;
    out.setScheme(QStringLiteral("http"));
    out.setHost(QStringLiteral("127.0.0.1"));
    out.setPort(port());
    out.setPath(path);
    return out;
}

void FakeHttpServer::play(Reply reply) {
    script.append(std::move(reply));
}

void FakeHttpServer::play(QList<Reply> replies) {
    script.append(std::move(replies));
}

void FakeHttpServer::accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++accepted;
        // Without this the socket would belong to the QTcpServer, and the destructor's
        // findChildren() would miss it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// A request may arrive in pieces. The bytes so far are kept in the socket's "pending" property and
// parsed again from the start on each readyRead.
void FakeHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("pending", buffer);
        return;
    }
    Request request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // "GET /a?b=1 HTTP/1.1" gives method GET and target /a?b=1; value() yields empty fields when
    // parts are missing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at the line feed leaves a carriage return on each line but the last, whose own
        // was cut off with the blank line.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the length of the blank-line mark. With end = 50 and a Content-Length of 10, a
    // buffer of 60 bytes holds only 6 of the body, so it waits. Without that header the length is
    // 0 and the request is complete at once.
    if (buffer.size() - end - 4 < length) {
        socket->setProperty("pending", buffer);
        return;
    }
    request.body = buffer.mid(end + 4, length);
    socket->setProperty("pending", buffer.mid(end + 4 + length));
    received.append(request);
    answer(socket);
}

void FakeHttpServer::answer(QTcpSocket* socket) {
    // Copied before the script changes. An empty script answers 404; with A and B scripted, three
    // requests get A, B, B.
    const Reply reply = script.isEmpty() ? Reply::with(404) : script.value(0);
    if (script.size() > 1)
        script.removeFirst();
    switch (reply.mode) {
    case Reply::Mode::complete:
        socket->write(head(reply) + reply.body);
        // On its way before the test next blocks its event loop.
        socket->flush();
        socket->disconnectFromHost();
        break;
    case Reply::Mode::closeBeforeHeaders:
        socket->abort();
        socket->deleteLater();
        break;
    case Reply::Mode::cutBody:
        socket->write(head(reply) + reply.body.left(reply.sentBytes));
        // disconnectFromHost() closes only after pending bytes are written, so the peer still
        // receives the part that was sent.
        socket->disconnectFromHost();
        break;
    case Reply::Mode::silent:
        break;
    case Reply::Mode::trickle: {
        // The timer belongs to the socket and goes away with it.
        auto* timer = new QTimer(socket);
        socket->write(head(reply));
        auto rest = std::make_shared<QByteArray>(reply.body);
        connect(timer, &QTimer::timeout, socket, [socket, timer, rest] {
            // The close comes one tick after the last byte: a body of 3 bytes sends on ticks 1 to
            // 3 and closes on tick 4.
            if (rest->isEmpty()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(rest->left(1));
            socket->flush();
            rest->remove(0, 1);
        });
        timer->start(reply.interval);
        break;
    }
    case Reply::Mode::stream:
        socket->write(head(reply));
        stream(socket, reply.length);
        break;
    }
}

void FakeHttpServer::stream(QTcpSocket* socket, qint64 length) {
    // Filler is made as the peer takes it: an endless body costs this side no memory.
    lastStream = Stream{};
    const auto refill = [this, socket, length] {
        static const QByteArray filler(chunk, ' ');
        // Pauses when enough is waiting; bytesWritten calls refill again once the peer has taken
        // some. The state check ends the loop when the connection is gone.
        while (lastStream.sent < length && socket->bytesToWrite() < 4 * chunk &&
               socket->state() == QAbstractSocket::ConnectedState) {
            // The last piece is shorter: 600 KiB go out as 256, 256 and 88.
            const qint64 count = std::min(chunk, length - lastStream.sent);
            socket->write(filler.constData(), count);
            lastStream.sent += count;
        }
        if (lastStream.sent == length)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, this, refill);
    connect(socket, &QTcpSocket::disconnected, this, [this, length] {
        lastStream.ended = true;
        // `sent` counts bytes handed to the socket, not bytes the peer has read.
        lastStream.cutByPeer = lastStream.sent < length;
    });
    refill();
}
