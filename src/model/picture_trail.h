#pragma once

#include "collection_state.h"

#include <QString>
#include <optional>

// What the renaming screen renames: one case, a picture by its id.
struct RenameItem {
    QString pictureID;

    static RenameItem picture(QString id) { return RenameItem{std::move(id)}; }
    // The picture's title, or nothing when the picture is gone.
    std::optional<QString> current(const CollectionState& state) const;
    // Why `name` cannot become the picture's title, or nothing when it can.
    std::optional<QString> problem(const CollectionState& state, const QString& name) const;

    bool operator==(const RenameItem&) const = default;
};

inline constexpr qsizetype trailLimit = 200;
inline constexpr qsizetype titleLimit = 60;
