#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// A ring turning once a second: white for progress over a dark veil, or in another colour
// (the text colour, on a plain surface).
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent, QColor colour = Qt::white);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation turn_;
    QColor colour_;
};
