/*
 * Settles the state after a settings change and supplies the category names. renderPrefs() gives
 * the preferences a creation would really use, and settleConfigured() relies on it to decide
 * whether extra references may stay. Category names come from the pictures and the chosen
 * categories together, and canonicalGroup() matches typed names against that list so that
 * spellings do not multiply.
 */
#include "controller/studio.h"
#include "model/daily_clock.h"
#include "model/graphemes.h"
#include "platform/clock.h"

#include <QCollator>

#include <algorithm>
#include <set>

Preferences Studio::renderPrefs() const {
    Preferences prefs = state.preferences;
    // The mix pool wins: even with a one-time provider set, the result is Google with model three.
    if (artInput.mixPool) {
        prefs.selectedProvider = ImageProvider::google;
        prefs.googleFlash = false;
        prefs.googleChoice = GoogleImageModel::three;
    } else if (oneTimeProvider) {
        prefs.selectedProvider = *oneTimeProvider;
    }
    return prefs;
}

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
        } catch (...) {
            // A failed check only switches the daily change off; the new settings are still saved
            // below.
            prefs.daily = false;
        }
        // A changed setting never changes the wallpaper at once.
        const QDateTime now = platform_.clock->now();
        const QTimeZone zone = platform_.clock->timeZone();
        if (DailyClock::isDue(prefs, now, zone))
            prefs.lastRun = DailyClock::key(now, zone);
    }
    return save();
}

QList<QString> Studio::categoryNames() const {
    // The set removes exact duplicates. Chosen categories are added as well, so one that has no
    // pictures left still appears.
    std::set<QString> names;
    for (const Picture& stored : state.pictures)
        names.insert(stored.group);
    if (state.preferences.categories)
        names.insert(state.preferences.categories->begin(), state.preferences.categories->end());
    QList<QString> sorted(names.begin(), names.end());
    QCollator order;
    // Numeric mode puts "Reise 2" before "Reise 10". Names that differ only in case compare as
    // equal and keep the set's order, so the result is the same each time.
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(), [&order](const QString& a, const QString& b) {
        return order.compare(a, b) < 0;
    });
    return sorted;
}

// Trims the name and cuts it to 40 graphemes before comparing. With "Meer" in the list, " meer "
// returns "Meer"; an unknown name is returned trimmed, and an empty one that matches nothing
// becomes "Eigene".
QString Studio::canonicalGroup(const QString& name) const {
    const QString trimmed = Graphemes::prefix(name.trimmed(), 40);
    QCollator same;
    same.setCaseSensitivity(Qt::CaseInsensitive);
    for (const QString& existing : categoryNames())
        if (same.compare(existing, trimmed) == 0)
            return existing;
    return trimmed.isEmpty() ? QStringLiteral("Eigene") : trimmed;
}
