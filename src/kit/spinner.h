#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A white ring turning once a second, for progress over a dark veil.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation turn_;
};
