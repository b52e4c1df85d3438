/*
 * Shows the collections as a board of cards, led by one card for all of them, with a footer for
 * the count and two actions. Each refresh derives the card list from the studio's state; only a
 * change of names rebuilds the widgets, otherwise the existing ones get new data. Short boards use
 * one button per card, longer ones a scrolling list view, and both paint through the same
 * function. Clicks and menus carry a position in the card list and look the card up when they are
 * used. Menus keep copies of what they need, because they can outlive the widgets that opened
 * them.
 */
#include "screens/board.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "kit/thumb.h"
#include "platform/clock.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QListView>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Height of a card without the gap. The buttons, the list's cells and the board's total height all
// build on it, so the two kinds of board stay aligned.
constexpr int cardHeight = 76;
constexpr int gap = 8;
constexpr int columns = 3;
// The board grows up to this many rows: 4 * 76 + 3 * 8 = 328 pixels. Further rows are reached by
// scrolling.
constexpr int mostRows = 4;
constexpr double cardRadius = 9;
// The scroll bar of the item view stands in the screen's right padding, so that the cards keep
// their width beside it.
constexpr int scrollGutter = slimScrollBarWidth;

// A card without a name stands for all collections; this holds throughout the code below.
QString cardLabel(const BoardCard& card) {
    return card.name ? *card.name : QStringLiteral("Alle Sammlungen");
}

// Names what a click would do, so an active card offers to deselect. The card for all collections
// has one text for both states.
QString cardHelp(const BoardCard& card) {
    if (!card.name)
        return QStringLiteral("Alle Sammlungen abspielen");
    return *card.name + (card.active ? QStringLiteral(" abwählen") : QStringLiteral(" auswählen"));
}

QString cardValue(const BoardCard& card) {
    return card.active ? QStringLiteral("Ausgewählt") : QStringLiteral("Nicht ausgewählt");
}

// The name at 13 pixels, shrunk down to 0.78 of that when it needs more than two lines; what
// still does not fit is cut off at the end of the second line.
struct FittedName {
    QFont font;
    QStringList lines;
};

// Lays the name out afresh at each size and takes the first that gives at most two lines with no
// line too wide. If none does, the result of the smallest size is shortened instead.
FittedName fitName(const QString& name, double width) {
    FittedName fitted;
    // Whole pixel sizes from 13 down to 11, the last above 0.78 of 13.
    for (int size = 13; size >= 11; --size) {
        fitted.font = kitFont(size, QFont::DemiBold);
        QTextLayout layout(name, fitted.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // Drops the lines of the larger size tried before, which would otherwise add to the count.
        fitted.lines.clear();
        bool fits = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Wrapping happens only between words, so one long word can exceed the width even when
            // the line count is fine. The half pixel absorbs rounding in the text measurement.
            if (line.naturalTextWidth() > width + 0.5)
                fits = false;
            // A line includes the space at which it was broken; trimming removes it.
            fitted.lines << name.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (fits && fitted.lines.size() <= 2)
            return fitted;
    }
    // Only names that fit at no size get here, with the font and lines of size 11 still in place.
    const QFontMetricsF metrics(fitted.font);
    if (fitted.lines.size() > 2) {
        // Joins everything after the first line, so that the ellipsis falls at the end of the
        // second: lines A, B, C become A and "B C".
        const QString rest = QStringList(fitted.lines.mid(1)).join(u' ');
        fitted.lines = {fitted.lines[0], rest};
    }
    // A line that fits comes back unchanged. The first line is included because it may be a single
    // word that is too wide.
    for (QString& line : fitted.lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return fitted;
}

// Draws a card: its covers, the darkening towards the bottom, the name, the border and the
// selection mark.
void paintCard(QPainter& painter, const QRectF& box, const BoardCard& card, bool hover,
               Studio* studio, bool dark, double pixelRatio) {
    // The clip to the rounded shape applies to covers, shading and name. The matching restore
    // lifts it before the border is drawn, so the edge is not cut by the clip.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, cardRadius, cardRadius);
    painter.setClipPath(shape, Qt::IntersectClip);

    // Gives an empty image for a missing cover or a studio that is gone, so callers need no check
    // of their own.
    const auto cover = [&](qsizetype i) {
        return studio && i < card.covers.size() ? Thumb::image(*studio, card.covers[i], false)
                                                : QImage();
    };
    const qsizetype count = card.covers.size();
    // A named card shows one cover over its whole area. The card for all collections shows four,
    // two or one, depending on how many it has.
    if (card.name) {
        Thumb::draw(painter, box, cover(0), 0, dark, pixelRatio);
    } else if (count >= 4) {
        // One pixel stays free between the pictures: a box 109 wide gives two of 54, the second
        // starting at 55.
        const double w = (box.width() - 1) / 2;
        const double h = (box.height() - 1) / 2;
        for (int i = 0; i < 4; ++i)
            Thumb::draw(painter,
                        QRectF(box.left() + (i % 2) * (w + 1), box.top() + (i / 2) * (h + 1), w, h),
                        cover(i), 0, dark, pixelRatio);
    } else if (count >= 2) {
        // Three covers also end up here, and the third is not drawn. This occurs when the whole
        // library holds three pictures.
        const double w = (box.width() - 1) / 2;
        for (int i = 0; i < 2; ++i)
            Thumb::draw(painter, QRectF(box.left() + i * (w + 1), box.top(), w, box.height()),
                        cover(i), 0, dark, pixelRatio);
    } else if (count == 1) {
        Thumb::draw(painter, box, cover(0), 0, dark, pixelRatio);
    }

    // The darkening is weak down to the middle, about 5 % there, and rises to about 74 % at the
    // bottom, where the white name stands.
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.5, QColor(0, 0, 0, 13));
    shade.setColorAt(1, QColor(0, 0, 0, 189));
    painter.fillRect(box, shade);

    // The 16 are the 8 pixels of margin on either side of the name.
    const FittedName name = fitName(card.name.value_or(QStringLiteral("Alle")), box.width() - 16);
    const QFontMetricsF metrics(name.font);
    painter.setFont(name.font);
    // Baseline of the first line, counted up from the bottom so that the last line ends 7 pixels
    // above the edge. A second line moves the first up by one line spacing.
    double baseline =
        box.bottom() - 7 - metrics.descent() - (name.lines.size() - 1) * metrics.lineSpacing();
    for (const QString& line : name.lines) {
        const QPointF at(box.left() + 8, baseline);
        // A dark copy one pixel lower goes first, so the white text keeps an outline on bright
        // covers.
        painter.setPen(QColor(0, 0, 0, 90));
        painter.drawText(at + QPointF(0, 1), line);
        painter.setPen(Qt::white);
        painter.drawText(at, line);
        baseline += metrics.lineSpacing();
    }
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is moved inwards by half its thickness, 0.65 pixels on hover, because a pen
    // draws to both sides of its path. The stroke then stays inside the card.
    const double line = hover ? 1.3 : 0.5;
    QPainterPath border;
    border.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), cardRadius,
                          cardRadius);
    painter.setPen(QPen(QColor(255, 255, 255, hover ? 133 : 26), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();

    // Drawn last and outside the clip, so neither shading nor border covers the mark.
    if (card.active)
        SelectionMark::paint(painter, QPointF(box.right() - 6 - 20, box.top() + 6), pixelRatio);
}

// The label of the footer's buttons: a symbol and a text, 32 high.
QWidget* footerLabel(const QString& text, const QString& icon) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(5);
    auto* symbol = new SymbolView(icon, 12.5);
    symbol->setFixedSize(14, 14);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* words = new FineLabel(text, kitFont(12.5, QFont::Medium));
    row->addWidget(words, 0, Qt::AlignVCenter);
    label->setFixedHeight(32);
    // Fixed in both directions, so a layout does not stretch the label beyond its content.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

// One card of the board below 12 names: a button painted as the card.
class CollectionCard final : public QAbstractButton, public AccessibleDetails {
public:
    CollectionCard(Studio& studio, BoardCard card, QWidget* parent)
        : QAbstractButton(parent), studio_(&studio) {
        AccessibleDetails::install();
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(cardHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Must read the name before the card is moved away below. The object name is set once,
        // which is enough because changed names lead to new cards.
        setObjectName(card.name ? QStringLiteral("collection.") + *card.name
                                : QStringLiteral("collection.all"));
        setCard(std::move(card));
    }

    void setCard(BoardCard card) {
        // An equal card needs no repaint. The empty accessible name marks the first call, which
        // has to pass even if the given card equals the default one.
        if (card == card_ && !accessibleName().isEmpty())
            return;
        card_ = std::move(card);
        setAccessibleName(cardLabel(card_));
        setToolTip(plainTip(cardHelp(card_)));
        update();
    }
    const BoardCard& card() const { return card_; }

    // Receives the global position of the click. While it is unset, a right click does nothing.
    std::function<void(QPoint)> menuRequested;

    QString accessibleValue() const override { return cardValue(card_); }
    bool accessibleSelected() const override { return card_.active; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The studio may be null here once it is destroyed; the painting then works without
        // covers.
        paintCard(painter, QRectF(rect()), card_, hover_, studio_, Ink::isDark(palette()),
                  Symbols::ratio(painter));
    }
    void enterEvent(QEnterEvent* event) override {
        hover_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hover_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (menuRequested)
            menuRequested(event->globalPos());
    }

private:
    QPointer<Studio> studio_;
    BoardCard card_;
    bool hover_ = false;
};

// The cards from 12 names on, one per row of the model, three to a line of the view.
class BoardModel final : public QAbstractListModel {
public:
    // Keeps a reference to the board's own list, not a copy. A refresh therefore changes the data
    // at once, and the view only has to be told to repaint.
    explicit BoardModel(const QList<BoardCard>& cards, QObject* parent)
        : QAbstractListModel(parent), cards_(cards) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // Items have no children, as the list is flat.
        return parent.isValid() ? 0 : int(cards_.size());
    }
    const BoardCard* card(const QModelIndex& index) const {
        // The row is checked against the current list, since an index may come from a view made
        // for a longer one. The pointer is valid until the list is replaced.
        return index.isValid() && index.row() < cards_.size() ? &cards_[index.row()] : nullptr;
    }
    // Serves accessibility and tool tips only; the delegate takes the card itself for painting.
    QVariant data(const QModelIndex& index, int role) const override {
        const BoardCard* shown = card(index);
        if (!shown)
            return {};
        switch (role) {
        case Qt::AccessibleTextRole:
            return cardLabel(*shown);
        case Qt::AccessibleDescriptionRole:
            return cardValue(*shown);
        case Qt::ToolTipRole:
            return plainTip(cardHelp(*shown));
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Enabled but not selectable: whether a card is active comes from the preferences, not
        // from the view's selection.
        return card(index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    // Announces new content for the same rows. A different number of rows is never reported here,
    // because changed names bring a new model.
    void changedAll() { Q_EMIT dataChanged(index(0), index(rowCount() - 1)); }

private:
    const QList<BoardCard>& cards_;
};

namespace {

// Paints each card inside its cell: the three cards of a row share the row's width with 8
// between them, and the rows have 8 between them.
class CardDelegate final : public QStyledItemDelegate {
public:
    CardDelegate(Studio& studio, BoardModel& model, QObject* parent)
        : QStyledItemDelegate(parent), studio_(&studio), model_(model) {}

    // Splits the full row width instead of using the cell's own, so the outer cards meet the
    // edges. A row of 340 gives cards of (340 - 16) / 3 = 108, the third from 232 to 340. Only the
    // top comes from the cell.
    static QRectF cardRect(const QRect& cell, int column, int rowWidth) {
        const double width = (rowWidth - 2.0 * gap) / columns;
        const double left = column * (width + gap);
        return QRectF(left, cell.top(), width, cardHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const BoardCard* card = model_.card(index);
        if (!card)
            return;
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // The viewport's width leaves out the scroll bar. Without a view, three cell widths stand
        // in for it.
        const int rowWidth = view ? view->viewport()->width() : option.rect.width() * columns;
        // The remainder gives the column: row 7 of the model lies in the middle one.
        const QRectF box = cardRect(option.rect, index.row() % columns, rowWidth);
        paintCard(*painter, box, *card, option.state & QStyle::State_MouseOver, studio_,
                  Ink::isDark(option.palette), Symbols::ratio(*painter));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const auto* view = qobject_cast<const QListView*>(option.widget);
        // The view's grid sets the cell size; the fallback includes the gap below the card.
        return view ? view->gridSize() : QSize(10, cardHeight + gap);
    }

private:
    QPointer<Studio> studio_;
    BoardModel& model_;
};

} // namespace

CollectionBoard::CollectionBoard(Studio& studio, ShellActions actions,
                                 std::optional<QList<QString>> names, QWidget* parent)
    : QWidget(parent), studio_(&studio), actions_(std::move(actions)), given_(std::move(names)) {
    setObjectName(QStringLiteral("collections"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 0, 12, 0);
    column_->setSpacing(0);
    // Later changes arrive through the signal; the direct call after it builds the first content.
    connect(&studio, &Studio::changed, this, &CollectionBoard::refresh);
    refresh();
}

CollectionBoard::~CollectionBoard() = default;

QList<BoardCard> CollectionBoard::cards(const Studio& studio) {
    return cards(studio, studio.categoryNames());
}

// Puts the card for all collections first and the named ones after it in the given order, so the
// card at position i belongs to name i - 1.
QList<BoardCard> CollectionBoard::cards(const Studio& studio, const QList<QString>& names) {
    const CollectionState& state = studio.state;
    const std::optional<TextSet>& filter = state.preferences.categories;

    // The first picture of every collection, in library order; once every name has one, the
    // rest of the library changes nothing.
    QHash<QString, QString> first;
    first.reserve(names.size());
    for (const Picture& picture : state.pictures) {
        if (!first.contains(picture.group)) {
            first.insert(picture.group, picture.id);
            if (first.size() == names.size())
                break;
        }
    }

    // The card for all collections prefers one picture from each collection that has any.
    QList<QString> covers;
    for (const QString& name : names)
        if (const auto found = first.constFind(name); found != first.cend())
            covers << *found;
    // With three covers or fewer, the first pictures of the library replace them. Two collections
    // with ten pictures in total thus still give a mosaic of four.
    if (covers.size() <= 3) {
        covers.clear();
        for (qsizetype i = 0; i < std::min<qsizetype>(4, state.pictures.size()); ++i)
            covers << state.pictures[i].id;
    }

    QList<BoardCard> made;
    made.reserve(names.size() + 1);
    // A missing filter and an empty one both mean that everything is selected.
    made << BoardCard{std::nullopt, covers.mid(0, 4), !filter || filter->empty()};
    for (const QString& name : names) {
        BoardCard card{name, {}, filter && filter->contains(name)};
        // A collection without pictures keeps an empty cover list.
        if (const auto found = first.constFind(name); found != first.cend())
            card.covers << *found;
        made << card;
    }
    return made;
}

int CollectionBoard::gridHeight(qsizetype names) {
    // Counts the extra card and rounds up. Five names give (5 + 1 + 2) / 3 = 2 rows and 160
    // pixels; twelve would give 5 rows and are held at 4.
    const int rows = int(std::min<qsizetype>((names + 1 + columns - 1) / columns, mostRows));
    return rows * cardHeight + (rows - 1) * gap;
}

void CollectionBoard::refresh() {
    if (!studio_)
        return;
    // Names handed to the constructor serve the first refresh only; the exchange empties them, and
    // from then on the studio is asked.
    const QList<QString> names =
        given_ ? *std::exchange(given_, std::nullopt) : studio_->categoryNames();
    // Must come before the rebuild, which reads the cards while it makes the grid.
    cards_ = cards(*studio_, names);
    // The flag matters for a board without names: its list equals the initial empty one, yet the
    // empty page has to be built once.
    if (!built_ || names != names_) {
        names_ = names;
        rebuild();
    }
    const bool idle = studio_->busy.isEmpty();
    const bool writable = !studio_->readOnly();
    // Null on the page without collections, like the count below.
    if (grid_)
        grid_->setEnabled(idle && writable);
    // Widgets and cards have the same order and number here, because changed names have already
    // led to a rebuild. In the scrolling board this list is empty.
    for (qsizetype i = 0; i < cardWidgets_.size(); ++i)
        cardWidgets_[i]->setCard(cards_[i]);
    if (model_)
        model_->changedAll();
    if (count_) {
        const CollectionState& state = studio_->state;
        const qsizetype count =
            std::count_if(state.pictures.cbegin(), state.pictures.cend(),
                          [&](const Picture& p) { return state.inSelection(p); });
        // Reads for example "1 Bild" or "12 Bilder · bis Monatsende".
        count_->setText(
            QString::number(count) +
            (count == 1 ? QStringLiteral(" Bild") : QStringLiteral(" Bilder")) +
            (state.preferences.untilMonth ? QStringLiteral(" · bis Monatsende") : QString()));
        // Mixing needs a writable library. Shuffling works in a read-only one too, but needs at
        // least two pictures to choose from.
        mix_->setEnabled(idle && writable);
        shuffle_->setEnabled(idle && count >= 2);
    }
}

void CollectionBoard::rebuild() {
    built_ = true;
    if (body_) {
        // A click on a card may be what changed the names: the old cards go later.
        body_->hide();
        body_->deleteLater();
    }
    // These point into the old body, which is about to go. Cleared, they also tell refresh which
    // parts the new body has.
    grid_ = nullptr;
    cardWidgets_.clear();
    view_ = nullptr;
    model_ = nullptr;
    count_ = nullptr;
    mix_ = nullptr;
    shuffle_ = nullptr;

    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (names_.isEmpty()) {
        column->setSpacing(10);
        column->addStretch(1);
        auto* symbol = new SymbolView(QStringLiteral("photo.on.rectangle"), 17, body_);
        symbol->setFixedSize(22, 22);
        secondaryStyle(symbol);
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* none = new QLabel(QStringLiteral("Noch keine Sammlungen."), body_);
        none->setFont(kitFont(13, QFont::Normal));
        secondaryStyle(none);
        column->addWidget(none, 0, Qt::AlignHCenter);
        auto* add =
            new TextButton(QStringLiteral("Bild hinzufügen"), kitFont(13, QFont::Normal), body_);
        add->setObjectName(QStringLiteral("collections.add"));
        connect(add, &QAbstractButton::clicked, this, [this] {
            if (studio_)
                studio_->show(Route::Case::add);
        });
        column->addWidget(add, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        column->addWidget(buildGrid());
        column->addWidget(buildFooter());
    }
    // In the scrolling board the body reaches further right by the width of the scroll bar, and
    // the footer takes the same amount back as margin. Cards and footer buttons so keep the place
    // they have without a bar.
    const int scrolls = view_ ? scrollGutter : 0;
    column_->setContentsMargins(12, 0, 12 - scrolls, 0);
    if (QLayout* footer = count_ ? count_->parentWidget()->layout() : nullptr)
        footer->setContentsMargins(4, 0, 4 + scrolls, 0);
    column_->addWidget(body_);
    // A widget made after its parent is on screen starts out hidden.
    body_->show();
}

// Both variants take their cards from the same list and report clicks by position. They differ in
// that the small one makes a widget per card, while the large one paints cells.
QWidget* CollectionBoard::buildGrid() {
    const qsizetype cells = names_.size() + 1;
    if (names_.size() < scrollingFrom) {
        grid_ = new QWidget(body_);
        auto* rows = new QVBoxLayout(grid_);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(gap);
        for (qsizetype start = 0; start < cells; start += columns) {
            auto* row = new QHBoxLayout;
            row->setSpacing(gap);
            // Runs over full rows, even past the last card: with four names there are five cells,
            // and position 5 becomes a blank.
            for (qsizetype cell = start; cell < start + columns; ++cell) {
                if (cell >= cells) {
                    // A clear cell keeps the last row in three equal columns.
                    auto* blank = new QWidget(grid_);
                    blank->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                    blank->setFixedHeight(cardHeight);
                    row->addWidget(blank, 1);
                    continue;
                }
                auto* card = new CollectionCard(*studio_, cards_[cell], grid_);
                // The position is captured by value, and the card behind it is looked up at the
                // click.
                connect(card, &QAbstractButton::clicked, this, [this, cell] { pick(cell); });
                card->menuRequested = [this, cell](QPoint at) { popUp(cardMenu(cell), at); };
                cardWidgets_ << card;
                row->addWidget(card, 1);
            }
            rows->addLayout(row);
        }
    } else {
        view_ = new QListView(body_);
        flowInBatches(*view_, columns, cardHeight + gap);
        grid_ = view_;
        view_->setObjectName(QStringLiteral("collections.grid"));
        // A view does not own its model or its delegate. As children of the view, both are deleted
        // together with it.
        model_ = new BoardModel(cards_, view_);
        view_->setModel(model_);
        view_->setItemDelegate(new CardDelegate(*studio_, *model_, view_));
        // All cells are equally large, so the view need not measure each one.
        view_->setUniformItemSizes(true);
        view_->setFrameShape(QFrame::NoFrame);
        // The mark on a card comes from its data; a selection of the view would be a second,
        // separate state.
        view_->setSelectionMode(QAbstractItemView::NoSelection);
        view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view_->setFocusPolicy(Qt::NoFocus);
        view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        slimScrollBar(view_);
        // From twelve names on there are always more than four rows.
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Without tracking, the view would not learn of moves with no button pressed, and the
        // hover border would not follow the pointer.
        view_->setMouseTracking(true);
        view_->viewport()->setAttribute(Qt::WA_Hover);
        // View and viewport both leave their background unpainted, so the panel shows between the
        // cards.
        view_->viewport()->setAutoFillBackground(false);
        view_->setAutoFillBackground(false);
        view_->setContextMenuPolicy(Qt::CustomContextMenu);
        // A point beside the cards has no valid index and becomes -1, which the callers reject.
        const auto cellAt = [](const QModelIndex& index) {
            return index.isValid() ? qsizetype(index.row()) : qsizetype(-1);
        };
        connect(view_, &QAbstractItemView::clicked, this, [this, cellAt](const QModelIndex& index) {
            const qsizetype cell = cellAt(index);
            if (cell >= 0 && cell < cards_.size())
                pick(cell);
        });
        connect(view_, &QWidget::customContextMenuRequested, this, [this, cellAt](QPoint at) {
            // The position is relative to the viewport, not the view, so the viewport also does
            // the mapping to the screen.
            const qsizetype cell = cellAt(view_->indexAt(at));
            if (cell >= 0 && cell < cards_.size())
                popUp(cardMenu(cell), view_->viewport()->mapToGlobal(at));
        });
    }
    // Capped at four rows, so a longer list scrolls inside the board and the footer stays in view.
    grid_->setFixedHeight(gridHeight(names_.size()));
    return grid_;
}

// Leaves the count empty and the buttons in their default state; the refresh that caused the
// rebuild fills them in right after.
QWidget* CollectionBoard::buildFooter() {
    auto* footer = new QWidget(body_);
    footer->setFixedHeight(48);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);

    count_ = new QLabel(footer);
    count_->setObjectName(QStringLiteral("collections.count"));
    count_->setFont(kitFont(12, QFont::Normal));
    count_->setWordWrap(true);
    // Wrapping is allowed up to two lines, which fit into the footer's fixed height.
    count_->setMaximumHeight(QFontMetrics(count_->font()).lineSpacing() * 2);
    secondaryStyle(count_);
    count_->setToolTip(QStringLiteral("Mit Rechtsklick die Auswahl bis Monatsende begrenzen."));
    count_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(count_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { popUp(countMenu(), count_->mapToGlobal(at)); });
    row->addWidget(count_);
    row->addStretch(1);

    mix_ = new Press(footerLabel(QStringLiteral("Mischen"), QStringLiteral("square.stack.3d.up")),
                     false, false, 7, footer);
    mix_->setObjectName(QStringLiteral("collections.mix"));
    mix_->setAccessibleName(QStringLiteral("Mischen"));
    mix_->setToolTip(
        QStringLiteral("Aus zwei bis drei Bildern der Auswahl ein neues Motiv entwerfen"));
    connect(mix_, &QAbstractButton::clicked, this, [this] {
        // Passes no collection and false as the last argument, where the menu of the card for all
        // collections passes true.
        if (studio_ && actions_.prepareMix)
            actions_.prepareMix(*studio_, std::nullopt, false);
    });
    row->addWidget(mix_);

    shuffle_ = new Press(footerLabel(QStringLiteral("Überrasch mi"), QStringLiteral("shuffle")),
                         false, false, 7, footer);
    shuffle_->setObjectName(QStringLiteral("player.shuffle"));
    shuffle_->setAccessibleName(QStringLiteral("Überrasch mi"));
    shuffle_->setToolTip(QStringLiteral("Zufälliges Bild aus der Auswahl im Player zeigen"));
    connect(shuffle_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->shuffle();
    });
    row->addWidget(shuffle_);
    return footer;
}

// The check covers a click that arrives after the list has become shorter. The first card hands on
// an empty name, which stands for all collections.
void CollectionBoard::pick(qsizetype cell) {
    if (!studio_ || cell < 0 || cell >= cards_.size())
        return;
    studio_->pickCollection(cards_[cell].name);
}

std::unique_ptr<QMenu> CollectionBoard::cardMenu(qsizetype cell) {
    // Owned by the caller alone: a menu may stay open past the screen.
    auto menu = std::make_unique<QMenu>();
    dressMenu(menu.get(), palette());
    // An invalid position gives a menu without entries, not a null pointer, so the caller can go
    // on without a check.
    if (!studio_ || cell < 0 || cell >= cards_.size())
        return menu;
    // Copied now, because a refresh may put another collection at this position while the menu is
    // open.
    const std::optional<QString> name = cards_[cell].name;
    QAction* mix = menu->addAction(
        Symbols::icon(QStringLiteral("square.stack.3d.up"), palette().color(QPalette::WindowText)),
        name ? QStringLiteral("Bilder aus «") + menuEntry(*name) + QStringLiteral("» mischen …")
             : QStringLiteral("Alle Bilder mischen …"));
    // The handler holds its own guarded studio pointer and a copy of the action. The board is the
    // context object, so the entry has no effect once the board is gone.
    connect(mix, &QAction::triggered, this, [held = studio_, prepare = actions_.prepareMix, name] {
        if (held && prepare)
            prepare(*held, name, !name);
    });
    return menu;
}

std::unique_ptr<QMenu> CollectionBoard::countMenu() {
    // Owned by the caller alone: a menu may stay open past the screen.
    auto menu = std::make_unique<QMenu>();
    dressMenu(menu.get(), palette());
    if (!studio_)
        return menu;
    // Read when the menu opens. The entry's text and its effect both depend on this one value, so
    // they agree even if the preference changes meanwhile.
    const bool limited = studio_->state.preferences.untilMonth.has_value();
    QAction* limit =
        menu->addAction(limited ? QStringLiteral("Dauerhaft") : QStringLiteral("Bis Monatsende"));
    connect(limit, &QAction::triggered, this, [held = studio_, limited] {
        // Switches to the opposite state, with the time taken from the platform's clock at the
        // moment of the choice.
        if (held)
            held->limitSelection(!limited, held->platform().clock->now());
    });
    return menu;
}

void CollectionBoard::popUp(std::unique_ptr<QMenu> menu, QPoint at) {
    // Opening the menu returns at once, so the smart pointer would delete it while it is still
    // showing. Ownership is released here and passes to the delete-on-close attribute.
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(at);
}
