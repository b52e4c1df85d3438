/*
 * Lets the user tick further pictures as references for a creation. The ticks live in the studio,
 * not here: a pick in the grid and the button's click are passed on to it, and its changed signal
 * makes refresh rebuild the grid's rows and the button's label from the studio's state.
 */
#include "screens/reference_picker.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"

#include <QVBoxLayout>

namespace {
// This limit only greys out cells in refresh; a pick is passed to toggleReference without being
// counted here.
constexpr qsizetype mostTicked = 2;
}

ReferencePicker::ReferencePicker(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("references"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(11);

    auto* hint = new Hint(QString(), this);
    column->addWidget(hint);
    // Given once the hint lies in the layout, so that it is measured at the layout's width.
    hint->setHint(QStringLiteral("Wähle bis zu zwei weitere Bilder für Farben, Licht und "
                                 "Stimmung. Nur beim Erstellen dieses Bildes gehen sie an "
                                 "Google."));

    grid_ = new PictureGrid(studio, GridLook{3, 72, 8, 8, false, 5}, this);
    grid_->setObjectName(QStringLiteral("art.references.grid"));
    column->addWidget(grid_, 1);
    connect(grid_, &PictureGrid::picked, this, [this](const QString& id) {
        if (studio_)
            studio_->toggleReference(id);
    });

    label_ = new ActionLabel(QString(), QStringLiteral("checkmark"));
    save_ = new Press(label_, true, false, 10, this);
    save_->setObjectName(QStringLiteral("art.references.save"));
    connect(save_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->confirmReferences();
    });
    column->addWidget(save_);

    // The first refresh is called by hand, since the grid and the button's label are still empty
    // and no signal has come yet.
    connect(&studio, &Studio::changed, this, &ReferencePicker::refresh);
    refresh();
}

// No tick names the main picture alone; two ticks give 2 + 1, "3 Vorlagen übernehmen".
QString ReferencePicker::saveLabel(qsizetype ticked) {
    // The guide picture travels as well, so one tick makes two pictures.
    return ticked == 0 ? QStringLiteral("Nur die Hauptvorlage")
                       : QString::number(ticked + 1) + QStringLiteral(" Vorlagen übernehmen");
}

void ReferencePicker::refresh() {
    if (!studio_)
        return;
    const Studio& studio = *studio_;
    const QList<QString> ticked = studio.selectedExamples;
    const bool full = ticked.size() >= mostTicked;
    // Every offered picture's key now; a cell only when it shows.
    const QList<Picture> pictures = studio.state.pictures;
    // The order holds positions in the picture list, not ids: with an order of 4, 1 the first row
    // shows pictures[4].
    const QList<qsizetype> order = studio.referenceOrder();
    QList<QString> keys;
    keys.reserve(order.size());
    for (const qsizetype place : order)
        keys << pictures[place].id;
    // The grid may ask for a cell after refresh has returned, so the lambda holds its own copies.
    // Pictures and order come from the same moment, which keeps the positions valid even if the
    // studio's list changes meanwhile. QList shares its data, so the copies are cheap.
    grid_->cells().setRows(std::move(keys), [pictures, order, ticked, full](qsizetype row) {
        const Picture& picture = pictures[order[row]];
        const bool chosen = ticked.contains(picture.id);
        PictureCell cell;
        cell.key = picture.id;
        cell.picture = picture.id;
        cell.title = picture.title;
        cell.help = picture.title;
        cell.name = QStringLiteral("art.reference.") + picture.id;
        cell.value = chosen ? QStringLiteral("Ausgewählt") : QStringLiteral("Nicht ausgewählt");
        cell.chosen = chosen;
        // With two ticked, the others are disabled but the ticked ones stay enabled, or no tick
        // could be taken back.
        cell.enabled = chosen || !full;
        return cell;
    });

    const QString label = saveLabel(ticked.size());
    // The accessible name is set together with the text, so both change only when the number of
    // ticks does.
    if (label_->text() != label) {
        label_->setText(label);
        save_->setAccessibleName(label);
    }
}
