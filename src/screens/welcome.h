#pragma once

#include <QPointer>
#include <QWidget>

class Studio;

// The greeting of a new, empty library in place of the picture card: paste a picture, choose a
// file, or start with the built-in examples.
class Welcome : public QWidget {
    Q_OBJECT
public:
    explicit Welcome(Studio& studio, QWidget* parent = nullptr);

private:
    QPointer<Studio> studio_;
};
