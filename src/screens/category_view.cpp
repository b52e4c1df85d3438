/*
 * Lets a picture's collection be chosen from a list or typed as a new name, with both inputs
 * writing straight into the Studio's working fields customGroup and groupingDraft. Edits run in a
 * circle: a handler changes the fields and emits Studio::changed, and refresh() then brings the
 * field, the list and the button in line with them. Typed text outranks the tapped name, so a tap
 * clears it first. Return and the button both end in commitCategories().
 */
#include "screens/category_view.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/picture_row.h"

#include <QHash>
#include <QLineEdit>
#include <QVBoxLayout>

CategoryView::CategoryView(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("categories"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(11);

    field_ = new QLineEdit(studio.customGroup, this);
    field_->setObjectName(QStringLiteral("categories.name"));
    field_->setPlaceholderText(QStringLiteral("Neue Sammlung"));
    field_->setAccessibleName(QStringLiteral("Neue Sammlung"));
    fieldBox(field_);
    column->addWidget(field_);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The setText() in refresh() fires textChanged as well. Equal text ends the round here;
        // without this test each change would announce another one.
        if (!studio_ || studio_->customGroup == text)
            return;
        studio_->customGroup = text;
        Q_EMIT studio_->changed();
    });
    // Return saves like the button; the controller refuses while busy.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (studio_)
            studio_->commitCategories();
    });

    RowLook look;
    look.thumb = QSize(64, 41);
    look.radius = 7;
    look.spacing = 7;
    look.padding = 3;
    look.thumbGap = 12;
    look.titleSize = 13.5;
    look.pressRow = true;
    list_ = new PictureRowList(studio, look, this);
    list_->setObjectName(QStringLiteral("categories.list"));
    column->addWidget(list_, 1);
    connect(list_, &PictureRowList::picked, this, &CategoryView::tap);

    save_ = new Press(new ActionLabel(QStringLiteral("Speichern"), QStringLiteral("checkmark")),
                      true, false, 10, this);
    save_->setObjectName(QStringLiteral("categories.apply"));
    save_->setAccessibleName(QStringLiteral("Speichern"));
    connect(save_, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->commitCategories();
    });
    column->addWidget(save_);

    connect(&studio, &Studio::changed, this, &CategoryView::refresh);
    refresh();
}

bool CategoryView::chosen(const Studio& studio, const QString& name) {
    // With the draft "Natur" and two blanks typed, "Natur" is marked; once "N" is typed, no row
    // is.
    return studio.groupingDraft == name && studio.customGroup.trimmed().isEmpty();
}

void CategoryView::tap(const QString& name) {
    if (!studio_)
        return;
    // The typed text has to go before changed() is emitted, because chosen() marks no row while it
    // holds more than white space.
    studio_->customGroup.clear();
    studio_->groupingDraft = name;
    Q_EMIT studio_->changed();
}

void CategoryView::refresh() {
    if (!studio_)
        return;
    const Studio& studio = *studio_;
    // Setting the text moves the cursor to the end and drops the undo history, so a field that
    // already agrees is left alone while the user types.
    if (field_->text() != studio.customGroup)
        field_->setText(studio.customGroup);

    const QList<QString> names = studio.categoryNames();
    // Each name's cover: the first picture of its collection.
    QHash<QString, const Picture*> covers;
    // The pointers lead into state.pictures and are used only within this call, while that list
    // stays as it is.
    covers.reserve(names.size());
    for (const Picture& picture : studio.state.pictures) {
        if (!covers.contains(picture.group))
            covers.insert(picture.group, &picture);
        if (covers.size() == names.size())
            break;
    }
    QList<PictureCell> cells;
    cells.reserve(names.size());
    for (const QString& name : names) {
        const bool marked = chosen(studio, name);
        PictureCell cell;
        cell.key = name;
        // A name without a picture yields a null pointer here, and its cell keeps the default
        // picture id.
        if (const Picture* cover = covers.value(name))
            cell.picture = cover->id;
        cell.title = name;
        cell.name = QStringLiteral("category.") + name;
        cell.value = marked ? QStringLiteral("Ausgewählt") : QString();
        cell.chosen = marked;
        cells << std::move(cell);
    }
    list_->cells().setCells(std::move(cells));
    save_->setEnabled(studio.busy.isEmpty());
}
