/*
 * Sets items side by side and starts a new line when the next one would not fit. arrange() holds
 * the line breaking for two callers: heightForWidth() runs it only to measure and setGeometry()
 * runs it to place, so both break lines by the same rules. Empty items, such as those of hidden
 * widgets, take no space.
 */
#include "kit/wrap_row.h"

#include <QWidget>

WrapRow::WrapRow(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {}

// The layout owns its items, but not the widgets they stand for, which belong to their parent. The
// loop ends when takeAt() finds nothing at 0 and returns null.
WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapRow::addItem(QLayoutItem* item) {
    items_ << item;
}

QLayoutItem* WrapRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrapRow::sizeHint() const {
    // Everything on one line.
    QSize made;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize wanted = item->sizeHint();
        made.rwidth() += (made.width() > 0 ? spacing_ : 0) + wanted.width();
        made.setHeight(std::max(made.height(), wanted.height()));
    }
    const QMargins margins = contentsMargins();
    return made.grownBy(margins);
}

QSize WrapRow::minimumSize() const {
    // The widest item alone on its line.
    QSize made;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            made = made.expandedTo(item->sizeHint());
    return made.grownBy(contentsMargins());
}

int WrapRow::heightForWidth(int width) const {
    // The height of 0 does no harm, since arrange() reads only the position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRow::arrange(const QRect& rect, bool place) const {
    const QRect inside = rect.marginsRemoved(contentsMargins());
    int x = inside.x();
    int y = inside.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize wanted = item->sizeHint();
        // An item at the left edge stays there even when it is too wide; it is narrowed when
        // placed. With a width of 100, a spacing of 8 and three items of 40, x runs 0, 48, 96, and
        // the third would end at 136, so it wraps.
        if (x > inside.x() && x + wanted.width() > inside.x() + inside.width()) {
            x = inside.x();
            y += lineHeight + lineSpacing_;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(
                QPoint(x, y), QSize(std::min(wanted.width(), inside.width()), wanted.height())));
        x += wanted.width() + spacing_;
        lineHeight = std::max(lineHeight, wanted.height());
    }
    const QMargins margins = contentsMargins();
    return y + lineHeight - inside.y() + margins.top() + margins.bottom();
}
