/*
 * Covers how the tray's look is chosen and drawn, and how a picture preview is sized and shown.
 * The StatusLook tests and the size test call static functions with plain values. The last test
 * runs the whole shell: a preview either reports a problem and leaves the popover open, or
 * replaces the popover with a window that is later hidden and reused.
 */
#include "menubar_fixture.h"

#include "controller/studio.h"
#include "shell/preview_window.h"
#include "support/picture_fixtures.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Symbol and tooltip rank the same inputs differently. The last row sets all three: the symbol
// follows busy, the tooltip shows the problem, and the trial text appears only when neither is
// present.
TEST(StatusLookTest, TheImagePutsBusyFirstTheTooltipTheProblem) {
    const QString busy = QStringLiteral("Am Tapeziere …");
    const QString problem = QStringLiteral("Keine Internetverbindung.");
    const struct {
        QString busy, problem;
        bool trial;
        QString symbol, tooltip;
    } cases[] = {
        {{}, {}, false, {}, QStringLiteral("Halvea · Hintergrundbilder")},
        {{}, {}, true, {}, QStringLiteral("Halvea · Testprofil")},
        {busy, {}, false, QStringLiteral("sparkles"), busy},
        {{}, problem, false, QStringLiteral("exclamationmark.circle"), problem},
        {busy, problem, true, QStringLiteral("sparkles"), problem},
    };
    for (const auto& c : cases) {
        const StatusLook look = StatusLook::of(c.busy, c.problem, c.trial);
        EXPECT_EQ(look.symbol, c.symbol) << c.busy.toStdString() << c.problem.toStdString();
        EXPECT_EQ(look.tooltip, c.tooltip) << c.busy.toStdString() << c.problem.toStdString();
    }
}

TEST(StatusLookTest, EachImageIsAMaskInTheTraySizes) {
    QList<QImage> drawn;
    for (const QString& symbol :
         {QString(), QStringLiteral("sparkles"), QStringLiteral("exclamationmark.circle")}) {
        const QIcon icon = StatusLook::icon(symbol, Qt::black);
        EXPECT_TRUE(icon.isMask());
        EXPECT_EQ(icon.availableSizes(),
                  (QList<QSize>{QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)}));
        // A mask carries its shape in the alpha channel, so the loop counts pixels more than half
        // opaque. One common format also lets the images be compared below.
        const QImage image = icon.pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 10) << symbol.toStdString();
        drawn << image;
    }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
}

// The limits are 0.8 * 1440 = 1152 wide and 0.8 * 875 = 700 high, and the smaller scale wins. For
// 4000x3000 that is min(0.288, 0.2333), giving 933.33x700; for 3000x1000 it is min(0.384, 0.7),
// giving 1152x384. An empty picture yields an empty size.
TEST(PreviewWindowTest, APictureTakesAtMostEightyPercentOfTheArea) {
    const struct {
        QSize picture;
        QSizeF area, expected;
    } cases[] = {
        {{4000, 3000}, {1440, 875}, {4000 * 700.0 / 3000, 700}}, // bound by the height
        {{3000, 1000}, {1440, 875}, {1152, 384}},                // bound by the width
        {{10, 10}, {1440, 875}, {700, 700}},                     // enlarged
        {{0, 0}, {1440, 875}, {0, 0}},
    };
    for (const auto& c : cases) {
        const QSizeF size = PreviewWindow::contentSize(c.picture, QRectF(QPointF(0, 0), c.area));
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-9) << c.picture.width();
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-9) << c.picture.width();
    }
    // toSize() rounds to whole pixels, so 933.33 becomes 933.
    const QSizeF shown = PreviewWindow::contentSize({4000, 3000}, QRectF(0, 0, 1440, 875));
    EXPECT_EQ(shown.toSize(), QSize(933, 700));
}

TEST_F(MenubarTest, APreviewOpensAWindowAndAnUnreadableFileIsReported) {
    Menubar& shell = opened();
    const QString file = temp.filePath(QStringLiteral("Berg.png"));
    {
        // The inner scope closes the file, so the whole PNG is on disk before the preview reads
        // it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(PictureFixtures::encoded(PictureFixtures::bands(40, 10, {Qt::blue}), "png"));
    }

    // The failing preview comes first, while no window exists yet, so a null previewWindow() shows
    // that none was made for it.
    runTask(shell.preview(temp.filePath(QStringLiteral("fehlt.png"))));
    EXPECT_EQ(shell.studio().problem, QStringLiteral("Datei nicht lesbar."));
    EXPECT_FALSE(shell.previewWindow());
    EXPECT_TRUE(popoverShown());

    runTask(shell.preview(file));
    PreviewWindow* window = shell.previewWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(popoverShown());
    EXPECT_EQ(window->windowTitle(), shell.studio().current().title);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The small picture is enlarged to fit, yet picture() keeps its own 40x10. On an area of
    // 800x800, for example, the window would be 640x160.
    EXPECT_EQ(window->size(), PreviewWindow::contentSize({40, 10}, area).toSize());
    EXPECT_EQ(window->picture().size(), QSize(40, 10));

    // Losing the activation or opening the popover puts it away; the window is kept.
    QEvent away(QEvent::WindowDeactivate);
    // Sending the event directly delivers it at once and does not depend on a window manager
    // changing the focus.
    QCoreApplication::sendEvent(window, &away);
    EXPECT_FALSE(window->isVisible());
    runTask(shell.preview(file));
    // The same pointer as before shows that the hidden window was reused, not replaced.
    EXPECT_EQ(shell.previewWindow(), window);
    EXPECT_TRUE(window->isVisible());
    shell.showMenu();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shell.previewWindow(), window);
}

} // namespace
