/*
 * Paints a vertical gradient, scatters translucent ellipses over it, then shifts each pixel's
 * brightness at random. One generator with a fixed seed feeds ellipses and noise in turn, so an
 * added or dropped draw changes everything after it.
 */
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

// Something like a photo: smooth light, hard edges and a little sensor noise.
inline QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(60, 110, 180));
    sky.setColorAt(0.6, QColor(230, 200, 160));
    sky.setColorAt(1, QColor(50, 70, 40));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(3);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(200)),
                                         int(random.bounded(255)), 160));
        // The radii, 20 to 319 by 20 to 219 pixels, don't scale with the image.
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)),
                            20 + random.bounded(300), 20 + random.bounded(200));
    }
    // The painter must let go of the image before its pixels are written directly.
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // From -3 to 3, the same for all three channels; 254 + 3 is held at 255.
            const int d = int(random.bounded(7)) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
    return image;
}
