/*
 * Orders the next daily picture ahead of time as a Google batch job, polls for it, and shows it
 * once its day is due. checkBatch is the entry point and does one step per call, chosen from
 * state.pendingBatch: no order leads to placeBatch, an open one to pollBatch, a finished one to
 * showBatchPicture. The order lives in the saved state, so the sequence can continue after a
 * restart. Since the user may change things during any wait, the steps after a poll find the order
 * again by its name.
 */
#include "controller/background.h"
#include "controller/controller_gone.h"
#include "controller/studio.h"
#include "model/daily_clock.h"
#include "model/errors.h"
#include "model/random_source.h"
#include "platform/clock.h"
#include "services/gemini_images.h"
#include "services/google_batch.h"
#include "services/image_api.h"
#include "services/pricing.h"

#include <QFile>

#include <algorithm>

namespace {

// The operation name of a submit reply, checked as its poll will use it.
QString operationName(const nlohmann::ordered_json& answer, const QString& key) {
    const auto found = answer.find("name");
    if (found != answer.end() && found->is_string()) {
        const QString name = QString::fromStdString(found->get<std::string>());
        // The request built here is discarded; what counts is whether status accepts the name or
        // throws.
        try {
            GoogleBatch::status(name, key);
            return name;
        } catch (const NoteError&) {
        }
    }
    // Reached when the name is missing, not a string, or rejected. In placeBatch the cost is
    // booked by then and stays booked, because the service did accept the submission.
    throw NoteError(QStringLiteral("Google hat keine gültige Auftragsnummer geliefert."));
}

// What a finished order delivered: the picture and what it cost.
struct Delivery {
    QByteArray image;
    std::optional<qint64> cost;
};

// A failure that leaves the order running: a lost connection, or a key that couldn't be read.
bool leavesOrderRunning(const std::exception_ptr& error) {
    // Rethrowing is how the type of a stored exception is found; types not listed here fall
    // through to false.
    try {
        std::rethrow_exception(error);
    } catch (const TransportError&) {
        return true;
    } catch (const ServiceIssue& issue) {
        return issue.step == ServiceIssue::Step::key;
    } catch (...) {
    }
    return false;
}

} // namespace

std::optional<QString> Studio::batchMessage() const {
    const std::optional<BatchOrder>& order = state.pendingBatch;
    if (!order)
        return std::nullopt;
    // A failed order is tested first, as it has no resultID either and would otherwise read as
    // still being prepared.
    if (order->failed == true)
        return QStringLiteral("Sparauftrag ohne Bild. Keine automatische Ersatzbestellung.");
    if (!order->resultID)
        return QStringLiteral("Google bereitet das nächste Bild vor.");
    return QStringLiteral("Das nächste Bild liegt bereit.");
}

// Takes one step for the pending order, or places a new one. A pending order, even a failed one,
// blocks the next until it is cleared here or in showBatchPicture.
QCoro::Task<void> Studio::checkBatch(QDateTime now) {
    const Preferences prefs = state.preferences;
    if (!prefs.daily || !prefs.batch() || !busy.isEmpty() || readOnly_)
        co_return;
    const QTimeZone zone = platform_.clock->timeZone();
    const QDateTime local = now.toTimeZone(zone);
    const QString today = DailyClock::key(now, zone);
    const bool due = DailyClock::isDue(prefs, now, zone);
    const qint64 minuteOfDay = local.time().hour() * 60 + local.time().minute();
    // Today while its change is still to come or due now, else tomorrow.
    const bool todayOpen = prefs.lastRun != today && (minuteOfDay < prefs.minute || due);
    const QString target = todayOpen ? today : DailyClock::key(local.addDays(1), zone);
    // Day keys are compared as text here and below, which relies on a format that sorts by date.
    if (prefs.resumeDay && target < *prefs.resumeDay)
        co_return;

    if (!state.pendingBatch) {
        auto placing = placeBatch(now, target);
        co_await std::move(placing);
        co_return;
    }

    // A copy, because pendingBatch may be cleared or replaced while the steps below wait.
    const BatchOrder order = *state.pendingBatch;
    const std::optional<Picture> source = state.picture(order.sourceID);
    const QList<Picture> active = state.activeSources();
    const bool stillSource = std::any_of(active.cbegin(), active.cend(),
                                         [&](const Picture& p) { return p.id == order.sourceID; });
    if (!source || !stillSource || order.model != prefs.activeModel()) {
        // The estimate stays booked: the order may still be carried out and charged.
        state.pendingBatch = std::nullopt;
        if (save())
            notice(QStringLiteral("Vorlage geändert. Das vorbereitete Bild wird nicht gesetzt."));
        co_return;
    }

    // An order prepared for tomorrow has to wait even if today's change is due; one whose day was
    // missed is still taken.
    const bool dayCame = due && order.target <= today;
    // The failed order is kept until its day comes. Setting lastRun then uses up that day, so no
    // replacement is ordered for it.
    if (order.failed == true) {
        if (dayCame) {
            state.pendingBatch = std::nullopt;
            state.preferences.lastRun = today;
            save();
        }
        co_return;
    }
    if (order.resultID) {
        if (dayCame) {
            auto showing = showBatchPicture(*order.resultID, today);
            co_await std::move(showing);
        }
        co_return;
    }
    if (online && now >= batchCheckAfter) {
        auto polling = pollBatch(order, *source, now, today);
        co_await std::move(polling);
    }
}

QCoro::Task<void> Studio::placeBatch(QDateTime now, QString target) {
    const Preferences prefs = state.preferences;
    // batchAttempt allows one try per target day, whether or not that try succeeded.
    if (!online || !prefs.ready() || state.batchAttempt == target)
        co_return;
    const std::optional<Picture> source = state.sourceForToday(*platform_.random);
    if (!source)
        co_return;
    try {
        validate();
    } catch (...) {
        co_return; // the settings show why
    }
    if (prefs.untilMonth && !target.startsWith(*prefs.untilMonth))
        co_return;

    problem.clear();
    const BusyGuard lock(*this, QStringLiteral("Sparauftrag wird vorbereitet …"));
    // Recorded before anything is sent, so a failed order is not placed again for that day.
    const CollectionState before = state;
    state.batchAttempt = target;
    if (!save()) {
        // Nothing has been sent yet, so the attempt is taken back and a later check may try again.
        state = before;
        co_return;
    }

    QPointer<Studio> self(this);
    try {
        auto reading = silentGoogleKey();
        const QString key = co_await std::move(reading);
        if (!self)
            controllerGone();
        auto preparing = dailyInput(*source);
        const ArtInput input = co_await std::move(preparing);
        const Direction direction = dailyDirection(*source);
        const double ratio = aspect();
        auto building =
            inBackground([direction, input, prefs, ratio, profile = files, key, target] {
                return GoogleBatch::submit(
                    ImageAPI::makeRequest(direction, input, 0, prefs, ratio, profile, key), target);
            });
        HttpRequest request = co_await std::move(building);
        if (!self)
            controllerGone();

        // Booked after the key and the request are ready, so a failure up to here costs nothing.
        // The suffix appears just in the ledger; the order keeps the plain model name, which
        // checkBatch compares with the settings.
        const std::optional<QUuid> charge =
            reserve(Pricing::cost(prefs, ratio, true, 0),
                    prefs.activeModel() + QStringLiteral(" Batch"), now);
        // Uses transmit directly because the charge is already reserved; paidRequest would book a
        // second one.
        auto sending = transmit(std::move(request), charge);
        const HttpReply reply = co_await std::move(sending);
        const QString name = operationName(GoogleBatch::reply(reply.body, reply.status), key);

        // The last two fields stay empty: the order has neither a result nor a failure yet.
        state.pendingBatch = BatchOrder{name,       source->id, target,       prefs.activeModel(),
                                        input.idea, charge,     std::nullopt, std::nullopt};
        batchCheckAfter = now.addSecs(batchFirstPoll);
        // The state isn't rolled back on failure: the service has the order, so it must stay known
        // at least in memory to be polled.
        save(); // a failure is reported by save()
    } catch (...) {
        if (self)
            report(std::current_exception());
    }
}

QCoro::Task<void> Studio::pollBatch(BatchOrder order, Picture source, QDateTime now,
                                    QString today) {
    // Set before anything is sent, so that a poll that fails also waits out the interval.
    batchCheckAfter = now.addSecs(batchPollInterval);
    const BusyGuard lock(*this, QStringLiteral("Sparauftrag wird geprüft …"));
    // Read before the first wait, while it still matches the order: checkBatch has just compared
    // the models.
    const GoogleImageModel model = state.preferences.googleModel();
    QPointer<Studio> self(this);
    // Whether the order itself came to nothing, whatever day it is.
    bool empty = false;
    try {
        auto reading = silentGoogleKey();
        const QString key = co_await std::move(reading);
        if (!self)
            controllerGone();
        // Polls without a charge, so a refused or unsent poll doesn't release the estimate booked
        // for the order.
        auto sending = transmit(GoogleBatch::status(order.name, key), std::nullopt);
        HttpReply reply = co_await std::move(sending);
        auto answering = inBackground(
            [reply = std::move(reply)] { return GoogleBatch::reply(reply.body, reply.status); });
        nlohmann::ordered_json answer = co_await std::move(answering);
        if (!self)
            controllerGone();
        // Dropped while the reply travelled.
        if (!state.pendingBatch || state.pendingBatch->name != order.name)
            co_return;

        std::optional<Delivery> delivery;
        // Separates a finished order without a usable picture from a failed poll. An exception in
        // here sets empty, and the order is then marked as failed even before its day is over.
        try {
            auto unpacking = inBackground([answer = std::move(answer),
                                           model]() -> std::optional<Delivery> {
                const std::optional<QByteArray> inner = GoogleBatch::result(answer);
                if (!inner)
                    return std::nullopt;
                return Delivery{GeminiImages::parse(*inner, 200),
                                Pricing::usage(*inner, ImageProvider::google, false, true, model)};
            });
            delivery = co_await std::move(unpacking);
        } catch (...) {
            empty = true;
            throw;
        }
        if (!self)
            controllerGone();
        if (!delivery)
            co_return; // still running
        // Runs before the picture is stored, so the real cost is settled even if storing fails. It
        // can run again for the same charge when a later poll collects the picture anew.
        reconcile(order.charge, delivery->cost);

        // A picture that can't be stored or saved leaves the order pending: the next poll
        // collects it again instead of losing a paid picture.
        try {
            auto preparing = dailyInput(source);
            ArtInput input = co_await std::move(preparing);
            // dailyInput brings an idea of its own; the picture must be titled and filed under the
            // scene that was ordered.
            input.idea = order.scene;
            auto storing = inBackground([profile = files, bytes = std::move(delivery->image)] {
                return profile.store(bytes);
            });
            const QString file = co_await std::move(storing);
            if (!self)
                controllerGone();
            // Taken after the last wait, so that restoring it can't undo changes made while the
            // file was being stored.
            const CollectionState before = state;
            const Picture made =
                placeCreated(file, dailyDirection(source), input, order.model, /*scheduled=*/true);
            // In the same save as the picture, so that a restart can't collect it twice.
            if (state.pendingBatch && state.pendingBatch->name == order.name)
                state.pendingBatch->resultID = made.id;
            if (!save()) {
                state = before;
                // The next poll stores the picture again, so the file from this attempt would be
                // left over.
                QFile::remove(files.picturesFolder() + QLatin1Char('/') + file);
            }
        } catch (...) {
            // Caught here so that a storage error can't reach the outer handler, which would fail
            // the order once its day has passed.
            if (self)
                report(std::current_exception());
        }
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // After the target day, an error reported by the service ends the order, while a lost
        // connection or unreadable key lets polling go on. Up to and including that day, just an
        // unusable result ends it.
        if (empty || (order.target < today && !leavesOrderRunning(error)))
            failBatch(order.name);
        report(error);
    }
}

void Studio::failBatch(const QString& name) {
    // Matched by name so that an order placed in the meantime isn't marked by mistake.
    if (!state.pendingBatch || state.pendingBatch->name != name)
        return;
    state.pendingBatch->failed = true;
    save();
}

QCoro::Task<void> Studio::showBatchPicture(QString id, QString today) {
    // Restored if the save below fails, which makes the order pending again and lets the next
    // check show it.
    const CollectionState before = state;
    state.pendingBatch = std::nullopt;
    state.preferences.lastRun = today;
    state.preferences.resumeDay = std::nullopt;
    const std::optional<Picture> made = state.picture(id);
    if (!made || !state.inSelection(*made) || made->disliked == true) {
        save(); // the day passes without a new wallpaper
        co_return;
    }
    state.visit(*made);
    if (!save()) {
        state = before;
        co_return;
    }
    // Presented after the save, so the desktop doesn't show a picture that the stored state still
    // counts as pending.
    auto presenting = presentDay(*made, false);
    co_await std::move(presenting);
}

// Reads the key without interaction, since batch steps run in the background with nobody
// necessarily at the screen.
QCoro::Task<QString> Studio::silentGoogleKey() {
    // Held here: the read may outlive a change of the profile's credentials.
    const std::shared_ptr<ImageCredentials> keys = credentials;
    auto reading = keySession->read(ImageProvider::google, *keys, /*interactive=*/false,
                                    platform_.clock->now());
    QString key = co_await std::move(reading);
    co_return key;
}
