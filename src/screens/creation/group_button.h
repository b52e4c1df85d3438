#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QStackedLayout;
class Studio;
class SymbolView;
class QAbstractButton;
class ElidedLabel;

// The collection a new picture goes to: a menu of names, or after "Neue Sammlung …" a field
// for a new name.
class GroupButton : public QWidget {
    Q_OBJECT
public:
    // `changed` runs when the field opens or closes.
    GroupButton(Studio& studio, std::function<void()> changed, QWidget* parent = nullptr);

    bool creating() const { return creating_; }
    // The menu as it stands; owned by the caller, since it may stay open past the screen.
    std::unique_ptr<QMenu> menu();
    // Applies a typed name and closes the field.
    void finishGroup();
    void refresh();

private:
    void setCreating(bool creating);

    QPointer<Studio> studio_;
    std::function<void()> changed_;
    bool creating_ = false;
    QStackedLayout* pages_;
    QAbstractButton* opener_;
    ElidedLabel* label_;
    QLineEdit* name_;
    QAbstractButton* done_;
    SymbolView* doneSymbol_;
};
