#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>

// One running Halvea per user. The first process holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later process hands it "show" and ends
// without touching anything else.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock file and the socket; defaultFolder() in production.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    static QString defaultFolder();

    // Whether this process is the running one: it holds the lock until it ends. Where no lock
    // can be taken at all (an unwritable folder) it runs alone.
    bool claim();
    // Begins to take requests from later processes; once the application object exists.
    void listen();

    // Asks the running process to show itself; true once it has confirmed. Blocks for at most
    // `wait`, retrying while the running process has not begun to listen yet.
    bool askToShow(std::chrono::milliseconds wait);

Q_SIGNALS:
    void showRequested();

private:
    void answer(QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};
