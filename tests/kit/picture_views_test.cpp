/*
 * Drives the picture grid and the picture row list as a user would, over libraries of a few to 300
 * pictures and, for the model, 10000 keys. Cells go from a list or a maker function into the
 * view's model, the view paints those in sight and a loader fetches their pictures in the
 * background. Clicks, keys and accessibility actions come back as signals with cell keys or action
 * names. Because of the delayed work, tests run the event loop or repaint before they count.
 */
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/picture_row.h"
#include "kit/plain_text.h"
#include "screens/screen_fixture.h"
#include "support/pump_until.h"

#include <QAccessible>
#include <QSet>
#include <QSignalSpy>
#include <QTextDocument>

namespace {

// A grid and a list of rows over the pictures of a stored library, shown on their own.
class PictureViewsTest : public ScreenTest {
protected:
    // One cell per stored picture, with names the tests look up later: picture p1 gives the key
    // "p1", the cell name "cell.p1" and one glyph action "act.p1".
    static QList<PictureCell> cellsOf(const Studio& s) {
        QList<PictureCell> made;
        for (const Picture& p : s.state.pictures) {
            PictureCell cell;
            cell.key = p.id;
            cell.picture = p.id;
            cell.file = s.files.url(p);
            cell.title = p.title;
            cell.name = QStringLiteral("cell.") + p.id;
            cell.actions << CellAction{QStringLiteral("act.") + p.id, CellAction::Kind::glyph,
                                       QStringLiteral("trash"), QStringLiteral("Weg")};
            made << cell;
        }
        return made;
    }

    // Takes ownership of the view. The fixed size decides how many cells fit and how many stand
    // side by side, and the events are processed so that layout and first painting are done before
    // a test asks for rectangles.
    template <typename View> std::unique_ptr<View> shown(View* view) {
        std::unique_ptr<View> owned(view);
        owned->setPalette(Ink::palette(false));
        owned->resize(344, 300);
        owned->show();
        QCoreApplication::processEvents();
        return owned;
    }

    // The cells whose rectangle meets the viewport.
    static int visibleCells(const QListView& view) {
        int count = 0;
        // Rectangles and viewport share one coordinate system, so scrolled-out rows fail the test
        // by themselves; a cell that is only partly in view counts.
        for (int row = 0; row < view.model()->rowCount(); ++row)
            if (view.visualRect(view.model()->index(row, 0)).intersects(view.viewport()->rect()))
                ++count;
        return count;
    }
};

// Opens 300 pictures and lets a grid, then a list, paint. The number of loader requests must stay
// within the number of cells in view, and further painting must not raise it.
TEST_F(PictureViewsTest, OnlyPaintedCellsDecodeAndEachOnlyOnce) {
    Studio& s = open(library(300));
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "rows");
        std::unique_ptr<QListView> view;
        // Borrowed from the view, which is handed to the smart pointer below; it may be used only
        // while that view lives.
        ThumbLoader* loader = nullptr;
        if (grid) {
            auto* made = new PictureGrid(s, GridLook{});
            made->cells().setCells(cellsOf(s));
            loader = &made->loader();
            view.reset(made);
        } else {
            auto* made = new PictureRowList(s, RowLook{});
            made->cells().setCells(cellsOf(s));
            loader = &made->loader();
            view.reset(made);
        }
        // The counter is static and runs on across loaders, so only the difference from here tells
        // what this view asked for.
        const qint64 before = ThumbLoader::requested();
        view->resize(344, 300);
        view->show();
        QCoreApplication::processEvents();
        // Paints at once instead of queueing an update, so the requests of this painting are in
        // the count that follows.
        view->viewport()->repaint();
        const int visible = visibleCells(*view);
        ASSERT_GT(visible, 0);
        // Far fewer than the 300 pictures; without this limit a view that laid out everything as
        // visible would satisfy the next checks too.
        ASSERT_LT(visible, 60);
        const qint64 asked = ThumbLoader::requested() - before;
        EXPECT_GT(asked, 0);
        EXPECT_LE(asked, visible);

        // Once decoded, the painted cells show their pictures without asking again.
        QSignalSpy ready(loader, &ThumbLoader::ready);
        // Pictures arrive through the event loop, so it is run until there are as many arrivals as
        // there were requests.
        EXPECT_TRUE(pumpUntil([&] { return ready.count() >= asked; }));
        view->viewport()->repaint();
        view->viewport()->repaint();
        EXPECT_EQ(ThumbLoader::requested() - before, asked);
        PictureCell first = cellsOf(s).first();
        // Comes after the count was checked, so a request made by this call could not hide in it.
        EXPECT_FALSE(loader->image(first).isNull());
    }
}

// A long list costs its keys and the cells in view: a cell is made only once it is painted or
// asked for, and the first frame already shows the cells in view.
TEST_F(PictureViewsTest, CellsAreMadeOnlyWhenShown) {
    Studio& s = open(library(1));
    // The maker functions below copy this one cell and change key and name, so 10000 rows need
    // just one stored picture.
    const PictureCell sample = cellsOf(s).first();
    const int rows = 10000;
    QList<QString> rowKeys;
    for (int row = 0; row < rows; ++row)
        rowKeys << QString::number(row);
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "rows");
        std::unique_ptr<QListView> view;
        PictureModel* model = nullptr;
        if (grid) {
            auto* made = new PictureGrid(s, GridLook{});
            model = &made->cells();
            view.reset(made);
        } else {
            auto* made = new PictureRowList(s, RowLook{});
            model = &made->cells();
            view.reset(made);
        }
        QList<qsizetype> made;
        // The model gets all keys at once but cells only through this function, which notes each
        // row it is called for. The notes show what was made and how often.
        model->setRows(rowKeys, [&](qsizetype row) {
            made << row;
            PictureCell cell = sample;
            cell.key = rowKeys[row];
            cell.name = QStringLiteral("cell.") + rowKeys[row];
            return cell;
        });
        view->setPalette(Ink::palette(false));
        view->resize(344, 300);
        view->show();
        QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
        // Rendering paints straight away without the event loop, so this is truly the first frame.
        view->render(&frame);
        const int visible = visibleCells(*view);
        ASSERT_GT(visible, 0);
        EXPECT_LE(made.size(), visible);
        // A set drops duplicates; if its size equals the list's, no row was made twice.
        EXPECT_EQ(QSet<qsizetype>(made.cbegin(), made.cend()).size(), made.size())
            << "each made once";
        EXPECT_TRUE(made.contains(0)) << "the first frame shows the first cell";

        // Asked for by name, a cell far down is found and made; the same rowKeys again make anew.
        EXPECT_EQ(model->find(QStringLiteral("cell.9876")).row(), 9876);
        EXPECT_EQ(model->cell(model->index(9876))->key, QStringLiteral("9876"));
        // Forgets the rows made so far, so the last check sees only calls to the new function.
        made.clear();
        // The keys are unchanged, but the cells made before came from the old function and must
        // not be reused: row 3 has to show the new title.
        model->setRows(rowKeys, [&](qsizetype row) {
            made << row;
            PictureCell cell = sample;
            cell.key = rowKeys[row];
            cell.title = QStringLiteral("neu");
            return cell;
        });
        EXPECT_EQ(model->cell(model->index(3))->title, QStringLiteral("neu"));
        // No painting happens between setting the rows and asking for row 3, so exactly that one
        // cell was made.
        EXPECT_EQ(made, QList<qsizetype>{3});
    }
}

TEST_F(PictureViewsTest, AnUnreadableFileIsAskedForOnceUntilTheControllerChanges) {
    Studio& s = open(library(1));
    ThumbLoader loader(s, false);
    PictureCell cell = cellsOf(s).first();
    // Points to a path where no file exists, so decoding fails while the cell stays otherwise
    // valid.
    cell.file += QStringLiteral(".missing");
    const qint64 before = ThumbLoader::requested();
    // The first call starts the request and returns a null image at once; it does not wait for the
    // result.
    EXPECT_TRUE(loader.image(cell).isNull());
    // A failed request must also leave the pending count, or this wait would not end well.
    EXPECT_TRUE(pumpUntil([&] { return loader.pending() == 0; }));
    EXPECT_TRUE(loader.image(cell).isNull());
    // The second call gave null without a new request: the failure is remembered. Without that,
    // each repaint of such a cell would read the disk again.
    EXPECT_EQ(ThumbLoader::requested() - before, 1);
    // Forgets the failure, so the next call asks again. The count rises with the call itself, so
    // no waiting is needed before the check.
    loader.retry();
    loader.image(cell);
    EXPECT_EQ(ThumbLoader::requested() - before, 2);
}

TEST_F(PictureViewsTest, CellsTellTheirTitleValueAndPlainHelp) {
    PictureModel model;
    PictureCell cell;
    cell.key = QStringLiteral("x");
    // Ampersand and tags together, so that both ways of misreading user text would show.
    cell.title = QStringLiteral("A & <b>B</b>");
    cell.help = cell.title;
    cell.value = QStringLiteral("Ausgewählt");
    cell.name = QStringLiteral("source.x");
    model.setCells({cell});
    const QModelIndex index = model.index(0);
    EXPECT_EQ(model.data(index, Qt::AccessibleTextRole).toString(), cell.title);
    EXPECT_EQ(model.data(index, Qt::AccessibleDescriptionRole).toString(), cell.value);
    EXPECT_EQ(model.data(index, PictureModel::NameRole).toString(), cell.name);
    // The tooltip shows the title as typed, not as markup.
    const QString tip = model.data(index, Qt::ToolTipRole).toString();
    QTextDocument shown;
    // Reads the tooltip as HTML, as Qt would show it, and takes the visible text back out; it must
    // equal what was typed.
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText(), cell.title);
    EXPECT_EQ(model.find(QStringLiteral("source.x")), index);

    // A change of look keeps the rows; a change of keys rebuilds them.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Same key, other look: one dataChanged and no reset. A reset would throw away the view's
    // selection, scroll position and current cell, and invalidate existing indexes.
    cell.chosen = true;
    model.setCells({cell});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    cell.key = QStringLiteral("y");
    model.setCells({cell});
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(PictureViewsTest, ClicksReachTheCellOrTheRowsOwnButton) {
    Studio& s = open(library(4));
    const auto grid = shown(new PictureGrid(s, GridLook{}));
    QList<PictureCell> cells = cellsOf(s);
    // Disables p3, so four clicks give three signals: p1, p2 and p4.
    cells[2].enabled = false;
    grid->cells().setCells(cells);
    QSignalSpy picked(grid.get(), &PictureGrid::picked);
    for (const char* id : {"p1", "p2", "p3", "p4"})
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(QStringLiteral("cell.") + QLatin1String(id)).center());
    // The disabled cell takes no click; each tile takes its own.
    ASSERT_EQ(picked.count(), 3);
    EXPECT_EQ(picked[0][0].toString(), QStringLiteral("p1"));
    EXPECT_EQ(picked[1][0].toString(), QStringLiteral("p2"));
    EXPECT_EQ(picked[2][0].toString(), QStringLiteral("p4"));
    // The second tile starts to the right of where the first ends, so the tiles stand side by side
    // without overlapping.
    EXPECT_GT(grid->cellRect(QStringLiteral("cell.p2")).left(),
              grid->cellRect(QStringLiteral("cell.p1")).right());

    // Runs the same clicks for rows that only carry buttons and for rows that are buttons
    // themselves; the glyph must act alike in both.
    for (const bool pressRow : {false, true}) {
        RowLook look;
        look.pressRow = pressRow;
        const auto rows = shown(new PictureRowList(s, look));
        rows->cells().setCells(cellsOf(s));
        QSignalSpy rowPicked(rows.get(), &PictureRowList::picked);
        QSignalSpy acted(rows.get(), &PictureRowList::acted);
        // Rectangles can be asked for by action name as well as by cell name; this is the glyph's
        // part of the row only.
        const QRect glyph = rows->cellRect(QStringLiteral("act.p2"));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, glyph.center());
        // Also at the row's far end, where the rows leave room for a scroll bar not shown.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          QPoint(rows->viewport()->width() - 2, glyph.center().y()));
        ASSERT_EQ(acted.count(), 2);
        // The signal carries the row's key first and the action's name second.
        EXPECT_EQ(acted[0][0].toString(), QStringLiteral("p2"));
        EXPECT_EQ(acted[0][1].toString(), QStringLiteral("act.p2"));
        EXPECT_EQ(acted[1][1].toString(), QStringLiteral("act.p2"));
        // Well away from the glyph, on the row itself. This picks p3 only where rows are buttons,
        // and in neither case may it count as an action.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->cellRect(QStringLiteral("cell.p3")).topLeft() + QPoint(100, 10));
        EXPECT_EQ(rowPicked.count(), pressRow ? 1 : 0);
        EXPECT_EQ(acted.count(), 2);
    }
}

TEST_F(PictureViewsTest, TheKeyboardMovesThroughTheCellsAndPressesThem) {
    Studio& s = open(library(4));
    const auto grid = shown(new PictureGrid(s, GridLook{}));
    QList<PictureCell> cells = cellsOf(s);
    // Disables p4, the cell that lies below p2 in the two columns this width gives.
    cells[3].enabled = false;
    grid->cells().setCells(cells);
    EXPECT_EQ(grid->focusPolicy(), Qt::TabFocus) << "Tab reaches it, a click does not";
    QSignalSpy picked(grid.get(), &PictureGrid::picked);
    grid->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        QString current; // the cell the keyboard is on afterwards
        QString picked;  // what the key picked, if anything
    } gridKeys[] = {
        {Qt::Key_Space, QStringLiteral("p1"), QStringLiteral("p1")},
        {Qt::Key_Right, QStringLiteral("p2"), {}},
        {Qt::Key_Return, QStringLiteral("p2"), QStringLiteral("p2")},
        {Qt::Key_Down, QStringLiteral("p2"), {}}, // p4 is disabled
        {Qt::Key_Left, QStringLiteral("p1"), {}},
        {Qt::Key_Down, QStringLiteral("p3"), {}},
        {Qt::Key_Enter, QStringLiteral("p3"), QStringLiteral("p3")},
    };
    // Focus need not have made a cell current yet; the steps count on starting at the first one.
    if (!grid->currentIndex().isValid())
        grid->setCurrentIndex(grid->cells().index(0));
    for (const auto& step : gridKeys) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        picked.clear();
        QTest::keyClick(grid.get(), step.key);
        EXPECT_EQ(grid->cells().cell(grid->currentIndex())->key, step.current);
        EXPECT_EQ(picked.isEmpty() ? QString() : picked[0][0].toString(), step.picked);
    }
    // A cell disabled under the keyboard takes no key.
    cells[2].enabled = false;
    grid->cells().setCells(cells);
    picked.clear();
    QTest::keyClick(grid.get(), Qt::Key_Space);
    EXPECT_TRUE(picked.isEmpty());

    // Rows: the trash's kind (a link and a glyph per row, one row a bare confirmation) and the
    // collection assignment's kind (the row itself is the button).
    cells = cellsOf(s);
    for (PictureCell& cell : cells)
        cell.actions.prepend(CellAction{QStringLiteral("link."), CellAction::Kind::link,
                                        QStringLiteral("Zurück"), QString(), true});
    PictureCell bare;
    bare.key = QStringLiteral("confirm");
    bare.name = QStringLiteral("confirmation");
    bare.bare = true;
    bare.actions << CellAction{QStringLiteral("no"), CellAction::Kind::leading,
                               QStringLiteral("Nein")}
                 << CellAction{QStringLiteral("yes"), CellAction::Kind::trailing,
                               QStringLiteral("Ja")};
    // The order is now p1, p2, the confirmation, p3, p4, so moving down has to pass through a row
    // of another kind.
    cells.insert(2, bare);
    for (const bool pressRow : {false, true}) {
        SCOPED_TRACE(pressRow ? "rows that are buttons" : "rows with buttons");
        RowLook look;
        look.pressRow = pressRow;
        const auto rows = shown(new PictureRowList(s, look));
        rows->cells().setCells(cells);
        EXPECT_EQ(rows->focusPolicy(), Qt::TabFocus);
        rows->setFocus(Qt::TabFocusReason);
        if (!rows->currentIndex().isValid())
            rows->setCurrentIndex(rows->cells().index(0));
        // Both signals write into one list, so a key that pressed the wrong thing shows up as
        // wrong text instead of going unnoticed.
        QStringList heard;
        QObject::connect(rows.get(), &PictureRowList::picked, rows.get(),
                [&](const QString& key) { heard << QStringLiteral("picked ") + key; });
        QObject::connect(rows.get(), &PictureRowList::acted, rows.get(),
                [&](const QString&, const QString& name) { heard << QStringLiteral("acted ") + name; });
        // Where the row is a button it is the first of three stops: cell, link, glyph. Otherwise
        // there are two, and the link comes first.
        const QString p1 = pressRow ? QStringLiteral("cell.p1") : QStringLiteral("link.p1");
        const struct {
            Qt::Key key;
            QString stop;
            QString heard;
        } rowKeys[] = {
            {Qt::Key_Space, p1, pressRow ? QStringLiteral("picked p1") : QStringLiteral("acted link.p1")},
            {Qt::Key_Right, pressRow ? QStringLiteral("link.p1") : QStringLiteral("act.p1"), {}},
            {Qt::Key_Right, QStringLiteral("act.p1"), {}},
            {Qt::Key_Right, QStringLiteral("act.p1"), {}}, // the last stays
            {Qt::Key_Return, QStringLiteral("act.p1"), QStringLiteral("acted act.p1")},
            {Qt::Key_Down, pressRow ? QStringLiteral("act.p2") : QStringLiteral("act.p2"), {}},
            {Qt::Key_Down, QStringLiteral("yes"), {}}, // the bare row has two stops
            {Qt::Key_Left, QStringLiteral("no"), {}},
            {Qt::Key_Enter, QStringLiteral("no"), QStringLiteral("acted no")},
            {Qt::Key_Left, QStringLiteral("no"), {}},
            {Qt::Key_Down, pressRow ? QStringLiteral("cell.p3") : QStringLiteral("link.p3"), {}},
        };
        for (const auto& step : rowKeys) {
            SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
            heard.clear();
            QTest::keyClick(rows.get(), step.key);
            EXPECT_EQ(rows->focusedStop(), step.stop);
            // Asking for the first entry of an empty list gives an empty string, which matches the
            // steps that should report nothing.
            EXPECT_EQ(heard.value(0), step.heard);
        }
        // New cells keep the keyboard's row.
        QList<PictureCell> fewer = cells;
        // Removes p3, the row the keyboard is on. p4 moves up into row 3 and becomes current: the
        // position is kept, not the key.
        fewer.removeAt(3);
        rows->cells().setCells(fewer);
        EXPECT_EQ(rows->currentIndex().row(), 3);
    }
}

// A window's activation may hand the first control the focus: its ring waits for the keyboard.
TEST_F(PictureViewsTest, TheRingShowsForKeyboardFocusOnly) {
    Studio& s = open(library(2));
    QWidget window;
    // The window owns the three controls, so none is deleted by hand here.
    auto* press = new Press(new QLabel(QStringLiteral("Los")), true, false, 10, &window);
    auto* grid = new PictureGrid(s, GridLook{}, &window);
    grid->cells().setCells(cellsOf(s));
    auto* rows = new PictureRowList(s, RowLook{}, &window);
    rows->cells().setCells(cellsOf(s));
    window.show();
    window.activateWindow();
    // Without an active window the controls cannot hold the focus, and the checks below would say
    // nothing about the ring.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QWidget* control : std::initializer_list<QWidget*>{press, grid, rows}) {
        SCOPED_TRACE(control->metaObject()->className());
        const struct {
            Qt::FocusReason reason;
            // Shift is used because it neither moves nor presses anything; even so it shows that
            // the user is at the keyboard, and the ring appears.
            bool key; // a key pressed afterwards
            bool ring;
        } cases[] = {
            {Qt::ActiveWindowFocusReason, false, false},
            {Qt::MouseFocusReason, false, false},
            {Qt::TabFocusReason, false, true},
            {Qt::BacktabFocusReason, false, true},
            {Qt::ActiveWindowFocusReason, true, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(int(c.reason));
            // Setting the focus on a control that already has it does nothing, so it is dropped
            // first; otherwise the new reason would not arrive.
            control->clearFocus();
            control->setFocus(c.reason);
            ASSERT_TRUE(control->hasFocus());
            if (c.key)
                QTest::keyClick(control, Qt::Key_Shift);
            EXPECT_EQ(showsKeyboardFocus(control), c.ring);
        }
        control->clearFocus();
        // The last case left the ring showing, so this proves that it goes away with the focus.
        EXPECT_FALSE(showsKeyboardFocus(control));
    }
}

// Walks the accessibility tree from list to row to button, presses each button through it and then
// replaces the rows. It checks names, roles and links in both directions, and that a press gives
// the same signal as a click.
TEST_F(PictureViewsTest, RowButtonsAreNamedAndPressedThroughAssistiveTechnology) {
    Studio& s = open(library(3));
    const auto rows = shown(new PictureRowList(s, RowLook{}));
    QList<PictureCell> cells = cellsOf(s);
    // Gives the second row a link before its glyph, so it has two children in that order while the
    // other rows have one.
    cells[1].actions.prepend(CellAction{QStringLiteral("link."), CellAction::Kind::link,
                                        QStringLiteral("Zurückholen"), QString(), true});
    rows->cells().setCells(cells);
    QSignalSpy acted(rows.get(), &PictureRowList::acted);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* row = list->child(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), cells[1].title);
    EXPECT_EQ(list->indexOfChild(row), 1);
    ASSERT_EQ(row->childCount(), 2);
    const struct {
        int child;
        QString name;   // the label of a link, the hint of a glyph
        QString action; // what pressing it tells the screen
    } buttons[] = {
        {0, QStringLiteral("Zurückholen"), QStringLiteral("link.p2")},
        {1, QStringLiteral("Weg"), QStringLiteral("act.p2")},
    };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.name.toStdString());
        QAccessibleInterface* made = row->child(button.child);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->role(), QAccessible::Button);
        // A glyph shows no text, so its hint serves as the name; a screen reader would otherwise
        // have nothing to say for it.
        EXPECT_EQ(made->text(QAccessible::Name), button.name);
        // Compares pointers: asking for the parent must give the very interface the child came
        // from, not a fresh one for the same row.
        EXPECT_EQ(made->parent(), row);
        EXPECT_EQ(row->indexOfChild(made), button.child);
        EXPECT_FALSE(made->rect().isEmpty());
        QAccessibleActionInterface* press = made->actionInterface();
        ASSERT_TRUE(press);
        // Clears the presses of earlier buttons, so that exactly one signal belongs to this press.
        acted.clear();
        press->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(acted.count(), 1);
        EXPECT_EQ(acted[0][1].toString(), button.action);
    }

    // While the list is disabled (busy), a press does nothing.
    rows->setEnabled(false);
    acted.clear();
    row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(acted.isEmpty());
    EXPECT_TRUE(row->child(0)->state().disabled);
    rows->setEnabled(true);

    // New rows replace the old interfaces; the new ones speak for the new cells.
    const QAccessible::Id old = QAccessible::uniqueId(row);
    cells.removeAt(0);
    rows->cells().setCells(cells);
    EXPECT_FALSE(QAccessible::accessibleInterface(old));
    ASSERT_EQ(list->childCount(), 2);
    // With p1 gone, the first child must speak for p2, now first in the list.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), cells[0].title);
}

// Feeds typed text through the tooltip and menu helpers and checks that what Qt would display is
// again the typed text. The samples cover an ampersand, tags and text that already looks like an
// escaped character.
TEST(PlainTextTest, UserTextKeepsItsMarkupAndAmpersands) {
    for (const QString& typed :
         {QStringLiteral("Rock & Roll"), QStringLiteral("A <b>B</b>"), QStringLiteral("&lt;")}) {
        // What a tooltip shows: markup only when Qt takes the text for it.
        const QString tip = plainTip(typed);
        QTextDocument shown;
        shown.setHtml(tip);
        // Qt decides by the text itself whether a tooltip is markup, so the test asks the same
        // function: if so, the rendered text counts, otherwise the string as it is.
        EXPECT_EQ(Qt::mightBeRichText(tip) ? shown.toPlainText() : tip, typed);
        QAction entry(menuEntry(typed));
        // What a menu shows: the text with its mnemonic markers taken out.
        EXPECT_EQ(entry.iconText(), typed);
    }
}

} // namespace
