/*
 * Builds the library in memory only: no picture file is written here, so a caller that needs the
 * files must create them under each picture's `file` name. Groups, origins and favourites follow
 * from the index and repeat alike on each run, while the ids are random and differ.
 */
#pragma once

#include "model/collection_state.h"

#include <QUuid>

// A collection of `count` pictures as a long-used profile holds them: four collections, every
// third picture made by a service with its profile, all of them in the no-repeat history.
inline CollectionState largeState(int count) {
    CollectionState state = CollectionState::empty();
    const QString groups[] = {QStringLiteral("Neon"), QStringLiteral("Fotografie"),
                              QStringLiteral("Malerei"), QStringLiteral("Holzschnitt")};
    for (int i = 0; i < count; ++i) {
        Picture p;
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        p.title = QStringLiteral("Bild Nummer %1 über dem See").arg(i);
        p.credit = QStringLiteral("Eigene Aufnahme");
        p.file = p.id + QStringLiteral(".jpg");
        p.group = groups[i % 4];
        // The cycles of 3, 4 and 7 overlap, so created and loved pictures turn up in all four
        // groups: number 21 is created, loved and in "Fotografie".
        p.type = i % 3 == 0 ? Picture::Origin::created : Picture::Origin::original;
        p.loved = i % 7 == 0;
        // Dates rise by a little over a day per picture, so no two are equal.
        p.date = 787245296.5371 + i * 86400.123;
        p.importHash = QStringLiteral("q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80=");
        if (p.type == Picture::Origin::created) {
            p.styleID = QStringLiteral("picture.") + p.id;
            p.generatedWith = QStringLiteral("gemini-3.1-flash-image");
            p.profile = Bildprofil{QStringLiteral("Ein stiller See im Morgennebel"),
                                   QStringLiteral("Natur"),
                                   {QStringLiteral("Nebel über Wasser"), QStringLiteral("Sturm")},
                                   true};
        }
        state.pictures.append(p);
        state.usedPictures.append(p.id);
    }
    // With a count of 0 there is no first picture to take, and `current` stays as `empty()` left
    // it.
    if (!state.pictures.isEmpty())
        state.current = state.pictures.first().id;
    return state;
}
