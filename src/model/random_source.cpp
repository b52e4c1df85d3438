#include "random_source.h"

qsizetype uniformIndex(QRandomGenerator& generator, qsizetype count) {
    Q_ASSERT(count > 0);
    const auto range = static_cast<quint64>(count);
    // 2^64 mod range: the values below it would favour the low indices, so they are drawn again.
    const quint64 uneven = (0 - range) % range;
    quint64 value = generator.generate64();
    while (value < uneven)
        value = generator.generate64();
    return static_cast<qsizetype>(value % range);
}

qsizetype SystemRandomSource::pick(qsizetype count) {
    return uniformIndex(*QRandomGenerator::global(), count);
}

qsizetype SeededRandomSource::pick(qsizetype count) {
    return uniformIndex(generator, count);
}
