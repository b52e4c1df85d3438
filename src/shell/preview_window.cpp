/*
 * Shows a picture centred on black. contentSize() only computes a size and changes no window;
 * painting fits the picture to whatever size the window has.
 */
#include "shell/preview_window.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("preview"));
    // Qt no longer clears the background, so paintEvent() has to fill every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

QSizeF PreviewWindow::contentSize(QSize picture, const QRectF& area) {
    // The tighter direction decides: 400 × 300 on an area of 1000 × 1000 gives min(800/300,
    // 800/400) = 2, so 800 × 600. The maximum with 1 avoids dividing by zero.
    const double scale = std::min(0.8 * area.height() / std::max(picture.height(), 1),
                                  0.8 * area.width() / std::max(picture.width(), 1));
    return QSizeF(picture.width() * scale, picture.height() * scale);
}

void PreviewWindow::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

bool PreviewWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QWidget::event(event);
}

void PreviewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF shown = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
        picture_);
}
