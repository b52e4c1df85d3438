#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QUrl>
#include <functional>

// The desktop's file manager.
namespace FileManager {
// Asks the file manager on the bus to show the file selected in its folder
// (org.freedesktop.FileManager1.ShowItems); where none answers, hands the folder to
// `openFolder`. Never throws; nothing waits on the answer.
QCoro::Task<void> reveal(QString file, QDBusConnection bus,
                         std::function<void(const QUrl& folder)> openFolder);
// The same on the session bus, opening the folder with the desktop's default application.
QCoro::Task<void> reveal(QString file);
} // namespace FileManager
