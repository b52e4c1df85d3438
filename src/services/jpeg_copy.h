#pragma once

#include <QByteArray>

// The JPEG copy of a picture that travels to a service: decoded upright within the picture
// limits, at most `edge` pixels on its longer side, transparency flattened on white.
namespace JpegCopy {
// Decode failures pass unchanged; a copy that can't be written or exceeds 32 MiB is a NoteError.
QByteArray make(const QByteArray& picture, int edge, int quality);
} // namespace JpegCopy
