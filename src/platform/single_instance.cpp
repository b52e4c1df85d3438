#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray request = QByteArrayLiteral("show\n");
const QByteArray confirmation = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), socketPath_(QDir(folder).filePath(QStringLiteral("halvea.socket"))),
      lock_(QDir(folder).filePath(QStringLiteral("halvea.lock"))) {
    // Only a lock whose process is gone is stale, however old it is.
    lock_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim() {
    return lock_.tryLock(0) || lock_.error() != QLockFile::LockFailedError;
}

void SingleInstance::listen() {
    if (!lock_.isLocked())
        return;
    // Holding the lock, any socket file left is one a crashed process left behind.
    QLocalServer::removeServer(socketPath_);
    server_.listen(socketPath_);
}

void SingleInstance::answer(QLocalSocket* socket) {
    if (socket->bytesAvailable() < request.size())
        return;
    const bool asked = socket->read(request.size()) == request;
    if (asked) {
        socket->write(confirmation);
        socket->flush();
    }
    socket->disconnectFromServer();
    if (asked)
        Q_EMIT showRequested();
}

bool SingleInstance::askToShow(std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(request);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            QByteArray reply;
            while (reply.size() < confirmation.size() &&
                   socket.waitForReadyRead(int(deadline.remainingTime())))
                reply += socket.readAll();
            return reply.startsWith(confirmation);
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
