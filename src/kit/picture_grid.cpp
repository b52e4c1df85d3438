/*
 * Shows long lists of pictures by making cells and decoding thumbnails as they are asked for. A
 * delegate takes a row's cell from PictureModel and its thumbnail from ThumbLoader; a missing
 * thumbnail is decoded on a worker thread, returns through decoded(), and ready() repaints the
 * viewport so that the delegate asks again. setUpPictureList() and flowInBatches() prepare a view
 * for this, and PictureGrid uses both and turns clicks and keys into picked(). When the studio
 * reports a change, the loader forgets its failures and the files it had looked up.
 */
#include "kit/picture_grid.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "kit/thumb.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <memory>

// ---- PictureModel ---------------------------------------------------------------------------

PictureModel::PictureModel(QObject* parent) : QAbstractListModel(parent) {}

// Both paths empty made_, which ends the life of the pointers cell() has handed out. Order counts
// in the comparison: the same keys in another order reset the model.
void PictureModel::setRows(QList<QString> keys, Maker make) {
    if (keys != keys_) {
        beginResetModel();
        keys_ = std::move(keys);
        make_ = std::move(make);
        made_.clear();
        endResetModel();
        return;
    }
    // With equal keys the rows keep their places, so the view keeps its scroll position and
    // current index and only asks for the contents again.
    make_ = std::move(make);
    made_.clear();
    // Without rows the last index would be invalid, so there is nothing to announce.
    if (!keys_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(keys_.size()) - 1));
}

void PictureModel::setCells(QList<PictureCell> cells) {
    // The keys are copied out before the cells move into the maker, which then owns the list and
    // returns a copy of one entry per call.
    QList<QString> keys;
    keys.reserve(cells.size());
    for (const PictureCell& cell : std::as_const(cells))
        keys << cell.key;
    setRows(std::move(keys), [cells = std::move(cells)](qsizetype row) { return cells[row]; });
}

QList<PictureCell> PictureModel::cells() const {
    QList<PictureCell> all;
    all.reserve(keys_.size());
    for (int row = 0; row < rowCount(); ++row)
        all << *cell(index(row));
    return all;
}

const PictureCell* PictureModel::cell(const QModelIndex& index) const {
    // Refuses an index of another model as well as a row past the end, so callers must be ready
    // for null; rows below rowCount() give a cell.
    if (!index.isValid() || index.model() != this || index.row() >= keys_.size())
        return nullptr;
    // make_ runs once per row until the next setRows(), and must be callable whenever there are
    // keys.
    auto found = made_.find(index.row());
    if (found == made_.end())
        found = made_.emplace(index.row(), make_(index.row())).first;
    return &found->second;
}

// A name that no row holds costs the most: the second pass then makes the cell of every row before
// giving up.
QModelIndex PictureModel::find(const QString& name) const {
    const auto holds = [&](int row) {
        const PictureCell& cell = *this->cell(index(row));
        if (cell.name == name)
            return true;
        for (const CellAction& action : cell.actions)
            if (action.nameIn(cell.key) == name)
                return true;
        return false;
    };
    // Names end in their row's key as a rule: those rows are asked first.
    for (int row = 0; row < rowCount(); ++row)
        if (name.endsWith(keys_[row]) && holds(row))
            return index(row);
    for (int row = 0; row < rowCount(); ++row)
        if (holds(row))
            return index(row);
    return {};
}

int PictureModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(keys_.size());
}

QVariant PictureModel::data(const QModelIndex& index, int role) const {
    // The cell is made whatever the role, also for one that is answered with nothing.
    const PictureCell* shown = cell(index);
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown->title;
    case Qt::AccessibleDescriptionRole:
        return shown->value;
    case Qt::ToolTipRole:
        return shown->help.isEmpty() ? QVariant() : QVariant(plainTip(shown->help));
    case NameRole:
        return shown->name;
    case ChosenRole:
        return shown->chosen;
    default:
        return {};
    }
}

Qt::ItemFlags PictureModel::flags(const QModelIndex& index) const {
    const PictureCell* shown = cell(index);
    // Rows are never selectable, whatever their cell says; a row without a cell counts as
    // disabled.
    return shown && shown->enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- ThumbLoader ----------------------------------------------------------------------------

namespace {
std::atomic<qint64> decodeRequests{0};
// More cells than a popover shows at once.
constexpr int cellBatch = 60;
// Enough for several screens of tiles at edge 400.
constexpr qsizetype givenLimit = 24 * 1024 * 1024;
} // namespace

ThumbLoader::ThumbLoader(Studio& studio, bool large, QObject* parent)
    : QObject(parent), studio_(&studio), large_(large), given_(givenLimit) {
    // At most two decodes of this loader run together; further ones queue in lane_.
    lane_.setMaxThreadCount(2);
}

ThumbLoader::~ThumbLoader() {
    // Queued jobs are dropped first, so that the wait covers just the running ones. The wait is
    // needed because a job posts its result to this object.
    lane_.clear();
    lane_.waitForDone();
}

qint64 ThumbLoader::requested() {
    return decodeRequests.load();
}

QString ThumbLoader::fileOf(const QString& id) {
    // studio_ must not be null here; image() checks it before calling.
    if (const auto known = files_.constFind(id); known != files_.cend())
        return *known;
    const Studio& studio = *studio_;
    QString found;
    if (const std::optional<Picture> shown = studio.state.picture(id)) {
        found = studio.files.url(*shown);
    } else {
        // A picture in the in-app trash keeps its thumbnail.
        for (const RemovedPicture& removed : studio.state.removed.value_or(QList<RemovedPicture>()))
            if (removed.picture.id == id) {
                found = studio.files.url(removed.picture);
                break;
            }
    }
    // An empty answer is kept too, so an id without a picture is not searched for at every paint,
    // only again after retry().
    files_.insert(id, found);
    return found;
}

// To be called on the loader's own thread: the sets and caches have no lock, and the workers do
// not touch them.
QImage ThumbLoader::image(const PictureCell& cell) {
    if (!studio_ || !cell.picture)
        return QImage();
    // A file given by the cell wins over the lookup, but a cell without a picture has already been
    // turned away, even if it names a file.
    const QString file = cell.file.isEmpty() ? fileOf(*cell.picture) : cell.file;
    if (file.isEmpty())
        return QImage();
    if (const QImage* found = given_.object(file))
        return *found;
    // A file already queued or failed starts no second job, however often its cell is repainted.
    if (pending_.contains(file) || failed_.contains(file))
        return QImage();

    pending_.insert(file);
    decodeRequests.fetch_add(1);
    // The worker uses this plain pointer instead of studio_, so the studio must live until the
    // running decodes are done.
    Thumbnails* thumbs = &studio_->thumbs;
    lane_.start([this, thumbs, file, large = large_] {
        // The shared cache decodes each file once, also when another view asks at the same time.
        const QImage made = thumbs->image(QUrl::fromLocalFile(file), large);
        // The queued call brings the result back to the loader's thread, where given_, pending_
        // and failed_ may be changed.
        QMetaObject::invokeMethod(
            this, [this, file, made] { decoded(file, made); }, Qt::QueuedConnection);
    });
    return QImage();
}

void ThumbLoader::decoded(const QString& file, const QImage& image) {
    // Taken out on success and on failure alike, so that a thumbnail later dropped from given_ can
    // be decoded again.
    pending_.remove(file);
    if (image.isNull()) {
        failed_.insert(file);
        return;
    }
    // The cache owns the copy and counts it at four bytes a pixel. An image of 400 by 300 costs
    // 480,000, so about 52 of them fit before the least recently used are dropped.
    given_.insert(file, new QImage(image), qsizetype(image.width()) * image.height() * 4);
    Q_EMIT ready();
}

void setUpPictureList(QListView& view, PictureModel& model, QStyledItemDelegate* delegate,
                      ThumbLoader& loader, Studio& studio) {
    view.setModel(&model);
    view.setItemDelegate(delegate);
    view.setUniformItemSizes(true);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus(&view);
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.verticalScrollBar()->setSingleStep(20);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    slimScrollBar(&view);
    view.setAutoFillBackground(false);
    view.viewport()->setAutoFillBackground(false);
    // The cells are painted on the viewport, so updating the view itself would not redraw them.
    // ready() does not say which file arrived, hence the whole viewport.
    QObject::connect(&loader, &ThumbLoader::ready, view.viewport(), qOverload<>(&QWidget::update));
    // New cells reset the model: the cursor stays on the same place of the list, so that the
    // keyboard goes on from there (a restored entry is followed by the next).
    auto kept = std::make_shared<int>(-1);
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, &view,
                     [&view, kept] { *kept = view.currentIndex().row(); });
    // Connected after setModel(), so the view's own reset, which clears the current index, runs
    // first and does not undo this. With the cursor on row 5 and five rows left, it lands on row
    // 4.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, [&view, &model, kept] {
        if (*kept >= 0 && model.rowCount() > 0)
            view.setCurrentIndex(model.index(std::min(*kept, model.rowCount() - 1)));
    });
    QObject::connect(&studio, &Studio::changed, &loader, &ThumbLoader::retry);
}

namespace {

// Keeps a flowing view's cells `columns` to a line as the view's width changes: whole pixels per
// column with a pixel to spare, so that exactly `columns` cells fit a line; the delegates place
// what they paint on the exact fractions.
class FlowCells final : public QObject {
public:
    FlowCells(QListView& view, int columns, int height)
        : QObject(&view), view_(view), columns_(columns), height_(height) {
        // The first place() sets the cells before a resize arrives; later ones follow from the
        // filter.
        view.installEventFilter(this);
        place();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            place();
        // The view must still handle the resize itself, so the event is passed on.
        return false;
    }

private:
    void place() {
        // A flow width of 306 in two columns gives (306 - 1) / 2 = 152, so two cells take 304 and
        // a third does not fit. The lower bound of 1 keeps the grid size valid in a very narrow
        // view.
        const QSize cell(std::max(1, (flowWidth(view_) - 1) / columns_), height_);
        // Setting the grid size lays the items out again, so an unchanged size is left alone.
        if (view_.gridSize() != cell)
            view_.setGridSize(cell);
    }

    QListView& view_;
    int columns_;
    int height_;
};

} // namespace

void flowInBatches(QListView& view, int columns, int cellHeight) {
    view.setViewMode(QListView::ListMode);
    view.setFlow(QListView::LeftToRight);
    view.setWrapping(true);
    view.setResizeMode(QListView::Adjust);
    view.setMovement(QListView::Static);
    view.setLayoutMode(QListView::Batched);
    view.setBatchSize(cellBatch);
    // The view owns it as a child, so it needs no pointer here and goes with the view.
    new FlowCells(view, columns, cellHeight);
}

int flowWidth(const QListView& view) {
    // A list that flows across keeps the scroll bar's width free whether the bar shows or not;
    // a bar that always shows is already left out of the viewport.
    const int width = view.maximumViewportSize().width();
    if (view.verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        return width;
    // The width is the same with the bar shown or hidden, so the columns do not shift when it
    // appears: 320 pixels with a bar of 14 give 306.
    return width -
           view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.verticalScrollBar());
}

// ---- PictureGrid ----------------------------------------------------------------------------

namespace {

// A symbol drawn once per colour and pixel ratio, not at every paint of every cell.
QImage symbolOnce(const QString& name, double side, const QColor& colour, double ratio) {
    // Kept until the program ends and shared by all grids. The key holds each argument that shapes
    // the image, so a new colour or pixel ratio draws a new one.
    static QHash<QString, QImage> drawn;
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(name)
                            .arg(side)
                            .arg(colour.name(QColor::HexArgb))
                            .arg(ratio);
    auto found = drawn.constFind(key);
    if (found == drawn.cend())
        found = drawn.insert(key, Symbols::image(name, side, colour, ratio));
    return *found;
}

class TileDelegate final : public QStyledItemDelegate {
public:
    TileDelegate(PictureGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Leaving before save() keeps save() and restore() in pairs.
        const PictureCell* cell = grid_.cells().cell(index);
        if (!cell)
            return;
        const GridLook& look = grid_.look();
        const double ratio = grid_.devicePixelRatioF();
        const bool dark = Ink::isDark(option.palette);
        const QRectF tile = tileRect(option.rect, index.row());
        painter->save();
        if (!cell->enabled)
            painter->setOpacity(0.4);
        Thumb::draw(*painter, tile, grid_.loader().image(*cell), look.radius, dark, ratio);

        painter->setRenderHint(QPainter::Antialiasing);
        if (look.ring && cell->chosen) {
            // The border of a chosen tile lies inside its shape.
            QPainterPath border;
            // A pen 2 wide reaches 1 pixel to each side of its path, so a path 1 pixel inside
            // covers the tile's outer 2 pixels. The radius shrinks by the same 1 to keep the
            // corners parallel.
            border.addRoundedRect(tile.adjusted(1, 1, -1, -1), look.radius - 1, look.radius - 1);
            painter->setPen(QPen(Ink::bern(), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(border);
        }
        // The mark is 20 wide: on a tile that ends at 145 with an inset of 7 it starts at 118 and
        // leaves 7 pixels free on the right.
        const QPointF corner(tile.right() - look.markInset - 20, tile.top() + look.markInset);
        if (cell->chosen) {
            SelectionMark::paint(*painter, corner, ratio);
        } else if (look.ring) {
            // The dark disc lies under the white ring, which would be lost on a light picture
            // without it.
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, qRound(0.34 * 255)));
            painter->drawEllipse(QRectF(corner, QSizeF(20, 20)));
            const QImage ring = symbolOnce(QStringLiteral("circle"), 16, Qt::white, ratio);
            const QSizeF side = ring.deviceIndependentSize();
            painter->drawImage(corner + QPointF((20 - side.width()) / 2, (20 - side.height()) / 2),
                               ring);
        }
        // Painted last, so that neither the thumbnail nor the mark covers it.
        if ((option.state & QStyle::State_HasFocus) && showsKeyboardFocus(&grid_))
            paintFocusRing(*painter, tile, look.radius);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return grid_.gridSize();
    }

    // The tile inside its grid cell: the columns share the viewport's width with the gaps
    // between them, and each row but the last has the gap under it.
    QRectF tileRect(const QRect& cell, int row) const {
        // Only the top comes from the view's cell, which makes the tile follow scrolling; the x
        // position comes from the row number and holds as long as exactly `columns` cells fit a
        // line. With a layout width of 300, two columns and a gap of 10, a column is 145 wide, and
        // row 3 stands in column 1 from 155 to 300.
        const GridLook& look = grid_.look();
        const int width = grid_.layoutWidth();
        const double column = (width - double(look.gap) * (look.columns - 1)) / look.columns;
        const int at = row % look.columns;
        return QRectF(at * (column + look.gap), cell.top(), column, look.height);
    }

private:
    PictureGrid& grid_;
};

} // namespace

PictureGrid::PictureGrid(Studio& studio, GridLook look, QWidget* parent)
    : QListView(parent), model_(new PictureModel(this)),
      loader_(new ThumbLoader(studio, false, this)), look_(look) {
    setUpPictureList(*this, *model_, new TileDelegate(*this), *loader_, studio);
    flowInBatches(*this, look_.columns, look_.height + look_.gap);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const PictureCell* cell = model_->cell(index); cell && cell->enabled)
            Q_EMIT picked(cell->key);
    });
}

QRect PictureGrid::cellRect(const QString& name) const {
    const QModelIndex index = model_->find(name);
    if (!index.isValid())
        return {};
    const QRect cell = visualRect(index);
    // The cast holds only while the delegate set in the constructor stays in place. The fractional
    // tile is rounded to whole pixels, and one scrolled out of sight gives a rectangle outside the
    // viewport.
    return static_cast<TileDelegate*>(itemDelegate())->tileRect(cell, index.row()).toRect();
}

int PictureGrid::layoutWidth() const {
    return flowWidth(*this);
}

void PictureGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted even when nothing is picked, so that a held key or a disabled cell does not
        // pass the key on to a parent widget. A held key picks once, as its repeats are skipped.
        event->accept();
        if (const PictureCell* cell = model_->cell(currentIndex());
            cell && cell->enabled && !event->isAutoRepeat())
            Q_EMIT picked(cell->key);
        return;
    default:
        // The arrows are handled here, moving the current index that Space and Return act on.
        QListView::keyPressEvent(event);
    }
}

