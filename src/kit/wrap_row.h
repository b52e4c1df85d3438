#pragma once

#include <QLayout>
#include <QList>

// A row of widgets at their natural width that continues on a further line where the width
// runs out, so that no widget is ever squeezed below the width its text needs.
class WrapRow : public QLayout {
public:
    WrapRow(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~WrapRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` when `place` is set; the height they take.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
};
