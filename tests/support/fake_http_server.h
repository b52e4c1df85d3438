#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class QTcpSocket;

// A scripted HTTP/1.1 server on 127.0.0.1 at a free port. It records every request and answers
// each with the next scripted reply; the last reply is played again for any further request
// (Qt retries a request once when the connection drops before the answer).
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        enum class Mode {
            complete,           // status line, headers, whole body, then close
            closeBeforeHeaders, // drop the connection without a byte
            cutBody,            // announce the whole body, send `sentBytes` of it, then close
            silent,             // never answer, keep the connection open
            trickle,            // send the head, then the body one byte per `interval`
            stream,             // announce `length` bytes of filler and send them as fast as
                                // the peer takes them
        };
        Mode mode = Mode::complete;
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        qsizetype sentBytes = 0;
        std::chrono::milliseconds interval{0};
        qint64 length = 0;

        static Reply with(int status, QByteArray body = {},
                          QList<std::pair<QByteArray, QByteArray>> headers = {});
        static Reply closeBeforeHeaders();
        static Reply cutBody(int status, QByteArray body, qsizetype sentBytes);
        static Reply silent();
        static Reply trickle(int status, QByteArray body, std::chrono::milliseconds interval);
        static Reply stream(int status, qint64 length);
    };

    // How a streamed body ended, as this side saw it.
    struct Stream {
        qint64 sent = 0; // bytes handed to the connection
        bool ended = false;
        bool cutByPeer = false; // the peer closed before the whole body was sent
    };

    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name, compared without regard to case.
        std::optional<QByteArray> header(const QByteArray& name) const;
    };

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void play(Reply reply);
    void play(QList<Reply> replies);

    const QList<Request>& requests() const { return received; }
    int connections() const { return accepted; }
    // The last streamed body.
    const Stream& streamed() const { return lastStream; }

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket);
    void stream(QTcpSocket* socket, qint64 length);

    QTcpServer server;
    QList<Reply> script;
    QList<Request> received;
    int accepted = 0;
    Stream lastStream;
};
