#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

// One running Halvea per user. The first process holds a lock file in the user's runtime
// folder and listens on a local socket beside it; a later process hands it "show" and ends
// without touching anything else.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock file and the socket, defaultFolder() in production; where no lock
    // can be made there (no runtime folder, or not a writable one), `fallback` does, created
    // when missing: beside the store, so that two processes never write it at once.
    explicit SingleInstance(const QString& folder, const QString& fallback = {},
                            QObject* parent = nullptr);
    static QString defaultFolder();

    // Whether this process is the running one: it holds the lock until it ends. Where no lock
    // can be taken at all (no writable folder) it runs alone.
    bool claim();
    // Begins to take requests from later processes; once the application object exists.
    void listen();

    // Asks the running process to show itself, at the folder claim() found it in (the first
    // one without claim()); true once it has confirmed. Blocks for at most
    // `wait`, retrying while the running process has not begun to listen yet.
    bool askToShow(std::chrono::milliseconds wait);

    // The folder whose lock decided claim(); empty before, or where none could be made.
    const QString& lockFolder() const { return lockFolder_; }

Q_SIGNALS:
    void showRequested();

private:
    void answer(QLocalSocket* socket);

    QString socketPath() const;

    QStringList folders_;
    QString lockFolder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};
