/*
 * Lets one process per user win a file lock and lets later ones reach it through a local socket.
 * claim() tries the folders in order and notes the deciding one in lockFolder_, from which
 * socketPath() builds the address, so it has to run before listen() and before an askToShow()
 * meant for that folder. The exchange is one request and one confirmation, after which the
 * answering side hangs up and emits showRequested().
 */
#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// Both ends count bytes: answer() waits for the 5 of "show\n", askToShow() for the 3 of "ok\n".
const QByteArray request = QByteArrayLiteral("show\n");
const QByteArray confirmation = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& fallback, QObject* parent)
    : QObject(parent) {
    for (const QString& candidate : {folder, fallback})
        if (!candidate.isEmpty())
            folders_.append(candidate);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            // Deleted later rather than at once, because the disconnect may be triggered from
            // within answer(), which still runs on this socket.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const {
    const QString folder = lockFolder_.isEmpty() ? folders_.value(0) : lockFolder_;
    return QDir(folder).filePath(QStringLiteral("halvea.socket"));
}

bool SingleInstance::claim() {
    for (qsizetype i = 0; i < folders_.size(); ++i) {
        const QString& folder = folders_[i];
        // The runtime folder is the session's to make; the one beside the store is ours.
        if (i > 0)
            QDir().mkpath(folder);
        auto lock =
            std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("halvea.lock")));
        // Only a lock whose process is gone is stale, however old it is.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            lockFolder_ = folder;
            lock_ = std::move(lock);
            return true;
        }
        // Another process holds the lock, so the search ends here. Other errors mean that no lock
        // can be made in this folder, and the next one is tried.
        if (lock->error() == QLockFile::LockFailedError) {
            lockFolder_ = folder;
            return false;
        }
    }
    return true;
}

void SingleInstance::listen() {
    // Without the lock another process may be serving this socket, and removing its file would cut
    // it off.
    if (!lock_)
        return;
    // Holding the lock, any socket file left is one a crashed process left behind.
    QLocalServer::removeServer(socketPath());
    server_.listen(socketPath());
}

void SingleInstance::answer(QLocalSocket* socket) {
    // A request may arrive in pieces; the rest brings another readyRead.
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
    // One deadline covers connecting, writing and reading, each step getting what the earlier ones
    // left.
    const QDeadlineTimer deadline(wait);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(request);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            QByteArray reply;
            while (reply.size() < confirmation.size() &&
                   socket.waitForReadyRead(int(deadline.remainingTime())))
                reply += socket.readAll();
            // Only a failed connection is retried; once connected, a missing or different reply is
            // final.
            return reply.startsWith(confirmation);
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
