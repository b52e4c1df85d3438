/*
 * Sets the wallpaper through the desktop portal, whose answer comes in two steps: the method call
 * returns a request handle, and a Response signal on that object later brings the result.
 * PortalAnswer collects the signal and also notices when the request ends without one.
 * setWallpaper() subscribes first, then calls, then waits, and stores the path in note_ only after
 * a success code. wallpaper() answers from that note alone.
 */
#include "platform/desktop_backends.h"

#include "model/errors.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The portal's answer to one request. The request may stay open for as long as the user takes
// over a permission dialog; it is given up only once the portal no longer holds it.
class PortalAnswer : public QObject {
    Q_OBJECT
public:
    // The watcher covers a portal that leaves the bus: its open requests go with it, so waiting
    // ends without a code. The check interval only takes effect once watch() starts the timer.
    PortalAnswer(QDBusConnection bus, std::chrono::milliseconds check)
        : bus_(std::move(bus)),
          watcher_(portalService, bus_, QDBusServiceWatcher::WatchForUnregistration) {
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { finish(std::nullopt); });
        check_.setInterval(check);
        connect(&check_, &QTimer::timeout, this, &PortalAnswer::checkRequest);
    }
    // The subscriptions are made per request path, so each path listened to is disconnected
    // singly.
    ~PortalAnswer() override {
        for (const QString& request : std::as_const(requests_))
            bus_.disconnect(portalService, request, requestInterface, QStringLiteral("Response"),
                            this, SLOT(response(uint, QVariantMap)));
    }

    // Can be called for several paths, and any of them may bring the answer. A path already known
    // is skipped, so that its signal is not connected twice.
    void listen(const QString& request) {
        if (requests_.contains(request))
            return;
        requests_ << request;
        bus_.connect(portalService, request, requestInterface, QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)));
    }

    // From the call's reply on, the request is looked at from time to time.
    void watch(const QString& request) {
        // Only one path is checked, the latest one given, although several may be listened to.
        watched_ = request;
        check_.start();
    }

    // Tells a finished request from an open one. It is needed beside the code, which is empty both
    // before the end and after an end without an answer.
    bool ended = false;
    std::optional<uint> code; // none when the request ended without an answer

Q_SIGNALS:
    void finished();

private Q_SLOTS:
    void response(uint response, const QVariantMap&) { finish(response); }

private:
    // The first result wins; a late signal or check changes nothing. Both fields are set before
    // the signal goes out, because the waiting coroutine reads the code once it resumes.
    void finish(std::optional<uint> value) {
        if (ended)
            return;
        ended = true;
        code = value;
        check_.stop();
        Q_EMIT finished();
    }

    // The portal exports the request object until it answers; an object that has gone without
    // an answer means none will come.
    void checkRequest() {
        // Introspection shows whether the object still exists: its XML names the request interface
        // as long as the portal exports it. Any reply without that name ends the request, apart
        // from a timeout.
        QDBusMessage call = QDBusMessage::createMethodCall(
            portalService, watched_, QStringLiteral("org.freedesktop.DBus.Introspectable"),
            QStringLiteral("Introspect"));
        // As a child of this object the watcher goes away with it, so its callback cannot reach a
        // destroyed PortalAnswer.
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 15000), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    const QDBusMessage reply = done->reply();
                    if (reply.type() == QDBusMessage::ErrorMessage &&
                        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply"))
                        return; // busy, not gone
                    const QString xml = reply.arguments().value(0).toString();
                    if (!xml.contains(requestInterface))
                        finish(std::nullopt);
                });
    }

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    QTimer check_;
    QStringList requests_;
    QString watched_;
};

// Turns the connection's unique name into the form used in request paths: ":1.42" becomes "1_42".
QString senderPart(const QDBusConnection& bus) {
    QString name = bus.baseService();
    if (name.startsWith(u':'))
        name.remove(0, 1);
    return name.replace(u'.', u'_');
}

} // namespace

PortalDesktop::PortalDesktop(QDBusConnection bus, std::chrono::milliseconds requestCheck,
                             Lacking lacking, QString noteFile)
    : bus_(std::move(bus)), requestCheck_(requestCheck), lacking_(lacking),
      note_(std::move(noteFile)) {}

// Completes only when the portal reports success. The screen is ignored, as the call has no option
// naming one.
QCoro::Task<void> PortalDesktop::setWallpaper(QString file, DesktopScreen) {
    const QString path = QFileInfo(file).absoluteFilePath();
    // Taken before the call, so the time kept with the path is that of the request, not the moment
    // a dialog was answered.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QFile picture(path);
    if (!picture.open(QIODevice::ReadOnly))
        throw SystemError(picture.errorString());

    if (!bus_.isConnected())
        throw NoteError(QStringLiteral("Zum Setzen des Hintergrundbilds fehlt der Sitzungsbus."));
    // The number is padded to 16 hexadecimal digits, so 255 gives halvea00000000000000ff. The
    // portal builds the request path from the sender and this token, which lets the path be known
    // before the call.
    const QString token = QStringLiteral("halvea%1")
                              .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/") +
                             senderPart(bus_) + u'/' + token;

    PortalAnswer answer(bus_, requestCheck_);
    // Listening before the call: the answer may come before the call returns.
    answer.listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Wallpaper"), QStringLiteral("SetWallpaperFile"));
    // The portal gets an open descriptor instead of a path, so it need not be able to open the
    // file itself.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(picture.handle()))
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("show-preview"), false},
                        {QStringLiteral("set-on"), QStringLiteral("background")}};
    const QDBusPendingCall pending = bus_.asyncCall(call, 15000);
    const QDBusMessage reply = co_await pending;
    // A missing service, method or interface means that no usable portal exists, which the user
    // can remedy by installing something; lacking_ only selects which program the text names.
    // Other errors pass on the portal's own message.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString error = reply.errorName();
        if (error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
            error == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"))
            throw NoteError(
                lacking_ == Lacking::x11Setter
                    ? QStringLiteral("Zum Setzen des Hintergrundbilds fehlt feh oder "
                                     "xwallpaper.")
                    : QStringLiteral("Zum Setzen des Hintergrundbilds fehlt "
                                     "xdg-desktop-portal mit Hintergrund-Unterstützung."));
        throw SystemError(reply.errorMessage());
    }
    QString request = expected;
    if (!reply.arguments().isEmpty()) {
        // The returned handle is authoritative. If it differs from the predicted path, it is
        // listened to as well and becomes the path to be checked.
        const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != expected) {
            answer.listen(handle);
            request = handle;
        }
    }
    // The answer may have arrived while the call was awaited. Its signal is then already spent,
    // and waiting for it would never end. Nothing suspends between this test and the wait, so no
    // answer can slip in between.
    if (!answer.ended) {
        answer.watch(request);
        auto answered = qCoro(&answer, &PortalAnswer::finished);
        co_await std::move(answered);
    }
    // No code means that the portal left the bus or dropped the request.
    if (!answer.code)
        throw SystemError(
            QStringLiteral("Die Desktop-Schnittstelle hat die Anfrage ohne Antwort beendet."));
    const uint code = *answer.code;
    // Code 1 is the user's cancellation and is kept apart from the other non-zero codes, which
    // count as a refusal.
    if (code == 1)
        throw NoteError(QStringLiteral("Das Setzen des Hintergrundbilds wurde abgebrochen."));
    if (code != 0)
        throw SystemError(
            QStringLiteral("Die Desktop-Schnittstelle hat das Hintergrundbild abgelehnt."));
    note_.remember(path, started);
}

// The portal offers no way to read the wallpaper; what Halvea set last is all that is known.
QCoro::Task<std::optional<QUrl>> PortalDesktop::wallpaper(DesktopScreen) const {
    co_return note_.shown(std::nullopt);
}

#include "portal_desktop.moc"
