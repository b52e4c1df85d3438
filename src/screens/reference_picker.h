#pragma once

#include <QPointer>
#include <QWidget>

class ActionLabel;
class PictureGrid;
class Press;
class Studio;

// "Weitere Vorlagen": up to two more pictures for the creation, ticked in a grid of three
// columns; the button hands the choice back to the creation.
class ReferencePicker : public QWidget {
    Q_OBJECT
public:
    explicit ReferencePicker(Studio& studio, QWidget* parent = nullptr);

    // The button's label for the number of ticked pictures.
    static QString saveLabel(qsizetype ticked);

private:
    void refresh();

    QPointer<Studio> studio_;
    PictureGrid* grid_;
    ActionLabel* label_;
    Press* save_;
};
