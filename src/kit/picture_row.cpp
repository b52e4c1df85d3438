/*
 * Draws a list of thumbnail rows with painted buttons and turns mouse, keyboard and
 * assistive-technology input into two signals. The buttons are not widgets: zones() computes their
 * boxes from a cell and a row rectangle, and the delegate, the hit test and the accessible
 * rectangles all use that one result, so what is drawn and what reacts stay together. The list
 * holds the shared state (hovered row and button, pressed row and button, keyboard stop) and the
 * delegate only reads it while painting. Mouse release, Space or Return, and an accessible action
 * all end in press(), which checks the target before emitting picked() or acted(). Accessible
 * interfaces are made on demand, cached by row and button, and must be dropped before the model
 * resets.
 */
#include "kit/picture_row.h"

#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "kit/thumb.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// Sizes in device-independent pixels. The hit area of a glyph is this square, larger than the
// symbol drawn in its middle.
constexpr int glyphSide = 33;
// The gap between the title and a link under it. Both paint() and zones() add it to the stack
// height, so the two must go on using the same value or the link drifts away from its title.
constexpr int stackSpacing = 5;
constexpr int confirmHeight = 28;

// Measuring and drawing both take their font from here and from the two functions below. A font
// changed at only one of those places would make boxes that no longer fit their text.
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

// Paints one row and keeps no state of its own: hover, press, focus and layout are asked of the
// list each time. It is a child of the list, so the reference cannot outlive its target.
class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(PictureRowList& list) : QStyledItemDelegate(&list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // An index without a cell paints nothing. This comes before painter->save(), so there is
        // nothing to restore.
        const PictureCell* cell = list_.cells().cell(index);
        if (!cell)
            return;
        const RowLook& look = list_.look();
        const bool dark = Ink::isDark(option.palette);
        // Both the widget and the cell must be enabled. Hover depends on this and the pressed look
        // depends on hover, so a disabled row shows neither.
        const bool enabled = (option.state & QStyle::State_Enabled) && cell->enabled;
        const bool hovered = enabled && list_.hovered() == index;
        const QColor primary = Ink::primary(dark);
        // Only the top comes from the option. The width is the full viewport and the height leaves
        // out the space under the row, which is the same rectangle that cellRect() and actionAt()
        // pass to zones().
        const QRect row(0, option.rect.top(), list_.viewport()->width(), list_.rowHeight());

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.4);

        const auto zones = list_.zones(*cell, row);
        // The keyboard's stop in this row: the row itself or one of its buttons.
        const QString focused = (option.state & QStyle::State_HasFocus) && showsKeyboardFocus(&list_)
                                    ? list_.focusedStop()
                                    : QString();
        // The boxes come first because a bare cell ends after them: it has buttons but no
        // thumbnail or title.
        for (const auto& [action, box] : zones) {
            const bool over = hovered && list_.hoveredAction() == action.name;
            const bool down = over && list_.pressedAction() == action.name;
            painter->save();
            // Multiplies instead of setting, so that an opacity already on the painter is kept.
            // The save() above limits the dimming to this one button.
            if (down)
                painter->setOpacity(painter->opacity() * 0.65);
            switch (action.kind) {
            case CellAction::Kind::glyph: {
                fillRounded(*painter, box, 9, Ink::faded(primary, over ? 0.115 : 0.001));
                const QImage symbol =
                    Symbols::image(action.text, 15, primary, list_.devicePixelRatioF());
                // The image may hold more pixels than it covers: 30 pixels at a ratio of 2 are 15
                // units wide, so it is drawn 7.5 to the left of the centre. Using the raw pixel
                // width would put it off centre on dense screens.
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
            // Restored before the focus ring, so the ring keeps its full strength while the button
            // is pressed. A link's ring is widened by 3 across and 1 down, as its box fits the
            // text closely.
            painter->restore();
            if (action.name == focused)
                paintFocusRing(*painter,
                               action.kind == CellAction::Kind::link ? box.adjusted(-3, -1, 3, 1)
                                                                     : box,
                               action.kind == CellAction::Kind::glyph ? 9 : 7);
        }
        // Balances the outer save() before leaving early.
        if (cell->bare) {
            painter->restore();
            return;
        }

        QRectF content = row;
        // The row acts as a button only while no painted button is the one pressed, so pressing a
        // button dims that button and not its row. Unlike a button's dimming, this one lasts until
        // the final restore() and so covers the thumbnail and the title too.
        if (look.pressRow) {
            const bool down =
                hovered && list_.pressedRow() == index && list_.pressedAction().isEmpty();
            if (down)
                painter->setOpacity(painter->opacity() * 0.65);
            fillRounded(*painter, row, 10, Ink::faded(primary, hovered ? 0.115 : 0.001));
            if (!focused.isEmpty() && focused == cell->name)
                paintFocusRing(*painter, row, 10);
            content.adjust(5, 0, -5, 0);
        }
        const QRectF thumb(content.left(), row.top() + (row.height() - look.thumb.height()) / 2.0,
                           look.thumb.width(), look.thumb.height());
        Thumb::draw(*painter, thumb, list_.loader().image(*cell), look.radius, dark,
                    list_.devicePixelRatioF());

        // The right limit of the title, moved left by whatever sits at the row's end. In a row 300
        // wide with pressRow, content ends at 295; a glyph box starts at 267 and lowers the limit
        // to 257; the selection mark then starts at 237 and the title ends at 225. Without the
        // glyph the mark starts at 275 and the title ends at 263.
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
        // The title is centred alone, or together with the link line when there is one. This has
        // to agree with zones(): in a row 48 high, with a title of 16 and a link of 15, the stack
        // is 36, the title starts at 6 and the link at 6 + 16 + 5 = 27.
        const bool linked = std::any_of(zones.cbegin(), zones.cend(), [](const auto& zone) {
            return zone.first.kind == CellAction::Kind::link;
        });
        const double stack =
            metrics.height() + (linked ? stackSpacing + QFontMetricsF(linkFont()).height() : 0);
        // A row too narrow for its contents gives a title of width 0, not a negative one.
        const QRectF title(left, row.top() + (row.height() - stack) / 2.0,
                           std::max(0.0, right - left), metrics.height());
        painter->setFont(font);
        painter->setPen(primary);
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(cell->title, Qt::ElideRight, title.width()));
        painter->restore();
    }

    // The size is the view's grid cell for every index, so no row is measured by its contents.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return list_.gridSize();
    }

private:
    PictureRowList& list_;
};

// ---- accessibility ----------------------------------------------------------------------------

// A row of the list (button -1) or one of its painted buttons, for assistive technology.
class CellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CellAccessible(PictureRowList* list, int row, int button)
        : list_(list), index_(list->cells().index(row)), button_(button) {}

    // A button also has to be within the cell's current actions, since the index was stored when
    // the interface was made.
    bool isValid() const override {
        const PictureCell* shown = cell();
        return shown && (button_ < 0 || button_ < shown->actions.size());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return list_ ? list_->window()->windowHandle() : nullptr;
    }
    // A button's parent is its row and a row's parent is the list. Both directions go through the
    // list's cache, so parent and child always meet the same objects.
    QAccessibleInterface* parent() const override {
        if (!list_)
            return nullptr;
        return button_ < 0 ? QAccessible::queryAccessibleInterface(list_.data())
                           : list_->accessibleCell(index_.row(), -1);
    }
    QAccessibleInterface* child(int index) const override {
        return button_ < 0 && index >= 0 && index < childCount()
                   ? list_->accessibleCell(index_.row(), index)
                   : nullptr;
    }
    int childCount() const override {
        const PictureCell* shown = cell();
        return shown && button_ < 0 ? int(shown->actions.size()) : 0;
    }
    // Comparing pointers is enough because accessibleCell() returns the same interface for the
    // same row and button until the cache is dropped.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (list_->accessibleCell(index_.row(), i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* made = list_->accessibleCell(index_.row(), i);
                made->rect().contains(x, y))
                return made;
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        const PictureCell* shown = cell();
        if (!shown)
            return {};
        // Only the name is given for a button: its help if there is one, else its label. A glyph's
        // text is the symbol passed to Symbols::image(), so help is what gives it a readable name.
        if (button_ >= 0) {
            const CellAction& action = shown->actions[button_];
            return kind == QAccessible::Name ? (action.help.isEmpty() ? action.text : action.help)
                                             : QString();
        }
        switch (kind) {
        case QAccessible::Name:
            return shown->title;
        case QAccessible::Value:
        case QAccessible::Description:
            return shown->value;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const PictureCell* shown = cell();
        if (!shown)
            return {};
        // cellRect() answers in viewport coordinates, while assistive technology expects screen
        // coordinates. Only the corner needs mapping.
        const QRect box = list_->cellRect(name());
        return QRect(list_->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override {
        return button_ < 0 ? QAccessible::ListItem : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State made;
        const PictureCell* shown = cell();
        if (!shown)
            return made;
        made.disabled = !list_->isEnabled() || !shown->enabled;
        // Follows the same stops as the arrow keys: a row that is not itself a button, or a bare
        // one, is not focusable although its buttons are.
        made.focusable = list_->stops(*shown).contains(name());
        // Three things must hold: the list has the focus, this is the current row, and the
        // keyboard's stop in it carries this name. Without the last, a row and its buttons would
        // all claim the focus at once.
        made.focused = list_->hasFocus() && index_ == list_->currentIndex() &&
                       list_->focusedStop() == name();
        made.invisible = !list_->isVisible();
        made.offscreen = !list_->visualRect(index_).intersects(list_->viewport()->rect());
        if (button_ < 0 && list_->look().pressRow) {
            made.selectable = true;
            made.selected = shown->chosen;
        }
        return made;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // Only keyboard stops offer a press. A disabled one still lists it, but press() then does
    // nothing.
    QStringList actionNames() const override {
        const PictureCell* shown = cell();
        return shown && list_->stops(*shown).contains(name()) ? QStringList{pressAction()}
                                                              : QStringList();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && actionNames().contains(action))
            list_->press(index_, name());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Whether this is a row (not a button) of that list, and which.
    bool isRowOf(const PictureRowList* list) const {
        return button_ < 0 && list_ == list && index_.isValid();
    }
    int row() const { return index_.row(); }

private:
    // The one guarded way to the data: null when the list is gone, the index is no longer valid or
    // the model has no cell for it. The pointer is fetched anew on each call and not stored.
    const PictureCell* cell() const {
        return list_ && index_.isValid() ? list_->cells().cell(index_) : nullptr;
    }
    // The objectName of the row or the button.
    QString name() const {
        const PictureCell* shown = cell();
        if (!shown)
            return {};
        // nameIn() with the cell's key is also what zones() and stops() use, so the names can be
        // compared directly.
        return button_ < 0 ? shown->name : shown->actions[button_].nameIn(shown->key);
    }

    QPointer<PictureRowList> list_;
    QPersistentModelIndex index_;
    int button_;
};

// The list: its rows are its children.
class RowListAccessible final : public QAccessibleWidget {
public:
    explicit RowListAccessible(PictureRowList* list) : QAccessibleWidget(list, QAccessible::List) {}

    int childCount() const override { return list()->cells().rowCount(); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? list()->accessibleCell(index, -1) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Asked of one row, not found by making an interface for every row of a long list.
        const auto* cell = dynamic_cast<const CellAccessible*>(child);
        return cell && cell->isRowOf(list()) ? cell->row() : -1;
    }
    // The point arrives in screen coordinates and indexAt() wants the viewport's. The answer is a
    // row; the button under the point is found by asking that row in turn.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    // Finds the button whose full name is the current stop. If no button has that name, the row
    // itself is the answer.
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = list()->currentIndex();
        const PictureCell* cell = list()->cells().cell(current);
        if (!list()->hasFocus() || !cell)
            return nullptr;
        const QString stop = list()->focusedStop();
        for (qsizetype i = 0; i < cell->actions.size(); ++i)
            if (cell->actions[i].nameIn(cell->key) == stop)
                return list()->accessibleCell(current.row(), int(i));
        return child(current.row());
    }

private:
    PictureRowList* list() const { return static_cast<PictureRowList*>(widget()); }
};

// Called by Qt for objects of other classes too; null tells it that this factory has nothing for
// them.
QAccessibleInterface* rowListAccessible(const QString&, QObject* object) {
    auto* list = qobject_cast<PictureRowList*>(object);
    return list ? new RowListAccessible(list) : nullptr;
}

} // namespace

PictureRowList::PictureRowList(Studio& studio, RowLook look, QWidget* parent)
    : QListView(parent), model_(new PictureModel(this)),
      loader_(new ThumbLoader(studio, false, this)), look_(look) {
    // The factory is global to the application, so a static initialiser installs it once, however
    // many lists are made.
    static const bool accessible = [] {
        QAccessible::installFactory(rowListAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setUpPictureList(*this, *model_, new RowDelegate(*this), *loader_, studio);
    // The step from row to row is the row's height plus the spacing: with the default look 48 + 2
    // * 0 + 12 = 60.
    flowInBatches(*this, 1, rowHeight() + look_.spacing);
    // Without tracking, moves arrive only while a button is held and hovering would not show.
    setMouseTracking(true);
    // Made for rows that are replaced now: their interfaces go with them.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            &PictureRowList::dropAccessible);
}

PictureRowList::~PictureRowList() {
    // Qt does not remove these interfaces along with the widget, because their object() is null.
    // They have to be deleted by id here.
    dropAccessible();
}

void PictureRowList::dropAccessible() {
    for (const QAccessible::Id id : std::as_const(accessible_))
        QAccessible::deleteAccessibleInterface(id);
    accessible_.clear();
}

// Makes the interface at the first request and hands it to Qt by registering it; the hash keeps
// only the id. The method is const because asking for an interface does not change the list, hence
// the mutable hash and the const_cast.
QAccessibleInterface* PictureRowList::accessibleCell(int row, int button) const {
    const auto key = std::pair{row, button};
    if (const auto found = accessible_.constFind(key); found != accessible_.cend())
        return QAccessible::accessibleInterface(*found);
    auto* made = new CellAccessible(const_cast<PictureRowList*>(this), row, button);
    accessible_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// The order matters, as stop_ is a position in this list. With pressRow, 0 is the row and 1 its
// first button; without it, or for a bare cell, 0 is already the first button.
QStringList PictureRowList::stops(const PictureCell& cell) const {
    QStringList made;
    if (look_.pressRow && !cell.bare)
        made << cell.name;
    for (const CellAction& action : cell.actions)
        made << action.nameIn(cell.key);
    return made;
}

// stop_ may have been set in a row with more stops, so it is clamped on reading and not changed: a
// place of 2 reads as 1 in a row with two stops and as 2 again in a row with three.
QString PictureRowList::focusedStop() const {
    const PictureCell* cell = model_->cell(currentIndex());
    if (!cell)
        return {};
    const QStringList names = stops(*cell);
    return names.value(std::clamp(stop_, 0, int(names.size()) - 1));
}

void PictureRowList::focusStop(const QString& name) {
    const QModelIndex index = model_->find(name);
    const PictureCell* cell = model_->cell(index);
    if (!cell)
        return;
    // Set before the current index, because currentChanged() announces the focus at once and reads
    // this place. A name that is not a stop, such as that of a row that is no button, falls back
    // to the first.
    stop_ = std::max(0, int(stops(*cell).indexOf(name)));
    setCurrentIndex(index);
    scrollTo(index);
    viewport()->update();
    // Needed for a move within the row that is already current, where setCurrentIndex() changes
    // nothing and currentChanged() does not run.
    announceFocus();
}

// Checks again all that the callers may have seen earlier, so an accessible action or a key on a
// disabled row ends here. A stop that is not among the row's own is ignored too, which is how a
// click on the body of a row that is no button comes to nothing.
void PictureRowList::press(const QModelIndex& index, const QString& stop) {
    const PictureCell* cell = model_->cell(index);
    if (!isEnabled() || !cell || !cell->enabled || !stops(*cell).contains(stop))
        return;
    // The list may be rebuilt by what the press starts: the key is copied first.
    const QString key = cell->key;
    if (stop == cell->name)
        Q_EMIT picked(key);
    else
        Q_EMIT acted(key, stop);
}

void PictureRowList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const PictureCell* cell = model_->cell(current);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Accepted even at either end, so Left and Right never reach the base class.
        event->accept();
        if (!cell)
            return;
        // The lower bound keeps the range valid for a row without stops, where the size less one
        // would be -1.
        const int last = std::max(0, int(stops(*cell).size()) - 1);
        // The old place is clamped first, so that the step starts from the stop the user sees.
        // With stop_ at 3 in a row of two stops, the keyboard is on 1: Left gives 0, and Right
        // stays on 1 but stores it.
        const int next =
            std::clamp(std::clamp(stop_, 0, last) + (event->key() == Qt::Key_Right ? 1 : -1), 0,
                       last);
        if (next != stop_) {
            stop_ = next;
            viewport()->update(visualRect(current));
            announceFocus();
        }
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // A key held down presses once and not again with every repeat.
        if (cell && !event->isAutoRepeat())
            press(current, focusedStop());
        return;
    default:
        QListView::keyPressEvent(event);
    }
}

void PictureRowList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The new row keeps the place among its stops where it can (a button under a button):
    // focusedStop() reads the place within the row's own stops.
    QListView::currentChanged(current, previous);
    announceFocus();
}

// Does nothing unless assistive technology is active and the list has the focus, which spares
// making interfaces nobody asks for. The event is built from the interface, as a painted row or
// button has no object to name.
void PictureRowList::announceFocus() {
    if (!QAccessible::isActive() || !hasFocus())
        return;
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this))
        if (QAccessibleInterface* focused = list->focusChild()) {
            QAccessibleEvent event(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
}

QRect PictureRowList::visualRect(const QModelIndex& index) const {
    QRect rect = QListView::visualRect(index);
    // An invalid rectangle is passed on as it is; stretching it could make a hidden or unknown
    // index look as if it had a place. QRect's right edge is inclusive, hence the width less one.
    if (rect.isValid()) {
        rect.setLeft(0);
        rect.setRight(viewport()->width() - 1);
    }
    return rect;
}

QModelIndex PictureRowList::indexAt(const QPoint& point) const {
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // Looks up the row at the left edge and ignores the real x, so the strip beyond the flow's own
    // item width still belongs to the row.
    return QListView::indexAt(QPoint(0, point.y()));
}

int PictureRowList::rowHeight() const {
    return look_.thumb.height() + 2 * look_.padding;
}

// Lays out each action by its kind, in the cell's order. The left edge of a link counts from 0,
// not from row.left(), so `row` must start at the viewport's left edge, as it does for all callers
// here.
QList<std::pair<CellAction, QRectF>> PictureRowList::zones(const PictureCell& cell,
                                                           const QRect& row) const {
    QList<std::pair<CellAction, QRectF>> made;
    const QFontMetricsF title(titleFont(look_));
    const QFontMetricsF link(linkFont());
    const QFontMetricsF button(buttonFont());
    const double stack = title.height() + stackSpacing + link.height();
    const double left = (look_.pressRow ? 5 : 0) + look_.thumb.width() + look_.thumbGap;
    // Works on a copy, because the name is rewritten below.
    for (CellAction action : cell.actions) {
        // A zone answers to its full name.
        action.name = action.nameIn(cell.key);
        // The name already holds the result of nameIn(), so the flag is cleared in the copy to
        // match.
        action.keyed = false;
        switch (action.kind) {
        case CellAction::Kind::link:
            made.append({action, QRectF(left,
                                        row.top() + (row.height() - stack) / 2.0 + title.height() +
                                            stackSpacing,
                                        link.horizontalAdvance(action.text) + 2, link.height())});
            break;
        case CellAction::Kind::glyph:
            // QRect::right() is one less than the true edge, so 1 is added back: in a row 300 wide
            // it is 299, and the glyph covers 267 to 300.
            made.append({action, QRectF(row.right() + 1 - glyphSide,
                                        row.top() + (row.height() - glyphSide) / 2.0, glyphSide,
                                        glyphSide)});
            break;
        case CellAction::Kind::leading:
        case CellAction::Kind::trailing: {
            // Leaves 12 on each side of the centred label.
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
    // Built from the top and rowHeight(), not from the height of visualRect(), so that boxes are
    // centred in the row as painted.
    const QRect row(0, visualRect(index).top(), viewport()->width(), rowHeight());
    for (const auto& [action, box] : zones(*cell, row))
        if (action.name == name)
            return box.toRect();
    return row;
}

// A disabled cell has no button under the pointer, so its buttons get no hover, press or hint of
// their own.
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
    // Moves within the same target stop here, which avoids a repaint for every mouse event.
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
    // A press may come without a move before it, and the pressed look is painted only on a hovered
    // row.
    hoverAt(at);
    if (event->button() == Qt::LeftButton) {
        const auto action = actionAt(at);
        // An empty name records a press on the row outside its buttons; the release relies on that
        // to tell the two apart.
        pressedAction_ = action ? action->second.name : QString();
        pressed_ = indexAt(at);
        viewport()->update();
    }
    // The base class is not called, so its own selection and dragging do not start from a press.
    event->accept();
}

void PictureRowList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    // Taken out and cleared before any return below, so a release elsewhere cannot leave a row
    // painted as pressed. The local copies also stay valid while press() emits.
    const QString pressedAction = std::exchange(pressedAction_, QString());
    const QPersistentModelIndex pressed = std::exchange(pressed_, QPersistentModelIndex());
    viewport()->update();
    const QModelIndex index = indexAt(at);
    const PictureCell* cell = model_->cell(index);
    // The release must land in the row where the press began.
    if (!cell || !cell->enabled || QPersistentModelIndex(index) != pressed)
        return;
    // Press and release must also agree on the target: down on a button and up on the row beside
    // it does nothing, and neither does the reverse.
    const auto action = actionAt(at);
    if (action && action->second.name == pressedAction)
        press(index, pressedAction);
    else if (!action && pressedAction.isEmpty())
        press(index, cell->name);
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
        // Holds for any button with help, not only a glyph. Returning true keeps the base class
        // from showing the row's hint over it; a button without help falls through to that one.
        if (const auto action = actionAt(help->pos()); action && !action->second.help.isEmpty()) {
            QToolTip::showText(help->globalPos(), plainTip(action->second.help), viewport());
            return true;
        }
    } else if (event->type() == QEvent::Leave) {
        // The pointer can leave the viewport and still be inside the list, for instance on the
        // scroll bar, so the hover is cleared here as well as in leaveEvent().
        hovered_ = QPersistentModelIndex();
        hoveredAction_.clear();
        viewport()->update();
    }
    return QListView::viewportEvent(event);
}
