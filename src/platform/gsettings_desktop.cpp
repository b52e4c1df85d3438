#include "platform/desktop_backends.h"

#include "model/errors.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

const GSettingsDesktop::Keys GSettingsDesktop::gnome = {
    "org.gnome.desktop.background", "picture-uri", "picture-uri-dark", "picture-options", false};
const GSettingsDesktop::Keys GSettingsDesktop::cinnamon = {
    "org.cinnamon.desktop.background", "picture-uri", nullptr, "picture-options", false};
const GSettingsDesktop::Keys GSettingsDesktop::mate = {"org.mate.background", "picture-filename",
                                                       nullptr, "picture-options", true};

namespace {

// Owns one GLib reference.
template <typename T, void (*release)(T*)> struct GRef {
    T* p = nullptr;
    explicit GRef(T* value) : p(value) {}
    ~GRef() {
        if (p)
            release(p);
    }
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

void unrefObject(GSettings* settings) {
    g_object_unref(settings);
}
using Settings = GRef<GSettings, unrefObject>;
using Schema = GRef<GSettingsSchema, g_settings_schema_unref>;

// Looks the schema up first: GSettings aborts the program for a schema it does not know.
GSettingsSchema* lookup(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

QString readString(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// The sentence for a key that cannot be changed; none when it can.
std::optional<QString> lockedKey(GSettings* settings, const char* key) {
    if (key && !g_settings_is_writable(settings, key))
        return QStringLiteral("Die Einstellung ") + QString::fromLatin1(key) +
               QStringLiteral(" ist gesperrt und lässt sich nicht ändern.");
    return std::nullopt;
}

// In dark mode GNOME shows the dark picture.
bool prefersDark() {
    Schema schema(lookup("org.gnome.desktop.interface"));
    if (!schema.p || !g_settings_schema_has_key(schema.p, "color-scheme"))
        return false;
    Settings settings(g_settings_new_full(schema.p, nullptr, nullptr));
    return readString(settings.p, "color-scheme") == QStringLiteral("prefer-dark");
}

// Writes the picture and the options; the sentence that says why not otherwise. Runs on a worker
// thread: writing waits for dconf to take the change.
std::optional<QString> apply(const GSettingsDesktop::Keys& keys, const QString& file) {
    Schema schema(lookup(keys.schema));
    if (!schema.p)
        return QStringLiteral("Zum Setzen des Hintergrundbilds fehlt das GSettings-Schema ") +
               QString::fromLatin1(keys.schema) + u'.';
    // Without its dconf module GSettings falls back to a key file of its own or to memory, and
    // the desktop never sees the change; a key file chosen on purpose is left alone.
    GSettingsBackend* backend = g_settings_backend_get_default();
    const QByteArray kind = backend ? QByteArray(G_OBJECT_TYPE_NAME(backend)) : QByteArray();
    if (backend)
        g_object_unref(backend);
    const bool keyFileChosen = qgetenv("GSETTINGS_BACKEND") == QByteArrayLiteral("keyfile");
    if (kind == QByteArrayLiteral("GMemorySettingsBackend") ||
        (kind == QByteArrayLiteral("GKeyfileSettingsBackend") && !keyFileChosen))
        return QStringLiteral("Zum Setzen des Hintergrundbilds fehlt das dconf-Modul von "
                              "GSettings (dconf-gsettings-backend).");

    const QString absolute = QFileInfo(file).absoluteFilePath();
    const QByteArray picture =
        keys.filename ? absolute.toUtf8() : QUrl::fromLocalFile(absolute).toEncoded();
    Settings settings(g_settings_new_full(schema.p, nullptr, nullptr));
    const bool dark =
        keys.darkPictureKey && g_settings_schema_has_key(schema.p, keys.darkPictureKey);
    for (const char* key :
         {keys.optionsKey, keys.pictureKey, dark ? keys.darkPictureKey : nullptr}) {
        if (std::optional<QString> locked = lockedKey(settings.p, key))
            return locked;
    }
    // Changes are applied together, so the desktop never shows the picture with old options.
    g_settings_delay(settings.p);
    g_settings_set_string(settings.p, keys.optionsKey, "zoom");
    g_settings_set_string(settings.p, keys.pictureKey, picture.constData());
    if (dark)
        g_settings_set_string(settings.p, keys.darkPictureKey, picture.constData());
    g_settings_apply(settings.p);
    g_settings_sync();
    return std::nullopt;
}

} // namespace

QCoro::Task<void> GSettingsDesktop::setWallpaper(QString file, DesktopScreen) {
    QFuture<std::optional<QString>> applying =
        QtConcurrent::run([keys = keys_, file] { return apply(keys, file); });
    const std::optional<QString> refusal = co_await applying;
    if (refusal)
        throw NoteError(*refusal);
}

QCoro::Task<std::optional<QUrl>> GSettingsDesktop::wallpaper(DesktopScreen) const {
    Schema schema(lookup(keys_.schema));
    if (!schema.p)
        co_return std::nullopt;
    Settings settings(g_settings_new_full(schema.p, nullptr, nullptr));
    const char* key = keys_.pictureKey;
    if (keys_.darkPictureKey && g_settings_schema_has_key(schema.p, keys_.darkPictureKey) &&
        prefersDark())
        key = keys_.darkPictureKey;
    const QString value = readString(settings.p, key);
    if (value.isEmpty())
        co_return std::nullopt;
    if (keys_.filename)
        co_return QUrl::fromLocalFile(value);
    const QUrl url = QUrl::fromEncoded(value.toUtf8(), QUrl::TolerantMode);
    if (!url.isValid())
        co_return std::nullopt;
    co_return url;
}
