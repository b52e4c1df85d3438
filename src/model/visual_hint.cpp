/*
 * Boils encoded picture bytes down to one German sentence built from pixel statistics. The picture
 * is decoded, painted onto a small square canvas and read once, which fills a histogram of eight
 * hue classes and a list of brightness values. The histogram gives the colour phrase, the sorted
 * list the light and texture phrases. A failed decode or canvas allocation gives a fixed sentence
 * instead.
 */
#include "visual_hint.h"

#include "photo.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <exception>

namespace {
constexpr int side = 72;
constexpr int count = side * side;

// Expects degrees from 0 to 359. Red wraps around zero, so 340 and 10 are both class 0; the result
// indexes the names in className.
int hueClass(int hue) {
    if (hue < 15 || hue >= 334)
        return 0;
    if (hue <= 41)
        return 1;
    if (hue <= 68)
        return 2;
    if (hue <= 159)
        return 3;
    if (hue <= 192)
        return 4;
    if (hue <= 253)
        return 5;
    if (hue <= 291)
        return 6;
    return 7;
}

QString className(int index) {
    static const std::array<const char*, 8> names{"Rot",    "Orange", "Gelb",    "Grün",
                                                  "Türkis", "Blau",   "Violett", "Pink"};
    return QString::fromUtf8(names[size_t(index)]);
}

QString colourPhrase(const std::array<int, 8>& classes) {
    int coloured = 0;
    for (const int n : classes)
        coloured += n;
    // Fewer than 288 of the 5184 pixels with a clear hue make the picture neutral.
    if (coloured < count / 18)
        return QStringLiteral("die neutralen Töne");
    std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
    // Stable, so classes with equal counts keep their hue order.
    std::stable_sort(order.begin(), order.end(),
                     [&classes](int a, int b) { return classes[size_t(a)] > classes[size_t(b)]; });
    const int first = order[0];
    const int second = order[1];
    // The runner-up needs at least 235 pixels and a ninth of the leader's count: beside 2700 red
    // pixels, 299 blue ones are dropped and 300 are named.
    if (classes[size_t(second)] < std::max(count / 22, classes[size_t(first)] / 9))
        return QStringLiteral("die ") + className(first) + QStringLiteral("töne");
    return QStringLiteral("das Zusammenspiel von ") + className(first) + QStringLiteral(" und ") +
           className(second);
}
} // namespace

QString VisualHint::make(const QByteArray& bytes) {
    const QString fallback =
        QStringLiteral("Bewahre die Farbpalette, die Lichtstimmung und die feinen Texturen.");
    QImage picture;
    try {
        picture = Photo::decode(bytes, side, Photo::fileLimit);
    } catch (const std::exception&) {
        return fallback;
    }

    // The whole picture over white, its aspect not kept.
    QImage canvas(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return fallback;
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, side, side), picture);
    }

    std::array<int, 8> classes{};
    std::array<int, count> lumas{};
    int at = 0;
    for (int y = 0; y < side; ++y) {
        const uchar* pixel = canvas.constScanLine(y);
        for (int x = 0; x < side; ++x, pixel += 4) {
            const int r = pixel[0];
            const int g = pixel[1];
            const int b = pixel[2];
            const int luma = (54 * r + 183 * g + 19 * b) >> 8;
            lumas[size_t(at++)] = luma;
            const int high = std::max({r, g, b});
            const int chroma = high - std::min({r, g, b});
            // Greyish and near-black pixels count only in lumas. Past this test chroma is at least
            // 24, so the divisions below never meet zero.
            if (chroma <= 23 || 5 * chroma < high || luma <= 20)
                continue;
            // Red 200, green 100, blue 50 gives 60 * 50 / 150 = 20, orange; adding 360 lifts the
            // negative results where blue exceeds green.
            int hue;
            if (high == r)
                hue = (60 * (g - b) / chroma + 360) % 360;
            else if (high == g)
                hue = 60 * (b - r) / chroma + 120;
            else
                hue = 60 * (r - g) / chroma + 240;
            ++classes[size_t(hueClass(hue))];
        }
    }

    std::sort(lumas.begin(), lumas.end());
    const int median = lumas[count / 2];
    const int p1 = lumas[count / 100];
    const int p5 = lumas[count / 20];
    const int p95 = lumas[count * 95 / 100];
    const int p99 = lumas[count * 99 / 100];

    const QString light = median < 85    ? QStringLiteral("die dunkle Lichtstimmung")
                          : median < 177 ? QStringLiteral("die Lichtstimmung")
                                         : QStringLiteral("das helle Licht");
    // The first match wins, so bright spots in a dark picture, or dark ones in a bright picture,
    // are named before the overall spread is looked at. The median limits match those of the light
    // phrase; change them together.
    QString texture;
    if (median <= 84 && p99 - median > 95)
        texture = QStringLiteral("die hellen Akzente");
    else if (median > 176 && median - p1 > 95)
        texture = QStringLiteral("die tiefen Schatten");
    else if (p95 - p5 < 80)
        texture = QStringLiteral("die sanften Übergänge");
    else if (p95 - p5 > 170)
        texture = QStringLiteral("die starken Kontraste");
    else
        texture = QStringLiteral("die feinen Tonabstufungen");

    return QStringLiteral("Bewahre ") + colourPhrase(classes) + QStringLiteral(", ") + light +
           QStringLiteral(" und ") + texture + QStringLiteral(".");
}
