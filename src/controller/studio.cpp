#include "controller/studio.h"
#include "model/errors.h"
#include "platform/clock.h"

#include <QFile>

#include <stdexcept>
#include <utility>

namespace {

const QString unreadableStore = QStringLiteral(
    "Die Sammlung konnte nicht gelesen werden. Deine Daten bleiben erhalten. Bitte prüfe "
    "Brisel.json.");

} // namespace

Studio::Studio(Files profile, Platform platform, QObject* parent)
    : QObject(parent), platform_(std::move(platform)), files(std::move(profile)),
      keySession(new KeySession(this)) {
    if (!platform_.complete())
        throw std::invalid_argument("Studio needs every member of its platform bundle");
    batchCheckAfter = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());

    // A child, so that a test can drive it as the event loop would.
    slideshow_.setParent(this);
    slideshow_.setSingleShot(true);
    slideshow_.setTimerType(Qt::PreciseTimer);
    slideshow_.setObjectName(QStringLiteral("slideshow"));
    connect(&slideshow_, &QTimer::timeout, this, &Studio::advanceSlideshow);

    importLane_.setMaxThreadCount(1);
    importLane_.setThreadPriority(QThread::LowPriority);
    checkLane_.setMaxThreadCount(importAhead + 1);
    checkLane_.setThreadPriority(QThread::LowPriority);

    transient_.setSingleShot(true);
    // A notice lasts its duration, not up to 5 % more.
    transient_.setTimerType(Qt::PreciseTimer);
    connect(&transient_, &QTimer::timeout, this, [this] {
        message.clear();
        undoID = std::nullopt;
        Q_EMIT changed();
    });

    files.removeStaleTemporaries();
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
    // A file still being written is named only once its work ends; the waiting coroutine never
    // resumes to record it.
    importLane_.waitForDone();
    checkLane_.waitForDone();
    for (const QString& name : unrecorded_->take())
        QFile::remove(files.picturesFolder() + QLatin1Char('/') + name);
}

void Studio::UnrecordedFiles::add(const QString& name) {
    const QMutexLocker locked(&lock_);
    names_.append(name);
}

void Studio::UnrecordedFiles::forget(const QList<Picture>& recorded) {
    const QMutexLocker locked(&lock_);
    for (const Picture& picture : recorded)
        names_.removeOne(picture.file);
}

QStringList Studio::UnrecordedFiles::take() {
    const QMutexLocker locked(&lock_);
    return std::exchange(names_, {});
}

bool Studio::save() {
    return save({});
}

bool Studio::save(const std::function<void()>& rollback) {
    if (readOnly_) {
        if (rollback)
            rollback();
        report(NoteError(QStringLiteral("Die Sammlung ist schreibgeschützt. Prüfe Brisel.json.")));
        return false;
    }
    try {
        files.write(state);
    } catch (...) {
        const QString why = describe(std::current_exception());
        if (rollback)
            rollback();
        report(NoteError(QStringLiteral("Speichern fehlgeschlagen. ") + why));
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
