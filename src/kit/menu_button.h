#pragma once

#include <QAbstractButton>

class QMenu;

// A button that opens its menu under itself: its text and a chevron, in the plain style.
// The menu's actions are the caller's; the menu opens without blocking.
class MenuButton : public QAbstractButton {
    Q_OBJECT
public:
    MenuButton(const QString& text, double pixelSize, QWidget* parent = nullptr);
    QMenu* menu() const { return menu_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void open();

    QMenu* menu_;
};
