/*
 * Offers the menu entry that starts a renaming and the screen that carries it out. The typed name
 * is kept in the studio's renameDraft: typing writes it there and emits the studio's changed
 * signal, which brings refresh to check the name and update the hint and the save button. Saving
 * and cancelling are handed to the studio.
 */
#include "screens/rename_view.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "kit/thumb.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// The enabled state is taken once, when the entry is made. The item is moved into the handler,
// which keeps it for as long as the entry lives.
RenameAction::RenameAction(Studio& studio, RenameItem item, QObject* parent)
    : QAction(QStringLiteral("Bild umbenennen …"), parent) {
    const auto* owner = qobject_cast<QWidget*>(parent);
    setIcon(Symbols::icon(QStringLiteral("pencil"),
                          owner ? owner->palette().color(QPalette::WindowText) : Qt::black));
    setEnabled(studio.busy.isEmpty());
    QPointer<Studio> held(&studio);
    connect(this, &QAction::triggered, this, [held, item = std::move(item)] {
        if (held)
            held->beginRename(item);
    });
}

RenameView::RenameView(Studio& studio, RenameItem item, QWidget* parent)
    : QWidget(parent), studio_(&studio), item_(std::move(item)) {
    setObjectName(QStringLiteral("rename"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    thumb_ = new Thumb(studio, item_.pictureID, 7, false, this);
    thumb_->setFixedSize(59, 40);
    row->addWidget(thumb_, 0, Qt::AlignVCenter);
    name_ = new QLineEdit(studio.renameDraft, this);
    name_->setObjectName(QStringLiteral("rename.name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    fieldBox(name_);
    row->addWidget(name_, 1, Qt::AlignVCenter);
    column->addLayout(row);

    hint_ = new Hint(QString(), this);
    column->addWidget(hint_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* cancel = new Press(new ActionLabel(QStringLiteral("Abbrechen"), QStringLiteral("xmark")),
                             false, true, 10, this);
    cancel->setObjectName(QStringLiteral("rename.cancel"));
    cancel->setAccessibleName(QStringLiteral("Abbrechen"));
    cancel->setFixedWidth(131);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->goBack();
    });
    save_ = new Press(new ActionLabel(QStringLiteral("Speichern"), QStringLiteral("checkmark")),
                      true, false, 10, this);
    save_->setObjectName(QStringLiteral("rename.save"));
    save_->setAccessibleName(QStringLiteral("Speichern"));
    connect(save_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->finishRename();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(save_, 1);
    column->addLayout(buttons);

    // The comparison ends the circle between field and draft. A typed letter differs from the
    // draft, is stored and announced; refresh then finds both equal. When refresh itself sets the
    // text, textChanged arrives with the draft's own value and stops here.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!studio_ || studio_->renameDraft == text)
            return;
        studio_->renameDraft = text;
        Q_EMIT studio_->changed();
    });
    // Return doesn't pass through the save button, so its disabled state wouldn't hold it back;
    // submit checks the name instead.
    connect(name_, &QLineEdit::returnPressed, this, &RenameView::submit);
    connect(&studio, &Studio::changed, this, &RenameView::refresh);
    refresh();
}

// Checks the draft in the studio, not the field's text. Nothing is also the answer when the studio
// is gone, so submit tests the studio first.
std::optional<QString> RenameView::message() const {
    if (!studio_)
        return std::nullopt;
    return item_.problem(studio_->state, studio_->renameDraft);
}

// The field takes the focus whenever the screen is shown, so typing can start at once. QLineEdit
// selects its whole text for a focus by Tab, but not for this reason.
void RenameView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    name_->setFocus(Qt::OtherFocusReason);
}

void RenameView::submit() {
    // Return with a message does nothing; without one the controller checks again.
    if (studio_ && !message())
        studio_->finishRename();
}

void RenameView::refresh() {
    if (!studio_)
        return;
    // setText moves the cursor to the end and drops the undo history, so it must not run for a
    // text that is already there, as after each typed letter.
    if (name_->text() != studio_->renameDraft)
        name_->setText(studio_->renameDraft);
    const std::optional<QString> problem = message();
    hint_->setHint(problem.value_or(QStringLiteral("Der Name ändert sich nur in Halvea.")));
    // A valid name isn't enough: saving by the button also waits until the studio is idle.
    save_->setEnabled(!problem && studio_->busy.isEmpty());
    thumb_->update();
}
