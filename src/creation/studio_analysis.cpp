/*
 * Has a remote provider describe the current draft's guide picture, then puts the resulting
 * profile into the draft and, for a saved picture, into the collection. Control moves between the
 * controller and background jobs, so analyze copies its inputs first and checks after each wait
 * that the controller still lives. The draft's token decides whether the answer still belongs to
 * what is on screen. The automatic route passes through a zero timer and a second check before it
 * joins the same analyze.
 */
#include "controller/background.h"
#include "controller/studio.h"
#include "model/photo.h"
#include "platform/clock.h"
#include "services/pricing.h"
#include "services/profile_api.h"

#include <QTimer>

namespace {

const QString ownCollection = QStringLiteral("Eigene");

} // namespace

QCoro::Task<void> Studio::analyze(bool automatic) {
    const Preferences prefs = renderPrefs();
    const ImageProvider provider = prefs.provider();
    if (route_.kind != Route::Case::render || artInput.mixPool || !busy.isEmpty() || readOnly_ ||
        provider == ImageProvider::local || !prefs.ready(provider) || !artInput.guide)
        co_return;

    // Copied because artInput may hold another draft by the time the reply arrives; the token
    // identifies the draft that asked.
    const PictureGuide guide = *artInput.guide;
    const QUuid token = artInput.token;
    QPointer<Studio> self(this);
    problem.clear();
    const BusyGuard lock(*this, QStringLiteral("Bild wird analysiert …"));

    Bildprofil profile;
    try {
        // A model still under a rate delay fails here, before the key is read; paidRequest checks
        // again before it books.
        checkDelay(prefs, true, platform_.clock->now());
        // Held here: the read may outlive a change of the profile's credentials.
        const std::shared_ptr<ImageCredentials> keys = credentials;
        auto reading = keySession->read(provider, *keys, !automatic, platform_.clock->now());
        const QString key = co_await std::move(reading);
        if (!self)
            co_return;
        auto building = inBackground([guide, profileFiles = files, provider, key] {
            QByteArray bytes;
            if (const Picture* saved = guide.picture())
                bytes =
                    Photo::reference(Photo::fileData(QUrl::fromLocalFile(profileFiles.url(*saved))),
                                     Photo::fileLimit);
            else
                bytes = *guide.data();
            return ProfileAPI::request(bytes, provider, key);
        });
        HttpRequest request = co_await std::move(building);
        if (!self)
            co_return;
        auto sending = paidRequest(std::move(request), prefs, true, 0, platform_.clock->now());
        const QByteArray body = co_await std::move(sending);
        if (!self)
            co_return;
        auto parsing = inBackground([body, provider] { return ProfileAPI::parse(body, provider); });
        profile = co_await std::move(parsing);
        if (!self)
            co_return;
    } catch (...) {
        // A failure belongs to the draft that asked, even when another screen is shown now.
        if (self && artInput.token == token)
            report(std::current_exception());
        co_return;
    }

    // Paid for either way; applied only to the draft on screen that asked.
    if (route_.kind != Route::Case::render || artInput.token != token)
        co_return;
    // Points into the local copy of the guide, so it stays valid whatever happened to the
    // collection during the waits.
    const Picture* saved = guide.picture();
    useProfile(profile, !saved || saved->group == ownCollection);

    if (saved) {
        // Looked up again by id, since pictures may have been added or moved while the request was
        // under way.
        const auto at = std::find_if(state.pictures.cbegin(), state.pictures.cend(),
                                     [&](const Picture& p) { return p.id == saved->id; });
        if (at != state.pictures.cend()) {
            const qsizetype index = at - state.pictures.cbegin();
            const Picture before = state.pictures.at(index);
            Picture& stored = state.pictures[index];
            stored.profile = profile;
            // useProfile has already run, so a group it derived from the profile is what gets
            // stored here.
            if (stored.group == ownCollection && !artInput.manualGroup)
                stored.group = artInput.group;
            // The draft keeps its profile even when saving fails; just the stored picture is put
            // back.
            if (!save())
                state.pictures[index] = before;
        }
    }
}

void Studio::useProfile(const Bildprofil& profile, bool changeGroup) {
    if (!planned)
        return;
    // Compared before the suggestion is overwritten. With both at "A" and a new summary "B", both
    // become "B"; an emphasis the user changed to "C" stays "C".
    if (artInput.emphasis == artInput.suggestion)
        artInput.emphasis = profile.summary;
    artInput.suggestion = profile.summary;
    artInput.profile = profile;
    if (changeGroup && !artInput.manualGroup)
        artInput.group = canonicalGroup(profile.category);
    artInput.idea = state.nextScene(*planned, std::nullopt, profile, QString());
    Q_EMIT changed();
}

void Studio::considerAutomaticProfile() {
    const Preferences& prefs = state.preferences;
    const ImageProvider provider = prefs.provider();
    if (artInput.mixPool || prefs.autoAnalysis != provider || provider == ImageProvider::local ||
        !prefs.ready(provider) || (artInput.profile && artInput.profile->detailed) || !online)
        return;
    // After the caller has finished building the draft; never once the controller is gone.
    const QUuid token = artInput.token;
    QTimer::singleShot(0, this,
                       [this, token, provider] { startAutomaticProfile(token, provider); });
}

void Studio::startAutomaticProfile(QUuid token, ImageProvider provider) {
    // Checked anew because draft and settings may have changed before the timer fired. An estimate
    // above the monthly cap ends the automatic run silently, while a manual one gets the error
    // thrown by reserve.
    if (artInput.token != token || state.preferences.autoAnalysis != provider ||
        renderPrefs().provider() != provider || (artInput.profile && artInput.profile->detailed) ||
        !allowed(Pricing::analysisEstimate(provider), platform_.clock->now()))
        return;
    analyze(/*automatic=*/true);
}
