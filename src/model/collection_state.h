/*
 * Defines the records of a collection and the state that holds them all as one comparable value.
 * Files reads and writes that value as a whole, and the rules for selection, trail and scene ideas
 * are methods on it. Const methods only answer from the state; recording a choice takes a
 * separate, non-const step. Records refer to each other by text id rather than by pointer, so
 * copies of the state are independent.
 */
#pragma once

#include "preferences.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>

// Both are used only by reference here, so a declaration is enough and their headers stay out.
class RandomSource;
struct RenameItem;

// Store dates are seconds since 2001-01-01 00:00:00 UTC, kept as the stored double so they
// round-trip exactly.
QDateTime dateFromReference(double seconds);
// The inverse of dateFromReference, at millisecond resolution; moments before 2001 give negative
// values.
double referenceSeconds(const QDateTime& moment);

// Travels inside a Picture and is also an input to nextScene, which accepts its absence.
struct Bildprofil {
    QString summary;
    QString category;
    QList<QString> ideas;
    bool detailed = false;

    bool operator==(const Bildprofil&) const = default;
};

struct Picture {
    enum class Origin { example, original, created };

    QString id;
    QString title;
    QString credit;
    // A bare file name without any folder. Files::read refuses the whole collection when one
    // contains a slash, a control character or a leading dot.
    QString file;
    QString group;
    Origin type = Origin::original;
    bool loved = false;
    bool rotate = true;
    // Seconds as described for referenceSeconds. Equality compares the double exactly, so a date
    // sent through QDateTime and back may no longer be equal.
    double date = 0;
    std::optional<QString> styleID;
    std::optional<QString> sceneID;
    std::optional<bool> renamed;
    std::optional<QString> generatedWith;
    std::optional<QString> importHash;
    std::optional<Bildprofil> profile;
    // An optional flag has three states, and nothing doesn't equal false in comparisons.
    std::optional<bool> disliked;
    std::optional<bool> skipInCollections;

    // Worked out on each call from generatedWith, so the display name itself isn't kept in the
    // record.
    std::optional<QString> modelName() const { return modelDisplayName(generatedWith); }
    // The direction it was made from, or its own "picture.<id>" (selection_rules.cpp).
    QString styleKey() const;
    bool operator==(const Picture&) const = default;
};

// Pairs each origin with its text; a new enumerator needs a row here as well.
template <> struct StoredValues<Picture::Origin> {
    static constexpr std::array table{
        std::pair{Picture::Origin::example, "example"},
        std::pair{Picture::Origin::original, "original"},
        std::pair{Picture::Origin::created, "created"},
    };
};

struct Direction {
    QString id;
    QString group;
    QString name;
    QString detail;
    QString prompt;
    std::optional<QString> reference;
    std::optional<QString> cover;
    bool custom = false;

    bool operator==(const Direction&) const = default;
};

struct SceneIdea {
    QString id;
    QString title;
    QString detail;

    bool operator==(const SceneIdea&) const = default;
};

struct CostEntry {
    QUuid id;
    QString month;
    qint64 amount = 0;
    QString model;
    bool estimated = true;

    bool operator==(const CostEntry&) const = default;
};

// Keeps a full copy of the record, so it stays complete after the picture has left `pictures`.
struct RemovedPicture {
    Picture picture;
    qint64 index = 0;
    bool wasSource = false;

    bool operator==(const RemovedPicture&) const = default;
};

struct PictureTrail {
    QList<QString> ids;
    qint64 index = 0;

    // Trail operations (picture_trail.cpp).
    void append(const QString& id);
    // Leaves this trail untouched and returns the shortened one or nothing; the caller has to put
    // the result in place.
    std::optional<PictureTrail> removing(const QString& id) const;

    bool operator==(const PictureTrail&) const = default;
};

struct BatchOrder {
    QString name;
    QString sourceID;
    QString target;
    // Files::read passes the model of a pending batch to the migration of the preferences.
    QString model;
    // The whole idea is held by value, so the order doesn't need to look it up again.
    std::optional<SceneIdea> scene;
    std::optional<QUuid> charge;
    std::optional<QString> resultID;
    std::optional<bool> failed;

    bool operator==(const BatchOrder&) const = default;
};

// The one persisted value. The default constructor gives the state of a new store (the
// built-in examples); empty() the state of a profile that starts empty.
struct CollectionState {
    QList<Picture> pictures;
    QList<Direction> extras;
    TextSet selected;
    // Nothing in a default-constructed state but an empty list in empty(); the two compare as
    // different.
    std::optional<QList<RemovedPicture>> removed;
    // The id of a picture, "yoko" in the example state. Empty is a legal value, as in a profile
    // without pictures.
    QString current;
    std::optional<QString> lastSet;
    QList<QString> usedPictures;
    QList<QString> usedDirections;
    std::optional<qint64> lastVariation;
    std::optional<PictureTrail> trail;
    Preferences preferences;
    std::optional<QList<CostEntry>> charges;
    // There is room for one batch at a time; setting another replaces it.
    std::optional<BatchOrder> pendingBatch;
    std::optional<QString> batchAttempt;

    CollectionState();
    static CollectionState empty();

    // Selection rules (selection_rules.cpp).
    std::optional<Picture> picture(const std::optional<QString>& id) const;
    // Returned by value, so the result stays valid when `pictures` changes afterwards.
    QList<Picture> inScope() const;
    // Whether the collection filter lets the picture through; no or an empty filter lets all.
    bool inSelection(const Picture& picture) const;
    bool plays(const Picture& picture) const;
    QList<Picture> rotating() const;
    // The return type has no way to say "none", unlike picture(), so callers get a record in every
    // case.
    Picture showing() const;
    QList<Picture> aiPictures() const;
    QList<Picture> activeSources() const;
    // Works on its arguments alone and only reads `history`. Recording the drawn id is left to
    // remember().
    static std::optional<QString> next(const QList<QString>& ids,
                                       const std::optional<QString>& skipping,
                                       const QList<QString>& history, RandomSource& random);
    // Changes `history` in place; the state itself isn't involved, so the caller chooses which
    // list is updated.
    static void remember(const QString& id, QList<QString>& history, const QList<QString>& among);
    std::optional<Picture> nextPicture(bool alternating, RandomSource& random) const;
    std::optional<Picture> sourceForToday(RandomSource& random) const;
    // std::map orders its keys by code unit, not by German rules, so "Über" comes after "Zebra".
    static std::map<QString, QList<Picture>> byCollection(const QList<Picture>& list);

    // Trail and renaming (picture_trail.cpp).
    void visit(const Picture& picture);
    void restoreTrail();
    void rename(const RenameItem& item, const QString& name);

    // Scene ideas (scene_ideas.cpp).
    std::optional<SceneIdea> nextScene(const Direction& direction,
                                       const std::optional<QString>& excluding,
                                       const std::optional<Bildprofil>& profile,
                                       const QString& hint) const;

    bool operator==(const CollectionState&) const = default;
};
