/*
 * Works the trash list and the grid of extra references by mouse and keyboard and checks the rows,
 * the Studio's state and the files handed to the desktop's trash. Each fixture's opened() prepares
 * the state, shows the screen to return to and then the screen under test. Rows and tiles appear,
 * vanish or become disabled as a test goes on, so the helpers look up positions and cells at each
 * call. Discarding is awaited with pumpUntil(), while restoring and ticking are checked straight
 * after the input.
 */
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/picture_row.h"
#include "screen_fixture.h"
#include "screens/deleted_pictures.h"
#include "support/pump_until.h"

#include <QUuid>

namespace {

class TrashListTest : public ScreenTest {
protected:
    // A picture whose file is named as Halvea names the files it may discard.
    static Picture discardable(const QString& id) {
        Picture made = picture(id);
        // Each call makes a new random name, so a and b never share a file. The example keeps the
        // name that picture() gave it.
        made.file =
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
        return made;
    }

    // p1 in the library; in the trash the example e, then a and b.
    Studio& opened() {
        CollectionState stored = library(1);
        Picture example = picture(QStringLiteral("e"));
        example.type = Picture::Origin::example;
        a = discardable(QStringLiteral("a"));
        b = discardable(QStringLiteral("b"));
        // This copy serves only to write files for the trashed pictures as well. They must not
        // enter stored.pictures, or they would be in the library and in the trash at once.
        CollectionState files = stored;
        files.pictures << example << a << b;
        writePictureFiles(files);
        stored.removed = QList<RemovedPicture>{{example, 1, false}, {a, 1, false}, {b, 1, false}};
        Studio& s = open(stored);
        // The collections are shown first because the trash screen returns there once its last
        // entry is gone.
        s.show(Route::Case::collections);
        s.show(Route::Case::trash);
        return s;
    }
    PictureRowList* list() const { return find<PictureRowList>(QStringLiteral("trash.list")); }
    // Filled by opened(). Their file names are random, so a test that needs a path has to ask for
    // it through these members.
    Picture a, b;
    // An empty rectangle means that the list offers no such button; the tests use this to check
    // that one is absent.
    QRect at(const QString& name) const { return list()->cellRect(name); }
    void press(const QString& name) {
        // The screen's layout places the list first.
        QCoreApplication::processEvents();
        ASSERT_TRUE(list());
        const QRect box = at(name);
        ASSERT_FALSE(box.isEmpty()) << name.toStdString();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, box.center());
    }
    // The keys of the rows in order; a confirmation row is "?" and the entry it confirms.
    QStringList rows() const {
        QStringList made;
        // For a bare row everything after the first colon of its key is kept, so a key ending in
        // ":a" is listed as "?a".
        for (const PictureCell& cell : list()->cells().cells())
            made << (cell.bare ? QStringLiteral("?") + cell.key.section(u':', 1) : cell.key);
        return made;
    }
    // removed is optional; while it is unset, the trash counts as empty.
    QStringList trashIDs(const Studio& s) const {
        QStringList made;
        for (const RemovedPicture& r : s.state.removed.value_or(QList<RemovedPicture>()))
            made << r.picture.id;
        return made;
    }
};

TEST_F(TrashListTest, AnExampleCanOnlyComeBack) {
    opened();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(at(QStringLiteral("restore.e")).isEmpty());
    // The example has a restore button but none for discarding, whereas a has both.
    EXPECT_TRUE(at(QStringLiteral("trash.e")).isEmpty());
    EXPECT_FALSE(at(QStringLiteral("trash.a")).isEmpty());
    EXPECT_EQ(find<Hint>(QString())->hint(),
              QStringLiteral("Gelöschte Bilder bleiben hier auf diesem Computer, bis du sie "
                             "wiederherstellst oder in den Papierkorb legst."));
}

TEST_F(TrashListTest, TheConfirmationLiesUnderItsEntryAndMovesWithTheSecondButton) {
    Studio& s = opened();
    press(QStringLiteral("trash.a"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("?a"),
                                   QStringLiteral("b")}));
    // Only one confirmation is open at a time: asking for b closes the one under a. This also
    // shifts b's row up, which is why press() reads the rectangle anew at every call.
    press(QStringLiteral("trash.b"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"),
                                   QStringLiteral("?b")}));
    press(QStringLiteral("trash.cancel"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b")}));
    // Opening, moving and cancelling a confirmation must not touch a file; only confirming may.
    EXPECT_TRUE(trash->moved.isEmpty());
    EXPECT_EQ(trashIDs(s).size(), 3);
}

TEST_F(TrashListTest, ConfirmingMovesTheFileToTheDesktopsTrash) {
    Studio& s = opened();
    const QString file = s.files.url(b);
    press(QStringLiteral("trash.b"));
    press(QStringLiteral("trash.confirm"));
    // The move may finish after the click has returned, so the events are pumped until it is
    // recorded. Checking at once could find the list still unchanged.
    EXPECT_TRUE(pumpUntil([&] { return !trash->moved.isEmpty(); }));
    EXPECT_EQ(trash->moved, QStringList{file});
    EXPECT_EQ(trashIDs(s), (QStringList{QStringLiteral("e"), QStringLiteral("a")}));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("a")}));
}

TEST_F(TrashListTest, TheCurrentWallpaperIsRefusedAndStays) {
    Studio& s = opened();
    // Makes a the current wallpaper without setting one on the desktop.
    s.desktopID = QStringLiteral("a");
    press(QStringLiteral("trash.a"));
    press(QStringLiteral("trash.confirm"));
    // The refusal can arrive later as well. Waiting for the problem text keeps the checks below
    // from passing merely because nothing has happened yet.
    EXPECT_TRUE(pumpUntil([&] { return !s.problem.isEmpty(); }));
    EXPECT_EQ(s.problem,
              QStringLiteral("Dieses Bild ist noch als Hintergrund gesetzt. Wähle zuerst ein "
                             "anderes."));
    EXPECT_TRUE(trash->moved.isEmpty());
    // The entry stays, but its confirmation row is closed again: there is no "?a" in the list.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(TrashListTest, RestoringEveryEntryLeavesTheScreen) {
    Studio& s = opened();
    // The order differs from that of the list on purpose of coverage: b is last and e first. As
    // long as one entry is left, the screen stays.
    for (const char* id : {"b", "e"}) {
        press(QStringLiteral("restore.") + QLatin1String(id));
        EXPECT_EQ(s.route().kind, Route::Case::trash);
    }
    press(QStringLiteral("restore.a"));
    EXPECT_EQ(s.route().kind, Route::Case::collections);
    EXPECT_TRUE(s.state.picture(QStringLiteral("a")));
}

// Tab reaches the list; the arrows walk its rows and buttons, Space and Return press them.
TEST_F(TrashListTest, TheKeyboardAloneRestoresAndDiscards) {
    Studio& s = opened();
    const QString file = s.files.url(a);
    ASSERT_EQ(tabTo(QStringLiteral("trash.list")), list());
    // Each step starts where the one before it ended, so the rows cannot be reordered or tested
    // singly. Space and Return act alike: both open the confirmation, and the keyboard then lands
    // on cancel, so pressing twice discards nothing.
    const struct {
        Qt::Key key;
        QString stop; // where the keyboard is afterwards
    } steps[] = {
        {Qt::Key_Right, QStringLiteral("restore.e")}, // an example has nothing beyond
        {Qt::Key_Down, QStringLiteral("restore.a")},
        {Qt::Key_Right, QStringLiteral("trash.a")},
        {Qt::Key_Space, QStringLiteral("trash.cancel")}, // the confirmation opens under it
        {Qt::Key_Space, QStringLiteral("trash.a")},      // and closes again
        {Qt::Key_Return, QStringLiteral("trash.cancel")},
        {Qt::Key_Right, QStringLiteral("trash.confirm")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(list(), step.key);
        EXPECT_EQ(list()->focusedStop(), step.stop);
    }
    // Reaching the confirm button is not pressing it; nothing has moved up to this point.
    EXPECT_TRUE(trash->moved.isEmpty());
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(pumpUntil([&] { return !trash->moved.isEmpty(); }));
    EXPECT_EQ(trash->moved, QStringList{file});
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("e"), QStringLiteral("b")}));

    // The keyboard stays in the list: on to b and back into the collection.
    QTest::keyClick(list(), Qt::Key_End);
    // Left makes sure that the restore button is the current one. Space on the discard button
    // would open a confirmation instead.
    QTest::keyClick(list(), Qt::Key_Left);
    EXPECT_EQ(list()->focusedStop(), QStringLiteral("restore.b"));
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_TRUE(s.state.picture(QStringLiteral("b")));
    EXPECT_EQ(trashIDs(s), QStringList{QStringLiteral("e")});
    // With b restored its row is gone, and the keyboard moves to the one entry left instead of
    // dropping out of the list.
    EXPECT_EQ(list()->focusedStop(), QStringLiteral("restore.e"));
}

TEST_F(TrashListTest, WhileBusyTheWholeListIsDisabled) {
    Studio& s = opened();
    // The confirmation is opened before the busy state begins, so that a confirm button is there
    // to be clicked while the list is disabled.
    press(QStringLiteral("trash.a"));
    s.setBusy(QStringLiteral("Bild wird eingefügt …"));
    EXPECT_FALSE(list()->isEnabled());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      at(QStringLiteral("trash.confirm")).center());
    // Gives a wrongly started move the chance to run; without this the checks could pass too
    // early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(trash->moved.isEmpty());
    EXPECT_EQ(trashIDs(s).size(), 3);
}

// ---- extra references -----------------------------------------------------------------------

class ReferencesScreenTest : public ScreenTest {
protected:
    // A draft of g (Berge) for Google's newest model; offered are b, a, c.
    Studio& opened(QList<Picture> examples = {}) {
        CollectionState stored = library(0);
        // The stored order is g, a, b, c, yet b is offered first: it is the only other picture in
        // g's collection "Berge". The guide g itself is not offered.
        for (const auto& [id, group] :
             {std::pair{"g", "Berge"}, {"a", "Meer"}, {"b", "Berge"}, {"c", "Wald"}})
            stored.pictures << picture(QString::fromLatin1(id), QString::fromLatin1(group));
        stored.current = QStringLiteral("g");
        Studio& s = open(stored);
        Preferences& prefs = s.state.preferences;
        prefs.selectedProvider = ImageProvider::google;
        prefs.googleChoice = GoogleImageModel::three;
        prefs.hasGoogleKey = true;
        // A copy, so the values used below do not depend on the picture list staying as it is.
        const Picture guide = *s.state.picture(QStringLiteral("g"));
        // The planned direction and artInput must describe the same guide, so id, group and
        // reference are all taken from g.
        s.planned = Direction();
        s.planned->id = guide.styleKey();
        s.planned->group = guide.group;
        s.planned->name = QStringLiteral("Gipfel");
        s.planned->reference = guide.id;
        s.artInput.guide = PictureGuide::saved(guide);
        s.artInput.group = guide.group;
        // Examples given here are the ones already ticked when the grid opens.
        s.artInput.examples = std::move(examples);
        // The render screen has to come first, since saving the references leads back to it.
        s.show(Route::Case::render);
        s.chooseReferences();
        return s;
    }
    PictureGrid* grid() const { return find<PictureGrid>(QStringLiteral("art.references.grid")); }
    void tick(const char* id) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(grid());
        // A disabled tile still has a rectangle, so this check lets a click on it through; whether
        // the click has an effect is for the test to decide.
        const QRect box = grid()->cellRect(QStringLiteral("art.reference.") + QLatin1String(id));
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Lists the enabled tiles in grid order, by key. The key is the bare id, while cellRect() and
    // find() take the name with "art.reference." before it.
    QStringList enabled() const {
        QStringList made;
        for (const PictureCell& cell : grid()->cells().cells())
            if (cell.enabled)
                made << cell.key;
        return made;
    }
    QString label() const {
        return button(QStringLiteral("art.references.save"))->findChild<ActionLabel*>()->text();
    }
};

TEST_F(ReferencesScreenTest, TheKeyboardTicksAndSaves) {
    Studio& s = opened();
    ASSERT_TRUE(tabTo(QStringLiteral("art.references.grid")));
    // b, a, c in one row: tick b and a; c is then disabled and the arrow passes it by.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Return, Qt::Key_Right})
        QTest::keyClick(grid(), key);
    EXPECT_EQ(s.selectedExamples, (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    // Rows count from 0, so 1 is a. The last Right found only the disabled c at 2 and left the
    // keyboard where it was.
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    // Then on to the save button.
    QWidget* save = tabTo(QStringLiteral("art.references.save"));
    ASSERT_TRUE(save);
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_EQ(s.route().kind, Route::Case::render);
    // Stops the test if the count is wrong, because the next line reads the second element.
    ASSERT_EQ(s.artInput.examples.size(), 2);
    EXPECT_EQ(s.artInput.examples[1].id, QStringLiteral("a"));
}

TEST_F(ReferencesScreenTest, TwoTicksDisableTheRestAndTheLabelCountsTheGuide) {
    Studio& s = opened();
    ASSERT_EQ(s.route().kind, Route::Case::references);
    const QStringList all{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
    // The label counts the guide along with the ticks: one tick gives 2, two ticks give 3, and
    // none gets words of its own. At two ticks only the ticked tiles stay enabled, so that one can
    // be taken back; unticking a leaves c and makes all three available again.
    const struct {
        const char* tick;
        QStringList ticked;
        QStringList enabled;
        QString label;
    } steps[] = {
        {nullptr, {}, all, QStringLiteral("Nur die Hauptvorlage")},
        {"a", {QStringLiteral("a")}, all, QStringLiteral("2 Vorlagen übernehmen")},
        {"c",
         {QStringLiteral("a"), QStringLiteral("c")},
         {QStringLiteral("a"), QStringLiteral("c")},
         QStringLiteral("3 Vorlagen übernehmen")},
        // A disabled tile takes no click.
        {"b",
         {QStringLiteral("a"), QStringLiteral("c")},
         {QStringLiteral("a"), QStringLiteral("c")},
         QStringLiteral("3 Vorlagen übernehmen")},
        {"a", {QStringLiteral("c")}, all, QStringLiteral("2 Vorlagen übernehmen")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tick ? step.tick : "opened");
        // The first row has no tick and checks the screen as it opens.
        if (step.tick)
            tick(step.tick);
        EXPECT_EQ(s.selectedExamples, step.ticked);
        EXPECT_EQ(enabled(), step.enabled);
        EXPECT_EQ(label(), step.label);
    }
    const PictureCell* c =
        grid()->cells().cell(grid()->cells().find(QStringLiteral("art.reference.c")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->value, QStringLiteral("Ausgewählt"));
    EXPECT_EQ(c->help, c->title);
}

TEST_F(ReferencesScreenTest, ConfirmingNothingClearsTheExamples) {
    Studio& s = opened({picture(QStringLiteral("a"), QStringLiteral("Meer"))});
    // One example plus the guide makes 2, which shows that the grid starts from the examples
    // already in artInput.
    EXPECT_EQ(label(), QStringLiteral("2 Vorlagen übernehmen"));
    tick("a");
    EXPECT_EQ(label(), QStringLiteral("Nur die Hauptvorlage"));
    click(button(QStringLiteral("art.references.save")));
    EXPECT_EQ(s.route().kind, Route::Case::render);
    // Saving without a tick is a valid choice and replaces the earlier example with an empty list,
    // rather than leaving it in place.
    EXPECT_TRUE(s.artInput.examples.isEmpty());
}

} // namespace
