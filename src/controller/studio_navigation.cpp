#include "controller/studio.h"

void Studio::show(Route target) {
    stopSlideshow();

    if (target.kind == Route::Case::home) {
        path_.clear();
    } else if (target == route_) {
        // Showing the same screen again keeps the stack.
    } else if (const auto last = path_.lastIndexOf(target); last >= 0) {
        path_.resize(last);
    } else {
        path_.append(route_);
    }

    if (target.kind != Route::Case::references)
        selectedExamples.clear();

    // The draft lives while the creation screen is shown or lies below on the stack.
    const bool keepsDraft = target.kind == Route::Case::render ||
                            std::any_of(path_.cbegin(), path_.cend(), [](const Route& route) {
                                return route.kind == Route::Case::render;
                            });
    if (!keepsDraft)
        endDraft();

    serviceIssue = std::nullopt;
    undoID = std::nullopt;
    message.clear();
    problem.clear();
    route_ = std::move(target);
    callBadge();
    Q_EMIT changed();
}

void Studio::endDraft() {
    if (visionTask) {
        visionTask->cancel();
        visionTask = std::nullopt;
    }
    planned = std::nullopt;
    makingVariation = false;
    artInput = ArtInput();
    oneTimeProvider = std::nullopt;
}
