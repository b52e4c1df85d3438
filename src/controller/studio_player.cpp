#include "controller/studio.h"

namespace {

bool inSelection(const Preferences& prefs, const Picture& picture) {
    return !prefs.categories || prefs.categories->empty() ||
           prefs.categories->contains(picture.group);
}

} // namespace

Picture Studio::current() const {
    if (const auto previewed = state.picture(previewID);
        previewed && inSelection(state.preferences, *previewed))
        return *previewed;
    const Picture shown = state.showing();
    if (!inSelection(state.preferences, shown)) {
        const QList<Picture> scope = state.inScope();
        if (!scope.isEmpty())
            return scope.first();
    }
    return shown;
}

void Studio::stopSlideshow() {
    if (slideshow_) {
        slideshow_->cancel();
        slideshow_ = std::nullopt;
    }
    if (!previewID)
        return;
    // Stopping leaves the user on the picture last shown.
    if (const auto shown = state.picture(previewID);
        shown && inSelection(state.preferences, *shown) && state.current != *previewID)
        state.visit(*shown);
    previewID = std::nullopt;
}
