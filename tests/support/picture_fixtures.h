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

// A PNG that consists of a header claiming the given size and a few bytes of broken pixel data.
QByteArray pngHeader(quint32 width, quint32 height);

// A small real JPEG whose frame header is changed to claim the given size.
QByteArray jpegHeader(quint16 width, quint16 height);

enum class HeifCodec { hevc, av1 };
// The picture encoded with libheif (HEIC for hevc, AVIF for av1), with the given orientation
// (numbered as in Exif) stored in the container; nothing when no encoder is available, empty
// bytes when encoding failed.
std::optional<QByteArray> heif(const QImage& image, HeifCodec codec, int orientation = 1);
} // namespace PictureFixtures
