/*
 * Fills a column whose widgets are built once and then only updated: the constructor and each
 * change signal from the controller run the same refresh, which hands the current picture's id and
 * one text to the child widgets.
 */
#include "shell/panel.h"

#include "controller/studio.h"
#include "shell/kit.h"
#include "shell/popover.h"
#include "shell/thumb.h"
#include "shell/wordmark.h"

#include <QLabel>
#include <QVBoxLayout>

Panel::Panel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 12, 18, 12);
    column->setSpacing(8);
    column->addWidget(new Wordmark(this), 0, Qt::AlignLeft);
    picture_ = new Thumb(studio, std::nullopt, 14, true, this);
    column->addWidget(picture_, 1);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("panel.note"));
    note_->setFont(kitFont(12, QFont::Medium));
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    column->addWidget(note_);
    connect(&studio, &Studio::changed, this, &Panel::refresh);
    refresh();
}

QSize Panel::size(const Studio&) {
    return QSize(Popover::width, 284);
}

void Panel::refresh() {
    // The pointer is weak, so a refresh after the controller is gone does nothing.
    if (!studio_)
        return;
    picture_->setID(studio_->current().id);
    picture_->update();
    // A problem takes precedence over a message; without either the label is hidden.
    const QString text = studio_->problem.isEmpty() ? studio_->message : studio_->errorText();
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}
