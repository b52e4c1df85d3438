#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QLabel;
class Studio;
class Thumb;

// The root view of the popover: the wordmark over the shown picture, and the problem or the
// notice under it.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(Studio& studio, QWidget* parent = nullptr);

    // The popover's size for the controller's state.
    static QSize size(const Studio& studio);

private:
    void refresh();

    QPointer<Studio> studio_;
    Thumb* picture_;
    QLabel* note_;
};
