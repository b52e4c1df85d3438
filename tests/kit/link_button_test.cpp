#include "kit/ink.h"
#include "kit/link_button.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A disabled link is the panel's text colour, faded: not Qt's own link blue, which on the
// light ground is a pale violet and on the dark one nearly invisible.
TEST(LinkButtonTest, ADisabledLinkFadesThePanelsTextColour) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget holder;
        holder.setPalette(Ink::palette(dark));
        holder.setAutoFillBackground(true);
        auto* link = new LinkButton(QStringLiteral("Pause beenden"), 20, &holder);
        link->setEnabled(false);
        link->move(4, 4);
        link->resize(link->sizeHint());
        holder.resize(link->sizeHint() + QSize(8, 8));
        const QImage drawn = holder.grab().toImage().convertToFormat(QImage::Format_RGB32);

        const QColor ground = Ink::palette(dark).color(QPalette::Window);
        const QColor ink = Ink::primary(dark);
        // Where the text covers its pixel wholly: the pixel farthest from the ground.
        QColor strongest = ground;
        int farthest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                const int away = std::abs(pixel.red() - ground.red()) +
                                 std::abs(pixel.green() - ground.green()) +
                                 std::abs(pixel.blue() - ground.blue());
                if (away > farthest) {
                    farthest = away;
                    strongest = pixel;
                }
            }
        const auto faded = [&](int text, int surface) { return int(0.4 * text + 0.6 * surface); };
        EXPECT_NEAR(strongest.red(), faded(ink.red(), ground.red()), 16);
        EXPECT_NEAR(strongest.green(), faded(ink.green(), ground.green()), 16);
        EXPECT_NEAR(strongest.blue(), faded(ink.blue(), ground.blue()), 16);
    }
}

} // namespace
