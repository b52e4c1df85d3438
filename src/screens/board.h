#pragma once

#include "screens/shell_actions.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class BoardModel;
class CollectionCard;
class Press;
class QLabel;
class QMenu;
class QListView;
class QVBoxLayout;
class Studio;

// What one card of the collection board shows.
struct BoardCard {
    std::optional<QString> name; // none for the "Alle" card
    QList<QString> covers;       // picture ids, as many as the artwork uses
    bool active = false;         // part of the collection filter

    bool operator==(const BoardCard&) const = default;
};

// The collection filter of the player: an "Alle" card and a card per collection, three in a
// row, under them the number of pictures in the selection, "Mischen" and "Überrasch mi".
// From 12 names on the cards lie in a scrolling item view that paints only what is visible.
class CollectionBoard : public QWidget {
    Q_OBJECT
public:
    // `names` are the controller's collection names when the caller has them at hand.
    CollectionBoard(Studio& studio, ShellActions actions,
                    std::optional<QList<QString>> names = std::nullopt, QWidget* parent = nullptr);
    ~CollectionBoard() override;

    // The names from which on the cards scroll.
    static constexpr qsizetype scrollingFrom = 12;
    // The cards for the controller's state: "Alle" first, then one per collection name.
    static QList<BoardCard> cards(const Studio& studio);
    // The same for the collection names the controller gives.
    static QList<BoardCard> cards(const Studio& studio, const QList<QString>& names);
    // The grid's height for n names: up to four rows of 76 with 8 between.
    static int gridHeight(qsizetype names);

    // The menu of a card (0 is "Alle"), and the menu of the picture count.
    std::unique_ptr<QMenu> cardMenu(qsizetype cell);
    std::unique_ptr<QMenu> countMenu();

    // Picks the collection of a card, as a click does.
    void pick(qsizetype cell);

    // The collection names for the change under way, gathered by the panel, whose refresh runs
    // first: the board's own refresh, which follows in the same change, takes them instead of
    // walking the library again.
    void takeNames(QList<QString> names) { given_ = std::move(names); }

private:
    void refresh();
    void rebuild();
    QWidget* buildGrid();
    QWidget* buildFooter();
    void popUp(std::unique_ptr<QMenu> menu, QPoint at);

    QPointer<Studio> studio_;
    ShellActions actions_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QList<QString> names_;
    std::optional<QList<QString>> given_;
    bool built_ = false;
    QList<BoardCard> cards_;

    QWidget* grid_ = nullptr;
    QList<CollectionCard*> cardWidgets_;
    QListView* view_ = nullptr;
    BoardModel* model_ = nullptr;
    QLabel* count_ = nullptr;
    Press* mix_ = nullptr;
    Press* shuffle_ = nullptr;
};
