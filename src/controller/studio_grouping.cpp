/*
 * Maps a typed name onto a collection spelling already in use, and prepares the draft or the
 * remembered selection before the matching screen opens.
 */
#include "controller/studio.h"
#include "model/graphemes.h"

#include <QCollator>

#include <algorithm>

namespace {
constexpr qsizetype groupLimit = 40;
} // namespace

QString Studio::canonicalGroup(const QString& name) const {
    const QString trimmed = Graphemes::prefix(name.trimmed(), groupLimit);
    TextSet names = state.preferences.categories.value_or(TextSet());
    for (const Picture& picture : std::as_const(state.pictures))
        names.insert(picture.group);
    QStringList ordered(names.cbegin(), names.cend());
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric order puts "Reise 2" before "Reise 10". Names that differ only in case compare as
    // equal and keep the set's order, so the spelling found below is the same on each call.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // An existing collection keeps its own spelling.
    for (const QString& existing : std::as_const(ordered))
        if (existing.compare(trimmed, Qt::CaseInsensitive) == 0)
            return existing;
    return trimmed.isEmpty() ? QStringLiteral("Eigene") : trimmed;
}

void Studio::chooseCategories(const std::optional<Picture>& picture) {
    // Without a picture both values are emptied, so no earlier picture can be regrouped from the
    // collections screen.
    groupingPicture = picture ? std::optional(picture->id) : std::nullopt;
    groupingDraft = picture ? std::optional(picture->group) : std::nullopt;
    customGroup.clear();
    if (picture) {
        show(Route::Case::categories);
        return;
    }
    selectionAtOpening = state.preferences.categories.value_or(TextSet());
    show(Route::Case::collections);
}
