/*
 * Builds a titled pop-up choice and keeps three things in step: the list of choices, the checkable
 * menu actions made from it, and the current index. A pick from the menu and a call from the
 * screen both end in showCurrent(), which writes the index back to the check marks, the button
 * text and the accessible name.
 */
#include "kit/popup_row.h"

#include "kit/kit.h"
#include "kit/menu_button.h"
#include "kit/plain_text.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

PopupRow::PopupRow(const QString& title, const QStringList& choices, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), button_(new MenuButton({}, 12.5, this)),
      actions_(new QActionGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title_->setFont(kitFont(12.5, QFont::Normal));
    title_->setTextFormat(Qt::PlainText);
    title_->setVisible(!title.isEmpty());
    row->addWidget(title_, 0, Qt::AlignVCenter);
    button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_->setAccessibleDescription(title);
    row->addWidget(button_, 1, Qt::AlignVCenter);
    actions_->setExclusive(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setChoices(choices);
}

void PopupRow::setChoices(const QStringList& choices) {
    // choices_ starts empty, so a constructor given no choices returns here and the button keeps
    // the empty text it was made with.
    if (choices == choices_)
        return;
    choices_ = choices;
    // actions() hands back its list by value, so taking actions out of the group does not disturb
    // the loop.
    for (QAction* old : actions_->actions()) {
        actions_->removeAction(old);
        old->deleteLater();
    }
    button_->menu()->clear();
    for (int index = 0; index < choices_.size(); ++index) {
        auto* action = button_->menu()->addAction(menuEntry(choices_[index]));
        action->setCheckable(true);
        actions_->addAction(action);
        // triggered comes from the user's pick only, never from setCurrent().
        connect(action, &QAction::triggered, this, [this, index] {
            current_ = index;
            showCurrent();
            Q_EMIT chosen(index);
        });
    }
    // An index the new list still covers stays current, though its text may differ: with current_
    // at 2, a list of three keeps it and a list of two resets it to -1.
    if (current_ >= choices_.size())
        current_ = -1;
    showCurrent();
}

void PopupRow::setCurrent(int index) {
    current_ = index >= 0 && index < choices_.size() ? index : -1;
    showCurrent();
}

void PopupRow::showCurrent() {
    const QList<QAction*> actions = button_->menu()->actions();
    // setChoices() adds the actions in the order of the choices, so an action's place in the menu
    // is its index. setChecked() does not emit triggered, so no chosen() comes from here.
    for (int index = 0; index < actions.size(); ++index)
        actions[index]->setChecked(index == current_);
    const QString shown = current_ >= 0 ? choices_[current_] : QString();
    button_->setText(shown);
    button_->setAccessibleName(
        title_->text().isEmpty() ? shown : title_->text() + QStringLiteral(": ") + shown);
    button_->updateGeometry();
    button_->update();
}
