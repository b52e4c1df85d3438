/*
 * Runs the daily wallpaper change and the picture flags it depends on: switching it on or off,
 * pausing it until a later day, resuming it, and taking single pictures in or out. Actions edit
 * the shared state in memory and then call save(); disliking, keeping and resuming put the earlier
 * value back when saving fails. Day arithmetic is left to DailyClock in the platform clock's time
 * zone, with lastRun holding the key of the day that counts as done and resumeDay an optional
 * pause. The login item lies outside that state and is read back from the system after a change.
 */
#include "controller/studio.h"
#include "model/daily_clock.h"
#include "model/errors.h"
#include "platform/clock.h"
#include "platform/login_item.h"

namespace {

// The pointer leads into state.pictures and holds only until that list changes. Callers receive a
// Picture that may be a copy, so edits have to go through this lookup by id to reach the stored
// one.
Picture* storedPicture(CollectionState& state, const QString& id) {
    for (Picture& picture : state.pictures)
        if (picture.id == id)
            return &picture;
    return nullptr;
}

} // namespace

// Counts today as done if a change is due at this moment, so that switching on or resuming after
// the set time does not swap the wallpaper at once. If nothing is due, lastRun stays as it is and
// today's change can still come. This edits memory only; the callers save.
void Studio::markDueDay(const QDateTime& now) {
    Preferences& prefs = state.preferences;
    const QTimeZone zone = platform_.clock->timeZone();
    if (DailyClock::isDue(prefs, now, zone))
        prefs.lastRun = DailyClock::key(now, zone);
}

void Studio::enable(bool on, const QDateTime& now) {
    Preferences& prefs = state.preferences;
    // Switching off also drops a pause, so that a later start is not held back by an old resume
    // day. It needs no validation.
    if (!on) {
        prefs.daily = false;
        prefs.resumeDay = std::nullopt;
        if (save())
            notice(QStringLiteral("Täglicher Wechsel pausiert."));
        return;
    }

    // validate() throws a message meant for the user. Nothing has been changed yet, so showing it
    // and returning is enough.
    try {
        validate();
    } catch (...) {
        report(std::current_exception());
        return;
    }
    // A choice only derived from the older flag is stored explicitly.
    if (prefs.selectedProvider == ImageProvider::google)
        prefs.setGoogleModel(prefs.googleModel());
    prefs.daily = true;
    markDueDay(now);
    if (!save()) {
        prefs.daily = false;
        return;
    }
    const QString today = DailyClock::key(now, platform_.clock->timeZone());
    // If markDueDay() has just counted today as done, or today's change already ran, the next one
    // is tomorrow. With minute = 450 the time reads 450 / 60 = 7 and 450 % 60 = 30, so "07:30".
    const QString day = prefs.lastRun == today ? QStringLiteral("Morgen") : QStringLiteral("Heute");
    notice(day + QStringLiteral(" um ") +
           QString::asprintf("%02d:%02d", int(prefs.minute / 60), int(prefs.minute % 60)) +
           QStringLiteral(" Uhr beginnt der Wechsel."));
}

// Brings the rest of the state in line with changed settings and returns whether saving worked.
// The pause comes before the check, so a change that was just paused is not validated again.
bool Studio::settleConfigured(bool pause) {
    Preferences& prefs = state.preferences;
    // Only Google's newest model takes extra references.
    if (!renderPrefs().usesBanana3())
        artInput.examples.clear();
    if (pause && prefs.daily && prefs.mode != Rotation::originals) {
        prefs.daily = false;
        notice(QStringLiteral("Neue KI-Einstellung. Bitte Wechsel erneut aktivieren."));
    }
    if (prefs.daily) {
        try {
            validate();
            // Reached only if validate() did not throw, so a change that gets switched off here
            // leaves lastRun alone.
            markDueDay(platform_.clock->now());
        } catch (...) {
            prefs.daily = false; // the settings show why; no message here
        }
    }
    return save();
}

// Flips whether the picture takes part. The two flags are set as opposites from the value read
// before the edit: a playing picture gets rotate = false and skipInCollections = true. Bringing a
// picture back also clears its dislike.
void Studio::toggleRotation(const Picture& picture) {
    Picture* stored = storedPicture(state, picture.id);
    if (!stored)
        return;
    const bool plays = state.plays(*stored);
    stored->rotate = !plays;
    stored->skipInCollections = plays;
    if (!plays)
        stored->disliked = std::nullopt;

    Preferences& prefs = state.preferences;
    if (prefs.daily) {
        // Counted after the flags were changed, with the same limits as validate(): two pictures
        // for originals, one for mix. In originals mode with two playing, taking one out leaves 1
        // < 2 and the daily change pauses.
        const auto playing = state.rotating().size();
        const bool tooFew = (prefs.mode == Rotation::originals && playing < 2) ||
                            (prefs.mode == Rotation::mix && playing == 0);
        if (tooFew) {
            prefs.daily = false;
            notice(QStringLiteral("Zu wenige Bilder. Der Wechsel pausiert."));
        }
    }
    save();
}

void Studio::dislike(const Picture& picture) {
    if (!busy.isEmpty())
        return;
    // The copy first: a pointer taken before it would write into the list both share.
    const CollectionState before = state;
    Picture* stored = storedPicture(state, picture.id);
    if (!stored)
        return;
    // A dislike that was never set counts as false, so the first call sets it and takes away
    // loved. The second call lifts the dislike but does not bring loved back.
    const bool was = stored->disliked.value_or(false);
    stored->disliked = !was;
    if (!was)
        stored->loved = false;
    if (!save()) {
        state = before;
        return;
    }
    notice(was ? QStringLiteral("Wieder zugelassen.")
               : QStringLiteral("Dieses Bild wird beim Wechsel ausgelassen."));
}

// Keeps a picture on the desktop by delaying the next change. The parameters are taken by value
// because the coroutine can be suspended while the desktop is set, and references could dangle by
// then.
QCoro::Task<void> Studio::keep(Picture picture, int days, QDateTime now) {
    const QTimeZone zone = platform_.clock->timeZone();
    if (!busy.isEmpty() || readOnly_ || !state.preferences.daily ||
        !storedPicture(state, picture.id))
        co_return;
    const std::optional<QString> until =
        DailyClock::resumeKey(state.preferences, days, now, zone);
    if (!until)
        co_return;

    // A picture that is not on the desktop yet is set first, and the pause follows only if that
    // worked. lastRun is remembered so that a daily change that ran during the wait can be
    // noticed.
    if (desktopID != picture.id) {
        const std::optional<QString> lastRun = state.preferences.lastRun;
        auto setting = succeeded(desktop(picture, false));
        if (!co_await std::move(setting))
            co_return;
        // The desktop may have waited on the user: a change switched off or a picture deleted
        // meanwhile gets no pause, nor does a day whose change ran meanwhile and put up its own
        // picture.
        if (!state.preferences.daily || !storedPicture(state, picture.id) ||
            state.preferences.lastRun != lastRun)
            co_return;
    }

    Preferences& prefs = state.preferences;
    // An earlier pause comes back if the new one cannot be saved.
    const std::optional<QString> before = prefs.resumeDay;
    prefs.resumeDay = until;
    if (!save()) {
        prefs.resumeDay = before;
        co_return;
    }
    if (const auto label = DailyClock::resumeLabel(prefs, now, zone))
        notice(QStringLiteral("Nächster Wechsel am ") + *label);
}

void Studio::resume(const QDateTime& now) {
    Preferences& prefs = state.preferences;
    if (!prefs.daily || !prefs.resumeDay || !busy.isEmpty())
        return;
    // The whole preferences are copied because two fields may change here: resumeDay, and lastRun
    // through markDueDay(). The pause is cleared first, so the due check no longer sees it.
    const Preferences before = prefs;
    prefs.resumeDay = std::nullopt;
    markDueDay(now);
    if (!save()) {
        state.preferences = before;
        return;
    }
    notice(QStringLiteral("Der tägliche Wechsel läuft ab dem nächsten Termin."));
}

void Studio::refreshLogin() {
    if (files.isTrial())
        return;
    const LoginItem::Status status = platform_.loginItem->status();
    // At most one of the two flags becomes true; any other status leaves both false.
    login = status == LoginItem::Status::enabled;
    needsLoginApproval = status == LoginItem::Status::requiresApproval;
    Q_EMIT changed();
}

void Studio::loginChanged(bool on) {
    if (files.isTrial())
        return;
    try {
        platform_.loginItem->setEnabled(on);
    } catch (...) {
        // The system's wording would not tell the user where to look.
        report(NoteError(QStringLiteral(
            "Anmeldestart fehlgeschlagen. Lege Halvea in «Programme» ab und prüfe die "
            "Anmeldeobjekte in den Systemeinstellungen.")));
    }
    // Runs after success and failure alike, so the switch shows what the system really has and not
    // what was asked for.
    refreshLogin();
}

// Works on a copy, so a choice for one creation never reaches the saved preferences. A mix pool
// goes before the one-time provider.
Preferences Studio::renderPrefs() const {
    Preferences prefs = state.preferences;
    if (artInput.mixPool) {
        prefs.selectedProvider = ImageProvider::google;
        prefs.googleFlash = false;
        prefs.googleChoice = GoogleImageModel::three;
    } else if (oneTimeProvider) {
        prefs.selectedProvider = oneTimeProvider;
    }
    return prefs;
}
