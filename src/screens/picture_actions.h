#pragma once

#include "model/collection_state.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <functional>

class Studio;

// "Mehr wie dieses …": a new creation draft like the picture. The call is handed in.
class VariationAction : public QAction {
    Q_OBJECT
public:
    VariationAction(Studio& studio, Picture picture,
                    std::function<void(Studio&, const Picture&)> prepareVariation,
                    QObject* parent = nullptr);
};

// The picture's collection assignment and its dislike switch, two items of a menu.
class CategoryActions : public QObject {
    Q_OBJECT
public:
    // Adds both items to the menu, which owns them.
    CategoryActions(Studio& studio, Picture picture, QMenu* menu);

    QAction* group() const { return group_; }
    QAction* dislike() const { return dislike_; }

private:
    QAction* group_;
    QAction* dislike_;
};

// Keeps the picture on the desktop for some days, or ends such a pause; with the daily change
// off it leads to its settings.
class KeepMenu : public QMenu {
    Q_OBJECT
public:
    KeepMenu(Studio& studio, Picture picture, QWidget* parent = nullptr);
};
