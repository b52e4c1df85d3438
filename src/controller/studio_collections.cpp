#include "controller/studio.h"
#include "model/daily_clock.h"
#include "platform/clock.h"

void Studio::expireFilter(const QDateTime& now) {
    Preferences& prefs = state.preferences;
    if (!prefs.untilMonth)
        return;
    const QString month = DailyClock::key(now, platform_.clock->timeZone()).left(7);
    if (!(*prefs.untilMonth < month))
        return;
    prefs.categories = prefs.categoriesBeforeMonth;
    prefs.categoriesBeforeMonth = std::nullopt;
    prefs.untilMonth = std::nullopt;
    syncFilter();
    // Kept in memory even when the save fails; the next save stores it.
    save();
    Q_EMIT changed();
}

void Studio::syncFilter() {
    const QList<Picture> scope = state.inScope();
    if (scope.isEmpty())
        return;
    const auto& selection = state.preferences.categories;
    if (!selection || selection->empty())
        return;
    if (!selection->contains(state.showing().group))
        state.visit(scope.first());
}
