/*
 * Chooses the next scene idea for a direction. The deck comes from the profile's own ideas or,
 * without any, from a topic built out of the direction and the hint. Pictures already made in that
 * direction then tell which ideas were used or disliked, and unused ideas go first. When all are
 * used up, an excluded idea leads to the next in deck order, otherwise the idea unused for longest
 * returns.
 */
#include "scene_ideas.h"

#include "topic.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace SceneIdeas {

QString id(const QString& text) {
    const QByteArray digest =
        QCryptographicHash::hash(text.toLower().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("idea.") + QString::fromLatin1(digest.toBase64().left(20));
}

SceneIdea make(const QString& text) {
    return SceneIdea{id(text), text, text};
}

} // namespace SceneIdeas

std::optional<SceneIdea> CollectionState::nextScene(const Direction& direction,
                                                    const std::optional<QString>& excluding,
                                                    const std::optional<Bildprofil>& profile,
                                                    const QString& hint) const {
    QList<SceneIdea> deck;
    if (profile && !profile->ideas.isEmpty()) {
        for (const QString& idea : profile->ideas)
            deck.append(SceneIdeas::make(idea));
    } else {
        const QString topic =
            (direction.id == QStringLiteral("vinyl") ? QStringLiteral("Plattenladen") : QString()) +
            QLatin1Char(' ') + direction.name + QLatin1Char(' ') + direction.group +
            QLatin1Char(' ') + hint;
        deck = Topic::deck(topic);
    }

    QList<const Picture*> made;
    for (const Picture& candidate : pictures)
        if (candidate.sceneID && candidate.styleKey() == direction.id)
            made.append(&candidate);
    // Newest first, so that a position in `used` tells how long ago an idea was last used. The
    // stable sort keeps collection order for equal dates.
    std::stable_sort(made.begin(), made.end(),
                     [](const Picture* a, const Picture* b) { return a->date > b->date; });
    QList<QString> used;
    QSet<QString> disliked;
    for (const Picture* picture : made) {
        used.append(*picture->sceneID);
        if (picture->disliked.value_or(false))
            disliked.insert(*picture->sceneID);
    }

    // The deck turned so that the excluded idea comes last, then without it.
    qsizetype start = 0;
    if (excluding) {
        const auto hit = std::find_if(deck.cbegin(), deck.cend(),
                                      [&](const SceneIdea& idea) { return idea.id == *excluding; });
        if (hit != deck.cend())
            start = (hit - deck.cbegin()) + 1;
    }
    QList<SceneIdea> candidates;
    for (qsizetype i = 0; i < deck.size(); ++i) {
        // With deck A B C D and B excluded, start is 2 and the order is C D A. The modulo also
        // covers an excluded last idea, where start equals the deck size.
        const SceneIdea& idea = deck.at((start + i) % deck.size());
        if (idea.id != excluding)
            candidates.append(idea);
    }

    for (const SceneIdea& idea : candidates)
        if (!disliked.contains(idea.id) && !used.contains(idea.id))
            return idea;

    QList<SceneIdea> liked;
    for (const SceneIdea& idea : candidates)
        if (!disliked.contains(idea.id))
            liked.append(idea);

    // Asking for another idea must yield one if the deck has any: disliked ideas are accepted
    // next, and the excluded one itself if it is the whole deck.
    if (excluding) {
        if (!liked.isEmpty())
            return liked.first();
        if (!candidates.isEmpty())
            return candidates.first();
        if (!deck.isEmpty())
            return deck.first();
        return std::nullopt;
    }

    // Every idea has been used: start again with the one used longest ago.
    const QList<SceneIdea>& pool = liked.isEmpty() ? candidates : liked;
    std::optional<SceneIdea> oldest;
    qsizetype oldestPosition = -1;
    for (const SceneIdea& idea : pool) {
        qsizetype position = used.indexOf(idea.id);
        if (position < 0)
            position = std::numeric_limits<qsizetype>::max();
        // indexOf finds the latest use, so the largest position is the oldest. With used C A B A,
        // B at position 2 wins over A at 1.
        if (position > oldestPosition) {
            oldest = idea;
            oldestPosition = position;
        }
    }
    return oldest;
}
