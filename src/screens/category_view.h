#pragma once

#include <QPointer>
#include <QWidget>

class PictureRowList;
class Press;
class QLineEdit;
class Studio;

// "Sammlung ändern": puts one picture into a collection, picked from the list of names or typed
// as a new one. The field and a tapped row edit the controller's working fields; "Speichern"
// commits them.
class CategoryView : public QWidget {
    Q_OBJECT
public:
    explicit CategoryView(Studio& studio, QWidget* parent = nullptr);

    // Whether a name counts as chosen: the draft's, while nothing but white space is typed.
    static bool chosen(const Studio& studio, const QString& name);

private:
    void refresh();
    void tap(const QString& name);

    QPointer<Studio> studio_;
    QLineEdit* field_;
    PictureRowList* list_;
    Press* save_;
};
