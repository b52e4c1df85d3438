#pragma once

#include <QByteArray>
#include <QString>

// One German sentence on the colour, light and contrast of a picture.
namespace VisualHint {
// Read from a 72 × 72 rendering of the picture over white; a fixed sentence when the bytes do
// not decode.
QString make(const QByteArray& bytes);
} // namespace VisualHint
