#include "platform/desktop_backends.h"

#include "model/errors.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QVariantMap>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Receives the portal's answer on a thread of its own, so that waiting for it never runs the
// application's event loop underneath its caller.
class PortalAnswer : public QObject {
    Q_OBJECT
public:
    QSemaphore arrived;
    uint code = 2;

public Q_SLOTS:
    void response(uint response, const QVariantMap&) {
        code = response;
        arrived.release();
    }
};

QString senderPart(const QDBusConnection& bus) {
    QString name = bus.baseService();
    if (name.startsWith(u':'))
        name.remove(0, 1);
    return name.replace(u'.', u'_');
}

} // namespace

PortalDesktop::PortalDesktop(QDBusConnection bus) : bus_(std::move(bus)) {}

void PortalDesktop::setWallpaper(const QString& file, const DesktopScreen&) {
    const QString path = QFileInfo(file).absoluteFilePath();
    QFile picture(path);
    if (!picture.open(QIODevice::ReadOnly))
        throw SystemError(picture.errorString());

    QDBusConnection bus = bus_;
    if (!bus.isConnected())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt der Sitzungsbus."));
    const QString token = QStringLiteral("halvea%1")
                              .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    const QString expected =
        QStringLiteral("/org/freedesktop/portal/desktop/request/") + senderPart(bus) + u'/' + token;

    QThread thread;
    thread.start();
    auto* answer = new PortalAnswer;
    answer->moveToThread(&thread);
    QStringList requests;
    const auto listen = [&](const QString& request) {
        requests << request;
        bus.connect(portalService, request, requestInterface, QStringLiteral("Response"), answer,
                    SLOT(response(uint, QVariantMap)));
    };
    const auto finish = [&] {
        for (const QString& request : std::as_const(requests))
            bus.disconnect(portalService, request, requestInterface, QStringLiteral("Response"),
                           answer, SLOT(response(uint, QVariantMap)));
        thread.quit();
        thread.wait();
        delete answer;
    };
    // Listening before the call: the answer may come before the call returns.
    listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Wallpaper"), QStringLiteral("SetWallpaperFile"));
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(picture.handle()))
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("show-preview"), false},
                        {QStringLiteral("set-on"), QStringLiteral("background")}};
    const QDBusMessage reply = bus.call(call, QDBus::Block, 15000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        finish();
        const QString error = reply.errorName();
        if (error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"))
            throw NoteError(
                QStringLiteral("Zum Setzen des Hintergrundbilds fehlt xdg-desktop-portal "
                               "mit Hintergrund-Unterstützung."));
        throw SystemError(reply.errorMessage());
    }
    if (!reply.arguments().isEmpty()) {
        const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != expected)
            listen(handle);
    }
    const bool answered = answer->arrived.tryAcquire(1, 30000);
    // The code is ours to read only once the listener has handed it over.
    const uint code = answered ? answer->code : 0;
    finish();
    if (!answered)
        throw SystemError(
            QStringLiteral("Die Desktop-Schnittstelle hat nicht rechtzeitig geantwortet."));
    if (code == 1)
        throw NoteError(QStringLiteral("Das Setzen des Hintergrundbilds wurde abgebrochen."));
    if (code != 0)
        throw SystemError(
            QStringLiteral("Die Desktop-Schnittstelle hat das Hintergrundbild abgelehnt."));
    lastSet_ = path;
}

// The portal offers no way to read the wallpaper; what Halvea set last is all that is known.
std::optional<QUrl> PortalDesktop::wallpaper(const DesktopScreen&) const {
    if (lastSet_.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(lastSet_);
}

#include "portal_desktop.moc"
