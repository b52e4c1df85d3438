/*
 * Shows one line of text, shortened to the width at hand. whole_ keeps the full text while
 * QLabel's own text holds what is visible; fit derives the second from the first and must run
 * after a change of text, width or font.
 */
#include "kit/elided_label.h"

#include "kit/plain_text.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Markup in user text is shown literally.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setWhole(const QString& text) {
    if (text == whole_)
        return;
    whole_ = text;
    setAccessibleName(text);
    updateGeometry();
    // A new text need not change the label's size, so fit cannot be left to resizeEvent.
    fit();
}

void ElidedLabel::setTipHolder(QWidget* holder, const QString& help) {
    tipHolder_ = holder;
    help_ = help;
    setToolTip({});
    fit();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Measured on the whole text. Using the visible one, a shortened label would ask only for its
    // shortened width.
    return QSize(fontMetrics().horizontalAdvance(whole_) + margins.left() + margins.right(),
                 QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for the first letter and the ellipsis.
    const QMargins margins = contentsMargins();
    const int least = fontMetrics().horizontalAdvance(whole_.left(1) + QStringLiteral("…"));
    // The minimum keeps a very short text from asking for more than it needs: if "i" takes 3
    // pixels and "i…" 12, the result is 3 plus margins.
    return QSize(std::min(least, sizeHint().width() - margins.left() - margins.right()) +
                     margins.left() + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        fit();
    }
}

void ElidedLabel::fit() {
    const int room = contentsRect().width();
    const QString shown = fontMetrics().horizontalAdvance(whole_) <= room
                              ? whole_
                              : fontMetrics().elidedText(whole_, Qt::ElideRight, room);
    if (shown != text())
        QLabel::setText(shown);
    // The QPointer turns null when the holder is destroyed, and the label then shows the tooltip
    // itself.
    if (tipHolder_)
        tipHolder_->setToolTip(shortened() ? plainTip(whole_) : help_);
    else
        setToolTip(whole_.isEmpty() ? QString() : plainTip(whole_));
}
