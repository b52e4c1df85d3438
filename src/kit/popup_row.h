#pragma once

#include <QStringList>
#include <QWidget>

class MenuButton;
class QActionGroup;
class QLabel;

// A titled pop-up choice: the title, then a button showing the current choice whose menu
// lists every choice. It reports only what the user picks from the menu; setCurrent() is for
// the screen's own refresh and never signals.
class PopupRow : public QWidget {
    Q_OBJECT
public:
    // An empty title shows the button alone.
    PopupRow(const QString& title, const QStringList& choices, QWidget* parent = nullptr);

    void setChoices(const QStringList& choices);
    QStringList choices() const { return choices_; }
    void setCurrent(int index);
    int current() const { return current_; }
    MenuButton* button() const { return button_; }

Q_SIGNALS:
    // The user picked the choice, also the one already shown.
    void chosen(int index);

private:
    void showCurrent();

    QLabel* title_;
    MenuButton* button_;
    QActionGroup* actions_;
    QStringList choices_;
    int current_ = -1;
};
