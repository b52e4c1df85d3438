/*
 * Draws a faint full ring and a stronger arc over it that follows an endless animation, which runs
 * only from the show event to the hide event, so a hidden spinner asks for no repaints.
 */
#include "kit/spinner.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
    setFixedSize(16, 16);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(1000);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent*) {
    turn_.start();
}

void Spinner::hideEvent(QHideEvent*) {
    turn_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor faint = colour_;
    faint.setAlphaF(colour_.alphaF() * 60 / 255);
    painter.setPen(QPen(faint, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colour_, 2, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, counter-clockwise, so the negated angle turns
    // the 100 degree arc clockwise: at 90 degrees start is -1440.
    const int start = int(-turn_.currentValue().toDouble() * 16);
    painter.drawArc(ring, start, 100 * 16);
}
