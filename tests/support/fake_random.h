#pragma once

#include "model/random_source.h"

#include <QList>

// Draws the indices the test lists, in order, then always the first; remembers each count asked.
class FakeRandom final : public RandomSource {
public:
    explicit FakeRandom(QList<qsizetype> draws = {}) : draws_(std::move(draws)) {}

    qsizetype pick(qsizetype count) override {
        counts.append(count);
        if (draws_.isEmpty())
            return 0;
        return qMin(draws_.takeFirst(), count - 1);
    }

    QList<qsizetype> counts;

private:
    QList<qsizetype> draws_;
};
