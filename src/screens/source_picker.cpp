/*
 * Shows the library's pictures as a grid of tickable cells and edits the controller's
 * pendingSources set, keeping no copy of the choice here. A click changes that set and emits the
 * controller's changed signal, which leads back to refresh, where the cells, the count on the
 * button and its enabled state are derived anew. The button hands over to acceptSources. The
 * controller is held weakly, so each path checks that it still exists.
 */
#include "screens/source_picker.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "platform/wording.h"

#include <QLabel>
#include <QVBoxLayout>

SourcePicker::SourcePicker(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("sources"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(11);

    hint_ = new Hint(QString(), this);
    column->addWidget(hint_);

    grid_ = new PictureGrid(studio, GridLook{2, 94, 10, 10, true, 7}, this);
    grid_->setObjectName(QStringLiteral("sources.grid"));
    column->addWidget(grid_, 1);
    connect(grid_, &PictureGrid::picked, this, &SourcePicker::toggle);

    empty_ = new QLabel(QStringLiteral("Füge zuerst ein Bild hinzu."), this);
    empty_->setObjectName(QStringLiteral("sources.empty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    secondaryStyle(empty_);
    column->addWidget(empty_, 1);

    label_ = new ActionLabel(QString(), QStringLiteral("checkmark"));
    save_ = new Press(label_, true, false, 10, this);
    save_->setObjectName(QStringLiteral("sources.save"));
    connect(save_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->acceptSources();
    });
    column->addWidget(save_);

    // The signal covers later changes only, so the first fill needs a direct call. It comes last
    // because refresh uses the widgets created above.
    connect(&studio, &Studio::changed, this, &SourcePicker::refresh);
    refresh();
}

QString SourcePicker::hint(const Studio& studio) {
    // With no provider chosen yet, the OpenAI text is shown.
    switch (studio.state.preferences.selectedProvider.value_or(ImageProvider::openAI)) {
    case ImageProvider::local:
        return Wording::forLinux(
            QStringLiteral("Draw Things nutzt pro KI-Tag eine dieser Vorlagen auf deinem Mac."));
    case ImageProvider::google:
        return QStringLiteral("Pro KI-Tag erhält Google genau eines der ausgewählten Bilder als "
                              "Vorlage für eine neue Szene.");
    case ImageProvider::openAI:
        break;
    }
    return QStringLiteral("Pro KI-Tag erhält OpenAI genau eines der ausgewählten Bilder als "
                          "Vorlage für eine neue Szene.");
}

void SourcePicker::toggle(const QString& id) {
    if (!studio_)
        return;
    // erase returns how many entries it removed. With a and b ticked, a click on b removes it and
    // returns 1; a click on c returns 0, so c is inserted.
    if (studio_->pendingSources.erase(id) == 0)
        studio_->pendingSources.insert(id);
    // Emitted on the controller rather than on this widget, so everything that listens to it sees
    // the new choice, this picker included.
    Q_EMIT studio_->changed();
}

void SourcePicker::refresh() {
    if (!studio_)
        return;
    const Studio& studio = *studio_;
    const QString text = hint(studio);
    // changed also fires for things that have nothing to do with the hint, so the text is set only
    // when it differs.
    if (hint_->hint() != text)
        hint_->setHint(text);

    // Every picture's key now; a cell only when it shows.
    const QList<Picture> pictures = studio.state.pictures;
    QList<QString> keys;
    keys.reserve(pictures.size());
    for (const Picture& picture : pictures)
        keys << picture.id;
    // The lambda keeps its own list of pictures, so a row still matches the keys passed with it if
    // the controller's list changes before the cell is built. The tick, in contrast, is read from
    // the controller when the cell is made.
    grid_->cells().setRows(std::move(keys), [held = studio_, pictures](qsizetype row) {
        const Picture& picture = pictures[row];
        const bool chosen = held && held->pendingSources.count(picture.id) > 0;
        PictureCell cell;
        cell.key = picture.id;
        cell.picture = picture.id;
        cell.title = picture.title;
        cell.name = QStringLiteral("source.") + picture.id;
        cell.value = chosen ? QStringLiteral("Ausgewählt") : QStringLiteral("Nicht ausgewählt");
        cell.chosen = chosen;
        return cell;
    });
    grid_->setVisible(!pictures.isEmpty());
    empty_->setVisible(pictures.isEmpty());

    const QString label =
        QStringLiteral("Auswahl übernehmen · ") + QString::number(studio.pendingSources.size());
    if (label_->text() != label) {
        label_->setText(label);
        save_->setAccessibleName(label);
    }
    // An empty choice cannot be committed from here, nor can any choice while the controller
    // reports itself busy.
    save_->setEnabled(!studio.pendingSources.empty() && studio.busy.isEmpty());
}
