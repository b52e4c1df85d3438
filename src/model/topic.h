#pragma once

#include "collection_state.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class ImageClassifier;

// The built-in topic worlds: keywords found in a picture's name, collection or image labels
// propose a collection, notes on what to keep and scene ideas, without any paid analysis.
namespace Topic {
struct World {
    QString category;
    QList<QString> words; // lower case
    QString notes;
    QList<QString> ideas;

    bool operator==(const World&) const = default;
};

// In search order: the first world with a matching keyword wins.
const QList<World>& worlds();
// The ideas used when no world matches.
const QList<QString>& fallbackIdeas();
// The fourteen default collection names.
const QList<QString>& groups();

std::optional<World> world(const QString& text);
// Never empty: the matching world's ideas, else the fallback ideas.
QList<SceneIdea> deck(const QString& text);
// The profile a world gives a picture without any service: the world's notes, followed by the
// picture's colour hint when there is one; never detailed.
Bildprofil profile(const World& world, const QString& hint);
// The confident image labels of the picture, joined by blanks, to be searched with `world`;
// empty when the bytes do not decode. Safe to run on any thread.
QString classify(const QByteArray& bytes, const ImageClassifier& classifier);
} // namespace Topic
