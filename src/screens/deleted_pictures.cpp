#include "screens/deleted_pictures.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/picture_row.h"
#include "platform/wording.h"

#include <QVBoxLayout>

namespace {

const QString restoreName = QStringLiteral("restore.");
const QString trashName = QStringLiteral("trash.");
const QString cancelName = QStringLiteral("trash.cancel");
const QString confirmName = QStringLiteral("trash.confirm");
// The confirmation row's key; no picture id starts with it.
const QString confirmKey = QStringLiteral("confirm:");

} // namespace

DeletedPictures::DeletedPictures(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("trash"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    auto* hint = new Hint(QString(), this);
    column->addWidget(hint);
    // Given once the hint lies in the layout, so that it is measured at the layout's width.
    hint->setHint(Wording::forLinux(
        QStringLiteral("Gelöschte Bilder bleiben hier auf dem Mac, bis du sie wiederherstellst "
                       "oder in den Papierkorb legst.")));
    list_ = new PictureRowList(studio, RowLook{}, this);
    list_->setObjectName(QStringLiteral("trash.list"));
    column->addWidget(list_, 1);
    connect(list_, &PictureRowList::acted, this, &DeletedPictures::act);
    connect(&studio, &Studio::changed, this, &DeletedPictures::refresh);
    refresh();
}

void DeletedPictures::act(const QString& key, const QString& action) {
    if (!studio_)
        return;
    if (action == restoreName + key) {
        studio_->restorePicture(key, false);
    } else if (action == trashName + key) {
        pending_ = key;
        refresh();
        // The keyboard goes on to the confirmation, on its harmless button.
        list_->focusStop(cancelName);
    } else if (action == cancelName) {
        const QString id = pending_.value_or(QString());
        pending_.reset();
        refresh();
        list_->focusStop(trashName + id);
    } else if (action == confirmName && pending_) {
        const QString id = *std::exchange(pending_, std::nullopt);
        refresh();
        list_->focusStop(trashName + id);
        // Refusals and failures are the controller's to report; the entry then stays.
        auto moving = studio_->moveToMacTrash(id);
    }
}

void DeletedPictures::refresh() {
    if (!studio_)
        return;
    const Studio& studio = *studio_;
    const QList<RemovedPicture> removed = studio.state.removed.value_or(QList<RemovedPicture>());
    if (pending_ && std::none_of(removed.cbegin(), removed.cend(), [this](const RemovedPicture& r) {
            return r.picture.id == *pending_;
        }))
        pending_.reset();

    // Every row's key now, the confirmation's under its entry; a cell only when it shows.
    QList<QString> keys;
    keys.reserve(removed.size() + 1);
    qsizetype confirmRow = -1;
    for (const RemovedPicture& entry : removed) {
        keys << entry.picture.id;
        if (pending_ == entry.picture.id) {
            confirmRow = keys.size();
            keys << confirmKey + entry.picture.id;
        }
    }
    // The buttons of every row, made once and shared: each row's key completes their names.
    const QString restore = QStringLiteral("Wiederherstellen");
    const QString toTrash = Wording::forLinux(QStringLiteral("In den Mac-Papierkorb legen"));
    const QList<CellAction> restoreOnly{
        CellAction{restoreName, CellAction::Kind::link, restore, restore, true}};
    QList<CellAction> both = restoreOnly;
    both << CellAction{trashName, CellAction::Kind::glyph, QStringLiteral("trash"), toTrash, true};
    const QList<CellAction> confirmation{
        CellAction{cancelName, CellAction::Kind::leading, QStringLiteral("Abbrechen"), QString()},
        CellAction{confirmName, CellAction::Kind::trailing,
                   Wording::forLinux(QStringLiteral("In den Mac-Papierkorb")), QString()}};
    list_->cells().setRows(
        std::move(keys), [held = studio_, removed, confirmRow, restoreOnly, both, confirmation,
                          toTrash](qsizetype row) {
            const bool confirming = confirmRow >= 0 && row == confirmRow;
            const Picture& picture =
                removed[confirmRow >= 0 && row >= confirmRow ? row - 1 : row].picture;
            PictureCell cell;
            if (confirming) {
                cell.key = confirmKey + picture.id;
                cell.name = QStringLiteral("trash.confirmation");
                cell.title = toTrash;
                cell.bare = true;
                cell.actions = confirmation;
                return cell;
            }
            cell.key = picture.id;
            cell.picture = picture.id;
            // Named here: finding a trashed picture by its id would first walk the whole library.
            if (held)
                cell.file = held->files.url(picture);
            cell.title = picture.title;
            cell.name = QStringLiteral("removed.") + picture.id;
            // A built-in example can only come back, never go to the desktop's trash.
            cell.actions = picture.type == Picture::Origin::example ? restoreOnly : both;
            return cell;
        });
    list_->setEnabled(studio.busy.isEmpty());
}
