/*
 * Keeps a window fitted round a panel of fixed width. The setters for content size and shadow, and
 * open(), store their values and end in reposition(), which derives margins, window size and
 * position from them. A resize then lays the edge widget over the panel and sets or clears the
 * mask. The window itself paints shadow and background, the content lies in the layout, and the
 * edge is on top of both. setShadow() belongs before the first show.
 */
#include "shell/popover.h"

#include "kit/ink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Lies over the content: cuts its corners round and draws the edge, which the content would
// otherwise paint over.
class Edge final : public QWidget {
public:
    explicit Edge(QWidget* parent) : QWidget(parent) {
        // This widget covers the whole panel, so clicks have to pass through it to the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so that a pen one pixel wide, centred on the path, fills whole
        // pixels; the radius shrinks by the same half.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(rect());
        outside = outside.subtracted(rounded(QRectF(rect()), Popover::radius));
        // The window's own pixels: what lies outside the corners becomes see-through. Where
        // nothing composites, the window's shape cuts them off instead.
        if (static_cast<const Popover*>(parentWidget())->shadow()) {
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(outside, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const bool dark = Ink::isDark(palette());
        painter.setPen(QPen(Ink::faded(Ink::primary(dark), dark ? 0.28 : 0.22), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded(body, Popover::radius - 0.5));
    }
};

} // namespace

Popover::Popover(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      edge_(new Edge(this)) {
    setObjectName(QStringLiteral("popover"));
    setWindowTitle(QStringLiteral("Halvea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFixedSize(width, 0);
}

void Popover::setContent(QWidget* content) {
    // Handing in the current content again must not delete it.
    if (content_ == content)
        return;
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // Deletion waits for the event loop, so content can be replaced from one of its own signal
        // handlers.
        content_->deleteLater();
    }
    content_ = content;
    if (content_)
        layout()->addWidget(content_);
    // A widget that becomes a child here is stacked above its siblings and would cover the edge.
    edge_->raise();
}

void Popover::setContentSize(QSize size) {
    // Only the height counts; the width asked for is ignored.
    contentSize_ = QSize(width, size.height());
    reposition();
}

void Popover::open(const QRect& anchor, QPoint click, const QRect& area) {
    anchor_ = anchor;
    click_ = click;
    area_ = area;
    placed_ = true;
    reposition();
    show();
}

QRect Popover::panelGeometry() const {
    return QRect(pos() + QPoint(margins_.left(), margins_.top()), contentSize_);
}

// Each margin is the free space between panel and area, from 0 to 14 pixels with a shadow. A 376 ×
// 284 panel at (1544, 30) in an area from (0, 30) to (1919, 1079) touches the top and right edges,
// so the margins are 14 left, 0 top, 0 right and 14 bottom. The window becomes 390 × 298 and moves
// to (1530, 30), which leaves the panel where place() put it.
void Popover::reposition() {
    const int full = shadow_ ? shadowMargin : 0;
    margins_ = QMargins(full, full, full, full);
    QPoint panel;
    if (placed_) {
        panel = place(contentSize_, anchor_, click_, area_);
        if (!area_.isEmpty()) {
            const QRect at(panel, contentSize_);
            const auto room = [full](int free) { return std::clamp(free, 0, full); };
            margins_ =
                QMargins(room(at.left() - area_.left()), room(at.top() - area_.top()),
                         room(area_.right() - at.right()), room(area_.bottom() - at.bottom()));
        }
    }
    layout()->setContentsMargins(margins_);
    setFixedSize(contentSize_.grownBy(margins_));
    if (placed_)
        move(panel - QPoint(margins_.left(), margins_.top()));
}

bool Popover::compositing() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true; // Wayland compositors always composite; offscreen keeps the alpha
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns this selection while it runs.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The 1 asks only for an atom that already exists, so the query does not create the name.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    // The caller owns xcb replies and releases them with free(), which also accepts the null of a
    // failed request.
    free(owner);
    free(atom);
    return owned;
}

void Popover::setShadow(bool shadow) {
    shadow_ = shadow;
    // Only before the window first shows: the window system fixes it then.
    setAttribute(Qt::WA_TranslucentBackground, shadow);
    reposition();
}

QPoint Popover::place(QSize size, const QRect& anchor, QPoint click, const QRect& area) {
    // Without an anchor, one pixel at the click stands in for it, so the rest needs no separate
    // case.
    const QRect at = anchor.isEmpty() ? QRect(click, QSize(1, 1)) : anchor;
    QPoint p;
    if (!area.isEmpty() && at.right() < area.left()) {
        // A panel at the left edge: the popover's left edge meets it.
        const bool low = at.center().y() > area.center().y();
        // QRect's right() and bottom() are the last pixels inside, hence the + 1. With an anchor
        // bottom of 1070 and a height of 284 the top is 787, and both end on row 1070.
        p = QPoint(at.right() + 1, low ? at.bottom() + 1 - size.height() : at.top());
    } else if (!area.isEmpty() && at.left() > area.right()) {
        const bool low = at.center().y() > area.center().y();
        p = QPoint(at.left() - size.width(), low ? at.bottom() + 1 - size.height() : at.top());
    } else {
        // Above a tray in the lower half, so that a bottom panel keeps the bottom edge.
        const bool low = !area.isEmpty() && at.center().y() > area.center().y();
        p = QPoint(at.center().x() - size.width() / 2,
                   low ? at.top() - size.height() : at.bottom() + 1);
    }
    if (area.isEmpty())
        return p;
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow. A popover larger than the area therefore starts at its left or top edge and
    // runs over the opposite one.
    p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return p;
}

QRect Popover::areaFor(const QList<Screen>& screens, const QRect& anchor, QPoint click) {
    const QPoint where = anchor.isEmpty() ? click : anchor.center();
    for (const Screen& screen : screens)
        if (screen.geometry.contains(where))
            return screen.available;
    // With no screens the result is empty, which place() takes as no limit.
    return screens.isEmpty() ? QRect() : screens.first().available;
}

bool Popover::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        Q_EMIT deactivated();
    return QWidget::event(event);
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT hidden();
}

void Popover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without a shadow the margins are 0 and the panel fills the window. The mask is made of whole
    // pixels, so its corners are stepped, not smooth.
    const QRect panel(QPoint(margins_.left(), margins_.top()), contentSize_);
    edge_->setGeometry(panel);
    edge_->raise();
    if (shadow_)
        clearMask();
    else
        setMask(QRegion(rounded(QRectF(panel), radius).toFillPolygon().toPolygon()));
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(QPoint(margins_.left(), margins_.top()), contentSize_);
    if (shadow_) {
        // Source mode replaces the old pixels, alpha included; drawing transparent over them would
        // leave them as they are.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Rings of faint black that add up towards the panel, a little lower than it.
        painter.setPen(Qt::NoPen);
        // A pixel directly beside the panel lies in all 14 rings, which add up to about 24 %
        // black, while one at the outer border lies in a single ring. Intersecting with the
        // window's rectangle ends the rings at a side whose margin is smaller.
        for (int ring = shadowMargin; ring > 0; --ring) {
            painter.setBrush(QColor(0, 0, 0, 5));
            painter.drawPath(rounded(
                panel.adjusted(-ring, -ring + 3, ring, ring + 3) & QRectF(rect()), radius + ring));
        }
    }
    painter.fillPath(rounded(panel, radius), palette().color(QPalette::Window));
}
