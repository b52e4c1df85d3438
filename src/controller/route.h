#pragma once

#include "model/picture_trail.h"

#include <optional>

// The screen the popover shows. `rename` carries the picture being renamed; two routes are
// equal when their case and that picture are equal.
struct Route {
    enum class Case {
        rename,
        collections,
        categories,
        home,
        add,
        settings,
        render,
        sources,
        references,
        trash,
    };

    Case kind = Case::home;
    std::optional<RenameItem> item; // only for `rename`

    Route() = default;
    Route(Case value) : kind(value) {}
    static Route rename(RenameItem renamed) {
        Route route(Case::rename);
        route.item = std::move(renamed);
        return route;
    }

    bool operator==(const Route&) const = default;
};
