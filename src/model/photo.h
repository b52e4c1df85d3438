#pragma once

#include <QByteArray>
#include <QImage>
#include <QUrl>

class QIODevice;

// Reading, checking, decoding and re-encoding picture bytes within fixed limits. Every failure is
// thrown as a NoteError, or as a SystemError for a fault of the file system.
namespace Photo {
inline constexpr qint64 fileLimit = 33'554'432;       // 32 MiB: files, stored and sent pictures
inline constexpr qint64 referenceTarget = 10'485'760; // 10 MiB: the first JPEG for a service
inline constexpr qint64 generatedLimit = 83'886'080;  // 80 MiB: what a service may return
inline constexpr int maxSide = 32'768;
inline constexpr qint64 maxPixels = 120'000'000;

// The bytes of a local picture file of at most 32 MiB. Only regular files are read, never mapped,
// and never more than 32 MiB + 1 byte, however the file changes while it is read.
QByteArray fileData(const QUrl& file);

// Decodes the first picture of the bytes, upright, with its longer side at most `edge`. The type
// comes from the bytes alone and, with the pixel size, is checked before any pixel is decoded.
QImage decode(const QByteArray& bytes, int edge, qint64 limit);

// A JPEG on white for sending to a service: edge 3072 at quality 97, or, when that exceeds
// 10 MiB, edge 2304 at quality 94.
QByteArray reference(const QByteArray& bytes, qint64 limit);

// What to store of a returned or imported picture: PNG and JPEG of at most 32 MiB byte for byte,
// anything else that decodes as a JPEG on white. A JPEG cut short is refused (requireWhole).
QByteArray generated(const QByteArray& bytes);
// Whether generated() gives these very bytes back when they decode.
bool storedAsIs(const QByteArray& bytes);
// The decode check that generated() makes of such bytes, read from a device a little at a time:
// a stored copy is checked without its bytes in memory. Throws what generated() throws.
void requireDecodable(QIODevice& device);
// Refuses, as unreadable, JPEG bytes that end before their end-of-image marker: a file cut short,
// whose missing rows a decoder would fill with grey. Bytes after the marker are fine.
void requireWhole(const QByteArray& bytes);

// The picture flattened on white as a JPEG of the given quality, at most fileLimit bytes.
QByteArray jpegOnWhite(const QImage& image, int quality);

// The copy of a picture that travels to a service: decoded upright within fileLimit to at most
// `edge` pixels, then jpegOnWhite. Decode failures pass unchanged.
QByteArray jpegCopy(const QByteArray& bytes, int edge, int quality);

bool hasPngSignature(const QByteArray& bytes);
bool hasJpegSignature(const QByteArray& bytes);
} // namespace Photo
