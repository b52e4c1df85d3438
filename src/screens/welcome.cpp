/*
 * Lays out a static greeting once in the constructor; nothing here follows the controller's
 * changes. The three buttons do no work themselves: each forwards its click to the controller,
 * which is held weakly and checked first, so a click after its end does nothing.
 */
#include "screens/welcome.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "model/catalog.h"
#include "platform/wording.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

Welcome::Welcome(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("welcome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 10);
    column->setSpacing(0);
    // Together with the equal stretch at the end, this keeps the content vertically centred at any
    // height.
    column->addStretch(1);

    // In the panel's emphasised colour, the palette's text.
    auto* symbol = new SymbolView(QStringLiteral("photo.badge.plus"), 30, this);
    symbol->setFixedSize(36, 36);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addSpacing(9);

    auto* title = new QLabel(QStringLiteral("Tschou."), this);
    title->setFont(kitFont(19, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(5);

    auto* how =
        new FineLabel(Wording::forLinux(QStringLiteral("Kopiere dein erstes Bild mit ⌃⇧⌘4.")),
                      kitFont(12.5, QFont::Normal), this);
    secondaryStyle(how);
    column->addWidget(how, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* paste = new Press(
        new ActionLabel(QStringLiteral("Bild einfügen"), QStringLiteral("doc.on.clipboard")), true,
        false, 10, this);
    paste->setObjectName(QStringLiteral("welcome.paste"));
    paste->setAccessibleName(QStringLiteral("Bild einfügen"));
    // The flag says that no text is being edited. The returned bool, whether the paste was used,
    // has no consequence for a button and is dropped.
    connect(paste, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->pasteImage(false);
    });
    auto* file =
        new Press(new ActionLabel(QStringLiteral("Bild auswählen"), QStringLiteral("folder")),
                  false, true, 10, this);
    file->setObjectName(QStringLiteral("welcome.file"));
    file->setAccessibleName(QStringLiteral("Bild auswählen"));
    connect(file, &QAbstractButton::clicked, this, [this] {
        // chooseFile is a hook that may be unset, so it is tested as well as the controller;
        // without it the click has no effect.
        if (studio_ && studio_->chooseFile)
            studio_->chooseFile();
    });
    // Equal stretch factors share the row's spare width evenly between both buttons.
    row->addWidget(paste, 1);
    row->addWidget(file, 1);
    column->addLayout(row);
    column->addSpacing(16);

    // The number comes from the catalogue, so the label stays right when examples are added or
    // removed.
    auto* examples =
        new TextButton(QStringLiteral("Mit ") + QString::number(Catalog::examples().size()) +
                           QStringLiteral(" Beispielen starten"),
                       kitFont(12.5, QFont::Medium), this);
    examples->setObjectName(QStringLiteral("welcome.examples"));
    examples->setToolTip(
        QStringLiteral("Beispielbilder lokal hinzufügen. Der Schreibtisch bleibt unverändert."));
    connect(examples, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->useExamples();
    });
    column->addWidget(examples, 0, Qt::AlignHCenter);
    column->addStretch(1);
}
