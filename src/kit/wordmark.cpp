/*
 * Paints a fixed word with two round dots above its end, placed from the measured size of the
 * text. The constructor sets font_ once, and sizeHint() and paintEvent() both measure with it, so
 * the space asked for and the drawing agree.
 */
#include "kit/wordmark.h"

#include "kit/ink.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QString word = QStringLiteral("halvea");

QSizeF textSize(const QFont& font) {
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(word), metrics.height());
}

} // namespace

Wordmark::Wordmark(QWidget* parent) : QWidget(parent) {
    font_ = font();
    font_.setPixelSize(24);
    font_.setWeight(QFont::Black);
    font_.setLetterSpacing(QFont::AbsoluteSpacing, -0.94);
    setAccessibleName(QStringLiteral("Halvea"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Wordmark::Dots Wordmark::dots(double width, double height, double scale) {
    // std::round takes halves away from zero, std::nearbyint (the default rounding mode) to
    // even.
    const double x = std::nearbyint(std::round(2 * scale * width) - 13.5 * scale) / (2 * scale);
    const double y = height / 2 - 13;
    // The dots span x - 6 to x - 1 and x + 1 to x + 6, which leaves a gap of 2 centred on x.
    return {QRectF(x - 6, y, 5, 5), QRectF(x + 1, y, 5, 5)};
}

QSize Wordmark::sizeHint() const {
    return textSize(font_).toSize().expandedTo(QSize(1, 1));
}

void Wordmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Ink::isDark(palette());
    painter.setFont(font_);
    painter.setPen(dark ? Ink::cream() : Ink::dark());
    const QSizeF text = textSize(font_);
    const QFontMetricsF metrics(font_);
    // drawText() takes a point on the baseline, so the ascent puts the top of the line at 0.
    painter.drawText(QPointF(0, metrics.ascent()), word);

    const Dots placed = dots(text.width(), text.height(), devicePixelRatioF());
    QPainterPath circles;
    circles.setFillRule(Qt::WindingFill);
    circles.addEllipse(placed.left);
    circles.addEllipse(placed.right);
    painter.fillPath(circles, Ink::bern());
}
