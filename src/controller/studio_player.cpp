/*
 * Decides which picture is on show and moves between pictures by stepping, shuffling or slideshow.
 * All of it works on state.inScope(), the current selection, and finds places in it by id. While
 * previewID is set the slideshow is running and current() prefers that picture; stopSlideshow()
 * turns it into the visited one, which is why the other moves stop the slideshow before they visit
 * a picture. Actions are refused while busy holds text, and most belong to the home screen.
 */
#include "controller/studio.h"

namespace {

std::optional<qsizetype> positionOf(const QList<Picture>& scope, const QString& id) {
    for (qsizetype i = 0; i < scope.size(); ++i)
        if (scope[i].id == id)
            return i;
    return std::nullopt;
}

const QString wallpaperSet = QStringLiteral("Früsch tapeziert.");

} // namespace

// Tries the slideshow's picture, then the shown one, then the first of the selection. If the
// selection is empty the shown picture is returned although it lies outside.
Picture Studio::current() const {
    if (const auto previewed = state.picture(previewID); previewed && state.inSelection(*previewed))
        return *previewed;
    const Picture shown = state.showing();
    if (!state.inSelection(shown)) {
        const QList<Picture> scope = state.inScope();
        if (!scope.isEmpty())
            return scope.first();
    }
    return shown;
}

// Walks from the current picture in one direction, wrapping at both ends and passing over the id
// in skipping. If two pictures are in scope and the other one is skipped, the walk comes full
// circle and returns the current picture itself.
std::optional<Picture> Studio::neighbor(int offset, const std::optional<QString>& skipping) const {
    if (offset != -1 && offset != 1)
        return std::nullopt;
    const QList<Picture> scope = state.inScope();
    const qsizetype size = scope.size();
    if (size < 2)
        return std::nullopt;
    const auto at = positionOf(scope, current().id);
    if (!at)
        return std::nullopt;
    for (qsizetype j = 1; j <= size; ++j) {
        // The remainder of a negative number is negative in C++, hence the added size. From index
        // 0 of 5 with offset -1: -1 % 5 = -1, plus 5 is 4, the last picture.
        const Picture& candidate = scope[((*at + offset * j) % size + size) % size];
        if (!skipping || candidate.id != *skipping)
            return candidate;
    }
    return std::nullopt;
}

void Studio::step(int offset) {
    // Read before stopSlideshow() clears previewID. Stopping also makes the slideshow's picture
    // the current one, so the step counts from what the user last saw.
    const bool wasPlaying = previewID.has_value();
    stopSlideshow();
    std::optional<Picture> next;
    if (route_.kind == Route::Case::home && busy.isEmpty())
        next = neighbor(offset, std::nullopt);
    if (!next) {
        // The slideshow's picture has become the shown one.
        if (wasPlaying)
            Q_EMIT changed();
        return;
    }
    state.visit(*next);
    message.clear();
    save();
}

void Studio::shuffle() {
    if (!busy.isEmpty() ||
        (route_.kind != Route::Case::home && route_.kind != Route::Case::collections))
        return;
    QList<QString> ids;
    for (const Picture& picture : state.inScope())
        ids.append(picture.id);
    const auto picked =
        CollectionState::next(ids, current().id, shuffleHistory, *platform_.random);
    if (!picked)
        return;
    const auto found = state.picture(picked);
    if (!found)
        return;
    // The history is extended only once the picked picture has really been found.
    CollectionState::remember(*picked, shuffleHistory, ids);
    preview(*found);
}

void Studio::handlePictureKey(MenuAction action, bool repeating) {
    if (route_.kind != Route::Case::home || !busy.isEmpty() || state.inScope().isEmpty())
        return;
    // Only stepping repeats while a key is held.
    if (repeating && action != MenuAction::previous && action != MenuAction::next)
        return;
    switch (action) {
    case MenuAction::previous:
        step(-1);
        break;
    case MenuAction::next:
        step(1);
        break;
    case MenuAction::apply:
        setNow();
        break;
    case MenuAction::togglePictureInfo:
        showsPictureInfo = !showsPictureInfo;
        Q_EMIT changed();
        break;
    case MenuAction::rollWallpaper:
        // The task is not awaited. QCoro starts it at once and it carries on by itself.
        rollWallpaper();
        break;
    case MenuAction::moreLikeThis:
        prepareVariation(current());
        break;
    case MenuAction::deletePicture:
        removePicture(current().id);
        break;
    case MenuAction::none:
    case MenuAction::close:
    case MenuAction::back:
        break;
    }
}

std::optional<Studio::PictureInfo> Studio::pictureInfo() const {
    if (!showsPictureInfo || route_.kind != Route::Case::home || !busy.isEmpty())
        return std::nullopt;
    const QList<Picture> scope = state.inScope();
    const Picture shown = current();
    const auto at = positionOf(scope, shown.id);
    if (!at)
        return std::nullopt;
    // The position is shown counting from one: index 0 of 12 becomes 1 of 12.
    return PictureInfo{shown.group, *at + 1, scope.size()};
}

// True only while the notice still reads exactly as wallpaperSet and no problem is shown, so any
// other message ends it.
bool Studio::didSetCurrent() const {
    return state.lastSet && *state.lastSet == current().id && message == wallpaperSet &&
           problem.isEmpty();
}

// previewID doubles as the sign that the slideshow is running, so the same call starts and stops
// it. Starting takes at least two pictures in scope.
void Studio::toggleSlideshow() {
    if (previewID) {
        stopSlideshow();
        Q_EMIT changed();
        return;
    }
    if (route_.kind != Route::Case::home || !busy.isEmpty() || state.inScope().size() < 2)
        return;
    previewID = current().id;
    slideshow_.start(slideshowInterval);
    Q_EMIT changed();
}

void Studio::advanceSlideshow() {
    const QList<Picture> scope = state.inScope();
    // The conditions are tested again on every tick, because the picture may have left the
    // selection or an operation may have begun since the last one.
    const auto at = positionOf(scope, current().id);
    if (!previewID || route_.kind != Route::Case::home || !busy.isEmpty() || scope.size() < 2 ||
        !at) {
        stopSlideshow();
        Q_EMIT changed();
        return;
    }
    // Nothing is saved while the slideshow runs.
    previewID = scope[(*at + 1) % scope.size()].id;
    slideshow_.start(slideshowInterval);
    Q_EMIT changed();
}

// Neither saves nor emits changed(); that is left to the callers. A picture that was deleted or
// fell out of the selection meanwhile is not visited.
void Studio::stopSlideshow() {
    slideshow_.stop();
    if (!previewID)
        return;
    // Stopping leaves the user on the picture last shown.
    if (const auto shown = state.picture(previewID);
        shown && state.inSelection(*shown) && state.current != *previewID)
        state.visit(*shown);
    previewID = std::nullopt;
}

void Studio::preview(const Picture& picture) {
    // Stopping first lets the slideshow's last picture be visited before the requested one, which
    // then ends up as the current picture.
    stopSlideshow();
    if (!state.picture(picture.id))
        return;
    state.visit(picture);
    save();
    show(Route::Case::home);
}

QCoro::Task<void> Studio::rollWallpaper() {
    if (route_.kind != Route::Case::home || !busy.isEmpty() || readOnly_)
        co_return;
    // Skips the picture already on the desktop, so that rolling brings a different one where the
    // selection has one.
    const auto next = neighbor(1, desktopID);
    if (!next)
        co_return;
    stopSlideshow();
    // Clears the earlier success text too, since didSetCurrent() relies on it and it would
    // otherwise stand while the next picture is being set.
    if (!problem.isEmpty() || message == wallpaperSet)
        clearIssue();
    auto setting = succeeded(desktop(*next, true));
    co_await std::move(setting);
}
