/*
 * Walks Qt's grapheme boundaries, either to count them or to find where to cut.
 */
#include "graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

qsizetype count(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString prefix(const QString& text, qsizetype limit) {
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    qsizetype end = 0;
    while (n < limit && (end = finder.toNextBoundary()) > 0)
        ++n;
    // Running out of text leaves `end` at -1 and `n` below the limit, so the text returns whole.
    return n < limit ? text : text.left(end);
}

} // namespace Graphemes
