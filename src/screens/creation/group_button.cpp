/*
 * Lets the user choose the collection for a new picture, either from a popup menu of names or by
 * typing a new one. Two stacked pages hold the opening button and the text field, and creating_
 * decides which one refresh() brings forward. A chosen or typed name goes to the studio through
 * changeArtworkGroup, and refresh() reads the draft's group back into the label. setCreating() is
 * the one place that flips the page, and it tells the owner through changed_. The studio is held
 * by a guarded pointer, so the button and its menu do nothing once it is gone.
 */
#include "screens/creation/group_button.h"

#include "controller/studio.h"
#include "kit/elided_label.h"
#include "kit/kit.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"
#include "model/single_line.h"
#include "screens/creation/confirm.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStackedLayout>

// The button page is added first and the field page second, because refresh() picks them by index
// 0 and 1. refresh() also reads the label, the field and the done button, so it can run only after
// they have been made.
GroupButton::GroupButton(Studio& studio, std::function<void()> changed, QWidget* parent)
    : QWidget(parent), studio_(&studio), changed_(std::move(changed)) {
    pages_ = new QStackedLayout(this);

    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(6, 0, 6, 0);
    labelRow->setSpacing(5);
    auto* tag = new SymbolView(QStringLiteral("tag"), 11, label);
    tag->setFixedSize(13, 13);
    labelRow->addWidget(tag, 0, Qt::AlignVCenter);
    label_ = new ElidedLabel(label);
    label_->setFont(kitFont(12, QFont::Medium));
    labelRow->addWidget(label_, 0, Qt::AlignVCenter);
    label->setFixedHeight(24);
    auto* opener = new Press(label, false, false, 7);
    opener->setObjectName(QStringLiteral("art.category"));
    label_->setTipHolder(opener, QStringLiteral("Sammlung für das neue Bild"));
    opener->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(opener, &QAbstractButton::clicked, this, [this] {
        // The menu is built afresh at each click, so it shows the names and the checkmark of that
        // moment. release() gives up ownership here, and WA_DeleteOnClose makes the menu delete
        // itself.
        QMenu* shown = menu().release();
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(opener_->mapToGlobal(QPoint(0, opener_->height())));
    });
    opener_ = opener;
    auto* menuPage = new QWidget;
    auto* menuRow = new QHBoxLayout(menuPage);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->addWidget(opener, 0, Qt::AlignLeft | Qt::AlignVCenter);
    menuRow->addStretch(1);
    pages_->addWidget(menuPage);

    auto* fieldPage = new QWidget;
    auto* fieldRow = new QHBoxLayout(fieldPage);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(fieldPage);
    name_->setPlaceholderText(QStringLiteral("Neue Sammlung"));
    fieldBox(name_);
    // A compact field: it shares the header row with the picture's name.
    name_->setTextMargins(7, 3, 7, 3);
    name_->setFont(kitFont(12, QFont::Normal));
    connect(name_, &QLineEdit::returnPressed, this, &GroupButton::finishGroup);
    // Typing changes what the done button stands for, so each edit updates its symbol and its
    // accessible name.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    fieldRow->addWidget(name_, 1);
    doneSymbol_ = new SymbolView(QStringLiteral("xmark"), 12);
    doneSymbol_->setFixedSize(16, 16);
    auto* done = new Press(doneSymbol_, false, false, 6);
    done->setFixedSize(24, 24);
    connect(done, &QAbstractButton::clicked, this, &GroupButton::finishGroup);
    done_ = done;
    fieldRow->addWidget(done, 0, Qt::AlignVCenter);
    pages_->addWidget(fieldPage);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

void GroupButton::refresh() {
    if (!studio_)
        return;
    const QString& group = studio_->artInput.group;
    // "Eigene" is only what the label shows for an empty group; the draft's group itself stays
    // empty.
    label_->setWhole(group.isEmpty() ? QStringLiteral("Eigene") : group);
    // Spaces alone count as nothing typed, the same test finishGroup() makes. The symbol therefore
    // tells what a click will do: three spaces show the cross, and the click closes the field
    // without changing the group.
    const bool typed = !name_->text().trimmed().isEmpty();
    doneSymbol_->setName(typed ? QStringLiteral("checkmark") : QStringLiteral("xmark"));
    done_->setAccessibleName(typed ? QStringLiteral("Sammlung übernehmen")
                                   : QStringLiteral("Abbrechen"));
    pages_->setCurrentIndex(creating_ ? 1 : 0);
}

std::unique_ptr<QMenu> GroupButton::menu() {
    auto made = std::make_unique<QMenu>();
    dressMenu(made.get(), palette());
    if (!studio_)
        return made;
    const QString current = studio_->artInput.group;
    // The menu can outlive both this widget and the studio, so the handlers keep guarded pointers
    // and their own copy of the name instead of using `this`.
    QPointer<Studio> held = studio_;
    const QColor ink = palette().color(QPalette::WindowText);
    for (const QString& name : Confirm::collectionNames(*studio_)) {
        QAction* item = made->addAction(menuEntry(name));
        if (name == current)
            item->setIcon(Symbols::icon(QStringLiteral("checkmark"), ink));
        connect(item, &QAction::triggered, made.get(), [held, name] {
            if (held)
                held->changeArtworkGroup(name);
        });
    }
    made->addSeparator();
    QAction* fresh = made->addAction(QStringLiteral("Neue Sammlung …"));
    QPointer<GroupButton> self(this);
    connect(fresh, &QAction::triggered, made.get(), [self] {
        if (!self)
            return;
        // finishGroup() leaves its text in the field, so it is emptied before the next entry. The
        // page is switched before the focus is set, so that the field is the page in front when it
        // gets the keyboard.
        self->name_->clear();
        self->setCreating(true);
        self->name_->setFocus();
    });
    return made;
}

void GroupButton::finishGroup() {
    // A pasted line break would make a name the collections refuse elsewhere; here nothing
    // can fail, so it folds to a space.
    const QString typed = onOneLine(name_->text());
    if (studio_ && !typed.trimmed().isEmpty())
        studio_->changeArtworkGroup(typed);
    // The field closes whether or not a name was applied, which is how an empty field acts as
    // cancel.
    setCreating(false);
}

void GroupButton::setCreating(bool creating) {
    // Stopping here when nothing changes keeps changed_ to real openings and closings, even if
    // finishGroup() is called while the field is closed.
    if (creating_ == creating)
        return;
    creating_ = creating;
    // The page is switched before the owner is told, so a callback that measures or lays out the
    // button finds the new page.
    refresh();
    if (changed_)
        changed_();
}
