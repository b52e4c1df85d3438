#pragma once

#include "kit/picture_grid.h"

#include <QAccessible>
#include <QHash>
#include <QListView>
#include <QRectF>

class Studio;

// The look of a list of picture rows: the thumbnail's frame and corners, the space between the
// rows, and whether a row is itself a button (a plain `Press` over the whole row, the selection
// badge at its end) or holds buttons of its own (CellAction).
struct RowLook {
    QSize thumb{72, 48};
    double radius = 7;
    int spacing = 12;  // between the rows
    int padding = 0;   // around a row's content, vertically; 5 across when the row is a button
    int thumbGap = 10; // between the thumbnail and the text
    double titleSize = 13;
    bool pressRow = false;
};

// A scrolling list of picture rows over a PictureModel, painted by a delegate: only the visible
// rows are painted and a thumbnail decodes only when its row is painted. picked() follows a click
// on a row that is a button; acted() a click on one of a row's own buttons.
//
// By keyboard, the list is one stop of the Tab chain: Up and Down move between the rows, Left and
// Right between the stops of a row (the row itself when it is a button, then its own buttons),
// and Space or Return presses the stop. Assistive technology sees the rows as list items and
// their buttons as buttons named by their help text, else by their label.
class PictureRowList final : public QListView {
    Q_OBJECT
public:
    PictureRowList(Studio& studio, RowLook look, QWidget* parent = nullptr);
    ~PictureRowList() override;

    PictureModel& cells() const { return *model_; }
    ThumbLoader& loader() const { return *loader_; }
    const RowLook& look() const { return look_; }

    // Where the row, or the row's button, of that objectName lies in the viewport; empty when
    // none has it.
    QRect cellRect(const QString& name) const;
    // A row's buttons and where they lie inside the row's rectangle.
    QList<std::pair<CellAction, QRectF>> zones(const PictureCell& cell, const QRect& row) const;
    // The row's height without the space under it.
    int rowHeight() const;

    // A row spans the viewport, also where the flow keeps room for the scroll bar.
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;

    // The names of a row's keyboard stops, in order: the row's own when it is a button, then its
    // buttons'.
    QStringList stops(const PictureCell& cell) const;
    // The name of the stop the keyboard is on; empty without a current row.
    QString focusedStop() const;
    // Puts the keyboard on the row or the button of that name.
    void focusStop(const QString& name);
    // Presses the stop of that name in the row of `index`, as a click on it does.
    void press(const QModelIndex& index, const QString& stop);

    // The accessible row or button, made once and kept until the rows are replaced; `button`
    // -1 is the row itself.
    QAccessibleInterface* accessibleCell(int row, int button) const;

    // The row and the button under the pointer, for painting.
    const QPersistentModelIndex& hovered() const { return hovered_; }
    const QString& hoveredAction() const { return hoveredAction_; }
    const QString& pressedAction() const { return pressedAction_; }
    const QPersistentModelIndex& pressedRow() const { return pressed_; }

Q_SIGNALS:
    void picked(const QString& key);
    void acted(const QString& key, const QString& action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The button under a point of the viewport, if any.
    std::optional<std::pair<QModelIndex, CellAction>> actionAt(QPoint at) const;
    void hoverAt(QPoint at);
    // Tells assistive technology where the keyboard is.
    void announceFocus();
    void dropAccessible();

    PictureModel* model_;
    ThumbLoader* loader_;
    RowLook look_;
    QPersistentModelIndex hovered_;
    QString hoveredAction_;
    QString pressedAction_;
    QPersistentModelIndex pressed_;
    // Which of the current row's stops the keyboard is on.
    int stop_ = 0;
    mutable QHash<std::pair<int, int>, QAccessible::Id> accessible_;
};
