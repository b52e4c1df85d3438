/*
 * Turns a planned direction and its input into a new picture in the collection. create checks
 * guide and cost limit, obtains the image bytes from the test hook, the local server or a remote
 * service, and hands them to addCreated, which stores the file and saves the collection.
 * placeCreated builds the entry itself and changes the state without saving, because the batch
 * flow also uses it and must save more in the same step. Each wait is followed by a check that the
 * controller still exists before its members are used again.
 */
#include "controller/background.h"
#include "controller/controller_gone.h"
#include "controller/studio.h"
#include "model/errors.h"
#include "model/graphemes.h"
#include "platform/clock.h"
#include "services/image_api.h"
#include "services/local_images.h"
#include "services/pricing.h"

namespace {

NoteError missingGuide() {
    return NoteError(QStringLiteral("Die Bildvorlage fehlt."));
}

// A scene made from an idea alone is named after the idea's first clause when that says
// enough; otherwise, and whenever the user named or described it, after the plan.
QString createdTitle(const Direction& direction, const ArtInput& input) {
    if (!input.pasteName.trimmed().isEmpty() || input.mode != Rendition::scene ||
        !input.customSubject().isEmpty() || !input.idea)
        return direction.name;
    const QString& idea = input.idea->title;
    qsizetype end = 0;
    // Without punctuation the whole idea counts as the clause.
    while (end < idea.size() && !QStringLiteral(",.!?").contains(idea.at(end)))
        ++end;
    const QString clause = idea.left(end);
    // "Boot im Nebel, Morgenlicht" gives a clause of 13 characters and becomes the title; "See,
    // ruhig" gives 3, below 9, so the direction's name is used. Longer clauses are cut at 60,
    // counted in graphemes so that no visible character is split.
    return Graphemes::count(clause) >= 9 ? Graphemes::prefix(clause, 60) : direction.name;
}

} // namespace

QCoro::Task<Picture> Studio::create(Direction direction, ArtInput input, Preferences settings,
                                    bool scheduled, QDateTime now) {
    // Tested before the guard below, which would otherwise mark the controller busy on top of a
    // running creation.
    if (!busy.isEmpty())
        throw NoteError(QStringLiteral("Eine Erstellung läuft bereits."));
    if (direction.reference) {
        // A direction planned for one particular picture must not be carried out with another
        // guide, so the ids have to match.
        const Picture* guide = input.guide ? input.guide->picture() : nullptr;
        if (!guide || guide->id != *direction.reference)
            throw missingGuide();
    }

    const BusyGuard lock(*this, QStringLiteral("Am Tapeziere …"));
    clearIssue();
    if (!input.guide)
        throw missingGuide();
    const double ratio = aspect();
    // An early refusal, before a key is read or a request built. Nothing is booked here;
    // paidRequest checks the limit again and reserves the amount.
    if (!allowed(Pricing::cost(settings, ratio, false, int(input.examples.size())), now))
        throw NoteError(
            QStringLiteral("Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit."));

    QPointer<Studio> self(this);
    QByteArray bytes;
    if (mockGenerate) {
        // A copy, since the member may be replaced while the picture is being generated.
        const auto hook = mockGenerate;
        auto generating = hook(direction);
        bytes = co_await std::move(generating);
    } else if (settings.selectedProvider == ImageProvider::local) {
        auto building = inBackground([input, profile = files, ratio] {
            return LocalImages::request(input, profile, ratio);
        });
        HttpRequest request = co_await std::move(building);
        if (!self)
            controllerGone();
        try {
            auto sending = paidRequest(std::move(request), settings, false, 0, now);
            // Just transport errors are reworded, as they mean the local server couldn't be
            // reached; errors in its answer pass unchanged.
            bytes = co_await std::move(sending);
        } catch (const TransportError&) {
            throw NoteError(QStringLiteral("Öffne Draw Things mit lokalem Modell und aktiviere "
                                           "den HTTP-Server auf localhost, Port 7860."));
        }
    } else {
        checkDelay(settings, false, now);
        const ImageProvider provider = settings.provider();
        // Held here: the read may outlive a change of the profile's credentials.
        const std::shared_ptr<ImageCredentials> keys = credentials;
        // A scheduled run reads the key without interaction; a creation the user started may ask.
        auto reading = keySession->read(provider, *keys, !scheduled, platform_.clock->now());
        const QString key = co_await std::move(reading);
        if (!self)
            controllerGone();
        requireAccepted(provider, key);
        auto building = inBackground([direction, input, settings, ratio, profile = files, key] {
            return ImageAPI::makeRequest(direction, input, 0, settings, ratio, profile, key);
        });
        HttpRequest request = co_await std::move(building);
        if (!self)
            controllerGone();
        auto sending =
            paidRequest(std::move(request), settings, false, int(input.examples.size()), now);
        bytes = co_await std::move(sending);
    }
    // Covers the last wait of whichever branch ran, before addCreated is called on this object.
    if (!self)
        controllerGone();

    auto adding = addCreated(std::move(bytes), direction, input, settings.activeModel(), scheduled);
    co_return co_await std::move(adding);
}

QCoro::Task<Picture> Studio::addCreated(QByteArray bytes, Direction direction, ArtInput input,
                                        QString model, bool scheduled) {
    QPointer<Studio> self(this);
    auto storing =
        inBackground([profile = files, bytes = std::move(bytes)] { return profile.store(bytes); });
    const QString file = co_await std::move(storing);
    if (!self)
        controllerGone();

    // Taken after the wait, so a failed save undoes just what placeCreated did and not changes
    // made while storing.
    const CollectionState before = state;
    const Picture picture = placeCreated(file, direction, input, model, scheduled);
    if (!save()) {
        // The file stays in the pictures folder; only the collection is put back.
        state = before;
        throw NoteError(QStringLiteral(
            "Bild gespeichert, aber die Sammlung konnte nicht aktualisiert werden."));
    }
    co_return picture;
}

// Adds the entry to the state but doesn't save. Callers copy the state beforehand, save afterwards
// and restore the copy if that fails. There is no wait in between, so no other change can slip
// into that span.
Picture Studio::placeCreated(const QString& file, const Direction& direction, const ArtInput& input,
                             const QString& model, bool scheduled) {
    Picture picture;
    picture.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    picture.title = createdTitle(direction, input);
    picture.credit = QStringLiteral("KI-Bild");
    picture.file = file;
    picture.group = direction.group;
    picture.type = Picture::Origin::created;
    picture.loved = false;
    // A created picture plays only through the rule for collections.
    picture.rotate = false;
    picture.date = referenceSeconds(platform_.clock->now());
    picture.styleID = direction.id;
    picture.sceneID = input.sceneID();
    picture.generatedWith = model;
    picture.profile = input.savedProfile();

    // Passes the profile on to earlier pictures of the same style; the new one isn't in the list
    // yet and already has it.
    if (input.rememberNotes && picture.profile)
        for (Picture& earlier : state.pictures)
            if (earlier.styleKey() == direction.id)
                earlier.profile = picture.profile;
    // Just scheduled pictures count as a use of their source; creations started by hand leave
    // usedDirections as it is.
    if (scheduled && direction.reference) {
        QList<QString> sources;
        for (const Picture& source : state.aiPictures())
            sources.append(source.id);
        CollectionState::remember(*direction.reference, state.usedDirections, sources);
    }
    // Shifts the existing entries by one, so an index must not be kept across a wait; analyze
    // searches by id for this reason.
    state.pictures.prepend(picture);
    return picture;
}
