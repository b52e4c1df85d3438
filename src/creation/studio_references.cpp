/*
 * Lets the user tick up to two extra reference pictures for a draft. chooseReferences copies the
 * draft's examples into selectedExamples and opens the list, toggleReference edits that copy, and
 * confirmReferences writes it back to artInput. Until then the draft's examples stay unchanged.
 */
#include "controller/studio.h"

namespace {

constexpr qsizetype referenceLimit = 2;

} // namespace

// Gives positions in state.pictures, valid only while that list is unchanged. The guide is left
// out and the draft's collection comes first: with collections A, A, B, A, a draft in A and the
// guide at 1, the result is 0, 3, 2.
QList<qsizetype> Studio::referenceOrder() const {
    // A guide without a stored picture gives null, and then nothing is left out.
    const Picture* guide = artInput.guide ? artInput.guide->picture() : nullptr;
    QList<qsizetype> same;
    QList<qsizetype> others;
    same.reserve(state.pictures.size());
    others.reserve(state.pictures.size());
    for (qsizetype place = 0; place < state.pictures.size(); ++place) {
        const Picture& picture = state.pictures[place];
        // Ids are unique: once the guide is passed, no other picture needs comparing with it.
        if (guide && picture.id == guide->id) {
            guide = nullptr;
            continue;
        }
        (picture.group == artInput.group ? same : others).append(place);
    }
    return same + others;
}

QList<Picture> Studio::referenceOptions() const {
    const QList<qsizetype> order = referenceOrder();
    QList<Picture> made;
    made.reserve(order.size());
    for (const qsizetype place : order)
        made.append(state.pictures[place]);
    return made;
}

void Studio::chooseReferences() {
    if (route_.kind != Route::Case::render || !busy.isEmpty() || artInput.mixPool)
        return;
    if (!renderPrefs().usesBanana3() || referenceOrder().isEmpty())
        return;
    QList<QString> ticked;
    for (const Picture& example : artInput.examples)
        ticked.append(example.id);
    selectedExamples = ticked;
    show(Route::Case::references);
}

void Studio::toggleReference(const QString& id) {
    if (route_.kind != Route::Case::references || !busy.isEmpty())
        return;
    const QList<qsizetype> order = referenceOrder();
    // Ids that are not on offer, the guide's among them, are ignored.
    if (std::none_of(order.cbegin(), order.cend(),
                     [&](qsizetype place) { return state.pictures[place].id == id; }))
        return;
    // Unticking works at the limit too; a third tick changes nothing and sends no signal.
    if (selectedExamples.contains(id))
        selectedExamples.removeAll(id);
    else if (selectedExamples.size() < referenceLimit)
        selectedExamples.append(id);
    else
        return;
    Q_EMIT changed();
}

void Studio::confirmReferences() {
    if (route_.kind != Route::Case::references || !busy.isEmpty() || !renderPrefs().usesBanana3())
        return;
    const QList<Picture> options = referenceOptions();
    QList<Picture> chosen;
    // Keeps the order of ticking and caps ticks that came from the draft as well. Each id is
    // looked up again, so the draft gets the picture as stored now, and one that has vanished
    // drops out.
    for (const QString& id : selectedExamples.mid(0, referenceLimit)) {
        const auto offered = std::find_if(options.cbegin(), options.cend(),
                                          [&](const Picture& picture) { return picture.id == id; });
        if (offered != options.cend())
            chosen.append(*offered);
    }
    artInput.examples = chosen;
    goBack();
}
