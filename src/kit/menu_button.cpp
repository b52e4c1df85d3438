/*
 * Draws a text button with a chevron and, when clicked, pops up a menu that it owns as its child.
 * sizeHint() and paintEvent() share one split of the width (padding, text, 6 pixels, chevron,
 * padding), so a change to one needs the same change in the other.
 */
#include "kit/menu_button.h"

#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/symbols.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int padding = 8;
constexpr int chevronSide = 10;
} // namespace

MenuButton::MenuButton(const QString& text, double pixelSize, QWidget* parent)
    : QAbstractButton(parent), menu_(new QMenu(this)) {
    setText(text);
    setAccessibleName(text);
    setFont(kitFont(pixelSize, QFont::Normal));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MenuButton::open);
}

void MenuButton::open() {
    if (menu_->isEmpty())
        return;
    // Dressed at each opening, so that the menu follows the palette the button has now.
    dressMenu(menu_, palette());
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize MenuButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(padding + metrics.horizontalAdvance(text()) + 6 + chevronSide + padding,
                 std::max(metrics.height() + 6, 22));
}

void MenuButton::paintEvent(QPaintEvent*) {
    const bool dark = Ink::isDark(palette());
    const QColor primary = Ink::primary(dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An open menu counts as pressed, since isDown() is false again once the click is done; a
    // disabled button fades further, whatever its menu does.
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isDown() || menu_->isVisible())
        painter.setOpacity(0.65);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, Ink::faded(primary, underMouse() && isEnabled() ? 0.115 : 0.064));
    painter.setPen(primary);
    painter.setFont(font());
    // At a width of 100 the words get 100 - 16 - 6 - 10 = 68 pixels from x = 8 and end at 76; the
    // chevron's square starts at 82, 6 pixels further on.
    const QRect words(padding, 0, width() - 2 * padding - 6 - chevronSide, height());
    painter.drawText(words, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, words.width()));
    const QImage chevron = Symbols::image(QStringLiteral("chevron.up.chevron.down"), chevronSide,
                                          primary, devicePixelRatioF());
    const QSizeF side = chevron.deviceIndependentSize();
    painter.drawImage(QPointF(width() - padding - chevronSide + (chevronSide - side.width()) / 2,
                              (height() - side.height()) / 2),
                      chevron);
}
