/*
 * Paints a line of text with an optional symbol and asks the layout for just the room both need.
 * sizeHint() and paintEvent() each give the symbol a square as high as the font plus symbolGap, so
 * the two must change together.
 */
#include "kit/link_button.h"

#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/symbols.h"

#include <QPainter>

namespace {
constexpr int symbolGap = 4;
} // namespace

LinkButton::LinkButton(const QString& text, double pixelSize, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setFont(kitFont(pixelSize, QFont::Normal));
    setFocusPolicy(Qt::TabFocus);
    watchInput();
    setCursor(Qt::PointingHandCursor);
    // Repaints the button as the pointer enters or leaves, which the underline in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkButton::setSymbol(const QString& name, bool leading) {
    symbol_ = name;
    leading_ = leading;
    // The size policy is fixed, so the layout must ask sizeHint() again when a symbol comes or
    // goes; update() covers a change that leaves the size as it was.
    updateGeometry();
    update();
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2;
    if (!symbol_.isEmpty())
        width += metrics.height() + symbolGap;
    return QSize(width, metrics.height() + 4);
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::Link);
    if (!isEnabled())
        colour = Ink::faded(colour, 0.4);
    else if (isDown())
        colour = Ink::faded(colour, 0.65);
    QFont shown = font();
    shown.setUnderline(isEnabled() && (underMouse() || showsFocus(this)));
    painter.setFont(shown);
    painter.setPen(colour);

    const QFontMetrics metrics(shown);
    QRect words = rect();
    if (!symbol_.isEmpty()) {
        const int side = metrics.height();
        const QImage drawn = Symbols::image(symbol_, side * 0.8, colour, devicePixelRatioF());
        const QSizeF size = drawn.deviceIndependentSize();
        // The symbol is centred in its square by the size it was really drawn at. With a width of
        // 100, a side of 20 and a symbol 16 wide, a leading one starts at 1 + 2 = 3 and a trailing
        // one at 80 + 2 = 82.
        const double x = leading_ ? 1 : width() - side + (side - size.width()) / 2;
        painter.drawImage(
            QPointF(leading_ ? x + (side - size.width()) / 2 : x, (height() - size.height()) / 2),
            drawn);
        if (leading_)
            words.setLeft(side + symbolGap);
        else
            words.setRight(width() - side - symbolGap);
    }
    painter.drawText(words, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, words.width()));
}
