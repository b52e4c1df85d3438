#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;
class Studio;

// "Bild hinzufügen": the three ways of bringing pictures in (paste, open a file, copy a folder),
// or, while an import runs, only the progress with the busy text.
class AddView : public QWidget {
    Q_OBJECT
public:
    explicit AddView(Studio& studio, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* buildOptions();
    QWidget* buildProgress();

    QPointer<Studio> studio_;
    QStackedLayout* pages_;
    QWidget* options_;
    QWidget* progress_;
    QLabel* busy_ = nullptr;
};
