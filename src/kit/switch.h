#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// A labelled on/off switch: the text at the leading edge, the switch at the trailing one. Its
// user's action is clicked(bool); setChecked() from a refresh sends no click.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& position) const override;

private:
    void slide(double from);

    double knob_ = 0; // 0 off to 1 on, animated
    QVariantAnimation* animation_;
};
