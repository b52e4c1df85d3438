#include "controller/studio_fixture.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "kit/thumb.h"
#include "kit/wordmark.h"
#include "support/picture_fixtures.h"

#include <QDir>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

TEST(PressTest, FillTextAndOpacityFollowTheButtonsState) {
    const QColor white(Qt::white);
    const auto primary = [](bool dark, double opacity) {
        return Ink::faded(Ink::primary(dark), opacity);
    };
    const struct {
        // The flags are given by position, in the order named here; a new or moved member of the
        // state shifts the meaning of each row below.
        Press::State state; // bright, soft, hover, enabled, down, dark
        QColor fill, text;
        double opacity;
    } cases[] = {
        // Bright: the fill and the text swap with the scheme.
        {{true, false, false, true, false, false}, Ink::dark(), white, 1},
        {{true, false, false, true, false, true}, Ink::cream(), Ink::dark(), 1},
        {{true, false, true, true, false, false}, Ink::dark(), white, 0.87},
        // Pressing wins over hovering.
        {{true, false, true, true, true, false}, Ink::dark(), white, 0.65},
        // A disabled bright button keeps its fill.
        {{true, false, true, false, false, true}, Ink::cream(), Ink::dark(), 0.4},
        // Plain: barely filled, faint when soft, lit under the pointer.
        {{false, false, false, true, false, false}, primary(false, 0.001), Ink::dark(), 1},
        {{false, true, false, true, false, true}, primary(true, 0.064), Ink::cream(), 1},
        {{false, false, true, true, false, false}, primary(false, 0.115), Ink::dark(), 1},
        {{false, true, true, true, false, false}, primary(false, 0.115), Ink::dark(), 1},
        {{false, false, false, true, true, false}, primary(false, 0.001), Ink::dark(), 0.65},
        // The pointer does not light a disabled plain button.
        {{false, false, true, false, false, false}, primary(false, 0.001), Ink::dark(), 0.4},
        {{false, true, true, false, true, true}, primary(true, 0.064), Ink::cream(), 0.4},
    };
    for (const auto& c : cases) {
        const Press::State& s = c.state;
        SCOPED_TRACE(testing::Message()
                     << "bright " << s.bright << " soft " << s.soft << " hover " << s.hover
                     << " enabled " << s.enabled << " down " << s.down << " dark " << s.dark);
        const Press::Look look = Press::look(s);
        EXPECT_EQ(look.fill.rgb(), c.fill.rgb());
        // Alpha is compared as a fraction, apart from the colour: in 8 bits an alpha of 0.001 is
        // 0.255 of a step and would round to 0, the same as fully clear.
        EXPECT_NEAR(look.fill.alphaF(), c.fill.alphaF(), 1e-6);
        EXPECT_EQ(look.text.rgba(), c.text.rgba());
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    }
    // Not clear: the whole rectangle still takes the pointer.
    EXPECT_GT(Press::look({}).fill.alphaF(), 0);
}

TEST(WordmarkTest, TheDotsSitOnTheHalfPixelGridOfTheDisplay) {
    // Centre line W − 6.75 snapped to half device pixels: halves of 2sW away from zero, halves
    // of the difference to even.
    const struct {
        // The expected centre is the rounded number of half pixels divided by twice the scale: 146
        // / 2 = 73 in the first row, 293 / 4 = 73.25 in the third and 294 / 4 = 73.5 in the last.
        double width, height, scale, centre, top;
    } cases[] = {
        {80, 29, 1, 73, 1.5},     // 160 − 13.5 = 146.5 → 146
        {80.25, 29, 1, 74, 1.5},  // 160.5 → 161; 147.5 → 148
        {80, 30, 2, 73.25, 2},    // 320 − 27 = 293
        {80.1, 30, 2, 73.25, 2},  // 320.4 → 320
        {80.125, 30, 2, 73.5, 2}, // 320.5 → 321; 294
    };
    for (const auto& c : cases) {
        const Wordmark::Dots dots = Wordmark::dots(c.width, c.height, c.scale);
        // The dots lie one unit either side of the centre line, so two units apart. With the
        // centre at 73 the left one spans 67 to 72 and the right one 74 to 79.
        EXPECT_DOUBLE_EQ(dots.left.right() + 1, c.centre) << c.width << " at " << c.scale;
        EXPECT_DOUBLE_EQ(dots.right.left() - 1, c.centre) << c.width << " at " << c.scale;
        EXPECT_DOUBLE_EQ(dots.left.top(), c.top);
        EXPECT_EQ(dots.left.size(), QSizeF(5, 5));
        EXPECT_EQ(dots.right.size(), QSizeF(5, 5));
    }
    for (const double scale : {1.0, 2.0}) {
        // The odd step of 0.07 brings widths with many different fractions, so the rule is tried
        // well beyond the table.
        for (double width = 60; width < 90; width += 0.07) {
            const Wordmark::Dots dots = Wordmark::dots(width, 29, scale);
            const double centre = dots.left.right() + 1;
            const double steps = centre * 2 * scale;
            EXPECT_DOUBLE_EQ(steps, std::round(steps)) << width << " at " << scale;
            // Two roundings each move the centre by at most half a step, together one step: 0.5 at
            // scale 1 and 0.25 at scale 2. Width 80.25 at scale 1 reaches this limit, going from
            // 73.5 to 74. The tiny addition absorbs floating-point error.
            EXPECT_LE(std::abs(centre - (width - 6.75)), 1 / (2 * scale) + 1e-9) << width;
        }
    }
}

TEST(SymbolsTest, EverySymbolOfTheTableDraws) {
    const QStringList names = QDir(QStringLiteral(":/symbols")).entryList();
    // A resource directory that is not there lists nothing, and the loop below would then pass
    // without checking a single symbol.
    EXPECT_GE(names.size(), 30);
    for (const QString& file : names) {
        // Takes off a dot and a three-letter ending, since symbols are asked for by bare name.
        const QString name = file.chopped(4);
        const QImage drawn = Symbols::image(name, 16, Ink::bern());
        ASSERT_FALSE(drawn.isNull()) << name.toStdString();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (const QColor ink = drawn.pixelColor(x, y); ink.alpha() >= 128) {
                    ++inked;
                    EXPECT_NEAR(ink.red(), Ink::bern().red(), 3);
                    EXPECT_NEAR(ink.green(), Ink::bern().green(), 3);
                    EXPECT_NEAR(ink.blue(), Ink::bern().blue(), 3);
                }
        EXPECT_GT(inked, 0) << name.toStdString();
    }
    for (const char* used : {"sparkles", "exclamationmark.circle", "checkmark",
                             "paintbrush.pointed", "chevron.left", "square.grid.2x2"})
        EXPECT_TRUE(Symbols::has(QString::fromLatin1(used))) << used;
    // An unknown name is answered with false and a null image, so callers can test for it.
    EXPECT_FALSE(Symbols::has(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(Symbols::image(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
}

TEST(SymbolsTest, EachDrawingIsMadeOnceAndKept) {
    const QString name = QStringLiteral("sparkles");
    const QImage first = Symbols::image(name, 15, Ink::bern(), 2);
    // Copies of a QImage share one cache key until one is changed, so an equal key proves that the
    // second call gave back the kept drawing, not an equal new one.
    EXPECT_EQ(Symbols::image(name, 15, Ink::bern(), 2).cacheKey(), first.cacheKey());
    // Each of size, colour and pixel ratio makes a drawing of its own.
    const struct {
        const char* change;
        QImage drawn;
    } others[] = {
        {"size", Symbols::image(name, 13, Ink::bern(), 2)},
        {"colour", Symbols::image(name, 15, Ink::dark(), 2)},
        {"ratio", Symbols::image(name, 15, Ink::bern(), 1)},
        {"name", Symbols::image(QStringLiteral("shuffle"), 15, Ink::bern(), 2)},
    };
    for (const auto& other : others) {
        EXPECT_NE(other.drawn.cacheKey(), first.cacheKey()) << other.change;
        // A differing key shows only that the images are separate; the contents must differ too,
        // or a change of colour or name could be ignored while drawing.
        EXPECT_NE(other.drawn, first) << other.change;
    }
    // At 15 units and ratio 2 the drawing is 30 pixels wide, so pixel 15, 15 lies in its middle,
    // where this symbol is inked.
    EXPECT_EQ(Symbols::image(name, 15, Ink::dark(), 2).pixelColor(15, 15).rgb(), Ink::dark().rgb());
    EXPECT_EQ(Symbols::image(name, 15, Ink::bern(), 1).size(), QSize(15, 15));
}

TEST(SymbolsTest, AViewDrawsAtThePixelRatioOfWhatItIsRenderedInto) {
    SymbolView view(QStringLiteral("sparkles"), 16);
    view.setColour(Ink::bern());
    view.resize(16, 16);
    for (const double ratio : {1.0, 2.0, 3.0}) {
        QImage image(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        // Drawing only the children leaves out the window background, so the pixels around the
        // symbol stay transparent as in the image it is compared with.
        view.render(&image, {}, {}, QWidget::DrawChildren);
        // Drawn straight at the ratio, not drawn at another and scaled.
        EXPECT_EQ(image, Symbols::image(QStringLiteral("sparkles"), 16, Ink::bern(), ratio))
            << ratio;
    }
}

// How wide the widget's drawn text is, in device-independent pixels.
double inkedWidth(QWidget& widget) {
    widget.setPalette(Ink::palette(false));
    // Room for at least 400 units, and more if the widget asks for it, so the text is not cut off
    // before it is measured.
    widget.resize(widget.sizeHint().expandedTo(QSize(400, 20)));
    // Four pixels per unit let the width be measured to a quarter of a unit.
    QImage image(widget.size() * 4, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(4);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    // Start values that cross over: if no pixel is inked, right stays below left and the width is
    // 0. Inked columns 8 to 407 give 400 / 4 = 100.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : (right - left + 1) / 4.0;
}

TEST(KitFontTest, HalfSizesAreDrawnAtTheirSize) {
    const QString text = QStringLiteral("Halvea kopiert die Bilder dieses Ordners einmalig.");
    // The reference is drawn in the same weight as the case, because a heavier weight is also
    // wider and would spoil the ratio.
    const auto twelve = [&](QFont::Weight weight) {
        TextButton whole(text, kitFont(12, weight));
        return inkedWidth(whole);
    };
    const struct {
        const char* what;
        double size;
        QFont::Weight weight;
        std::function<std::unique_ptr<QWidget>()> make;
        bool oneLine; // sized to its text
    } cases[] = {
        {"text button", 12.5, QFont::Medium,
         [&] { return std::make_unique<TextButton>(text, kitFont(12.5, QFont::Medium)); }, true},
        {"label", 12.5, QFont::Medium,
         [&] { return std::make_unique<FineLabel>(text, kitFont(12.5, QFont::Medium)); }, true},
        {"hint", 11.5, QFont::Normal, [&] { return std::make_unique<Hint>(text); }, false},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<QWidget> widget = c.make();
        const double drawn = inkedWidth(*widget);
        // The tolerance tells a half size from its rounded neighbours: 12.5 / 12 is 1.042, while
        // 13 would give 1.083 and 12 would give 1. For the hint, 11.5 / 12 is 0.958, against 0.917
        // for 11.
        EXPECT_NEAR(drawn / twelve(c.weight), c.size / 12, 0.015) << c.what;
        if (c.oneLine)
            EXPECT_GE(widget->sizeHint().width(), drawn) << c.what;
    }
}

TEST(HintTest, ALongHintWrapsInsideItsContainer) {
    QWidget container;
    container.setFixedWidth(200);
    auto* column = new QVBoxLayout(&container);
    auto* hint = new Hint(QStringLiteral("Halvea kopiert die Bilder dieses Ordners einmalig. "
                                         "Unterordner bleiben unverändert, und nichts wird "
                                         "an einen Dienst gesendet."));
    column->addWidget(hint);
    container.show();
    // The width is fixed, so only the height can give way; the hint must report the height it
    // needs when wrapped at that width.
    container.adjustSize();
    EXPECT_EQ(container.width(), 200);
    EXPECT_LE(hint->width(), 200);
    // Taller than three lines proves that the text wrapped, not that it was cut at the container's
    // edge.
    EXPECT_GT(hint->height(), 3 * hint->fontMetrics().height());
}

class ThumbTest : public OpenedStudioTest {};

TEST_F(ThumbTest, StoredTrashedMissingAndAbsentPictures) {
    // Runs before the first picture is stored.
    studio->files.prepare();
    const QByteArray bytes =
        PictureFixtures::encoded(PictureFixtures::bands(60, 40, {Qt::red, Qt::blue}), "png");
    Picture stored = picture(QStringLiteral("p1"));
    stored.file = studio->files.store(bytes);
    Picture trashed = picture(QStringLiteral("p2"));
    trashed.file = studio->files.store(bytes);
    Picture missing = picture(QStringLiteral("p3"));
    missing.file = QStringLiteral("9C1B7D5E-0000-4000-8000-000000000003.png");
    studio->state.pictures = {stored, missing};
    // The second picture is in the removed list alone, so it can be found only as a trashed one.
    studio->state.removed = QList<RemovedPicture>{RemovedPicture{trashed, 1, false}};

    EXPECT_EQ(Thumb::image(*studio, QStringLiteral("p1"), false).size(), QSize(60, 40));
    EXPECT_FALSE(Thumb::image(*studio, QStringLiteral("p2"), true).isNull());
    // A known picture without its file, an unknown id and no id at all end alike, in a null image.
    EXPECT_TRUE(Thumb::image(*studio, QStringLiteral("p3"), false).isNull());
    EXPECT_TRUE(Thumb::image(*studio, QStringLiteral("unbekannt"), false).isNull());
    EXPECT_TRUE(Thumb::image(*studio, std::nullopt, false).isNull());

    // The file comes back: the next painting finds it.
    QFile back(studio->files.url(missing));
    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    back.write(bytes);
    back.close();
    EXPECT_FALSE(Thumb::image(*studio, QStringLiteral("p3"), false).isNull());

    // Painted: the picture fills the tile; without one the placeholder shows.
    const auto centre = [&](std::optional<QString> id) {
        Thumb tile(*studio, std::move(id), 10, false);
        tile.setPalette(Ink::palette(false));
        tile.resize(60, 40);
        // The tile has the picture's own 60 by 40, so 15, 20 is the middle of the red left half;
        // the true centre is where red meets blue.
        return tile.grab().toImage().pixelColor(15, 20);
    };
    EXPECT_EQ(centre(QStringLiteral("p1")).rgb(), QColor(Qt::red).rgb());
    EXPECT_NE(centre(std::nullopt).rgb(), QColor(Qt::red).rgb());
}

// The largest difference of one channel between two images of one size.
int channelDistance(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

TEST(ThumbDrawingTest, AKeptDrawingHasThePixelsOfOneMadeAfresh) {
    const struct {
        QRectF frame;
        double radius;
        bool dark;
        double pixelRatio; // of the symbol
        double scale;      // of the image drawn into
    } cases[] = {
        // Two sizes one after the other, each with its own drawing.
        {{4, 6, 60, 40}, 10, false, 1, 1},
        {{4, 6, 90, 60}, 10, false, 1, 1},
        {{4, 6, 60, 40}, 10, true, 1, 1},
        {{4, 6, 60, 40}, 0, false, 1, 1},
        {{3, 2, 60, 40}, 10, false, 2, 2},
        // Half a point is a whole pixel at twice the density.
        {{1.5, 0.5, 60, 40}, 10, true, 2, 2},
        // Rendered into an image of another ratio than the screen's; the same pixels as the
        // first case's frame, with rounder corners.
        {{3, 2, 60, 40}, 10, false, 1, 2},
        {{4, 6, 30, 20}, 10, false, 1, 2},
        {{2, 2, 61.5, 40.25}, 6, true, 1.5, 1.5},
        // Off the pixel grid: drawn where it is, not a kept drawing moved onto the grid.
        {{4.5, 6.25, 60, 40}, 10, false, 1, 1},
        {{3.25, 2, 60, 40}, 10, true, 2, 2},
        // The columns of a grid whose width does not divide evenly, one after the other.
        {{8 + 2.0 / 3, 3, 30 + 2.0 / 3, 20}, 10, false, 1, 1},
        {{46 + 1.0 / 3, 3, 30 + 2.0 / 3, 20}, 10, false, 1, 1},
        // The thumb of the rename sheet.
        {{16, 59, 59, 40}, 7, false, 2, 2},
    };
    const auto ground = [](const auto& c) {
        QImage image((QSizeF(c.frame.right() + 2, c.frame.bottom() + 2) * c.scale).toSize(),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.scale);
        image.fill(c.dark ? QColor(28, 27, 26) : QColor(246, 243, 236));
        return image;
    };
    // Three times through the table: the first makes the drawings, the second finds them kept,
    // the third for a painter that smooths its edges already, as the board's does.
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& c : cases) {
            QImage drawn = ground(c);
            QPainter onto(&drawn);
            onto.setRenderHint(QPainter::Antialiasing, pass == 2);
            Thumb::draw(onto, c.frame, QImage(), c.radius, c.dark, c.pixelRatio);
            onto.end();

            // A recording keeps the drawing calls themselves: played back, it is the
            // placeholder drawn afresh.
            QPicture recording;
            QPainter recorder(&recording);
            Thumb::draw(recorder, c.frame, QImage(), c.radius, c.dark, c.pixelRatio);
            recorder.end();
            QImage fresh = ground(c);
            QPainter player(&fresh);
            player.drawPicture(0, 0, recording);
            player.end();

            // Within rounding: a layer is blended once where strokes blend one over another,
            // and where the border's strokes meet, their coverage shifts by a level with where
            // they lie.
            EXPECT_LE(channelDistance(drawn, fresh), 2)
                << "pass " << pass << ", frame " << c.frame.x() << ' ' << c.frame.y() << ' '
                << c.frame.width() << 'x' << c.frame.height() << ", radius " << c.radius
                << ", dark " << c.dark << ", ratio " << c.pixelRatio << ", scale " << c.scale;
        }
    }
}

} // namespace

// The chrome's padding holds in a multi-line field once it is shown and after its text is
// replaced.
TEST(FieldBoxTest, TextStartsInsideThePadding) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QPlainTextEdit(&window);
    fieldBox(text);
    layout->addWidget(text);
    window.resize(300, 200);
    window.show();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // The cursor's rectangle is relative to the viewport, while the padding counts from the
        // edge of the whole field, so the point is mapped first.
        const QPoint start = text->viewport()->mapTo(text, text->cursorRect().topLeft());
        EXPECT_GE(start.x(), 9);
        EXPECT_GE(start.y(), 9);
    };
    check("shown");
    text->setPlainText(QStringLiteral("Warmes Abendlicht"));
    // Puts the cursor before the first character, so its rectangle marks where the text begins.
    text->moveCursor(QTextCursor::Start);
    check("after new text");
}
