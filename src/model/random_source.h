#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

// Where the rules draw their random choices from; passed in so that a test can pin the draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // An index below `count`, every index equally likely. `count` must be positive.
    virtual qsizetype pick(qsizetype count) = 0;
};

// Draws from the process-wide generator, which the system seeds.
class SystemRandomSource final : public RandomSource {
public:
    qsizetype pick(qsizetype count) override;
};

// Reproducible draws from a fixed seed.
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(quint32 seed) : generator(seed) {}
    qsizetype pick(qsizetype count) override;

private:
    QRandomGenerator generator;
};

// An unbiased index below `count` from `generator` (rejection of the uneven top range).
qsizetype uniformIndex(QRandomGenerator& generator, qsizetype count);
