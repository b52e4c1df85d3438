/*
 * Keeps the chosen collections, the picture on show and the group of a picture in step with one
 * another. The user's edits share one pattern: refuse while busy or read-only, copy the old
 * values, change them, save, and put the copy back when the save fails. Where the choice or a
 * group changes, syncFilter then moves the shown picture into the selection.
 */
#include "controller/studio.h"
#include "model/daily_clock.h"
#include "model/errors.h"
#include "model/finder_order.h"
#include "model/graphemes.h"
#include "model/single_line.h"
#include "platform/clock.h"

#include <QSet>

#include <algorithm>

void Studio::expireFilter(const QDateTime& now) {
    Preferences& prefs = state.preferences;
    if (!prefs.untilMonth)
        return;
    const QString month = DailyClock::key(now, platform_.clock->timeZone()).left(7);
    // Months compare as text, so a limit of 2025-03 holds through a key such as 2025-03-31 and
    // ends with 2025-04-01. A clock set back does not end it.
    if (!(*prefs.untilMonth < month))
        return;
    prefs.categories = prefs.categoriesBeforeMonth;
    prefs.categoriesBeforeMonth = std::nullopt;
    prefs.untilMonth = std::nullopt;
    syncFilter();
    // Kept in memory even when the save fails; the next save stores it. Either way save()
    // announces the change.
    save();
}

// Has to run after the selection or a group has changed. With nothing in scope the shown picture
// stays, even outside the selection.
void Studio::syncFilter() {
    const QList<Picture> scope = state.inScope();
    if (!scope.isEmpty() && !state.inSelection(state.showing()))
        state.visit(scope.first());
}

namespace {

constexpr qsizetype groupLimit = 40;

// The first 40 user-perceived characters of the name, trimmed.
QString clippedGroup(const QString& name) {
    // Trimmed first, so that leading spaces don't use up the 40 characters.
    return Graphemes::prefix(name.trimmed(), groupLimit);
}

} // namespace

QList<QString> Studio::categoryNames() const {
    // Chosen names count even when no picture carries them any more; otherwise pickCollection
    // would refuse them and they could not be deselected.
    TextSet names = state.preferences.categories.value_or(TextSet());
    // A library repeats its few names many times, and the pictures read from the store share
    // one copy of each: a copy already met is passed over by its address, a repeat among the
    // rest by hash, and only a name not seen yet is sorted into the set.
    QSet<const QChar*> met;
    QSet<QString> seen;
    for (const Picture& picture : state.pictures) {
        if (met.contains(picture.group.constData()))
            continue;
        met.insert(picture.group.constData());
        if (!seen.contains(picture.group)) {
            seen.insert(picture.group);
            names.insert(picture.group);
        }
    }
    QList<QString> sorted(names.cbegin(), names.cend());
    FinderOrder::sort(sorted);
    return sorted;
}

QString Studio::filterTitle() const {
    const Preferences& prefs = state.preferences;
    // No set and an empty set both mean all collections.
    const qsizetype count = prefs.categories ? prefs.categories->size() : 0;
    QString title = count == 0   ? QStringLiteral("Alle Sammlungen")
                    : count == 1 ? *prefs.categories->cbegin()
                                 : QString::number(count) + QStringLiteral(" Sammlungen");
    if (prefs.untilMonth)
        title += QStringLiteral(" · bis Monatsende");
    return title;
}

QString Studio::canonicalGroup(const QString& name) const {
    const QString clipped = clippedGroup(name);
    // With "Ferien" in use, "ferien" gives "Ferien". If both spellings exist, the first in sorted
    // order wins.
    for (const QString& existing : categoryNames())
        if (FinderOrder::sameIgnoringCase(existing, clipped))
            return existing;
    return clipped.isEmpty() ? QStringLiteral("Eigene") : clipped;
}

void Studio::chooseCategories(const std::optional<Picture>& picture) {
    if (picture) {
        groupingPicture = picture->id;
        groupingDraft = picture->group;
    } else {
        groupingPicture = std::nullopt;
        groupingDraft = std::nullopt;
        // limitSelection goes back to this copy, so it has to be taken before the user starts
        // picking.
        selectionAtOpening = state.preferences.categories.value_or(TextSet());
    }
    customGroup.clear();
    show(picture ? Route::Case::categories : Route::Case::collections);
}

void Studio::pickCollection(const std::optional<QString>& name) {
    if (route_.kind != Route::Case::collections || !busy.isEmpty() || readOnly_)
        return;
    TextSet chosen = state.preferences.categories.value_or(TextSet());
    if (name) {
        if (!categoryNames().contains(*name))
            return;
        // A toggle: from {A, B}, picking B leaves {A} and picking C gives {A, B, C}. Removing the
        // last name leaves the empty set, which means all.
        if (chosen.erase(*name) == 0)
            chosen.insert(*name);
    } else {
        chosen.clear();
    }
    // The whole state, not just the preferences, because syncFilter may also move the shown
    // picture.
    const CollectionState before = state;
    state.preferences.categories = chosen;
    state.preferences.collectionPlayback = true;
    syncFilter();
    if (!save()) {
        state = before;
        return;
    }
    clearIssue();
}

void Studio::limitSelection(bool on, const QDateTime& now) {
    if (!busy.isEmpty() || readOnly_)
        return;
    Preferences& prefs = state.preferences;
    const Preferences before = prefs;
    if (on) {
        // Switching on again renews the month but keeps the selection recorded the first time.
        // Away from the collections screen, the empty set is recorded, so all collections return
        // afterwards.
        if (!prefs.untilMonth)
            prefs.categoriesBeforeMonth =
                route_.kind == Route::Case::collections ? selectionAtOpening : TextSet();
        prefs.untilMonth = DailyClock::key(now, platform_.clock->timeZone()).left(7);
    } else {
        prefs.untilMonth = std::nullopt;
        prefs.categoriesBeforeMonth = std::nullopt;
    }
    if (!save())
        state.preferences = before;
}

void Studio::commitCategories() {
    if (!busy.isEmpty() || readOnly_ || !groupingPicture)
        return;
    const auto& pictures = std::as_const(state.pictures);
    const auto found = std::find_if(pictures.begin(), pictures.end(),
                                    [this](const Picture& p) { return p.id == *groupingPicture; });
    if (found == pictures.end())
        return;
    // An index, because the copy of the state below shares the list: writing to it then detaches,
    // and the iterator would point into the old data.
    const qsizetype index = std::distance(pictures.begin(), found);
    const QString typed = customGroup.trimmed();
    // Typed text wins over the group picked from the list.
    const QString name = clippedGroup(typed.isEmpty() ? groupingDraft.value_or(QString()) : typed);
    if (name.isEmpty())
        return;
    if (!isSingleLine(name)) {
        // The same rule as for a picture's title; the typed text stays for correcting.
        report(NoteError(QStringLiteral("Bitte verwende eine einzelne Zeile.")));
        return;
    }

    const CollectionState before = state;
    state.pictures[index].group = canonicalGroup(name);
    syncFilter();
    if (!save()) {
        state = before;
        return;
    }
    goBack();
    if (state.preferences.daily)
        if (const auto hint = rotationHint())
            notice(*hint);
}
