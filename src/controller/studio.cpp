#include "controller/studio.h"
#include "model/errors.h"
#include "model/random_source.h"
#include "platform/clock.h"
#include "platform/login_item.h"
#include "platform/no_model_classifier.h"
#include "platform/pasteboard.h"
#include "platform/secret_store.h"
#include "platform/trash.h"
#include "services/image_api.h"

#include <QCoreApplication>

namespace {

const QString unreadableStore = QStringLiteral(
    "Die Sammlung konnte nicht gelesen werden. Deine Daten bleiben erhalten. Bitte prüfe "
    "Brisel.json.");

// The system's wording of a failure; our own errors carry it ready-made.
QString describe(const std::exception& failure) {
    if (const auto* fault = dynamic_cast<const SystemError*>(&failure))
        return fault->errorDescription();
    if (const auto* note = dynamic_cast<const NoteError*>(&failure))
        return note->errorDescription();
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

Studio::Studio(Files profile, Platform platform, QObject* parent)
    : QObject(parent), files(std::move(profile)), keySession(new KeySession(this)),
      platform_(std::move(platform)) {
    // What the caller left out is the system's own; the desktop is chosen on first use.
    if (!platform_.clock)
        platform_.clock = std::make_shared<SystemClock>();
    if (!platform_.random)
        platform_.random = std::make_shared<SystemRandomSource>();
    if (!platform_.pasteboard)
        platform_.pasteboard = std::make_shared<SystemPasteboard>();
    if (!platform_.trash)
        platform_.trash = std::make_shared<SystemTrash>();
    if (!platform_.loginItem)
        platform_.loginItem =
            std::make_shared<AutostartLoginItem>(QCoreApplication::applicationFilePath());
    if (!platform_.credentials)
        platform_.credentials = Keychain::scoped(files);
    if (!platform_.transport)
        platform_.transport = std::make_shared<NetworkTransport>();
    if (!platform_.classifier)
        platform_.classifier = std::make_shared<NoModelClassifier>();
    pasteboard = platform_.pasteboard;
    credentials = platform_.credentials;
    batchCheckAfter = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());

    transient_.setSingleShot(true);
    connect(&transient_, &QTimer::timeout, this, [this] {
        message.clear();
        undoID = std::nullopt;
        Q_EMIT changed();
    });

    // Only a missing store counts as fresh; anything else keeps the file for the user to
    // repair and refuses every write.
    try {
        state = files.read();
    } catch (...) {
        state = CollectionState::empty();
        readOnly_ = true;
        problem = unreadableStore;
    }

    state.restoreTrail();
    expireFilter(platform_.clock->now());

    Preferences& prefs = state.preferences;
    if (prefs.daily && prefs.mode != Rotation::originals && !prefs.sourceIDs) {
        prefs.daily = false;
        // Set directly, without a timer: it stays until the next text replaces it.
        message = QStringLiteral(
            "KI-Wechsel pausiert. Wähle in den Einstellungen die Bilder für neue Varianten.");
    }
}

Studio::~Studio() {
    if (visionTask)
        visionTask->cancel();
    if (slideshow_)
        slideshow_->cancel();
}

bool Studio::save() {
    if (readOnly_) {
        report(NoteError(QStringLiteral("Die Sammlung ist schreibgeschützt. Prüfe Brisel.json.")));
        return false;
    }
    try {
        files.write(state);
    } catch (const std::exception& failure) {
        report(NoteError(QStringLiteral("Speichern fehlgeschlagen. ") + describe(failure)));
        return false;
    }
    Q_EMIT changed();
    return true;
}

void Studio::reconcile(const std::optional<QUuid>& id, std::optional<qint64> amount) {
    if (!id || !amount || !state.charges)
        return;
    for (CostEntry& entry : *state.charges) {
        if (entry.id == *id) {
            entry.amount = *amount;
            entry.estimated = false;
            save(); // a failure is reported by save()
            return;
        }
    }
}
