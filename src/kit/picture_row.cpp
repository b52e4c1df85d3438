#include "kit/picture_row.h"

#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "kit/thumb.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

constexpr int glyphSide = 33;
constexpr int stackSpacing = 5;
constexpr int confirmHeight = 28;

QFont titleFont(const RowLook& look) {
    return kitFont(look.titleSize, QFont::Medium);
}
QFont linkFont() {
    return kitFont(12.5, QFont::Medium);
}
QFont buttonFont() {
    return kitFont(13, QFont::Normal);
}

void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& fill) {
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, fill);
}

class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(PictureRowList& list) : QStyledItemDelegate(&list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const PictureCell* cell = list_.cells().cell(index);
        if (!cell)
            return;
        const RowLook& look = list_.look();
        const bool dark = Ink::isDark(option.palette);
        const bool enabled = (option.state & QStyle::State_Enabled) && cell->enabled;
        const bool hovered = enabled && list_.hovered() == index;
        const QColor primary = Ink::primary(dark);
        const QRect row(0, option.rect.top(), list_.viewport()->width(), list_.rowHeight());

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.4);

        const auto zones = list_.zones(*cell, row);
        for (const auto& [action, box] : zones) {
            const bool over = hovered && list_.hoveredAction() == action.name;
            const bool down = over && list_.pressedAction() == action.name;
            painter->save();
            if (down)
                painter->setOpacity(painter->opacity() * 0.65);
            switch (action.kind) {
            case CellAction::Kind::glyph: {
                fillRounded(*painter, box, 9, Ink::faded(primary, over ? 0.115 : 0.001));
                const QImage symbol =
                    Symbols::image(action.text, 15, primary, list_.devicePixelRatioF());
                const QSizeF side = symbol.deviceIndependentSize();
                painter->drawImage(box.center() - QPointF(side.width() / 2, side.height() / 2),
                                   symbol);
                break;
            }
            case CellAction::Kind::link: {
                QFont font = linkFont();
                font.setUnderline(over);
                painter->setFont(font);
                painter->setPen(primary);
                painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, action.text);
                break;
            }
            case CellAction::Kind::leading:
            case CellAction::Kind::trailing:
                fillRounded(*painter, box, 7, Ink::faded(primary, over ? 0.115 : 0.064));
                painter->setFont(buttonFont());
                painter->setPen(primary);
                painter->drawText(box, Qt::AlignCenter, action.text);
                break;
            }
            painter->restore();
        }
        if (cell->bare) {
            painter->restore();
            return;
        }

        QRectF content = row;
        if (look.pressRow) {
            const bool down =
                hovered && list_.pressedRow() == index && list_.pressedAction().isEmpty();
            if (down)
                painter->setOpacity(painter->opacity() * 0.65);
            fillRounded(*painter, row, 10, Ink::faded(primary, hovered ? 0.115 : 0.001));
            content.adjust(5, 0, -5, 0);
        }
        const QRectF thumb(content.left(), row.top() + (row.height() - look.thumb.height()) / 2.0,
                           look.thumb.width(), look.thumb.height());
        Thumb::draw(*painter, thumb, list_.loader().image(*cell), look.radius, dark,
                    list_.devicePixelRatioF());

        double right = content.right();
        for (const auto& [action, box] : zones)
            if (action.kind == CellAction::Kind::glyph)
                right = std::min(right, box.left() - 10);
        if (look.pressRow && cell->chosen) {
            right -= 20;
            SelectionMark::paint(*painter, QPointF(right, row.top() + (row.height() - 20) / 2.0),
                                 list_.devicePixelRatioF());
            right -= 12;
        }
        const double left = thumb.right() + look.thumbGap;
        const QFont font = titleFont(look);
        const QFontMetricsF metrics(font);
        const bool linked = std::any_of(zones.cbegin(), zones.cend(), [](const auto& zone) {
            return zone.first.kind == CellAction::Kind::link;
        });
        const double stack =
            metrics.height() + (linked ? stackSpacing + QFontMetricsF(linkFont()).height() : 0);
        const QRectF title(left, row.top() + (row.height() - stack) / 2.0,
                           std::max(0.0, right - left), metrics.height());
        painter->setFont(font);
        painter->setPen(primary);
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(cell->title, Qt::ElideRight, title.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(list_.viewport()->width(), list_.rowHeight() + list_.look().spacing);
    }

private:
    PictureRowList& list_;
};

} // namespace

PictureRowList::PictureRowList(Studio& studio, RowLook look, QWidget* parent)
    : QListView(parent), model_(new PictureModel(this)),
      loader_(new ThumbLoader(studio, false, this)), look_(look) {
    setUpPictureList(*this, *model_, new RowDelegate(*this), *loader_, studio);
    setMouseTracking(true);
}

int PictureRowList::rowHeight() const {
    return look_.thumb.height() + 2 * look_.padding;
}

QList<std::pair<CellAction, QRectF>> PictureRowList::zones(const PictureCell& cell,
                                                           const QRect& row) const {
    QList<std::pair<CellAction, QRectF>> made;
    const QFontMetricsF title(titleFont(look_));
    const QFontMetricsF link(linkFont());
    const QFontMetricsF button(buttonFont());
    const double stack = title.height() + stackSpacing + link.height();
    const double left = (look_.pressRow ? 5 : 0) + look_.thumb.width() + look_.thumbGap;
    for (CellAction action : cell.actions) {
        // A zone answers to its full name.
        action.name = action.nameIn(cell.key);
        action.keyed = false;
        switch (action.kind) {
        case CellAction::Kind::link:
            made.append({action, QRectF(left,
                                        row.top() + (row.height() - stack) / 2.0 + title.height() +
                                            stackSpacing,
                                        link.horizontalAdvance(action.text) + 2, link.height())});
            break;
        case CellAction::Kind::glyph:
            made.append({action, QRectF(row.right() + 1 - glyphSide,
                                        row.top() + (row.height() - glyphSide) / 2.0, glyphSide,
                                        glyphSide)});
            break;
        case CellAction::Kind::leading:
        case CellAction::Kind::trailing: {
            const double width = button.horizontalAdvance(action.text) + 24;
            const double x =
                action.kind == CellAction::Kind::leading ? row.left() : row.right() + 1 - width;
            made.append({action, QRectF(x, row.top() + (row.height() - confirmHeight) / 2.0, width,
                                        confirmHeight)});
            break;
        }
        }
    }
    return made;
}

QRect PictureRowList::cellRect(const QString& name) const {
    const QModelIndex index = model_->find(name);
    const PictureCell* cell = model_->cell(index);
    if (!cell)
        return {};
    const QRect row(0, visualRect(index).top(), viewport()->width(), rowHeight());
    for (const auto& [action, box] : zones(*cell, row))
        if (action.name == name)
            return box.toRect();
    return row;
}

std::optional<std::pair<QModelIndex, CellAction>> PictureRowList::actionAt(QPoint at) const {
    const QModelIndex index = indexAt(at);
    const PictureCell* cell = model_->cell(index);
    if (!cell || !cell->enabled)
        return std::nullopt;
    const QRect row(0, visualRect(index).top(), viewport()->width(), rowHeight());
    for (const auto& [action, box] : zones(*cell, row))
        if (box.contains(at))
            return std::pair{index, action};
    return std::nullopt;
}

void PictureRowList::hoverAt(QPoint at) {
    const QModelIndex index = indexAt(at);
    const auto action = actionAt(at);
    const QString name = action ? action->second.name : QString();
    if (QPersistentModelIndex(index) == hovered_ && name == hoveredAction_)
        return;
    hovered_ = index;
    hoveredAction_ = name;
    viewport()->setCursor(action || (look_.pressRow && index.isValid()) ? Qt::PointingHandCursor
                                                                        : Qt::ArrowCursor);
    viewport()->update();
}

void PictureRowList::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    hoverAt(at);
    if (event->button() == Qt::LeftButton) {
        const auto action = actionAt(at);
        pressedAction_ = action ? action->second.name : QString();
        pressed_ = indexAt(at);
        viewport()->update();
    }
    event->accept();
}

void PictureRowList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    const QString pressedAction = std::exchange(pressedAction_, QString());
    const QPersistentModelIndex pressed = std::exchange(pressed_, QPersistentModelIndex());
    viewport()->update();
    const QModelIndex index = indexAt(at);
    const PictureCell* cell = model_->cell(index);
    if (!cell || !cell->enabled || QPersistentModelIndex(index) != pressed)
        return;
    const auto action = actionAt(at);
    if (action && action->second.name == pressedAction) {
        // The list may be rebuilt by what the click starts: the key is copied first.
        const QString key = cell->key;
        Q_EMIT acted(key, pressedAction);
    } else if (!action && pressedAction.isEmpty() && look_.pressRow && !cell->bare) {
        const QString key = cell->key;
        Q_EMIT picked(key);
    }
}

void PictureRowList::mouseMoveEvent(QMouseEvent* event) {
    hoverAt(event->position().toPoint());
    event->accept();
}

void PictureRowList::leaveEvent(QEvent* event) {
    hovered_ = QPersistentModelIndex();
    hoveredAction_.clear();
    viewport()->update();
    QListView::leaveEvent(event);
}

bool PictureRowList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // A glyph's hint is its own; the row's is the cell's.
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto action = actionAt(help->pos()); action && !action->second.help.isEmpty()) {
            QToolTip::showText(help->globalPos(), plainTip(action->second.help), viewport());
            return true;
        }
    } else if (event->type() == QEvent::Leave) {
        hovered_ = QPersistentModelIndex();
        hoveredAction_.clear();
        viewport()->update();
    }
    return QListView::viewportEvent(event);
}
