// libsecret stays in this file; glib's headers go first and need QT_NO_KEYWORDS.
#include <libsecret/secret.h>

#include "secret_store.h"

#include "model/errors.h"
#include "model/files.h"

#include <QCoroFuture>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

struct Keychain::Cancel {
    GCancellable* cancellable = g_cancellable_new();
    ~Cancel() { g_object_unref(cancellable); }
};

namespace {
using Reason = ServiceIssue::Reason;
using Cancel = std::shared_ptr<Keychain::Cancel>;

constexpr char prefix[] = "app.halvea.";

// The two attributes that address an item; the table borrows the bytes of `service`.
class Attributes {
public:
    explicit Attributes(const QByteArray& service)
        : m_service(service), m_table(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(m_table, const_cast<char*>("service"), m_service.data());
        g_hash_table_insert(m_table, const_cast<char*>("account"), const_cast<char*>("images"));
    }
    ~Attributes() { g_hash_table_unref(m_table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* table() const { return m_table; }

private:
    QByteArray m_service;
    GHashTable* m_table;
};

// The shared connection to the Secret Service, or null (and the error) when there is none.
SecretService* connectService(GCancellable* cancellable, GError** error) {
    return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error);
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

enum class Found { key, missing, locked };
struct Reading {
    Found found = Found::locked;
    QString key;
};

// A value counts only when it is non-empty, valid UTF-8; it is kept unchanged, BOM included.
Reading decode(SecretValue* value) {
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    if (!bytes || length == 0)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString key = decoder.decode(QByteArrayView(bytes, qsizetype(length)));
    if (decoder.hasError() || key.isEmpty())
        return {};
    return {Found::key, key};
}

// The items of a service (the caller frees the list), or nothing when the Secret Service can't
// be reached or refuses the search. Runs on a worker thread.
std::optional<GList*> search(const QByteArray& service, int flags, const Cancel& cancel) {
    GError* error = nullptr;
    SecretService* secrets = connectService(cancel->cancellable, &error);
    if (!secrets) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const Attributes attributes(service);
    GList* items =
        secret_service_search_sync(secrets, nullptr, attributes.table(), SecretSearchFlags(flags),
                                   cancel->cancellable, &error);
    g_object_unref(secrets);
    if (error) {
        g_error_free(error);
        g_list_free_full(items, g_object_unref);
        return std::nullopt;
    }
    return items;
}

// Runs on a worker thread.
Reading lookup(const QByteArray& service, bool unlock, const Cancel& cancel) {
    const std::optional<GList*> items =
        search(service, SECRET_SEARCH_LOAD_SECRETS | (unlock ? SECRET_SEARCH_UNLOCK : 0), cancel);
    if (!items)
        return {};
    if (!*items)
        return {Found::missing, {}};
    // Without unlocking, an item of a locked collection comes back without its secret.
    Reading reading;
    if (SecretValue* value = secret_item_get_secret(static_cast<SecretItem*>((*items)->data))) {
        reading = decode(value);
        secret_value_unref(value);
    }
    g_list_free_full(*items, g_object_unref);
    return reading;
}

// Runs on a worker thread; the key bytes are wiped once libsecret has its own copy.
std::optional<int> store(const QByteArray& service, const QByteArray& label, QByteArray key,
                         const Cancel& cancel) {
    GError* error = nullptr;
    std::optional<int> failure;
    if (SecretService* secrets = connectService(cancel->cancellable, &error)) {
        SecretValue* value = secret_value_new(key.constData(), key.size(), "text/plain");
        wipe(key);
        const Attributes attributes(service);
        // Into the default collection, replacing an item with the same attributes.
        if (!secret_service_store_sync(secrets, nullptr, attributes.table(), nullptr,
                                       label.constData(), value, cancel->cancellable, &error))
            failure = error ? error->code : -1;
        secret_value_unref(value);
        g_object_unref(secrets);
    } else {
        failure = error ? error->code : -1;
    }
    wipe(key);
    g_clear_error(&error);
    return failure;
}

// Runs on a worker thread; true when no item is left, also when there was none. The Secret
// Service deletes only unlocked items, so a locked one is unlocked first (the desktop may ask);
// one that stays locked makes the removal fail rather than pass for done.
bool erase(const QByteArray& service, const Cancel& cancel) {
    const std::optional<GList*> items =
        search(service, SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK, cancel);
    if (!items)
        return false;
    bool done = true;
    for (GList* item = *items; done && item; item = item->next) {
        auto* found = static_cast<SecretItem*>(item->data);
        GError* error = nullptr;
        done = !secret_item_get_locked(found) &&
               secret_item_delete_sync(found, cancel->cancellable, &error);
        g_clear_error(&error);
    }
    g_list_free_full(*items, g_object_unref);
    return done;
}

// Awaits the read on a worker; touches nothing of the Keychain after the suspension.
QCoro::Task<QString> readKey(ImageProvider provider, QByteArray service, bool unlock,
                             Cancel cancel) {
    Reading reading = co_await QtConcurrent::run(&lookup, service, unlock, cancel);
    if (reading.found == Found::missing)
        throw ServiceIssue(provider, ServiceIssue::Step::key, Reason::missing);
    if (reading.found != Found::key)
        throw ServiceIssue(provider, ServiceIssue::Step::key, Reason::locked);
    co_return reading.key;
}

QCoro::Task<void> storeKey(QByteArray service, QByteArray label, QByteArray key, Cancel cancel) {
    const std::optional<int> failure =
        co_await QtConcurrent::run(&store, service, label, std::move(key), cancel);
    if (failure)
        throw NoteError(QStringLiteral("Speichern im Schlüsselbund fehlgeschlagen (") +
                        QString::number(*failure) + QStringLiteral(")."));
}

QCoro::Task<void> removeKey(QByteArray service, Cancel cancel) {
    const bool done = co_await QtConcurrent::run(&erase, service, cancel);
    if (!done)
        throw NoteError(QStringLiteral("Der Schlüssel liess sich nicht entfernen."));
}
} // namespace

Keychain::Keychain(bool trial) : m_trial(trial), m_cancel(std::make_shared<Cancel>()) {}

std::unique_ptr<ImageCredentials> Keychain::scoped(const Files& files) {
    return std::make_unique<Keychain>(files.isTrial());
}

Keychain::~Keychain() {
    g_cancellable_cancel(m_cancel->cancellable);
}

QString Keychain::service(ImageProvider provider, bool trial) {
    return QLatin1String(prefix) + QStringLiteral("wallpaper.") + storedValue(provider) +
           (trial ? QStringLiteral(".testprofil") : QString());
}

QString Keychain::label(ImageProvider provider, bool trial) {
    return (trial ? QStringLiteral("Halvea · Testprofil · ") : QStringLiteral("Halvea · ")) +
           name(provider);
}

QCoro::Task<void> Keychain::set(QString key, ImageProvider provider) {
    return storeKey(service(provider, m_trial).toUtf8(), label(provider, m_trial).toUtf8(),
                    key.toUtf8(), m_cancel);
}

QCoro::Task<QString> Keychain::get(ImageProvider provider) {
    return readKey(provider, service(provider, m_trial).toUtf8(), true, m_cancel);
}

QCoro::Task<QString> Keychain::silentGet(ImageProvider provider) {
    return readKey(provider, service(provider, m_trial).toUtf8(), false, m_cancel);
}

QCoro::Task<void> Keychain::remove(ImageProvider provider) {
    return removeKey(service(provider, m_trial).toUtf8(), m_cancel);
}
