#include "shell/popover.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

Popover::Popover(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("popover"));
    setWindowTitle(QStringLiteral("Halvea"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFixedWidth(width);
}

void Popover::setContent(QWidget* content) {
    if (content_ == content)
        return;
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_)
        layout()->addWidget(content_);
}

void Popover::setContentSize(QSize size) {
    setFixedSize(width, size.height());
}

QPoint Popover::place(QSize size, const QRect& anchor, QPoint click, const QRect& area) {
    QPoint at;
    if (!anchor.isEmpty()) {
        at.setX(anchor.center().x() - size.width() / 2);
        const bool low = anchor.center().y() > area.center().y();
        at.setY(low ? anchor.top() - size.height() : anchor.bottom() + 1);
    } else {
        at.setX(click.x() - size.width() / 2);
        const bool low = click.y() > area.center().y();
        at.setY(low ? click.y() - size.height() : click.y());
    }
    if (area.isEmpty())
        return at;
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return at;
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
