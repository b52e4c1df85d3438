/*
 * Puts together a draft that blends several pictures, draws it again on request and checks it.
 * prepareMix narrows the pictures to usable candidates, lets chooseMix draw two or three, and
 * fills planned and artInput before opening the render screen. remix draws again from the ids kept
 * in artInput.mixPool and leaves that pool as it is. In both, the first picture drawn becomes the
 * guide and the rest become examples. mixIsValid compares the copies in a draft with the stored
 * pictures.
 */
#include "controller/studio.h"
#include "model/errors.h"
#include "model/random_source.h"

#include <QFileInfo>
#include <QSet>

namespace {

constexpr qsizetype mixLimit = 3;

// Up to three pictures in random order, each from a collection not chosen yet while there is
// one; among those, pictures outside `skipping` first. A new collection outranks the skip set.
QList<Picture> chooseMix(QList<Picture> pool, const QSet<QString>& skipping, RandomSource& random) {
    // Shuffles once from the end down, where pick(i + 1) has to give an index from 0 to i. The
    // loops below can then take the first match and still be random. An empty pool starts at -1
    // and skips the loop.
    for (qsizetype i = pool.size() - 1; i > 0; --i)
        pool.swapItemsAt(i, random.pick(i + 1));

    QList<Picture> chosen;
    while (!pool.isEmpty() && chosen.size() < mixLimit) {
        // Worked out afresh each round from what is chosen so far. With collections A, A, B and an
        // A drawn first, only B is eligible next; in the third round nothing is, so the second A
        // comes in.
        QSet<QString> used;
        for (const Picture& picture : chosen)
            used.insert(picture.group);
        QList<qsizetype> eligible;
        for (qsizetype i = 0; i < pool.size(); ++i)
            if (!used.contains(pool[i].group))
                eligible.append(i);
        if (eligible.isEmpty())
            for (qsizetype i = 0; i < pool.size(); ++i)
                eligible.append(i);
        // The first eligible picture stands if all of them are in the skip set. That is how a
        // skipped picture from a new collection beats an unskipped one from a collection already
        // used.
        qsizetype taken = eligible.first();
        for (const qsizetype i : eligible) {
            if (!skipping.contains(pool[i].id)) {
                taken = i;
                break;
            }
        }
        chosen.append(pool.takeAt(taken));
    }
    return chosen;
}

} // namespace

void Studio::prepareMix(const std::optional<QString>& group, bool all) {
    if (route_.kind != Route::Case::collections || !busy.isEmpty() || readOnly_)
        return;

    QList<Picture> source;
    // A named collection takes precedence: `all` counts only when no group is given.
    if (group) {
        for (const Picture& picture : state.pictures)
            if (picture.group == *group)
                source.append(picture);
    } else {
        source = all ? state.pictures : state.inScope();
    }
    // One picture per file: a second entry of the same file would mix a picture with itself.
    QList<Picture> candidates;
    QSet<QString> seenFiles;
    for (const Picture& picture : source) {
        // The dislike test comes before the file is marked as seen, so a disliked entry does not
        // block another entry of the same file.
        if (picture.disliked == true || seenFiles.contains(picture.file))
            continue;
        seenFiles.insert(picture.file);
        if (QFileInfo::exists(files.url(picture)))
            candidates.append(picture);
    }
    // Past this check chooseMix returns two or three pictures, so chosen.first() below is valid.
    if (candidates.size() < 2) {
        report(NoteError(QStringLiteral("Für einen Mix brauchst du mindestens zwei Bilder. Wähle "
                                        "weitere Sammlungen oder füge Bilder hinzu.")));
        return;
    }

    const QList<Picture> chosen = chooseMix(candidates, {}, *platform_.random);
    QString collection;
    if (group) {
        collection = *group;
    } else {
        // The mix goes to the collection on show if one of its pictures was drawn, otherwise to
        // that of the guide. With A on show, a draw from B, A, C lands in A and a draw from B, C
        // lands in B.
        const QString shown = current().group;
        const bool shownAmong = std::any_of(chosen.cbegin(), chosen.cend(),
                                            [&](const Picture& p) { return p.group == shown; });
        collection = shownAmong ? shown : chosen.first().group;
    }

    Direction plan;
    plan.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    plan.group = collection;
    plan.name = QStringLiteral("Mix · ") + collection;
    plan.reference = chosen.first().id;
    plan.custom = true;

    ArtInput draft;
    draft.guide = PictureGuide::saved(chosen.first());
    draft.examples = chosen.mid(1);
    // Holds the ids of all candidates, not just those drawn, so that remix has others to turn to.
    QList<QString> pool;
    for (const Picture& candidate : candidates)
        pool.append(candidate.id);
    draft.mixPool = pool;
    draft.mode = Rendition::free;
    draft.group = collection;

    planned = plan;
    oneTimeProvider = std::nullopt;
    makingVariation = false;
    artInput = draft;
    show(Route::Case::render);
}

void Studio::remix() {
    if (route_.kind != Route::Case::render || !busy.isEmpty() || readOnly_ || !artInput.mixPool)
        return;
    // A reference into the draft: artInput.mixPool must not be replaced while it is in use. Only
    // guide and examples are assigned below.
    const QList<QString>& pool = *artInput.mixPool;
    QList<Picture> candidates;
    for (const Picture& picture : state.pictures)
        if (pool.contains(picture.id) && picture.disliked != true &&
            QFileInfo::exists(files.url(picture)))
            candidates.append(picture);

    QSet<QString> mixed;
    for (const Picture& picture : artInput.mixPictures())
        mixed.insert(picture.id);
    const bool nothingElse = std::all_of(candidates.cbegin(), candidates.cend(),
                                         [&](const Picture& p) { return mixed.contains(p.id); });
    if (candidates.size() < 2 || nothingElse) {
        report(
            NoteError(QStringLiteral("Es sind keine weiteren Bilder für diesen Mix verfügbar.")));
        return;
    }

    // The present mix is the skip set, yet its pictures can return. With A1, A2, A3, B1 and a mix
    // of A1, A2, B1, A3 comes first, then B1 as the sole picture of another collection, then A1 or
    // A2.
    const QList<Picture> chosen = chooseMix(candidates, mixed, *platform_.random);
    // The plan's reference has to follow the new guide.
    if (planned)
        planned->reference = chosen.first().id;
    artInput.guide = PictureGuide::saved(chosen.first());
    artInput.examples = chosen.mid(1);
    clearIssue();
}

bool Studio::mixIsValid(const ArtInput& input) const {
    if (!input.mixPool || !input.guide || !input.guide->picture())
        return false;
    const QList<Picture> mixed = input.mixPictures();
    // The upper bound matches mixLimit.
    if (mixed.size() < 2 || mixed.size() > 3)
        return false;
    QSet<QString> ids;
    QSet<QString> names;
    for (const Picture& held : mixed) {
        ids.insert(held.id);
        names.insert(held.file);
    }
    // A set smaller than the list means a duplicate: ids A, A, B leave two entries for three
    // pictures. Files are counted apart because two ids can share one file.
    if (ids.size() != mixed.size() || names.size() != mixed.size())
        return false;
    // Each picture must still be the one the draft was made from: a picture moved to another
    // collection, given another file or refused since then invalidates the mix.
    for (const Picture& held : mixed) {
        const std::optional<Picture> stored = state.picture(held.id);
        if (!input.mixPool->contains(held.id) || !stored || stored->disliked == true ||
            stored->file != held.file || stored->group != held.group ||
            !QFileInfo::exists(files.url(*stored)))
            return false;
    }
    return true;
}
