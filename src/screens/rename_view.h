#pragma once

#include "model/picture_trail.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

class Hint;
class Press;
class QLineEdit;
class Studio;
class Thumb;

// "Bild umbenennen …": opens the renaming screen for the picture.
class RenameAction : public QAction {
    Q_OBJECT
public:
    RenameAction(Studio& studio, RenameItem item, QObject* parent = nullptr);
};

// The renaming screen: the picture's new title, checked while it is typed.
class RenameView : public QWidget {
    Q_OBJECT
public:
    RenameView(Studio& studio, RenameItem item, QWidget* parent = nullptr);

    // What is wrong with the typed name, or nothing.
    std::optional<QString> message() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void submit();

    QPointer<Studio> studio_;
    RenameItem item_;
    Thumb* thumb_;
    QLineEdit* name_;
    Hint* hint_;
    Press* save_;
};
