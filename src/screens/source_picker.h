#pragma once

#include <QPointer>
#include <QWidget>

class ActionLabel;
class Hint;
class PictureGrid;
class Press;
class QLabel;
class Studio;

// "Bilder für die KI": every picture of the collection in a grid of two columns; a click ticks
// or unticks it in the controller's working choice, which only the button commits.
class SourcePicker : public QWidget {
    Q_OBJECT
public:
    explicit SourcePicker(Studio& studio, QWidget* parent = nullptr);

    // The hint for the selected provider.
    static QString hint(const Studio& studio);

private:
    void refresh();
    void toggle(const QString& id);

    QPointer<Studio> studio_;
    Hint* hint_;
    PictureGrid* grid_;
    QLabel* empty_;
    ActionLabel* label_;
    Press* save_;
};
