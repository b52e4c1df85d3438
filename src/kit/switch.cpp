/*
 * Paints a label with a sliding switch beside it. The drawing takes both the knob's place and the
 * groove's colour from knob_; the checked state only sets the value that knob_ goes to. A user's
 * toggle arrives in nextCheckState() and slides there, while a value set from code arrives in
 * checkStateSet() and jumps. Each new value of the animation is copied into knob_ and repaints the
 * switch.
 */
#include "kit/switch.h"

#include "kit/ink.h"
#include "kit/kit.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// The small switch of a settings column.
constexpr QSizeF track(26, 15);
constexpr int gap = 10;

} // namespace

Switch::Switch(const QString& text, QWidget* parent)
    : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
    setText(text);
    setAccessibleName(text);
    setCheckable(true);
    setFont(kitFont(12.5, QFont::Normal));
    setFocusPolicy(Qt::TabFocus);
    watchInput();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(120);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toDouble();
        update();
    });
}

QSize Switch::sizeHint() const {
    const QFontMetrics metrics(font());
    // A label 80 wide gives 80 + 10 + 26 + 2 = 118. paintEvent() then puts the groove at 118 - 26
    // - 1 = 91 and leaves 81 for the words, so nothing is elided at this width.
    return QSize(metrics.horizontalAdvance(text()) + gap + int(track.width()) + 2,
                 std::max(metrics.height(), int(track.height())) + 4);
}

QSize Switch::minimumSizeHint() const {
    // Leaves roughly 40 pixels for the label, which paintEvent() elides when it needs more.
    return QSize(int(track.width()) + gap + 40, sizeHint().height());
}

bool Switch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void Switch::checkStateSet() {
    // Set by the screen: no slide, the switch simply shows the value.
    animation_->stop();
    knob_ = isChecked() ? 1 : 0;
    update();
}

void Switch::nextCheckState() {
    // Read before the base class flips the state, so that the slide starts from what is on screen,
    // even in the middle of an earlier slide.
    const double from = knob_;
    QAbstractButton::nextCheckState();
    slide(from);
}

// Runs from the given place to the end that matches the checked state. Switching off with the knob
// at 0.4 goes from 0.4 to 0, and still takes the full duration.
void Switch::slide(double from) {
    animation_->stop();
    knob_ = from;
    animation_->setStartValue(from);
    animation_->setEndValue(isChecked() ? 1.0 : 0.0);
    animation_->start();
}

void Switch::paintEvent(QPaintEvent*) {
    const bool dark = Ink::isDark(palette());
    const QColor primary = Ink::primary(dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);

    const QRectF groove(width() - track.width() - 1, (height() - track.height()) / 2, track.width(),
                        track.height());
    const QRectF words(0, 0, groove.left() - gap, height());
    painter.setPen(primary);
    painter.setFont(font());
    painter.drawText(words, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, int(words.width())));

    const QColor off = Ink::faded(primary, 0.16);
    QColor on = Ink::bern();
    QColor fill = off;
    // Each channel is off + (on - off) * knob_. Alpha is blended along with the colour because the
    // off colour is a faded one.
    fill.setRgbF(float(off.redF() + (on.redF() - off.redF()) * knob_),
                 float(off.greenF() + (on.greenF() - off.greenF()) * knob_),
                 float(off.blueF() + (on.blueF() - off.blueF()) * knob_),
                 float(off.alphaF() + (on.alphaF() - off.alphaF()) * knob_));
    QPainterPath shape;
    const double radius = track.height() / 2;
    shape.addRoundedRect(groove, radius, radius);
    painter.fillPath(shape, fill);
    if (showsFocus(this)) {
        painter.setPen(QPen(Ink::faded(Ink::bern(), 0.6), 1.5));
        // The radius grows by the same 1.5 as the rectangle, which keeps the ring parallel to the
        // groove.
        painter.drawRoundedRect(groove.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }

    const double side = track.height() - 3;
    // The knob is 15 - 3 = 12 across and travels 26 - 12 - 3 = 11, so its left edge goes from 1.5
    // to 12.5 and 1.5 stays free at either end.
    const QRectF knob(groove.left() + 1.5 + (groove.width() - side - 3) * knob_, groove.top() + 1.5,
                      side, side);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(isDown() ? QColor(0xee, 0xee, 0xee) : QColor(Qt::white));
    painter.drawEllipse(knob);
}
