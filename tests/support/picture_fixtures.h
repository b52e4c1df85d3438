#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <optional>

// Picture bytes made on the spot for tests.
namespace PictureFixtures {
// A picture of the given size split into vertical bands of the given colours, left to right.
QImage bands(int width, int height, const QList<QColor>& colours);

// The picture encoded in the given format ("png", "jpeg", "webp", "gif", "tiff", "bmp", ...).
QByteArray encoded(const QImage& image, const char* format, int quality = -1);

// A GIF of a picture with at most four colours (Qt writes no GIF); empty for more colours.
QByteArray gif(const QImage& image);

// A JPEG with an Exif orientation tag (1 to 8) put in front of its other segments.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

// A JPEG whose Exif data carries the given JPEG as its preview, in front of its other segments.
QByteArray withExifThumbnail(const QByteArray& jpeg, const QByteArray& thumbnail);

// A JPEG of colour bands cut in the middle of its picture data, which a decoder would finish in
// grey.
QByteArray cutShortJpeg();

// The JPEG with a second start marker amid its last rows' coded data: whole, and its structure
// reads, but decoding fails past the first rows.
QByteArray withStartMarkerInLastRows(const QByteArray& jpeg);

// A 16x8 grey baseline JPEG of two blocks with a restart marker between them (FF D0).
QByteArray jpegWithRestart();

// A PNG that consists of a header claiming the given size and a few bytes of broken pixel data.
QByteArray pngHeader(quint32 width, quint32 height);

// A small real JPEG whose frame header is changed to claim the given size.
QByteArray jpegHeader(quint16 width, quint16 height);

// A WebP that consists of a lossless header claiming the given size and broken pixel data.
QByteArray webpHeader(quint16 width, quint16 height);

// An animated WebP of the given canvas size whose frames (at even offsets) are the pictures.
struct WebpFrame {
    QImage picture;
    QPoint offset;
};
QByteArray animatedWebp(QSize canvas, const QList<WebpFrame>& frames);

enum class HeifCodec { hevc, av1 };
enum class HeifProfile { icc, nclx };
// The picture encoded with libheif (HEIC for hevc, AVIF for av1), with the given orientation
// (numbered as in Exif) stored in the container; nothing when no encoder is available, empty
// bytes when encoding failed. The picture's colour space, when it has one, is stored as an ICC
// profile, or with nclx as Display P3's primaries and curve.
std::optional<QByteArray> heif(const QImage& image, HeifCodec codec, int orientation = 1,
                               HeifProfile profile = HeifProfile::icc);
} // namespace PictureFixtures
