/*
 * Sends requests to the image services and keeps the monthly ledger that limits their cost.
 * paidRequest runs the full path: check the rate delay, reserve an estimate, send through
 * transmit, replace the estimate with the measured cost, then turn the reply into bytes or an
 * error. The estimate is saved before sending, so a crash or lost reply leaves the cost counted
 * rather than forgotten. transmit releases it just where the work was surely not done, and batch
 * orders use reserve and transmit without the rest.
 */
#include "controller/background.h"
#include "controller/controller_gone.h"
#include "controller/studio.h"
#include "model/daily_clock.h"
#include "model/errors.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "services/gemini_images.h"
#include "services/image_api.h"
#include "services/local_images.h"
#include "services/pricing.h"
#include "services/profile_api.h"

#include <cmath>

namespace {

// The services answer these when they refused the request without doing the work.
bool refusedUnpaid(int status) {
    // transmit sets the charge to zero for these. Other failures, such as 500, keep the estimate,
    // since the work may have been done.
    switch (status) {
    case 400:
    case 401:
    case 402:
    case 403:
    case 404:
    case 413:
    case 422:
    case 429:
        return true;
    default:
        return false;
    }
}

// The statuses a remote service explains in its body: the user is shown what to do.
bool classified(int status) {
    // Each of these is also in refusedUnpaid, so the charge is already released when paidRequest
    // throws the explanation.
    return status == 401 || status == 402 || status == 403 || status == 404 || status == 429;
}

bool successful(int status) {
    return status >= 200 && status <= 299;
}

// Failures that happen before any byte reaches the service, so nothing can be charged.
bool neverSent(TransportError::Kind kind) {
    using Kind = TransportError::Kind;
    return kind == Kind::offline || kind == Kind::hostNotFound || kind == Kind::refused;
}

// The name a request is booked and delayed under.
QString modelOf(const Preferences& prefs, bool analysis) {
    // Analysis uses a fixed model per provider, independent of the image model chosen in the
    // settings. Where the names differ, a rate delay on one doesn't hold up the other.
    if (!analysis)
        return prefs.activeModel();
    return QString::fromLatin1(prefs.provider() == ImageProvider::google ? ProfileAPI::googleModel
                                                                         : ProfileAPI::openAIModel);
}

QByteArray parseImage(ImageProvider provider, const QByteArray& body, int status) {
    switch (provider) {
    case ImageProvider::google:
        return GeminiImages::parse(body, status);
    case ImageProvider::local:
        return LocalImages::parse(body, status);
    case ImageProvider::openAI:
        break;
    }
    return ImageAPI::parse(body, status);
}

ServiceIssue::Step stepOf(bool analysis) {
    return analysis ? ServiceIssue::Step::analysis : ServiceIssue::Step::generation;
}

} // namespace

double Studio::aspect() const {
    // The fallback below also covers a first screen that reports no usable ratio, so callers get a
    // positive value unless the test value says otherwise.
    if (mockAspect)
        return *mockAspect;
    const QList<DesktopScreen> screens = platform_.desktop->screens();
    if (!screens.isEmpty() && screens.first().aspect() > 0)
        return screens.first().aspect();
    return 1.6;
}

qint64 Studio::spent(const QDateTime& at) const {
    // The first seven characters of the day key are year and month, in the user's time zone rather
    // than UTC.
    const QString month = DailyClock::key(at, platform_.clock->timeZone()).left(7);
    qint64 sum = 0;
    for (const CostEntry& entry : state.charges.value_or(QList<CostEntry>()))
        if (entry.month == month)
            sum += entry.amount;
    return sum;
}

bool Studio::allowed(qint64 amount, const QDateTime& at) const {
    const std::optional<qint64> cap = state.preferences.monthlyCap;
    // No cap, or one below 1, means no limit; an amount below 1 passes even when the cap is used
    // up.
    if (!cap || *cap < 1 || amount < 1)
        return true;
    // Amounts are ten-thousandths of the cap's unit. A cap of 5 allows 50000: with 48000 spent,
    // 2000 more still fits and 2001 doesn't.
    return *cap * 10000 >= spent(at) + amount;
}

std::optional<QUuid> Studio::reserve(qint64 amount, const QString& model, const QDateTime& at) {
    // Free requests leave no entry, so callers must be able to carry an empty charge.
    if (amount < 1)
        return std::nullopt;
    if (!allowed(amount, at))
        throw NoteError(QStringLiteral(
            "Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit in den Einstellungen."));

    const QString month = DailyClock::key(at, platform_.clock->timeZone()).left(7);
    const std::optional<QList<CostEntry>> before = state.charges;
    // A new month starts a new ledger. Entries of a later month stay: the clock was set back
    // (or the time zone moved across the 1st), and those bookings count again once it returns.
    QList<CostEntry> ledger;
    // Months are compared as text. Dropping earlier ones doesn't change the sum in spent, which
    // counts just the month asked for.
    for (const CostEntry& entry : before.value_or(QList<CostEntry>()))
        if (entry.month >= month)
            ledger.append(entry);
    const CostEntry booked{QUuid::createUuid(), month, amount, model, true};
    ledger.append(booked);
    state.charges = ledger;

    // The exception keeps the caller from sending, so no paid request goes out without a booking
    // on disk.
    if (!save()) {
        state.charges = before;
        throw NoteError(
            QStringLiteral("Kosten konnten nicht vorgemerkt werden. Auftrag gestoppt."));
    }
    return booked.id;
}

void Studio::checkDelay(const Preferences& prefs, bool analysis, const QDateTime& at) const {
    if (prefs.provider() == ImageProvider::local)
        return;
    const auto found = delayedUntil.constFind(modelOf(prefs, analysis));
    // A delay that ends exactly at this moment no longer counts. Expired entries stay in the map
    // and are ignored.
    if (found == delayedUntil.constEnd() || !(*found > at))
        return;
    // Rounded up so that the wait shown isn't too short: 1500 ms becomes 2 seconds, and 400 ms
    // becomes 1 rather than 0.
    const auto seconds = static_cast<int>(std::ceil(double(at.msecsTo(*found)) / 1000.0));
    throw ServiceIssue(prefs.provider(), stepOf(analysis), ServiceIssue::Reason::rate, seconds);
}

QCoro::Task<QByteArray> Studio::paidRequest(HttpRequest request, Preferences prefs, bool analysis,
                                            int extraReferences, QDateTime at) {
    checkDelay(prefs, analysis, at);
    const ImageProvider provider = prefs.provider();
    const QString model = modelOf(prefs, analysis);
    const qint64 estimate = analysis ? Pricing::analysisEstimate(provider)
                                     : Pricing::cost(prefs, aspect(), false, extraReferences);
    // On disk before anything is sent.
    const std::optional<QUuid> charge = reserve(estimate, model, at);

    QPointer<Studio> self(this);
    auto sending = transmit(std::move(request), charge);
    HttpReply reply = co_await std::move(sending);

    const int status = reply.status;
    // Usage is read just from successful replies; for the others, transmit has already decided
    // whether the estimate stays.
    if (successful(status)) {
        auto measuring = inBackground(
            [body = reply.body, provider, analysis, googleModel = prefs.googleModel()] {
                return Pricing::usage(body, provider, analysis, false, googleModel);
            });
        const std::optional<qint64> measured = co_await std::move(measuring);
        if (!self)
            controllerGone();
        reconcile(charge, measured);
    }

    // The local server is left out: its error replies go to its own parser below.
    if (provider != ImageProvider::local && classified(status)) {
        const ServiceIssue issue =
            ServiceIssue::from(reply.body, status, provider, stepOf(analysis), reply.retryAfter);
        // Counted from the time the request was started. Later calls for this model then stop in
        // checkDelay without reaching the service.
        if (issue.seconds)
            delayedUntil.insert(model, at.addSecs(*issue.seconds));
        throw issue;
    }
    if (analysis) {
        // An analysis returns the raw body, which analyze parses itself; image replies are parsed
        // below.
        if (successful(status))
            co_return reply.body;
        throw NoteError(QStringLiteral("Bildanalyse bei ") + name(provider) +
                        QStringLiteral(" fehlgeschlagen (HTTP ") + QString::number(status) +
                        QStringLiteral("). Der lokale Vorschlag bleibt erhalten."));
    }
    // Unsuccessful statuses such as 500 also arrive here, so the parser is given the status along
    // with the body.
    auto parsing = inBackground([body = std::move(reply.body), provider, status] {
        return parseImage(provider, body, status);
    });
    co_return co_await std::move(parsing);
}

// Sends one request and releases its charge if the service can't have done the work. Other
// statuses are returned as ordinary replies for the caller to judge.
QCoro::Task<HttpReply> Studio::transmit(HttpRequest request, std::optional<QUuid> charge) {
    QPointer<Studio> self(this);
    HttpReply reply;
    try {
        if (mockTransport) {
            // Kept here: the hook may be replaced while its reply is awaited.
            const auto hook = mockTransport;
            auto sending = hook(request);
            reply = co_await std::move(sending);
            reply.retryAfter = std::nullopt;
        } else {
            // This reference keeps the transport alive during the wait, even if the controller is
            // destroyed meanwhile.
            const std::shared_ptr<HttpTransport> transport = platform_.transport;
            auto sending = transport->send(std::move(request));
            reply = co_await std::move(sending);
        }
    } catch (const TransportError& failure) {
        // Anything else may have reached the service: the estimate stays booked.
        if (self && neverSent(failure.kind))
            reconcile(charge, 0);
        throw;
    }
    if (!self)
        controllerGone();
    if (refusedUnpaid(reply.status))
        reconcile(charge, 0);
    co_return reply;
}
