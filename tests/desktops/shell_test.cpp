#include "desktop_session.h"
#include "support/print_qt.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

// The built application's status window and popover on real desktops, photographed.
#ifdef HALVEA_EXECUTABLE

namespace {

// A mapped top-level X window of the application, where it lies on the root window.
struct Shown {
    QString id;
    QRect frame;
};

// The application's viewable windows that carry its name: the status window is the 32 × 32
// one, the popover the wide one, a tray icon a smaller one inside the tray.
QList<Shown> halveaWindows(const DesktopSession& session) {
    static const QRegularExpression line(
        QStringLiteral("(0x[0-9a-f]+) \"Halvea\": \\(\"halvea\" \"[^\"]*\"\\)\\s+(\\d+)x(\\d+)"
                       "[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    const DesktopSession::Ran tree = session.run(
        QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, 10000);
    QList<Shown> shown;
    for (const QRegularExpressionMatch& found : line.globalMatch(QString::fromUtf8(tree.output))) {
        const DesktopSession::Ran state = session.run(
            QStringLiteral("xwininfo"), {QStringLiteral("-id"), found.captured(1)}, 10000);
        if (!state.output.contains("IsViewable"))
            continue;
        shown << Shown{found.captured(1),
                       QRect(found.captured(4).toInt(), found.captured(5).toInt(),
                             found.captured(2).toInt(), found.captured(3).toInt())};
    }
    return shown;
}

std::string text(const QRect& frame) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y())
        .toStdString();
}

std::optional<QRect> squareOf(const QList<Shown>& shown) {
    for (const Shown& window : shown) {
        if (window.frame.size() == QSize(32, 32))
            return window.frame;
    }
    return std::nullopt;
}

// The icon a tray embeds: smaller than the status window.
std::optional<QRect> iconOf(const QList<Shown>& shown) {
    for (const Shown& window : shown) {
        if (window.frame.width() > 1 && window.frame.width() < 32 && window.frame.height() < 32)
            return window.frame;
    }
    return std::nullopt;
}

std::optional<QRect> popoverOf(const QList<Shown>& shown) {
    for (const Shown& window : shown) {
        if (window.frame.width() >= 376)
            return window.frame;
    }
    return std::nullopt;
}

// Waits until `done` holds for the application's windows; what they were last when not.
QString awaitWindows(const DesktopSession& session,
                     const std::function<bool(const QList<Shown>&)>& done, int timeoutMs = 60000) {
    const QDeadlineTimer deadline(timeoutMs);
    QString seen;
    while (true) {
        const QList<Shown> shown = halveaWindows(session);
        if (done(shown))
            return {};
        seen.clear();
        for (const Shown& window : shown)
            seen += window.id + u' ' + QString::fromStdString(text(window.frame)) +
                    QStringLiteral("; ");
        if (deadline.hasExpired())
            return seen.isEmpty() ? QStringLiteral("no window shown") : seen;
        QThread::msleep(250);
    }
}

// The share of light pixels in `area` of a photograph: the status window and the popover are
// light, GNOME's desktop and panels dark.
double lightShare(const QImage& shot, const QRect& area) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area & image.rect();
    if (inside.isEmpty())
        return 0;
    qint64 light = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            light += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
        }
    return double(light) / double(area.width() * area.height());
}

// Keeps a photograph where HALVEA_DESKTOP_SHOTS names a folder, for a person to look at.
void keep(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("HALVEA_DESKTOP_SHOTS");
    if (!folder.isEmpty())
        shot.save(folder + u'/' + name + QStringLiteral(".png"));
}

// A click at a person's pace: a click within 0.35 s after the popover closed on losing the
// activation counts as the click that made it lose it.
bool click(const DesktopSession& session, QPoint at) {
    QThread::sleep(1);
    return session
               .run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")})
               .exitCode == 0;
}

// The popover's panel as a photograph shows it under the status window: the light run down a
// column just inside the square's right edge gives its top and bottom, the run along a row
// just under its top its left and right. None where that column is dark under the square.
std::optional<QRect> photographedPanel(const QImage& shot, const QRect& square) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const auto light = [&image](int x, int y) {
        if (!image.rect().contains(x, y))
            return false;
        const QRgb pixel = image.pixel(x, y);
        return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
    };
    const int column = square.right() - 4;
    int top = square.bottom() + 1;
    // The panel's edge is a line of one pixel, a little darker.
    while (top <= square.bottom() + 4 && !light(column, top))
        ++top;
    if (!light(column, top))
        return std::nullopt;
    int bottom = top;
    while (light(column, bottom + 1))
        ++bottom;
    const int row = top + 5;
    int left = column, right = column;
    while (light(left - 1, row))
        --left;
    while (light(right + 1, row))
        ++right;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// GNOME on Wayland without a tray: on the shell's Xwayland the status window sits at the top
// right below the top bar and the popover opens whole, right-aligned under it, as on X11.
TEST(ShellOnGnomeWayland, TheSquareSitsTopRightAndThePopoverOpensWholeUnderIt) {
    DesktopSession session;
    REQUIRE_DESKTOP(([&]() -> std::optional<QString> {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("xdotool is not installed");
        return session.startGnomeShell(true);
    }()));
    const QRect screen(0, 0, 1280, 720);
    const QImage empty = session.gnomeScreenshot();
    keep(empty, QStringLiteral("gnome-wayland-0-empty"));

    // A fresh home: the first run opens the popover by itself.
    QProcess* halvea = session.start(QStringLiteral(HALVEA_EXECUTABLE), {});
    std::optional<QRect> square;
    const auto both = [&](const QList<Shown>& shown) {
        square = squareOf(shown);
        return square && popoverOf(shown);
    };
    ASSERT_EQ(awaitWindows(session, both), QString())
        << session.reason(halvea, QStringLiteral("halvea")).toStdString();
    EXPECT_EQ(square->right(), screen.right()) << text(*square);
    // Below the top bar, which holds the rest of the first row.
    EXPECT_GT(square->top(), 0) << text(*square);
    EXPECT_LT(square->top(), 64) << text(*square);

    // Whole, right-aligned under the square: within a pixel or two of the edge line and the
    // rounded corners.
    const auto underTheSquare = [&](const QImage& shot) {
        const std::optional<QRect> panel = photographedPanel(shot, *square);
        ASSERT_TRUE(panel) << "no popover under the square";
        EXPECT_LE(std::abs(panel->right() - square->right()), 2) << text(*panel);
        EXPECT_LE(std::abs(panel->top() - (square->bottom() + 1)), 3) << text(*panel);
        EXPECT_LE(std::abs(panel->width() - 376), 4) << text(*panel);
        EXPECT_GT(panel->height(), 100) << text(*panel);
        EXPECT_TRUE(screen.contains(*panel)) << text(*panel);
    };
    const auto closed = [](const QList<Shown>& shown) {
        return squareOf(shown) && !popoverOf(shown);
    };
    // The window may still move once it shows.
    QThread::sleep(1);
    const QImage opened = session.gnomeScreenshot();
    keep(opened, QStringLiteral("gnome-wayland-1-first-run"));
    EXPECT_LT(lightShare(empty, *square), 0.1);
    EXPECT_GT(lightShare(opened, *square), 0.5) << "the square does not show";
    underTheSquare(opened);

    // A click on the square closes the popover, the next opens it again, a third closes it.
    ASSERT_TRUE(click(session, square->center()));
    ASSERT_EQ(awaitWindows(session, closed), QString());
    ASSERT_TRUE(click(session, square->center()));
    ASSERT_EQ(awaitWindows(session, both), QString());
    QThread::sleep(1);
    const QImage reopened = session.gnomeScreenshot();
    keep(reopened, QStringLiteral("gnome-wayland-2-clicked"));
    underTheSquare(reopened);

    ASSERT_TRUE(click(session, square->center()));
    EXPECT_EQ(awaitWindows(session, closed), QString());
    const QImage shut = session.gnomeScreenshot();
    keep(shut, QStringLiteral("gnome-wayland-3-closed"));
    EXPECT_FALSE(photographedPanel(shut, *square));
    EXPECT_GT(lightShare(shut, *square), 0.5);
}

// At login a panel may start after the application, and it may restart: its tray takes the
// item over, and the status window comes back when it goes.
TEST(ShellOnX11, ATrayThatStartsLaterTakesTheItemOverAndTheWindowReturnsWhenItEnds) {
    DesktopSession session;
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    REQUIRE_DESKTOP(([&]() -> std::optional<QString> {
        if (trayer.isEmpty())
            return QStringLiteral("trayer is not installed");
        if (auto failed = session.startBus())
            return failed;
        return session.startXvfb(800, 600);
    }()));
    QProcess* halvea = session.start(QStringLiteral(HALVEA_EXECUTABLE), {});
    const auto squareAtTopRight = [](const QList<Shown>& shown) {
        const std::optional<QRect> square = squareOf(shown);
        return square && square->topRight() == QPoint(799, 0);
    };
    // The tray is a bottom panel of 24 pixels.
    const auto inTray = [](const QList<Shown>& shown) {
        const std::optional<QRect> icon = iconOf(shown);
        return !squareOf(shown) && icon && icon->top() >= 600 - 24;
    };
    ASSERT_EQ(awaitWindows(session, squareAtTopRight), QString())
        << session.reason(halvea, QStringLiteral("halvea")).toStdString();

    const QStringList panel{QStringLiteral("--edge"),      QStringLiteral("bottom"),
                            QStringLiteral("--align"),     QStringLiteral("right"),
                            QStringLiteral("--widthtype"), QStringLiteral("request"),
                            QStringLiteral("--height"),    QStringLiteral("24")};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the tray starts" : "the tray starts again");
        QProcess* tray = session.start(trayer, panel);
        EXPECT_EQ(awaitWindows(session, inTray), QString())
            << session.reason(tray, QStringLiteral("trayer")).toStdString();
        ::kill(pid_t(tray->processId()), SIGTERM);
        ASSERT_TRUE(tray->waitForFinished(30000));
        EXPECT_EQ(awaitWindows(session, squareAtTopRight), QString());
    }
    EXPECT_EQ(halvea->state(), QProcess::Running)
        << session.reason(halvea, QStringLiteral("halvea")).toStdString();
}

} // namespace

#endif
