#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// An exclusive row of segments, one of them chosen. It reports only what the user chooses:
// setCurrent() is for the screen's own refresh and never signals.
class Segmented : public QWidget {
    Q_OBJECT
public:
    explicit Segmented(const QStringList& titles, QWidget* parent = nullptr);

    // -1 chooses none.
    void setCurrent(int index);
    int current() const;
    int count() const;
    QAbstractButton* segment(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user clicked a segment, also the one already chosen.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_;
};
