#pragma once

#include "image_credentials.h"
#include "image_provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

// The one API key last read, kept in memory for a while so that a run of requests asks the
// keyring once. A QObject so that a read still pending when the session goes away can tell;
// the expiry is a single-shot timer owned by the session.
class KeySession : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds lifetime{600};

    struct Active {
        ImageProvider service;
        QString key;
        QDateTime until; // the key is used only strictly before this
    };

    // `expiryDelay` is how long the timer waits before it forgets the key; tests shorten it.
    explicit KeySession(QObject* parent = nullptr,
                        std::chrono::milliseconds expiryDelay = lifetime);

    // The key of `provider`, from the cache while it is fresh, else from the credentials:
    // `get` when `interactive`, else `silentGet` where the credentials offer it. `credentials`
    // must outlive the read. Fails with a NoteError for the local server, with the failure of
    // the credentials, or with a ServiceIssue `invalid` for a malformed key, which is not cached.
    QCoro::Task<QString> read(ImageProvider provider, ImageCredentials& credentials,
                              bool interactive, QDateTime now);

    // Forgets the cached key and stops its expiry; a read still pending then caches nothing.
    void clear();

    const std::optional<Active>& active() const { return m_active; }
    bool expiryRunning() const { return m_expiry.isActive(); }

private:
    std::optional<Active> m_active;
    QTimer m_expiry;
    quint64 m_generation = 0; // advanced by clear(), so that a pending read can see it
};
