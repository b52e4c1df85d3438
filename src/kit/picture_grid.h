#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <unordered_map>

class Studio;

// A button of a row that the row's delegate paints: a link under the title, an icon at the
// row's end, or a plain text button of a confirmation row.
struct CellAction {
    enum class Kind { link, glyph, leading, trailing };
    QString name; // the objectName it answers to, followed by the row's key when `keyed`
    Kind kind = Kind::link;
    QString text; // the label, or the symbol of a glyph
    QString help; // tooltip and accessible name of a glyph
    // Rows of a long list share one list of actions: the key makes each name the row's own.
    bool keyed = false;
    bool operator==(const CellAction&) const = default;

    QString nameIn(const QString& key) const { return keyed ? name + key : name; }
};

// What one picture of a grid or a list shows and tells assistive technology.
struct PictureCell {
    QString key;                    // unique in its list: a picture id or a collection name
    std::optional<QString> picture; // whose thumbnail shows; none shows the placeholder
    QString file;                   // the picture's file; found from `picture` when empty
    QString title;                  // accessible name; the text a row shows
    QString name;                   // the cell's objectName
    QString value;                  // accessible value
    QString help;                   // tooltip, plain text
    bool chosen = false;
    bool enabled = true;
    // Rows only: a row of nothing but its actions (a confirmation), and the row's buttons.
    bool bare = false;
    QList<CellAction> actions;

    bool operator==(const PictureCell&) const = default;
};

// The cells of a picture grid or a list of picture rows, one per model row. A screen gives the
// keys of every row and a maker of one row's cell; a cell is made only when it is asked for (for
// painting, finding, assistive technology) and kept until the rows are given again, so that a
// list of 10,000 pictures opens as fast as one of 10.
class PictureModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, ChosenRole };
    using Maker = std::function<PictureCell(qsizetype row)>;

    explicit PictureModel(QObject* parent = nullptr);

    // A change of keys resets the model; the same keys tell every row changed.
    void setRows(QList<QString> keys, Maker make);
    // Every cell at once, for a short list.
    void setCells(QList<PictureCell> cells);
    // Every cell, made now.
    QList<PictureCell> cells() const;
    // The cell of a row; it stays where it is until the rows are given again.
    const PictureCell* cell(const QModelIndex& index) const;
    // The row of the cell with this objectName, or of the cell that holds an action of it.
    QModelIndex find(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<QString> keys_;
    Maker make_;
    // Node-based, so that a cell handed out stays in place while others are made.
    mutable std::unordered_map<qsizetype, PictureCell> made_;
};

// Gives the painted cells their thumbnails: one at hand at once, else a decode on the loader's
// own threads, asked for once per picture and followed by ready(). Painting never waits for a
// file. A failed decode is not tried again until retry(), so a cell that cannot be read does not
// decode at every repaint.
class ThumbLoader final : public QObject {
    Q_OBJECT
public:
    ThumbLoader(Studio& studio, bool large, QObject* parent = nullptr);
    // Waits for the decodes under way; those not yet started are dropped.
    ~ThumbLoader() override;

    // The thumbnail of the cell, or a null image while it decodes or when it cannot.
    QImage image(const PictureCell& cell);
    void retry() {
        failed_.clear();
        files_.clear();
    }
    // How many decodes are under way.
    qsizetype pending() const { return pending_.size(); }

    // How many decodes all loaders have asked for since the start.
    static qint64 requested();

Q_SIGNALS:
    void ready();

private:
    void decoded(const QString& file, const QImage& image);
    // The file of a picture of the collection or of the in-app trash; empty for none.
    QString fileOf(const QString& id);

    QPointer<Studio> studio_;
    bool large_;
    // Files found for the cells painted since the controller last changed.
    QHash<QString, QString> files_;
    // What this view has been given, so that a repaint finds it without asking the cache.
    QCache<QString, QImage> given_;
    QSet<QString> pending_;
    QSet<QString> failed_;
    // Last: it goes first, waiting for its decodes while the members above still exist.
    QThreadPool lane_;
};

// What the picture grid and the picture rows share: a view over `model` painted by
// `delegate`, borderless, without selection, scrolling by the pixel in the slim bar, on the
// popover's own background, repainted as thumbnails arrive. The keyboard reaches it by Tab (a
// click does not take focus), its ring shows for keyboard use only, and its cursor keeps its
// place when the cells are replaced.
void setUpPictureList(QListView& view, PictureModel& model, QStyledItemDelegate* delegate,
                      ThumbLoader& loader, Studio& studio);

// Lays the view's cells out in a flow across that wraps, placed in batches: the first frame
// places the first cells only and the rest are placed between other events, so that a list of
// 10,000 opens as fast as one of 10. (A list that does not wrap paints nothing until every row is
// placed.) The cells, `cellHeight` high, stand `columns` to a line of flowWidth(), also as the
// view's width changes.
void flowInBatches(QListView& view, int columns, int cellHeight);
int flowWidth(const QListView& view);

// The look of a picture grid: its columns, a cell's height, the gaps and corners, and whether an
// unchosen cell shows a ring to tick (the source picker) or nothing (the reference picker).
struct GridLook {
    int columns = 2;
    int height = 94;
    int gap = 10;
    double radius = 10;
    bool ring = true;
    int markInset = 7;
};

// A scrolling grid of picture tiles over a PictureModel: only the visible cells are painted and
// a thumbnail decodes only when its cell is painted. picked() follows a click on an enabled
// cell, or Space or Return on the cell the arrows moved to; the screens decide what it means.
class PictureGrid final : public QListView {
    Q_OBJECT
public:
    PictureGrid(Studio& studio, GridLook look, QWidget* parent = nullptr);

    PictureModel& cells() const { return *model_; }
    ThumbLoader& loader() const { return *loader_; }
    const GridLook& look() const { return look_; }
    // Where the cell of that objectName lies in the viewport; empty when it has none.
    QRect cellRect(const QString& name) const;
    // The width the cells are laid out in.
    int layoutWidth() const;

Q_SIGNALS:
    void picked(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:

    PictureModel* model_;
    ThumbLoader* loader_;
    GridLook look_;
};
