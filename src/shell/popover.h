#pragma once

#include "kit/kit.h"

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

// The window that holds the whole interface: frameless, on top, 376 wide, with the palette of
// the user's appearance, an edge of one pixel, rounded corners and, where a compositor draws
// translucent windows, a shadow. It reports losing the activation and being hidden; deciding
// what follows is the shell's.
class Popover : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = panelWidth;
    static constexpr int radius = 10;
    // Room around the panel for the shadow, where there is one; none on a side where the panel
    // meets the edge of its area, which a window manager keeps the whole window inside.
    static constexpr int shadowMargin = 14;

    // A screen as the popover sees it: all of it, and the part that panels leave free.
    struct Screen {
        QRect geometry;
        QRect available;
    };

    explicit Popover(QWidget* parent = nullptr);

    // Replaces the content; the previous one is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Resizes to the content's size; once placed, the edge that faces the tray stays where it
    // is and the window stays inside the area it opened in.
    void setContentSize(QSize size);
    QSize contentSize() const { return contentSize_; }

    // Shows the popover at the tray icon's `anchor`, or at the `click` where the tray does not
    // tell, inside `area`.
    void open(const QRect& anchor, QPoint click, const QRect& area);
    // Where the panel (without the shadow) lies on screen.
    QRect panelGeometry() const;

    // Whether translucent windows are drawn by a compositor; decides the shadow.
    static bool compositing();
    void setShadow(bool shadow);
    bool shadow() const { return shadow_; }

    // Where a panel of `size` opens: beside the anchor on the side that faces the free area
    // (under a top panel, above a bottom panel, right of a left panel, left of a right one),
    // else at the point of the click, and kept inside `area`.
    static QPoint place(QSize size, const QRect& anchor, QPoint click, const QRect& area);
    // The free area of the screen that holds the anchor, else the click; the first screen's
    // when neither lies on a screen.
    static QRect areaFor(const QList<Screen>& screens, const QRect& anchor, QPoint click);

Q_SIGNALS:
    void deactivated();
    void hidden();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sizes and places the window around the panel.
    void reposition();

    QMargins margins_;
    QWidget* content_ = nullptr;
    QWidget* edge_;
    QSize contentSize_{width, 0};
    bool shadow_ = false;
    bool placed_ = false;
    QRect anchor_;
    QPoint click_;
    QRect area_;
};
