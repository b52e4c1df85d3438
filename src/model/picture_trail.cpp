/*
 * Keeps a back-and-forward history of the pictures a collection has shown, and checks new names
 * before storing them. The history is a list of ids, newest at the end, with an index marking the
 * current one. Visiting a picture builds the history if there is none and then appends to it;
 * restoring brings it back in line with the pictures present and the one shown. A refused name
 * changes nothing.
 */
#include "picture_trail.h"

#include "errors.h"
#include "graphemes.h"
#include "single_line.h"

#include <QSet>
#include <algorithm>

namespace {
// Built once per restore, so that testing a trail entry does not scan the whole collection.
QSet<QString> knownIDs(const QList<Picture>& pictures) {
    QSet<QString> known;
    for (const Picture& picture : pictures)
        known.insert(picture.id);
    return known;
}

bool breaksLine(QChar c) {
    const auto category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}
} // namespace

bool isSingleLine(const QString& name) {
    // A line break or tab inside a name would break the one line it is shown on.
    return std::none_of(name.cbegin(), name.cend(), breaksLine);
}

// A run of breaks becomes one space, and none is added after an existing space: "a\r\n\tb" gives
// "a b". Spaces already in the name are kept as they are.
QString onOneLine(const QString& name) {
    QString folded;
    folded.reserve(name.size());
    for (const QChar c : name) {
        if (!breaksLine(c))
            folded += c;
        else if (!folded.endsWith(u' '))
            folded += u' ';
    }
    return folded;
}

void PictureTrail::append(const QString& id) {
    // With no valid current entry there is nothing to build on, so the trail starts again with
    // this id alone.
    if (index < 0 || index >= ids.size()) {
        ids = {id};
        index = 0;
        return;
    }
    // Showing the current picture again adds no entry and leaves the forward entries in place.
    if (ids.at(index) == id)
        return;
    // Going somewhere new drops the forward entries; the oldest fall off at the limit.
    const qsizetype keep = std::min<qsizetype>(index + 1, trailLimit - 1);
    // With five entries, index 2 and room below the limit, keep is 3: entries 0 to 2 stay and the
    // new id becomes entry 3. At the end of a full trail the slice starts at 1, which drops the
    // oldest.
    ids = ids.mid(index + 1 - keep, keep);
    ids.append(id);
    index = ids.size() - 1;
}

std::optional<PictureTrail> PictureTrail::removing(const QString& id) const {
    const qsizetype head = std::clamp<qsizetype>(index, 0, ids.size());
    // Counts the entries ahead of the current one that survive. Removing B from A, B, C at index 1
    // gives 1, which is now C; removing B from A, B also gives 1, and the later cap moves it back
    // to A.
    const qsizetype before = std::count_if(ids.cbegin(), ids.cbegin() + head,
                                           [&](const QString& entry) { return entry != id; });
    PictureTrail result;
    for (const QString& entry : ids)
        if (entry != id)
            result.ids.append(entry);
    if (result.ids.isEmpty())
        return std::nullopt;
    // The position moves to the entry that followed a removed current picture.
    result.index = std::min<qsizetype>(before, result.ids.size() - 1);
    return result;
}

void CollectionState::visit(const Picture& shown) {
    // Restoring first puts the picture shown until now on the trail, so the new one is appended
    // after it.
    if (!trail)
        restoreTrail();
    // An unknown id is ignored: neither the trail nor the current picture moves to it.
    if (!picture(shown.id))
        return;
    if (trail)
        trail->append(shown.id);
    current = shown.id;
}

void CollectionState::restoreTrail() {
    if (pictures.isEmpty()) {
        current.clear();
        trail.reset();
        return;
    }
    const QString shown = showing().id;
    const QSet<QString> known = knownIDs(pictures);

    // The trail is repaired only when its current entry is the shown picture; otherwise its
    // position means nothing and it is rebuilt.
    if (trail && trail->index >= 0 && trail->index < trail->ids.size() &&
        trail->ids.at(trail->index) == shown) {
        PictureTrail repaired;
        for (qsizetype i = 0; i < trail->index; ++i)
            if (known.contains(trail->ids.at(i)))
                repaired.ids.append(trail->ids.at(i));
        // The index is the number of earlier entries that survived. For A, B, C, D at index 2 with
        // A gone, the result is B, C, D at index 1.
        repaired.index = repaired.ids.size();
        repaired.ids.append(shown);
        for (qsizetype i = trail->index + 1; i < trail->ids.size(); ++i)
            if (known.contains(trail->ids.at(i)))
                repaired.ids.append(trail->ids.at(i));
        trail = repaired;
    } else {
        // Newest first: the shown picture, the wallpaper, the rotation history, the collection.
        QList<QString> walk{shown};
        if (lastSet)
            walk.append(*lastSet);
        // Read backwards because the walk needs the newest first.
        for (auto it = usedPictures.crbegin(); it != usedPictures.crend(); ++it)
            walk.append(*it);
        for (const Picture& picture : pictures)
            walk.append(picture.id);
        QList<QString> collected;
        QSet<QString> seen;
        for (const QString& id : walk) {
            // Stopping at the limit before the list is reversed means that the oldest entries are
            // the ones left out.
            if (collected.size() >= trailLimit)
                break;
            if (known.contains(id) && !seen.contains(id)) {
                seen.insert(id);
                collected.append(id);
            }
        }
        std::reverse(collected.begin(), collected.end());
        PictureTrail rebuilt;
        rebuilt.ids = collected;
        // The newest entry is current, so the rebuilt trail has nothing to go forward to.
        rebuilt.index = std::max<qsizetype>(collected.size() - 1, 0);
        trail = rebuilt;
    }
    current = shown;
}

std::optional<QString> RenameItem::current(const CollectionState& state) const {
    if (auto picture = state.picture(pictureID))
        return picture->title;
    return std::nullopt;
}

// Returns the message to show, or nothing when the name is acceptable. All checks use the trimmed
// name, so a line break at the end passes while one in the middle is refused.
std::optional<QString> RenameItem::problem(const CollectionState& state,
                                           const QString& name) const {
    if (!state.picture(pictureID))
        return QStringLiteral("Dieses Bild ist nicht mehr vorhanden.");
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Bitte gib einen Namen ein.");
    if (Graphemes::count(trimmed) > titleLimit)
        return QStringLiteral("Bitte verwende höchstens 60 Zeichen.");
    if (!isSingleLine(trimmed))
        return QStringLiteral("Bitte verwende eine einzelne Zeile.");
    return std::nullopt;
}

void CollectionState::rename(const RenameItem& item, const QString& name) {
    if (const std::optional<QString> refused = item.problem(*this, name))
        throw NoteError(*refused);
    // The result is used without a check for the end, which relies on problem having refused an id
    // that has no picture.
    const auto found = std::find_if(pictures.begin(), pictures.end(),
                                    [&](const Picture& p) { return p.id == item.pictureID; });
    found->title = name.trimmed();
    found->renamed = true;
}
