/*
 * Provides the picture of the day. checkDaily passes a row of gates, marks the day as used, then
 * creates a picture from a source or takes the next one of the rotation, and hands it to
 * presentDay. dailyInput gathers what the creation needs. The work suspends while files are read,
 * pictures made or the desktop set, so a QPointer tells afterwards whether the controller still
 * exists.
 */
#include "controller/background.h"
#include "controller/controller_gone.h"
#include "controller/studio.h"
#include "model/daily_clock.h"
#include "model/errors.h"
#include "model/photo.h"
#include "model/random_source.h"
#include "model/topic.h"
#include "model/visual_hint.h"
#include "platform/clock.h"
#include "platform/desktop.h"

// The scene choice in dailyInput and the creation in checkDaily both use this, so they agree on
// style key and source.
Direction Studio::dailyDirection(const Picture& source) {
    Direction direction;
    direction.id = source.styleKey();
    direction.group = source.group;
    direction.name = source.title;
    direction.reference = source.id;
    return direction;
}

// Looks for a profile in three steps: the picture's own, a detailed one from a picture of the same
// style, then one built from a known topic and the file's colour hint. The source is taken by
// value because the task outlives the call.
QCoro::Task<ArtInput> Studio::dailyInput(Picture source) {
    const QString style = source.styleKey();
    ArtInput input;
    input.guide = PictureGuide::saved(source);
    input.group = source.group;
    input.mode = Rendition::scene;

    std::optional<Bildprofil> profile = source.profile;
    if (!profile) {
        for (const Picture& kin : std::as_const(state.pictures)) {
            // A borrowed profile must be detailed, while the picture's own is taken as it is. The
            // first match in list order wins.
            if (kin.styleKey() == style && kin.profile && kin.profile->detailed) {
                profile = kin.profile;
                break;
            }
        }
    }
    if (!profile) {
        QPointer<Studio> self(this);
        // The colour hint of the file, none when it can't be read.
        auto reading = inBackground([path = files.url(source)]() -> std::optional<QString> {
            QByteArray bytes;
            try {
                bytes = Photo::fileData(QUrl::fromLocalFile(path));
            } catch (...) {
                // An unreadable file costs only the hint; the input is still built without it.
                return std::nullopt;
            }
            return VisualHint::make(bytes);
        });
        const std::optional<QString> hint = co_await std::move(reading);
        // The rest reads the state, which is gone with the controller.
        if (!self)
            controllerGone();
        if (hint) {
            // A title "Blau" in the group "Jazz" gives "Blau Jazz", and with the style "vinyl"
            // "Plattenladen Blau Jazz".
            const QString topic =
                (style == QLatin1String("vinyl") ? QStringLiteral("Plattenladen ") : QString()) +
                source.title + QLatin1Char(' ') + source.group;
            if (const std::optional<Topic::World> world = Topic::world(topic)) {
                profile = Bildprofil{world->notes + QLatin1Char(' ') + *hint, source.group,
                                     world->ideas, false};
            } else {
                // Without a matching topic there is no profile, and the hint alone guides the
                // picture.
                input.suggestion = *hint;
                input.emphasis = *hint;
            }
        }
    }
    if (profile) {
        input.profile = profile;
        input.emphasis = profile->summary;
    }
    // Comes last because the choice of scene takes the profile settled above.
    input.idea = state.nextScene(dailyDirection(source), std::nullopt, profile, QString());
    co_return input;
}

QCoro::Task<void> Studio::checkDaily(QDateTime now) {
    if (!busy.isEmpty() || readOnly_)
        co_return;
    // Before the test of the daily switch, so that a month limit ends even when the daily picture
    // is off.
    expireFilter(now);
    if (!state.preferences.daily || previewID)
        co_return;
    // Leaves the day unmarked, so a later check can still use it once a screen is there.
    if (!overrideDesktop && platform_.desktop->screens().isEmpty())
        co_return;
    if (state.preferences.batch()) {
        auto batching = checkBatch(now);
        co_await std::move(batching);
        co_return;
    }
    if (state.preferences.collectionPlayback == true && rotationHint())
        co_return;
    const QTimeZone zone = platform_.clock->timeZone();
    if (!DailyClock::isDue(state.preferences, now, zone))
        co_return;
    const bool aiDay = state.preferences.shouldCreate();
    // The next check tries again; the local server needs no network.
    if (aiDay && !online && state.preferences.provider() != ImageProvider::local)
        co_return;

    // Marked before the work: a failure from here on uses up the day.
    const Preferences unmarked = state.preferences;
    state.preferences.lastRun = DailyClock::key(now, zone);
    state.preferences.resumeDay = std::nullopt;
    // Without a stored mark nothing is made, since a restart could otherwise run the same day
    // twice.
    if (!save()) {
        state.preferences = unmarked;
        co_return;
    }
    try {
        validate();
    } catch (...) {
        report(std::current_exception());
        co_return;
    }

    QPointer<Studio> self(this);
    std::optional<Picture> chosen;
    if (aiDay) {
        const std::optional<Picture> source = state.sourceForToday(*platform_.random);
        if (!source) {
            report(NoteError(QStringLiteral("Wähle ein Bild für die KI aus.")));
            co_return;
        }
        // A copy to compare with after the await, when the live settings may differ.
        const Preferences asked = state.preferences;
        try {
            ArtInput input;
            {
                // Held while the form reads the picture; the creation takes it again.
                const BusyGuard lock(*this, QStringLiteral("Am Tapeziere …"));
                auto preparing = dailyInput(*source);
                input = co_await std::move(preparing);
            }
            // The settings don't wait for the lock: what was switched off or changed meanwhile
            // pays for nothing.
            const Preferences& current = state.preferences;
            // Ends without a message, and the day stays marked.
            if (!current.daily || !current.shouldCreate() ||
                current.provider() != asked.provider() ||
                current.activeModel() != asked.activeModel() ||
                current.sourceIDs != asked.sourceIDs || !state.picture(source->id))
                co_return;
            auto creating = create(dailyDirection(*source), input, state.preferences, true, now);
            chosen = co_await std::move(creating);
        } catch (...) {
            if (self)
                report(std::current_exception());
            co_return;
        }
        if (!self)
            co_return;
    } else {
        chosen = state.nextPicture(false, *platform_.random);
        if (!chosen) {
            report(NoteError(QStringLiteral("Bitte wähle Bilder aus.")));
            co_return;
        }
        // Only a picture from the rotation is noted as used, together with the ids now in
        // rotation; a created one skips this.
        QList<QString> playing;
        for (const Picture& candidate : state.rotating())
            playing.append(candidate.id);
        CollectionState::remember(chosen->id, state.usedPictures, playing);
    }

    const Picture day = *chosen;
    state.visit(day);
    // Flipped only once a picture exists, so a failed AI day leaves the turn as it was.
    if (state.preferences.mode == Rotation::mix)
        state.preferences.nextIsAI = !state.preferences.nextIsAI;
    // A failed save stays on screen: no notice of success replaces it.
    const bool saved = save();
    auto presenting = presentDay(day, !saved);
    co_await std::move(presenting);
}

// With quiet set, the desktop is still changed and errors are still reported; only the notices of
// success are held back.
QCoro::Task<void> Studio::presentDay(Picture day, bool quiet) {
    // Read afresh here, because the settings may have changed while a picture was being created.
    if (!state.preferences.daily || !state.preferences.instant) {
        if (!quiet)
            notice(QStringLiteral("Das Bild des Tages liegt bereit."));
        co_return;
    }
    QPointer<Studio> self(this);
    try {
        auto setting = desktop(day, false);
        co_await std::move(setting);
    } catch (...) {
        if (self)
            report(std::current_exception());
        co_return;
    }
    if (self && !quiet)
        notice(QStringLiteral("Früsch tapeziert."));
}
