/*
 * Shows a file by one awaited D-Bus call and, when that ends in an error, hands its folder to a
 * callback; the one-argument overload only supplies the session bus and the desktop's URL opener.
 */
#include "platform/file_manager.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

QCoro::Task<void> FileManager::reveal(QString file, QDBusConnection bus,
                                      std::function<void(const QUrl& folder)> openFolder) {
    const QFileInfo info(file);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The call carries encoded file URLs, so a space travels as %20, and a relative path is made
    // absolute first.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    // Without a connection a ready-made error takes the reply's place, so both cases meet in the
    // one isError check.
    QDBusPendingCall pending = bus.isConnected() ? bus.asyncCall(call)
                                                 : QDBusPendingCall::fromError(QDBusError(
                                                       QDBusError::Disconnected, QString()));
    co_await pending;
    if (!pending.isError())
        co_return;
    // Calling an empty std::function would throw.
    if (openFolder)
        openFolder(QUrl::fromLocalFile(info.absolutePath()));
}

QCoro::Task<void> FileManager::reveal(QString file) {
    return reveal(std::move(file), QDBusConnection::sessionBus(),
                  [](const QUrl& folder) { QDesktopServices::openUrl(folder); });
}
