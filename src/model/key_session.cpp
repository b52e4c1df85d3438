#include "key_session.h"

#include "errors.h"

#include <QPointer>

KeySession::KeySession(QObject* parent, std::chrono::milliseconds expiryDelay) : QObject(parent) {
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(expiryDelay);
    connect(&m_expiry, &QTimer::timeout, this, &KeySession::clear);
}

QCoro::Task<QString> KeySession::read(ImageProvider provider, ImageCredentials& credentials,
                                      bool interactive, QDateTime now) {
    if (provider == ImageProvider::local)
        throw NoteError(QStringLiteral("Lokal ist kein API-Schlüssel nötig."));
    if (m_active && m_active->service == provider && now < m_active->until)
        // A copy: QCoro's co_return moves from any non-const lvalue, and would empty the cache.
        co_return QString(m_active->key);

    // Dropped before reading, so that a failed read leaves nothing cached.
    clear();
    const quint64 generation = m_generation;
    const QPointer<KeySession> self(this);

    // Kept out of a conditional expression: g++ 12 mishandles co_await inside one.
    QString key;
    if (interactive || !credentials.hasSilentGet())
        key = co_await credentials.get(provider);
    else
        key = co_await credentials.silentGet(provider);

    if (!accepts(provider, key))
        throw ServiceIssue(provider, ServiceIssue::Step::key, ServiceIssue::Reason::invalid);
    // A session that went away, was cleared or began another read while this one waited keeps
    // what it has now.
    if (!self || m_generation != generation)
        co_return key;
    m_active = Active{provider, key, now.addSecs(lifetime.count())};
    m_expiry.start();
    co_return key;
}

void KeySession::clear() {
    ++m_generation;
    if (m_active) {
        // Overwrites the cached characters where no one else shares them.
        if (!m_active->key.isDetached())
            m_active->key = QString();
        else
            m_active->key.fill(QChar(u'\0'));
    }
    m_active.reset();
    m_expiry.stop();
}
