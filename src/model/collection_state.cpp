/*
 * Converts between store seconds and QDateTime, and builds the two starting states of a
 * collection.
 */
#include "collection_state.h"

#include "catalog.h"

#include <cmath>

namespace {
const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}
} // namespace

QDateTime dateFromReference(double seconds) {
    // Rounds to the nearest millisecond: 1.0006 seconds become 1001 ms.
    return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

double referenceSeconds(const QDateTime& moment) {
    return static_cast<double>(referenceDate().msecsTo(moment)) / 1000.0;
}

CollectionState::CollectionState()
    : pictures(Catalog::examples()), current(QStringLiteral("yoko")) {}

CollectionState CollectionState::empty() {
    // The default constructor fills in the examples, so the pictures and the current id have to be
    // cleared again.
    CollectionState state;
    state.pictures.clear();
    state.removed = QList<RemovedPicture>{};
    state.current.clear();
    state.preferences = Preferences::fresh();
    return state;
}
