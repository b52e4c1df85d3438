#include "platform/desktop_backends.h"

#include "model/errors.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// A JSON value as script text: quotes, backslashes and line breaks cannot end the literal.
QString literal(const QJsonValue& value) {
    QJsonDocument document(QJsonObject{{QStringLiteral("v"), value}});
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    // {"v":<value>}
    return text.mid(5, text.size() - 6);
}

QString screenLiteral(const DesktopScreen& screen) {
    return literal(QJsonObject{{QStringLiteral("x"), screen.geometry.x()},
                               {QStringLiteral("y"), screen.geometry.y()},
                               {QStringLiteral("width"), screen.geometry.width()},
                               {QStringLiteral("height"), screen.geometry.height()},
                               {QStringLiteral("index"), screen.index}});
}

// Finds the desktops (one per activity) on the wanted screen: by geometry, else by number.
const char* findDesktops = R"(
var found = [];
var all = desktops();
for (var i = 0; i < all.length; ++i) {
    var d = all[i];
    if (d.screen < 0) continue;
    var g = screenGeometry(d.screen);
    if (g && g.x == want.x && g.y == want.y && g.width == want.width && g.height == want.height)
        found.push(d);
}
if (found.length == 0)
    for (var j = 0; j < all.length; ++j)
        if (all[j].screen == want.index) found.push(all[j]);
)";

} // namespace

PlasmaDesktop::PlasmaDesktop(QDBusConnection bus) : bus_(std::move(bus)) {}

QString PlasmaDesktop::setScript(const QString& file, const DesktopScreen& screen) {
    const QString image = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    return QStringLiteral("var image = ") + literal(image) + QStringLiteral(";\nvar want = ") +
           screenLiteral(screen) + QStringLiteral(";") + QString::fromUtf8(findDesktops) +
           QStringLiteral(R"(if (found.length == 0)
    throw new Error("Kein Plasma-Schreibtisch auf diesem Bildschirm.");
for (var k = 0; k < found.length; ++k) {
    var m = found[k];
    m.wallpaperPlugin = "org.kde.image";
    m.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    m.writeConfig("Image", image);
    m.writeConfig("FillMode", 2);
}
)");
}

QString PlasmaDesktop::readScript(const DesktopScreen& screen) {
    return QStringLiteral("var want = ") + screenLiteral(screen) + QStringLiteral(";") +
           QString::fromUtf8(findDesktops) + QStringLiteral(R"(if (found.length > 0) {
    var r = found[0];
    r.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    print(JSON.stringify({plugin: String(r.wallpaperPlugin), image: String(r.readConfig("Image", ""))}));
}
)");
}

QString PlasmaDesktop::evaluate(const QString& script) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 15000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
            throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt die "
                                           "Plasma-Shell (org.kde.plasmashell)."));
        throw SystemError(reply.errorMessage());
    }
    const QList<QVariant> arguments = reply.arguments();
    return arguments.isEmpty() ? QString() : arguments.first().toString();
}

void PlasmaDesktop::setWallpaper(const QString& file, const DesktopScreen& screen) {
    evaluate(setScript(QFileInfo(file).absoluteFilePath(), screen));
}

std::optional<QUrl> PlasmaDesktop::wallpaper(const DesktopScreen& screen) const {
    QString output;
    try {
        output = evaluate(readScript(screen));
    } catch (...) {
        return std::nullopt;
    }
    const QList<QString> lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QJsonObject object = QJsonDocument::fromJson(line->trimmed().toUtf8()).object();
        if (object.isEmpty())
            continue;
        if (object.value(QStringLiteral("plugin")).toString() != QStringLiteral("org.kde.image"))
            return std::nullopt;
        const QString image = object.value(QStringLiteral("image")).toString();
        if (image.isEmpty())
            return std::nullopt;
        if (image.startsWith(u'/'))
            return QUrl::fromLocalFile(image);
        const QUrl url(image);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    }
    return std::nullopt;
}
