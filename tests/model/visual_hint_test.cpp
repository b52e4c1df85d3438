/*
 * Checks the German sentence that VisualHint::make() derives from encoded picture bytes. Its three
 * parts name the colours, the light and the contrast or texture. Small synthetic pictures are
 * chosen so that the right words can be worked out from their pixels, and sentence() assembles
 * them. Bytes that can't be used give one fixed sentence. A second test compares a colour-tagged
 * picture with its sRGB copy.
 */
#include "model/visual_hint.h"
#include "support/picture_fixtures.h"

#include <QColorSpace>
#include <gtest/gtest.h>

using namespace PictureFixtures;

namespace {
// A 72 × 72 picture, so that the statistics see its pixels exactly.
QImage square(const QList<QColor>& colours) {
    return bands(72, 72, colours);
}

// Grey columns from `from` in steps of `step`.
QImage greyRamp(int from, int step) {
    QImage image(72, 72, QImage::Format_RGB32);
    // Column x gets from + step * x, so greyRamp(60, 2) runs from 60 to 202. The last value must
    // stay within 255, because qRgb keeps only the low eight bits.
    for (int x = 0; x < 72; ++x)
        for (int y = 0; y < 72; ++y)
            image.setPixel(x, y, qRgb(from + step * x, from + step * x, from + step * x));
    return image;
}

// `part` of 72 columns in one colour, the rest in another.
QImage split(QColor left, int part, QColor right) {
    // Starts with the right-hand colour everywhere and paints columns 0 to part - 1 over it; 36
    // gives equal halves.
    QImage image = square({right});
    for (int x = 0; x < part; ++x)
        for (int y = 0; y < 72; ++y)
            image.setPixelColor(x, y, left);
    return image;
}

QString sentence(const char* colour, const char* light, const char* texture) {
    return QStringLiteral("Bewahre ") + QString::fromUtf8(colour) + QStringLiteral(", ") +
           QString::fromUtf8(light) + QStringLiteral(" und ") + QString::fromUtf8(texture) +
           QStringLiteral(".");
}

TEST(VisualHint, WordsColourLightAndContrast) {
    const QColor lightBlue(0, 128, 255);
    QImage transparent(72, 72, QImage::Format_ARGB32);
    // Transparent pixels are stored as black here, so ignoring alpha would give a dark mood; the
    // expected bright light needs them laid over white.
    transparent.fill(Qt::transparent);
    // With 36 columns each, red and light blue tie and red is named first; with 30, red has 2160
    // pixels against 3024, and the order turns. Two columns of white or black, 144 of 5184 pixels,
    // are enough to count as accents or shadows, though the same share of green is too little to
    // be named as a colour. BMP bytes get the same fixed sentence as bytes that are no picture.
    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"white", encoded(square({Qt::white}), "png"),
         sentence("die neutralen Töne", "das helle Licht", "die sanften Übergänge")},
        {"black", encoded(square({Qt::black}), "png"),
         sentence("die neutralen Töne", "die dunkle Lichtstimmung", "die sanften Übergänge")},
        {"red", encoded(square({QColor(255, 0, 0)}), "png"),
         sentence("die Rottöne", "die dunkle Lichtstimmung", "die sanften Übergänge")},
        // Pure blue is too dark to count as a colour.
        {"blue", encoded(square({QColor(0, 0, 255)}), "png"),
         sentence("die neutralen Töne", "die dunkle Lichtstimmung", "die sanften Übergänge")},
        {"light blue", encoded(square({lightBlue}), "png"),
         sentence("die Blautöne", "die Lichtstimmung", "die sanften Übergänge")},
        {"red and light blue even", encoded(split(Qt::red, 36, lightBlue), "png"),
         sentence("das Zusammenspiel von Rot und Blau", "die Lichtstimmung",
                  "die sanften Übergänge")},
        {"more light blue", encoded(split(Qt::red, 30, lightBlue), "png"),
         sentence("das Zusammenspiel von Blau und Rot", "die Lichtstimmung",
                  "die sanften Übergänge")},
        // 2 of 72 columns green: 144 pixels, under 5184 / 22.
        {"a touch of green", encoded(split(QColor(0, 200, 0), 2, Qt::red), "png"),
         sentence("die Rottöne", "die dunkle Lichtstimmung", "die sanften Übergänge")},
        {"bright accents", encoded(split(Qt::white, 2, Qt::black), "png"),
         sentence("die neutralen Töne", "die dunkle Lichtstimmung", "die hellen Akzente")},
        {"deep shadows", encoded(split(Qt::black, 2, Qt::white), "png"),
         sentence("die neutralen Töne", "das helle Licht", "die tiefen Schatten")},
        {"strong contrast", encoded(square({Qt::black, QColor(128, 128, 128), Qt::white}), "png"),
         sentence("die neutralen Töne", "die Lichtstimmung", "die starken Kontraste")},
        {"fine steps", encoded(greyRamp(60, 2), "png"),
         sentence("die neutralen Töne", "die Lichtstimmung", "die feinen Tonabstufungen")},
        {"transparent over white", encoded(transparent, "png"),
         sentence("die neutralen Töne", "das helle Licht", "die sanften Übergänge")},
        {"large picture squeezed", encoded(bands(720, 144, {Qt::red}), "jpeg", 100),
         sentence("die Rottöne", "die dunkle Lichtstimmung", "die sanften Übergänge")},
        {"unreadable", QByteArrayLiteral("no picture"),
         QStringLiteral("Bewahre die Farbpalette, die Lichtstimmung und die feinen Texturen.")},
        {"bmp", encoded(square({Qt::red}), "bmp"),
         QStringLiteral("Bewahre die Farbpalette, die Lichtstimmung und die feinen Texturen.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisualHint::make(c.bytes).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(VisualHint, ReadsATaggedPictureAsItsSRgbCopy) {
    // A Display P3 cyan: its stored values alone would read as bright light, its sRGB ones don't.
    const QColor stored(90, 210, 210);
    QImage p3 = square({stored});
    // setColorSpace only changes the label and leaves the pixel values alone;
    // convertedToColorSpace below computes new ones.
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QString expected =
        VisualHint::make(encoded(p3.convertedToColorSpace(QColorSpace::SRgb), "png"));
    // Without a difference here, ignoring the colour profile would pass the comparisons below
    // unnoticed.
    ASSERT_NE(VisualHint::make(encoded(square({stored}), "png")), expected);

    QList<std::pair<const char*, QByteArray>> cases{{"jpeg", encoded(p3, "jpeg", 100)}};
    // heif() may give no value; then the JPEG case runs alone.
    if (const std::optional<QByteArray> heic = heif(p3, HeifCodec::hevc, 1, HeifProfile::nclx))
        cases.append({"heic", *heic});
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(VisualHint::make(bytes).toStdString(), expected.toStdString()) << name;
}
} // namespace
