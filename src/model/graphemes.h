#pragma once

#include <QString>

// Limits on text count user-perceived characters (grapheme clusters), so that a cut never splits
// a surrogate pair, a combining sequence or an emoji sequence.
namespace Graphemes {
qsizetype count(const QString& text);
// The first `limit` user-perceived characters of `text`.
QString prefix(const QString& text, qsizetype limit);
} // namespace Graphemes
