/*
 * Sets and reads Plasma's wallpaper by sending JavaScript to plasmashell over D-Bus. Both scripts
 * start with a "want" object describing the screen, followed by the shared search that fills
 * "found"; the setting script then writes to each desktop found, while the reading script prints
 * one of them as JSON. evaluate() sends either script and returns what it printed, or throws.
 * setWallpaper() lets those exceptions through to its caller, whereas wallpaper() turns them into
 * an empty result.
 */
#include "platform/desktop_backends.h"

#include "model/errors.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// The setting script throws this text and plasmaRefusal() searches Plasma's error message for it,
// so both must keep using the same constant.
const QString noDesktop = QStringLiteral("Kein Plasma-Schreibtisch auf diesem Bildschirm.");

// A JSON value as script text: quotes, backslashes and line breaks cannot end the literal.
QString literal(const QJsonValue& value) {
    // QJsonDocument takes only an object or an array at the top level, hence the wrapping object.
    // Its prefix is 5 characters long and its closing brace 1: for the string a, the 9 characters
    // {"v":"a"} are cut by mid(5, 3) to "a" with its quotes.
    QJsonDocument document(QJsonObject{{QStringLiteral("v"), value}});
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    // {"v":<value>}
    return text.mid(5, text.size() - 6);
}

// findDesktops reads these properties from "want" by name, so a key renamed here must be renamed
// in the script too.
QString screenLiteral(const DesktopScreen& screen) {
    return literal(QJsonObject{{QStringLiteral("name"), screen.name},
                               {QStringLiteral("x"), screen.geometry.x()},
                               {QStringLiteral("y"), screen.geometry.y()},
                               {QStringLiteral("width"), screen.geometry.width()},
                               {QStringLiteral("height"), screen.geometry.height()},
                               {QStringLiteral("index"), screen.index}});
}

// Finds the desktops (one per activity) on the wanted screen: by the output's name where the
// shell can tell it (Plasma 5.27 and later), else by geometry, else by number.
const char* findDesktops = R"(
var found = [];
var all = desktops();
function collect(onScreen) {
    for (var i = 0; i < all.length; ++i)
        if (all[i].screen >= 0 && onScreen(all[i].screen)) found.push(all[i]);
}
if (want.name && typeof screenForConnector == "function") {
    var named = screenForConnector(want.name);
    if (named >= 0) collect(function (s) { return s == named; });
}
if (found.length == 0)
    collect(function (s) {
        var g = screenGeometry(s);
        return g && g.x == want.x && g.y == want.y && g.width == want.width && g.height == want.height;
    });
if (found.length == 0)
    collect(function (s) { return s == want.index; });
)";

// Plasma wraps a script's failure in its own words ("Error: … at line N … Backtrace …") and
// refuses some calls in English; the user reads ours.
QString plasmaRefusal(const QString& message) {
    if (message.contains(noDesktop))
        return noDesktop;
    // Only a fragment is matched, in either case, because the text arrives inside a longer
    // message.
    if (message.contains(QStringLiteral("locked"), Qt::CaseInsensitive))
        return QStringLiteral("Die Plasma-Miniprogramme sind gesperrt. Entsperre sie, damit sich "
                              "das Hintergrundbild ändern lässt.");
    // The shortened word matches both "policy" and "policies".
    if (message.contains(QStringLiteral("polic"), Qt::CaseInsensitive))
        return QStringLiteral("Eine Richtlinie des Administrators verbietet es, das "
                              "Hintergrundbild von Plasma zu ändern.");
    return QStringLiteral("Plasma konnte das Hintergrundbild nicht setzen.");
}

} // namespace

PlasmaDesktop::PlasmaDesktop(QDBusConnection bus) : bus_(std::move(bus)) {}

// The picture travels as a percent-encoded file URL, so a space arrives as %20. When no desktop
// matches, the script throws; without that, the call would succeed although nothing was changed.
// Each desktop found is written, so the screen's other activities get the picture too. The config
// group has to be selected before writeConfig, which writes into the current group.
QString PlasmaDesktop::setScript(const QString& file, const DesktopScreen& screen) {
    const QString image = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    return QStringLiteral("var image = ") + literal(image) + QStringLiteral(";\nvar want = ") +
           screenLiteral(screen) + QStringLiteral(";") + QString::fromUtf8(findDesktops) +
           QStringLiteral("if (found.length == 0)\n    throw new Error(") + literal(noDesktop) +
           QStringLiteral(R"();
for (var k = 0; k < found.length; ++k) {
    var m = found[k];
    m.wallpaperPlugin = "org.kde.image";
    m.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    m.writeConfig("Image", image);
    m.writeConfig("FillMode", 2);
}
)");
}

// Of the screen's desktops, the one of the current activity is what the screen shows.
QString PlasmaDesktop::readScript(const DesktopScreen& screen) {
    // The first desktop found is used unless one with the current activity's id turns up, so a
    // shell lacking the activity functions still gets an answer. When nothing matches, the script
    // prints nothing and wallpaper() reports no value.
    return QStringLiteral("var want = ") + screenLiteral(screen) + QStringLiteral(";") +
           QString::fromUtf8(findDesktops) + QStringLiteral(R"(if (found.length > 0) {
    var r = found[0];
    if (typeof currentActivity == "function" && typeof desktopsForActivity == "function") {
        var current = desktopsForActivity(currentActivity());
        for (var a = 0; a < current.length; ++a)
            for (var b = 0; b < found.length; ++b)
                if (current[a].id == found[b].id) r = found[b];
    }
    r.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    print(JSON.stringify({plugin: String(r.wallpaperPlugin), image: String(r.readConfig("Image", ""))}));
}
)");
}

// Runs a script in the shell and returns its printed output. A missing shell becomes a NoteError;
// a timeout or a refusal becomes a SystemError with a text meant for the user.
QCoro::Task<QString> PlasmaDesktop::evaluate(QString script) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call << script;
    // The limit is in milliseconds. When it runs out, QtDBus itself delivers a NoReply error, so
    // the await below ends even if the shell hangs.
    const QDBusPendingCall pending = bus_.asyncCall(call, 15000);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString error = reply.errorName();
        if (error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
            throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt die "
                                           "Plasma-Shell (org.kde.plasmashell)."));
        if (error == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
            error == QStringLiteral("org.freedesktop.DBus.Error.Timeout"))
            throw SystemError(
                QStringLiteral("Die Plasma-Shell hat nicht rechtzeitig geantwortet."));
        throw SystemError(plasmaRefusal(reply.errorMessage()));
    }
    const QList<QVariant> arguments = reply.arguments();
    // A reply without arguments counts as empty output, not as a failure.
    co_return arguments.isEmpty() ? QString() : arguments.first().toString();
}

QCoro::Task<void> PlasmaDesktop::setWallpaper(QString file, DesktopScreen screen) {
    // The path is made absolute here because the shell has its own working directory and could not
    // resolve a relative one.
    auto evaluating = evaluate(setScript(QFileInfo(file).absoluteFilePath(), screen));
    co_await std::move(evaluating);
}

QCoro::Task<std::optional<QUrl>> PlasmaDesktop::wallpaper(DesktopScreen screen) const {
    QString output;
    try {
        auto evaluating = evaluate(readScript(screen));
        output = co_await std::move(evaluating);
    } catch (...) {
        // Reading is only a query: a missing shell, a timeout or a script error all mean that the
        // wallpaper is unknown.
        co_return std::nullopt;
    }
    const QList<QString> lines = output.split(u'\n', Qt::SkipEmptyParts);
    // The script prints its JSON last, so the search runs backwards and passes over lines that do
    // not parse as a non-empty object.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QJsonObject object = QJsonDocument::fromJson(line->trimmed().toUtf8()).object();
        if (object.isEmpty())
            continue;
        // Under another wallpaper plugin the stored image is not what the screen shows, so it is
        // not reported.
        if (object.value(QStringLiteral("plugin")).toString() != QStringLiteral("org.kde.image"))
            co_return std::nullopt;
        const QString image = object.value(QStringLiteral("image")).toString();
        if (image.isEmpty())
            co_return std::nullopt;
        if (image.startsWith(u'/'))
            co_return QUrl::fromLocalFile(image);
        const QUrl url(image);
        co_return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    }
    co_return std::nullopt;
}
