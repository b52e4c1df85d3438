#include "controller/studio.h"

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

void Studio::stopSlideshow() {
    if (slideshow_) {
        slideshow_->cancel();
        slideshow_ = std::nullopt;
    }
    if (!previewID)
        return;
    // Stopping leaves the user on the picture last shown.
    if (const auto shown = state.picture(previewID);
        shown && state.inSelection(*shown) && state.current != *previewID)
        state.visit(*shown);
    previewID = std::nullopt;
}
