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
    // Kept in memory even when the save fails; the next save stores it. Either way save()
    // announces the change.
    save();
}

void Studio::syncFilter() {
    const QList<Picture> scope = state.inScope();
    if (!scope.isEmpty() && !state.inSelection(state.showing()))
        state.visit(scope.first());
}
