/*
 * Decides which pictures take part in the rotation and draws the next picture to show or the next
 * source for a new one. The filters build on each other: inSelection() checks the group, plays()
 * the single picture, and rotating() and activeSources() combine such checks into lists. next()
 * then draws from the ids, preferring those not in the history, which remember() maintains. The
 * drawing methods are const and record nothing, so the history must be updated separately for a
 * cycle to advance.
 */
#include "catalog.h"
#include "collection_state.h"
#include "random_source.h"

#include <QSet>

namespace {
bool isDisliked(const Picture& picture) {
    return picture.disliked.value_or(false);
}

QList<QString> idsOf(const QList<Picture>& pictures) {
    QList<QString> ids;
    ids.reserve(pictures.size());
    for (const Picture& picture : pictures)
        ids.append(picture.id);
    return ids;
}

// The list must not be empty, because pick() needs a positive count.
template <typename T> const T& anyOf(const QList<T>& list, RandomSource& random) {
    return list.at(random.pick(list.size()));
}
} // namespace

QString Picture::styleKey() const {
    // Without a styleID the key is built from the picture's own id, so the picture still has a key
    // to be matched by.
    return styleID.value_or(QStringLiteral("picture.") + id);
}

std::optional<Picture> CollectionState::picture(const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    for (const Picture& candidate : pictures)
        if (candidate.id == *id)
            return candidate;
    return std::nullopt;
}

bool CollectionState::inSelection(const Picture& candidate) const {
    const std::optional<TextSet>& categories = preferences.categories;
    // An unset or empty set of categories means no restriction, not an empty selection.
    return !categories || categories->empty() || categories->contains(candidate.group);
}

QList<Picture> CollectionState::inScope() const {
    QList<Picture> result;
    for (const Picture& candidate : pictures)
        if (inSelection(candidate))
            result.append(candidate);
    return result;
}

bool CollectionState::plays(const Picture& candidate) const {
    if (isDisliked(candidate))
        return false;
    // With collection playback on, a created picture follows skipInCollections alone and its
    // rotate flag is ignored. A dislike has already ruled it out above.
    if (preferences.collectionPlayback.value_or(false) &&
        candidate.type == Picture::Origin::created)
        return !candidate.skipInCollections.value_or(false);
    return candidate.rotate;
}

QList<Picture> CollectionState::rotating() const {
    QList<Picture> result;
    for (const Picture& candidate : inScope())
        if (plays(candidate))
            result.append(candidate);
    return result;
}

Picture CollectionState::showing() const {
    if (auto shown = picture(current))
        return *shown;
    if (!pictures.isEmpty())
        return pictures.first();
    return Catalog::examples().first();
}

QList<Picture> CollectionState::aiPictures() const {
    QList<Picture> result;
    if (!preferences.sourceIDs)
        return result;
    for (const Picture& candidate : pictures)
        if (preferences.sourceIDs->contains(candidate.id))
            result.append(candidate);
    return result;
}

QList<Picture> CollectionState::activeSources() const {
    QList<Picture> result;
    for (const Picture& candidate : aiPictures())
        if (inSelection(candidate) && !isDisliked(candidate))
            result.append(candidate);
    return result;
}

std::optional<QString> CollectionState::next(const QList<QString>& ids,
                                             const std::optional<QString>& skipping,
                                             const QList<QString>& history, RandomSource& random) {
    QList<QString> candidates;
    QList<QString> fresh;
    for (const QString& id : ids) {
        if (skipping && id == *skipping)
            continue;
        candidates.append(id);
        if (!history.contains(id))
            fresh.append(id);
    }
    // With ids A B C, history A B and B skipped, only C is fresh and is drawn. Once the history
    // holds all three and C is skipped, the draw is between A and B.
    if (!fresh.isEmpty())
        return anyOf(fresh, random);
    // Every candidate had its turn: a new cycle may open with any of them.
    if (!candidates.isEmpty())
        return anyOf(candidates, random);
    if (ids.isEmpty())
        return std::nullopt;
    // The ids hold nothing but the skipped one, so it is repeated rather than returning nothing.
    return ids.first();
}

void CollectionState::remember(const QString& id, QList<QString>& history,
                               const QList<QString>& among) {
    // Entries no longer in `among` are dropped, so removed pictures do not linger in the cycle.
    // With history A B C all still present, remembering A leaves just A.
    QList<QString> kept;
    for (const QString& entry : history)
        if (among.contains(entry))
            kept.append(entry);
    // A repeat means the cycle is complete; the repeat opens the next one.
    if (kept.contains(id))
        kept.clear();
    kept.append(id);
    history = kept;
}

std::optional<Picture> CollectionState::nextPicture(bool /*alternating*/,
                                                    RandomSource& random) const {
    const QList<QString> ids = idsOf(rotating());
    // Avoids showing the same picture twice in a row. If the current one is not in the rotation,
    // the last used one is skipped instead.
    std::optional<QString> skipping;
    if (ids.contains(current))
        skipping = current;
    else if (!usedPictures.isEmpty())
        skipping = usedPictures.last();
    return picture(next(ids, skipping, usedPictures, random));
}

std::optional<Picture> CollectionState::sourceForToday(RandomSource& random) const {
    const QList<Picture> active = activeSources();
    QSet<QString> lovedKeys;
    // Looks at all pictures, not just the active sources, so a loved picture can favour a source
    // that shares its style key.
    for (const Picture& candidate : pictures)
        if (candidate.loved)
            lovedKeys.insert(candidate.styleKey());

    QList<Picture> pool;
    for (const Picture& candidate : active)
        if (!usedDirections.contains(candidate.id))
            pool.append(candidate);
    if (pool.isEmpty())
        pool = active;

    const std::optional<QString> lastUsed =
        usedDirections.isEmpty() ? std::nullopt : std::optional(usedDirections.last());
    // A source is favoured when it or any picture made from it is loved.
    QList<Picture> favoured;
    // The last used source can only be in the pool when the pool was refilled with all active
    // sources; this check then prevents an immediate repeat.
    for (const Picture& candidate : pool)
        if (lovedKeys.contains(candidate.styleKey()) && candidate.id != lastUsed)
            favoured.append(candidate);
    if (!favoured.isEmpty())
        return anyOf(favoured, random);

    // No favourite is available, so the normal cycle over all active sources applies. With no
    // active source, next() returns nothing and so does picture().
    return picture(next(idsOf(active), lastUsed, usedDirections, random));
}

std::map<QString, QList<Picture>> CollectionState::byCollection(const QList<Picture>& list) {
    std::map<QString, QList<Picture>> groups;
    // Pictures keep their list order within a group, while the map sorts the groups by name.
    for (const Picture& candidate : list)
        groups[candidate.group].append(candidate);
    return groups;
}
