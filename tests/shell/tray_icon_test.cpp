#include "shell/status_item.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

double luminance(QRgb pixel) {
    return (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255;
}

// The pixels of the image, as a tray that ignores the mask flag shows it on the panel, that
// stand out from the panel.
int standingOut(const QImage& icon, const QColor& panel) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(0, 0, icon);
    painter.end();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += std::abs(luminance(shown.pixel(x, y)) - luminance(panel.rgb())) >= 0.3;
    return count;
}

TEST(TrayIconTest, EveryImageReadsOnLightAndDarkPanels) {
    const QColor panels[] = {Qt::white, QColor(0xee, 0xee, 0xee), QColor(0x80, 0x80, 0x80),
                             QColor(0x2b, 0x2b, 0x2b), Qt::black};
    for (const QString& symbol :
         {QString(), QStringLiteral("sparkles"), QStringLiteral("exclamationmark.circle")}) {
        const QIcon icon = StatusLook::trayIcon(symbol);
        EXPECT_TRUE(icon.isMask());
        EXPECT_EQ(icon.availableSizes(),
                  (QList<QSize>{QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)}));
        for (const QSize& size : icon.availableSizes()) {
            const QImage image = icon.pixmap(size).toImage();
            ASSERT_EQ(image.size(), size);
            for (const QColor& panel : panels) {
                // A glyph's worth of pixels: a twelfth of the square.
                EXPECT_GE(standingOut(image, panel), size.width() * size.height() / 12)
                    << "'" << symbol.toStdString() << "' at " << size.width() << " on "
                    << panel.name().toStdString();
            }
        }
    }
}

} // namespace
