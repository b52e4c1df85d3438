/*
 * Tells whether the desktop asks for less motion and signals when that changes.
 * ReducedMotion::system() picks one source for the session: kdeglobals under KDE, else the
 * GSettings key, else a constant "no". The two live sources work alike: they read once on
 * construction, keep the result for reduced(), and on a notification read again and emit changed()
 * only if the result differs.
 */
#include "platform/reduced_motion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <optional>

#include <gio/gio.h>

namespace {

// A desktop without the setting.
class SteadyMotion final : public ReducedMotion {
public:
    bool reduced() const override { return false; }
};

// Owns one reference to the GSettings object and one signal handler that carries this pointer;
// both are released in the destructor, the handler first. A copy would release them a second time.
class GSettingsMotion final : public ReducedMotion {
public:
    explicit GSettingsMotion(GSettingsSchema* schema)
        : settings_(g_settings_new_full(schema, nullptr, nullptr)) {
        // GSettings reports a key's changes only once it was read with a handler connected.
        handler_ = g_signal_connect(settings_, "changed::enable-animations",
                                    G_CALLBACK(&GSettingsMotion::keyChanged), this);
        reduced_ = read();
    }
    ~GSettingsMotion() override {
        g_signal_handler_disconnect(settings_, handler_);
        g_object_unref(settings_);
    }
    GSettingsMotion(const GSettingsMotion&) = delete;
    GSettingsMotion& operator=(const GSettingsMotion&) = delete;

    bool reduced() const override { return reduced_; }

private:
    // The key says whether animations are on, so its value is inverted.
    bool read() const { return !g_settings_get_boolean(settings_, "enable-animations"); }

    // A plain C callback: GLib hands back the pointer registered in the constructor as the last
    // argument.
    static void keyChanged(GSettings*, gchar*, gpointer self) {
        auto* motion = static_cast<GSettingsMotion*>(self);
        const bool now = motion->read();
        if (now == motion->reduced_)
            return;
        motion->reduced_ = now;
        Q_EMIT motion->changed(now);
    }

    GSettings* settings_;
    gulong handler_ = 0;
    bool reduced_ = false;
};

// The factor as the file sets it; nothing when it doesn't.
std::optional<double> durationFactor(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // The whole line must match, so a nested header such as [KDE][Other] ends the group.
            inGroup = line == "[KDE]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals < 0)
            continue;
        // For "AnimationDurationFactor[$i]=0.5" the key is cut at the bracket and the result is
        // 0.5.
        QByteArray key = line.left(equals).trimmed();
        // Flags such as [$i] (immutable) follow the name.
        if (const qsizetype flags = key.indexOf('['); flags >= 0)
            key = key.left(flags);
        if (key != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        // A value that is no number is passed over and the search goes on, as if the line were
        // absent.
        if (ok)
            return factor;
    }
    return std::nullopt;
}

class KdeGlobalsMotion final : public ReducedMotion {
public:
    // The signals are connected and the paths watched before the first read, so a change made in
    // between still leads to a reread.
    explicit KdeGlobalsMotion(const QStringList& files) : files_(files) {
        // Plasma replaces the file rather than writing into it, which only its folder sees.
        for (const QString& path : files_) {
            watcher_.addPath(QFileInfo(path).absolutePath());
            if (QFileInfo::exists(path))
                watcher_.addPath(path);
        }
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
                         &KdeGlobalsMotion::reread);
        QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
                         &KdeGlobalsMotion::reread);
        reduced_ = read();
    }

    bool reduced() const override { return reduced_; }

private:
    // The first file that sets the factor decides, even if its value is not zero: a user's 1
    // overrides a system-wide 0. Only exactly 0 counts as reduced; 0.5 merely shortens animations.
    // If no file sets it, motion stays on.
    bool read() const {
        for (const QString& path : files_)
            if (const std::optional<double> factor = durationFactor(path))
                return *factor == 0;
        return false;
    }

    // Runs for any change in the watched folders, including unrelated files, which is why an
    // unchanged result returns without a signal.
    void reread() {
        // A replaced file is a new file to the watcher.
        for (const QString& path : files_)
            if (QFileInfo::exists(path) && !watcher_.files().contains(path))
                watcher_.addPath(path);
        const bool now = read();
        if (now == reduced_)
            return;
        reduced_ = now;
        Q_EMIT changed(now);
    }

    QStringList files_;
    QFileSystemWatcher watcher_;
    bool reduced_ = false;
};

// The user's kdeglobals, which need not exist yet, then those of the system.
QStringList kdeGlobalsFiles() {
    const QString name = QStringLiteral("kdeglobals");
    QStringList files;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(folder).filePath(name);
    return files;
}

} // namespace

// Returns null when the schema or the key is not installed, which lets the caller fall back.
std::unique_ptr<ReducedMotion> gsettingsMotion() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // GSettings aborts the program for a schema or key it does not know.
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
               : nullptr;
    if (!schema)
        return nullptr;
    std::unique_ptr<ReducedMotion> motion;
    if (g_settings_schema_has_key(schema, "enable-animations"))
        motion = std::make_unique<GSettingsMotion>(schema);
    // The lookup returned a reference that has to be given back here; the settings object holds
    // its own.
    g_settings_schema_unref(schema);
    return motion;
}

std::unique_ptr<ReducedMotion> kdeGlobalsMotion(const QStringList& files) {
    return std::make_unique<KdeGlobalsMotion>(files);
}

std::unique_ptr<ReducedMotion> ReducedMotion::system() {
    // The variable can list several names, as in "ubuntu:GNOME". KDE is tested first because the
    // GNOME schema may be installed in a Plasma session too and would then decide instead of
    // kdeglobals.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':');
    if (desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive))
        return kdeGlobalsMotion(kdeGlobalsFiles());
    if (std::unique_ptr<ReducedMotion> gnome = gsettingsMotion())
        return gnome;
    return std::make_unique<SteadyMotion>();
}
