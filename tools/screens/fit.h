#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a look over a drawn screen found: how many texts it measured, and each text cut without
// "…" or control that lies outside the room it is drawn in, named by its place in the screen.
struct FitFindings {
    int texts = 0;
    QStringList faults;
};

// Walks every shown label, text button and field of `screen`: a text must fit the room its
// widget has (or be shortened with "…"), and a control must lie inside the screen's width and
// inside every parent that clips it.
FitFindings checkFit(const QWidget& screen);
