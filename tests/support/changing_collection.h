#pragma once

#include "model/collection_state.h"

#include <atomic>

// A collection that changes with every save, shared by the store crash test and the program it
// kills (tests/helpers/store_saver.cpp).
namespace ChangingCollection {

// The collection of one generation, which it carries in `lastVariation`. Generations differ in
// the number of pictures and in every text, so a store pieced together from two of them is
// neither.
inline CollectionState at(qint64 generation) {
    CollectionState state = CollectionState::empty();
    state.lastVariation = generation;
    state.preferences.minute = int(generation % 1440);
    const int count = 40 + int(generation % 80);
    for (int i = 0; i < count; ++i) {
        Picture picture;
        picture.id = QStringLiteral("p%1-%2").arg(generation).arg(i);
        picture.title = QStringLiteral("Bild %1 der Fassung %2").arg(i).arg(generation);
        picture.credit = QStringLiteral("Eigenes Bild");
        picture.file = picture.id + QStringLiteral(".jpg");
        picture.group = QStringLiteral("Sammlung %1").arg(i % 7);
        picture.date = double(generation) + i / 8.0;
        state.pictures.append(picture);
    }
    state.current = state.pictures.first().id;
    return state;
}

// What the saver is doing, in a file both map: the generation whose save began last and the one
// whose save ended last. They differ while a save is under way.
struct Progress {
    std::atomic<qint64> began;
    std::atomic<qint64> ended;
};
static_assert(std::atomic<qint64>::is_always_lock_free);

} // namespace ChangingCollection
