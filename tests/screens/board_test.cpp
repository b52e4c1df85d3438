/*
 * Drives the collections board through its widgets and compares what it shows with the studio's
 * state. A test builds a CollectionState, opens the board on it, then clicks cards, footer buttons
 * or menu entries and reads back the filter, the picture count and the route. Below twelve names
 * the cards are buttons; from twelve on they are rows of an item view, which is why those tests
 * reach them in different ways. Where a test writes to the studio directly, it has to emit
 * changed() before the widgets follow.
 */
#include "kit/ink.h"
#include "screen_fixture.h"
#include "screens/board.h"

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QListView>

namespace {

// Builds small libraries for the board and reads its widgets afresh on each call, so that no
// pointer is kept across a profile that is closed and opened again.
class BoardTest : public ScreenTest {
protected:
    // Pictures in collections: for each name, that many pictures.
    static CollectionState collections(const QList<std::pair<QString, int>>& counts) {
        // The ids run on across the collections: {A, 3} and {B, 2} give p1 to p3 in A and p4, p5
        // in B. The cover expectations below rely on this numbering. The first picture becomes the
        // current one; with no pictures at all, current stays as empty() left it.
        CollectionState stored = CollectionState::empty();
        int made = 0;
        for (const auto& [name, count] : counts)
            for (int i = 0; i < count; ++i)
                stored.pictures << picture(QStringLiteral("p%1").arg(++made), name);
        if (!stored.pictures.isEmpty())
            stored.current = stored.pictures.first().id;
        return stored;
    }
    // One picture in each collection, named S00, S01 and so on. The two digits keep the names in
    // numerical order when sorted as text; with one digit "S10" would come before "S2".
    static CollectionState named(int names) {
        QList<std::pair<QString, int>> counts;
        for (int i = 0; i < names; ++i)
            counts << std::pair{QStringLiteral("S%1").arg(i, 2, 10, QChar(u'0')), 1};
        return collections(counts);
    }

    // Choosing no categories is what leads to the board, with the filter cleared.
    Studio& board(const CollectionState& stored) {
        Studio& s = open(stored);
        s.chooseCategories(std::nullopt);
        return s;
    }
    CollectionBoard* shown() const { return find<CollectionBoard>(QStringLiteral("collections")); }
    QString count() const { return find<QLabel>(QStringLiteral("collections.count"))->text(); }
    QString value(const QString& card) const {
        // The value assistive technology reads, "Ausgewählt" or "Nicht ausgewählt", serves as the
        // card's visible state. The card has to exist, as the interface is used without a check.
        return QAccessible::queryAccessibleInterface(button(card))->text(QAccessible::Value);
    }
    // An unset filter and an empty one read the same here; on the board both mean all collections.
    TextSet filter() const { return studio->state.preferences.categories.value_or(TextSet()); }
};

TEST_F(BoardTest, ACardTogglesItsCollectionAndAlleClearsTheFilter) {
    Studio& s = board(collections(
        {{QStringLiteral("Berge"), 2}, {QStringLiteral("Meer"), 1}, {QStringLiteral("Stadt"), 1}}));
    QAbstractButton* all = button(QStringLiteral("collection.all"));
    QAbstractButton* mountains = button(QStringLiteral("collection.Berge"));
    ASSERT_TRUE(all && mountains);
    EXPECT_EQ(all->accessibleName(), QStringLiteral("Alle Sammlungen"));
    EXPECT_EQ(all->toolTip(), QStringLiteral("Alle Sammlungen abspielen"));
    EXPECT_EQ(value(QStringLiteral("collection.all")), QStringLiteral("Ausgewählt"));
    EXPECT_EQ(mountains->toolTip(), QStringLiteral("Berge auswählen"));
    EXPECT_EQ(count(), QStringLiteral("4 Bilder"));

    // The steps build on each other: Berge gives 2 pictures, Meer added makes 3, Berge clicked
    // again leaves Meer with 1, and the "Alle" card returns to all 4. The single picture also
    // checks the singular "Bild".
    const struct {
        QString card;
        TextSet filter;
        QString count;
    } steps[] = {
        {QStringLiteral("collection.Berge"), {QStringLiteral("Berge")}, QStringLiteral("2 Bilder")},
        {QStringLiteral("collection.Meer"),
         {QStringLiteral("Berge"), QStringLiteral("Meer")},
         QStringLiteral("3 Bilder")},
        {QStringLiteral("collection.Berge"), {QStringLiteral("Meer")}, QStringLiteral("1 Bild")},
        {QStringLiteral("collection.all"), {}, QStringLiteral("4 Bilder")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.card.toStdString());
        click(button(step.card));
        EXPECT_EQ(filter(), step.filter);
        EXPECT_EQ(s.state.preferences.collectionPlayback, true);
        EXPECT_EQ(count(), step.count);
        EXPECT_EQ(value(QStringLiteral("collection.all")),
                  step.filter.empty() ? QStringLiteral("Ausgewählt")
                                      : QStringLiteral("Nicht ausgewählt"));
        // All named cards are checked after each click, not only the clicked one, so a card that
        // keeps an old state shows up. After "Alle" the filter is empty and no named card may be
        // marked.
        for (const QString& name : s.categoryNames()) {
            const bool active = step.filter.contains(name);
            EXPECT_EQ(value(QStringLiteral("collection.") + name),
                      active ? QStringLiteral("Ausgewählt") : QStringLiteral("Nicht ausgewählt"));
            EXPECT_EQ(button(QStringLiteral("collection.") + name)->toolTip(),
                      name + (active ? QStringLiteral(" abwählen") : QStringLiteral(" auswählen")));
        }
    }
}

TEST_F(BoardTest, TheAlleCardShowsTheLibrarysFirstPicturesUntilFourCollectionsHaveSome) {
    // In the first case A holds p1 to p3 and B starts at p4, so the library's first four are p1 to
    // p4. In the second, four collections have pictures and each gives its first: A p1, B p3, C
    // p5, D p6. A single picture gives a single cover, without filling up.
    const struct {
        const char* name;
        CollectionState stored;
        QList<QString> covers;
    } cases[] = {
        {"three collections",
         collections(
             {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 1}}),
         {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4")}},
        {"four collections",
         collections({{QStringLiteral("A"), 2},
                      {QStringLiteral("B"), 2},
                      {QStringLiteral("C"), 1},
                      {QStringLiteral("D"), 1}}),
         {QStringLiteral("p1"), QStringLiteral("p3"), QStringLiteral("p5"), QStringLiteral("p6")}},
        {"one picture", collections({{QStringLiteral("A"), 1}}), {QStringLiteral("p1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Studio& s = open(c.stored);
        EXPECT_EQ(CollectionBoard::cards(s).first().covers, c.covers);
        // The panel works on the studio, so it has to go first; the other order would leave it
        // with a dangling reference.
        panel.reset();
        studio.reset();
    }

    // A chosen collection whose pictures are gone keeps its card, marked and without a cover.
    CollectionState stored = collections({{QStringLiteral("A"), 1}});
    stored.preferences.categories = TextSet{QStringLiteral("Leer")};
    Studio& s = open(stored);
    const QList<BoardCard> cards = CollectionBoard::cards(s);
    // "Alle", then A from the pictures, then "Leer", which only the filter still names. With a
    // filter set, the "Alle" card is not active.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[2], (BoardCard{QStringLiteral("Leer"), {}, true}));
    EXPECT_EQ(cards[1], (BoardCard{QStringLiteral("A"), {QStringLiteral("p1")}, false}));
    EXPECT_FALSE(cards[0].active);
}

TEST_F(BoardTest, BelowTwelveNamesTheCardsStandInRowsOfThree) {
    board(named(1));
    // One row: "Alle", the collection and a clear third cell.
    const QWidget* all = button(QStringLiteral("collection.all"));
    const QWidget* only = button(QStringLiteral("collection.S00"));
    // The height of a single row of cards; a second row would make it 160.
    EXPECT_EQ(all->parentWidget()->height(), 76);
    EXPECT_EQ(all->width(), only->width());
    // QRect::right() is the last pixel inside, left + width - 1, so the extra 1 has to come off to
    // get the true gap of 8.
    EXPECT_EQ(only->x() - all->geometry().right() - 1, 8);
    // The clear third cell takes the room of a card; the layout may round by a pixel.
    EXPECT_NEAR(all->parentWidget()->width() - only->geometry().right() - 1, all->width() + 8, 1);

    panel.reset();
    studio.reset();
    board(named(11));
    // Eleven names are the last count shown as buttons; the item view must not exist yet.
    EXPECT_FALSE(find<QListView>(QStringLiteral("collections.grid")));
    const QList<QAbstractButton*> cards = shown()->findChildren<QAbstractButton*>(
        QRegularExpression(QStringLiteral("^collection\\.")));
    ASSERT_EQ(cards.size(), 12);
    // Eleven collections and "Alle" fill four rows: 4 × 76 plus 3 gaps of 8 are 328.
    EXPECT_EQ(cards.first()->parentWidget()->height(), 328);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // The integer division gives the row: cards 0 to 2 stand at 0, cards 3 to 5 at 84, the
        // last three at 252.
        EXPECT_EQ(cards[i]->y(), int(i / 3) * 84) << i;
        EXPECT_EQ(cards[i]->height(), 76);
    }
}

TEST_F(BoardTest, FromTwelveNamesTheCardsScrollInAnItemViewFramedToFourRows) {
    Studio& s = board(named(12));
    auto* view = find<QListView>(QStringLiteral("collections.grid"));
    ASSERT_TRUE(view);
    // In the item view a card is a model row and no longer a widget, so looking up its button
    // finds nothing.
    EXPECT_FALSE(button(QStringLiteral("collection.all")));
    // The same four rows as with eleven names, so the board does not jump in height when the
    // twelfth is added. The 13 cards need five lines, 412 pixels, and the fifth is reached by
    // scrolling.
    EXPECT_EQ(view->height(), 328);
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 13);
    EXPECT_EQ(model->index(12, 0).data(Qt::AccessibleTextRole), QStringLiteral("S11"));
    EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole), QStringLiteral("Alle Sammlungen"));
    // Three cards to a line, 8 apart, the lines 84 apart.
    const QRect first = view->visualRect(model->index(0, 0));
    const QRect third = view->visualRect(model->index(2, 0));
    const QRect fourth = view->visualRect(model->index(3, 0));
    EXPECT_EQ(third.top(), first.top());
    EXPECT_GT(third.left(), first.left());
    EXPECT_EQ(fourth.left(), first.left());
    EXPECT_EQ(fourth.top() - first.top(), 84);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    // The scroll bar stands in the right padding: the cards keep 112 of the 352 between the
    // paddings, and the bar stays inside the panel.
    EXPECT_EQ(view->viewport()->width(), 352);
    EXPECT_EQ(view->viewport()->mapTo(shown(), QPoint(0, 0)).x(), 12);
    const QScrollBar* bar = view->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->mapTo(shown(), QPoint(0, 0)).x(), 12 + 352);
    EXPECT_LE(bar->mapTo(shown(), QPoint(bar->width(), 0)).x(), shown()->width());

    // Every card tells assistive technology its name.
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(view)->tableInterface();
    ASSERT_TRUE(table);
    // Cell 0 is "Alle", so the names are shifted by one: cell 12 is S11.
    for (int cell = 0; cell < 13; ++cell) {
        QAccessibleInterface* shownCell = table->cellAt(cell, 0);
        ASSERT_TRUE(shownCell) << cell;
        const QString expected = cell == 0 ? QStringLiteral("Alle Sammlungen")
                                           : QStringLiteral("S%1").arg(cell - 1, 2, 10, QChar(u'0'));
        EXPECT_EQ(shownCell->text(QAccessible::Name), expected) << cell;
    }

    const auto clickCell = [&](int cell) {
        // Scrolled into view first, because visualRect gives viewport coordinates and a click
        // outside the viewport would meet no card. The rectangle has to be read after the
        // scrolling. The point 20 pixels in from the corner lies well inside a card of 112 by 76.
        view->scrollTo(model->index(cell, 0));
        const QRect shownCell = view->visualRect(model->index(cell, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          shownCell.topLeft() + QPoint(20, 20));
    };
    clickCell(12);
    EXPECT_EQ(filter(), TextSet{QStringLiteral("S11")});
    EXPECT_EQ(model->index(12, 0).data(Qt::AccessibleDescriptionRole),
              QStringLiteral("Ausgewählt"));
    EXPECT_EQ(model->index(12, 0).data(Qt::ToolTipRole), QStringLiteral("S11 abwählen"));
    clickCell(0);
    EXPECT_EQ(filter(), TextSet());
    // Choosing cards only changes the filter; it must not leave the board.
    EXPECT_EQ(s.route().kind, Route::Case::collections);
}

TEST_F(BoardTest, TheFooterCountsLimitsMixesAndShuffles) {
    Studio& s = board(collections({{QStringLiteral("Berge"), 2}, {QStringLiteral("Meer"), 1}}));
    EXPECT_EQ(find<QLabel>(QStringLiteral("collections.count"))->toolTip(),
              QStringLiteral("Mit Rechtsklick die Auswahl bis Monatsende begrenzen."));
    {
        // The menu is built afresh for each call, so its single entry shows the state at that
        // moment: first it offers the limit, then, once the limit is set, to lift it.
        const std::unique_ptr<QMenu> limit = shown()->countMenu();
        EXPECT_EQ(texts(*limit), QStringList{QStringLiteral("Bis Monatsende")});
        limit->actions().first()->trigger();
    }
    // Compared with a fixed month, so the studio's clock has to stand still in these tests too.
    EXPECT_EQ(s.state.preferences.untilMonth, QStringLiteral("2026-03"));
    EXPECT_EQ(count(), QStringLiteral("3 Bilder · bis Monatsende"));
    {
        const std::unique_ptr<QMenu> limit = shown()->countMenu();
        EXPECT_EQ(texts(*limit), QStringList{QStringLiteral("Dauerhaft")});
        limit->actions().first()->trigger();
    }
    EXPECT_FALSE(s.state.preferences.untilMonth.has_value());

    click(button(QStringLiteral("collections.mix")));
    // The temporary menu lives to the end of this statement, so the action is still there when it
    // is triggered.
    shown()->cardMenu(0)->actions().first()->trigger();
    {
        const std::unique_ptr<QMenu> mix = shown()->cardMenu(1);
        EXPECT_EQ(texts(*mix), QStringList{QStringLiteral("Bilder aus «Berge» mischen …")});
        mix->actions().first()->trigger();
    }
    EXPECT_EQ(texts(*shown()->cardMenu(0)), QStringList{QStringLiteral("Alle Bilder mischen …")});
    using Mix = std::pair<std::optional<QString>, bool>;
    // Three mixes in the order they were asked for: the footer's button, the menu of "Alle", the
    // menu of Berge. The first two both name no collection and differ only in the bool. The menu
    // read just above was not triggered and adds nothing.
    EXPECT_EQ(recorded.mixes,
              (std::vector<Mix>{
                  {std::nullopt, false}, {std::nullopt, true}, {QStringLiteral("Berge"), false}}));

    // "Überrasch mi" wants two pictures in the selection and shows one in the player.
    click(button(QStringLiteral("collection.Meer")));
    EXPECT_EQ(count(), QStringLiteral("1 Bild"));
    EXPECT_FALSE(button(QStringLiteral("player.shuffle"))->isEnabled());
    // Meer is clicked off again before Berge is chosen; otherwise the selection would be all 3
    // pictures and the group checked at the end could be Meer.
    click(button(QStringLiteral("collection.Meer")));
    click(button(QStringLiteral("collection.Berge")));
    QAbstractButton* shuffle = button(QStringLiteral("player.shuffle"));
    EXPECT_TRUE(shuffle->isEnabled());
    EXPECT_EQ(shuffle->toolTip(),
              QStringLiteral("Zufälliges Bild aus der Auswahl im Player zeigen"));
    click(shuffle);
    EXPECT_EQ(s.route().kind, Route::Case::home);
    EXPECT_EQ(s.current().group, QStringLiteral("Berge"));
}

TEST_F(BoardTest, TheMenusWearThePanelsColours) {
    Studio& s = board(collections({{QStringLiteral("Berge"), 2}}));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        s.state.preferences.darkAppearance = dark;
        // The preference is written directly, so the panel learns of it only through this signal.
        // The menus are made afterwards, as they are to carry the new colours.
        Q_EMIT s.changed();
        const QColor surface = dark ? Ink::dark() : Ink::ivory();
        const std::unique_ptr<QMenu> menus[] = {shown()->cardMenu(1), shown()->countMenu()};
        for (const std::unique_ptr<QMenu>& menu : menus) {
            const QColor drawn = ground(*menu);
            // Each channel may differ by 12 of 255, since the colour is read from what was drawn.
            EXPECT_NEAR(drawn.red(), surface.red(), 12);
            EXPECT_NEAR(drawn.green(), surface.green(), 12);
            EXPECT_NEAR(drawn.blue(), surface.blue(), 12);
        }
    }
}

TEST_F(BoardTest, WhileBusyTheGridAndBothButtonsAreDisabled) {
    Studio& s = board(collections({{QStringLiteral("Berge"), 2}, {QStringLiteral("Meer"), 1}}));
    const auto enabled = [&](const QString& name) {
        // Asks whether the button or a parent below the panel is disabled. The board may disable
        // the whole grid instead of each card, and the state of the panel itself does not count.
        return button(name)->isEnabledTo(panel.get());
    };
    EXPECT_TRUE(enabled(QStringLiteral("collection.Berge")));
    s.busy = QStringLiteral("Bild wird eingefügt …");
    Q_EMIT s.changed();
    for (const char* name :
         {"collection.all", "collection.Berge", "collections.mix", "player.shuffle"})
        EXPECT_FALSE(enabled(QString::fromLatin1(name))) << name;
    // Clearing the text is what ends the busy state; the second round shows that the board enables
    // its buttons again without being rebuilt.
    s.busy.clear();
    Q_EMIT s.changed();
    for (const char* name :
         {"collection.all", "collection.Berge", "collections.mix", "player.shuffle"})
        EXPECT_TRUE(enabled(QString::fromLatin1(name))) << name;
}

TEST_F(BoardTest, WithoutNamesTheBoardOffersToAddAPicture) {
    Studio& s = board(CollectionState::empty());
    EXPECT_FALSE(button(QStringLiteral("collection.all")));
    bool said = false;
    // The label has no name to look up, so it is found by its text, and only a visible one counts:
    // a hidden label with the same words would not help the user.
    for (const QLabel* label : shown()->findChildren<QLabel*>())
        said = said ||
               (label->isVisible() && label->text() == QStringLiteral("Noch keine Sammlungen."));
    EXPECT_TRUE(said);
    click(button(QStringLiteral("collections.add")));
    EXPECT_EQ(s.route().kind, Route::Case::add);
}

} // namespace
