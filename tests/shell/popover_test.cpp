#include "kit/ink.h"
#include "shell/popover.h"
#include "support/print_qt.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const QSize panel(376, 500);
const QRect screen(0, 0, 1920, 1080);
const QRect icon(0, 0, 24, 24);

TEST(PopoverTest, ThePanelOpensBesideTheTrayInsideTheFreeArea) {
    const struct {
        const char* where;
        QRect anchor;
        QPoint click;
        QRect area;
        QSize size;
        QPoint expected;
    } cases[] = {
        // Under a top panel, pushed in from the right edge.
        {"top panel", icon.translated(1800, 2), {}, {0, 28, 1920, 1052}, panel, {1544, 28}},
        {"bottom panel", icon.translated(1000, 1054), {}, {0, 0, 1920, 1054}, panel, {823, 554}},
        // A panel that keeps no room for itself: the free area is the whole screen.
        {"bottom panel over the area", icon.translated(1000, 1054), {}, screen, panel, {823, 554}},
        {"left panel", icon.translated(8, 300), {}, {40, 0, 1880, 1080}, panel, {40, 300}},
        {"left panel, low icon",
         icon.translated(8, 1000),
         {},
         {40, 0, 1880, 1080},
         panel,
         {40, 524}},
        {"right panel", icon.translated(1888, 300), {}, {0, 0, 1880, 1080}, panel, {1504, 300}},
        {"second monitor", icon.translated(3100, 2), {}, {1920, 28, 1280, 996}, panel, {2824, 28}},
        // A tray that does not tell its place: at the click, above it on a bottom panel.
        {"click on a bottom panel", {}, {1000, 1070}, {0, 0, 1920, 1054}, panel, {812, 554}},
        {"click on a top panel", {}, {10, 10}, {0, 28, 1920, 1052}, panel, {0, 28}},
        {"taller than the area",
         icon.translated(1000, 1054),
         {},
         {0, 0, 1920, 1054},
         {376, 1200},
         {823, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Popover::place(c.size, c.anchor, c.click, c.area), c.expected) << c.where;
}

TEST(PopoverTest, TheAreaIsTheScreenOfTheTrayElseOfTheClick) {
    const QList<Popover::Screen> screens = {
        {screen, {0, 28, 1920, 1052}},
        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 990}},
    };
    EXPECT_EQ(Popover::areaFor(screens, icon.translated(3100, 2), {}), screens[1].available);
    // No geometry from the tray: the screen under the cursor, not the primary one.
    EXPECT_EQ(Popover::areaFor(screens, {}, {2500, 1010}), screens[1].available);
    EXPECT_EQ(Popover::areaFor(screens, {}, {500, 500}), screens[0].available);
    EXPECT_EQ(Popover::areaFor(screens, {}, {-50, -50}), screens[0].available);
    EXPECT_EQ(Popover::areaFor({}, {}, {5, 5}), QRect());
}

// The screens change their height by route; the edge at the tray must not move with them.
TEST(PopoverTest, ASizeChangeKeepsTheEdgeAtTheTrayAndStaysInside) {
    const QRect top(0, 28, 1920, 1052), bottom = screen;
    for (const bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "with shadow" : "without");
        Popover popover;
        popover.setShadow(shadow);
        popover.setContentSize({376, 300});
        popover.open(icon.translated(1000, 1054), {}, bottom);
        EXPECT_EQ(popover.panelGeometry(), QRect(823, 754, 376, 300));
        popover.setContentSize({376, 700});
        EXPECT_EQ(popover.panelGeometry(), QRect(823, 354, 376, 700));
        popover.setContentSize({376, 1200});
        EXPECT_EQ(popover.panelGeometry(), QRect(823, 0, 376, 1200)) << "inside the screen";

        popover.open(icon.translated(1800, 2), {}, top);
        popover.setContentSize({376, 700});
        EXPECT_EQ(popover.panelGeometry(), QRect(1544, 28, 376, 700));
        popover.setContentSize({376, 300});
        EXPECT_EQ(popover.panelGeometry(), QRect(1544, 28, 376, 300));
        // A window manager keeps the whole window inside the free area: the shadow gives way
        // where the panel meets its edge, and keeps its room elsewhere.
        EXPECT_TRUE(top.contains(popover.geometry()));
        EXPECT_EQ(popover.geometry().left(), 1544 - (shadow ? Popover::shadowMargin : 0));
        EXPECT_EQ(popover.geometry().height(), 300 + (shadow ? Popover::shadowMargin : 0));
    }
}

// The edge must show even where the content paints to its border.
TEST(PopoverTest, ThePanelHasAnEdgeRoundCornersAndAShadowWhereItCan) {
    for (const bool dark : {false, true}) {
        Popover popover;
        popover.setShadow(true);
        popover.setPalette(Ink::palette(dark));
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette red = content->palette();
        red.setColor(QPalette::Window, Qt::red);
        content->setPalette(red);
        popover.setContent(content);
        popover.setContentSize({376, 200});
        popover.show();
        const QImage drawn = popover.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const int m = Popover::shadowMargin;
        ASSERT_EQ(drawn.size(), QSize(376 + 2 * m, 200 + 2 * m));

        EXPECT_EQ(QColor(drawn.pixel(m + 188, m + 100)), QColor(Qt::red)) << "the content";
        EXPECT_NE(drawn.pixel(m + 188, m), QColor(Qt::red).rgba()) << "the edge on top of it";
        EXPECT_NE(drawn.pixel(m, m + 100), QColor(Qt::red).rgba());
        EXPECT_LT(qAlpha(drawn.pixel(m, m)), 40) << "a round corner";
        EXPECT_GT(qAlpha(drawn.pixel(m + 188, 200 + m + 4)), 20) << "a shadow below";
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    }

    // Where nothing composites, the corners are cut off by the window's shape.
    Popover plain;
    plain.setShadow(false);
    plain.setContentSize({376, 200});
    plain.show();
    EXPECT_FALSE(plain.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(plain.mask().contains(QPoint(375, 199)));
    EXPECT_TRUE(plain.mask().contains(QPoint(188, 0)));
    EXPECT_TRUE(plain.mask().contains(QPoint(188, 100)));
}

} // namespace
