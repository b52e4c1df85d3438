#include "controller/studio.h"

void Studio::chooseSources() {
    pendingSources.clear();
    for (const Picture& picture : state.aiPictures())
        pendingSources.insert(picture.id);
    show(Route::Case::sources);
}

void Studio::acceptSources() {
    // Like every change, refused while an operation holds the lock, whatever the button shows.
    if (!busy.isEmpty())
        return;
    // Pictures deleted while the screen was open drop out.
    TextSet choice;
    for (const Picture& picture : state.pictures)
        if (pendingSources.count(picture.id))
            choice.insert(picture.id);
    if (choice.empty())
        return;

    Preferences& prefs = state.preferences;
    const Preferences before = prefs;
    if (prefs.sourceIDs != choice) {
        prefs.sourceIDs = choice;
        // An AI change must be switched on again for the new choice.
        if (prefs.mode != Rotation::originals)
            prefs.daily = false;
        if (!save()) {
            state.preferences = before;
            return;
        }
    }
    goBack();
    if (before.daily && !state.preferences.daily)
        notice(QStringLiteral("Neue Bildauswahl. Bitte Wechsel erneut aktivieren."));
}

void Studio::beginRename(const RenameItem& item) {
    if (!busy.isEmpty())
        return;
    const std::optional<QString> title = item.current(state);
    if (!title)
        return;
    renameDraft = *title;
    show(Route::rename(item));
}

void Studio::finishRename() {
    if (route_.kind != Route::Case::rename || !route_.item || !busy.isEmpty())
        return;
    const QString text = renameDraft.trimmed();
    const CollectionState before = state;
    try {
        state.rename(*route_.item, text);
    } catch (...) {
        report(std::current_exception());
        return;
    }
    if (!save()) {
        state = before;
        return;
    }
    goBack();
}
