/*
 * Drives the add, sources and collection assignment screens with real clicks and keys, then
 * compares what the widgets show with what the Studio holds. A test builds a CollectionState,
 * passes it to open(), walks to the screen by show() and the choose calls, and then works on the
 * live Studio it gets back. The screens edit working values first (pendingSources, customGroup,
 * groupingDraft), and the tests check separately when these reach s.state. Widgets and cells are
 * looked up by object name, so renaming one in a screen breaks the lookups here. The last test
 * follows one awkward collection name through tooltip, menus and list.
 */
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/picture_row.h"
#include "screen_fixture.h"
#include "screens/board.h"
#include "screens/picture_actions.h"
#include "screens/source_picker.h"
#include "support/pump_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace {

const QString noClipboardPicture =
    QStringLiteral("Kein Bild in der Zwischenablage. Kopiere ein Bild oder markiere mit "
                   "Umschalt+Druck einen Bildausschnitt.");

// Shared lookups for the tests below. A cell of a grid or list is addressed by its name through
// cellRect() and cells(), not as a child widget, so button() is of no use for it.
class SideScreensTest : public ScreenTest {
protected:
    template <typename View> View* view(const QString& name) const { return find<View>(name); }

    // Clicks the cell or row button of that objectName in the grid or list.
    template <typename View> void clickCell(const QString& list, const QString& name) {
        // The screen's layout places the view first.
        QCoreApplication::processEvents();
        // The failing assertions below return from this helper only. The calling test runs on, so
        // a missed click can cause further failures after the first one; read the first message.
        View* shown = view<View>(list);
        ASSERT_TRUE(shown);
        const QRect cell = shown->cellRect(name);
        // A name that is not there, or not yet laid out, has no rectangle. Stopping here avoids a
        // click at the centre of an empty rectangle, which could land on some other cell.
        ASSERT_FALSE(cell.isEmpty()) << name.toStdString();
        // The rectangle counts in viewport coordinates, so the click goes to the viewport and not
        // to the view around it.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Gives nullptr when the view is missing, so callers can assert on the result. The tests ask
    // again after each tick instead of keeping the pointer, since a change may replace the cells
    // it points into.
    template <typename View> const PictureCell* cell(const QString& list, const QString& name) {
        View* shown = view<View>(list);
        return shown ? shown->cells().cell(shown->cells().find(name)) : nullptr;
    }
    // The caption sits in an ActionLabel inside the button, so the button's own text() would not
    // show it. A button without such a label gives an empty string, but the button itself must
    // exist.
    QString saveLabel(const QString& name) const {
        auto* label = button(name)->findChild<ActionLabel*>();
        return label ? label->text() : QString();
    }
};

// ---- add ------------------------------------------------------------------------------------

TEST_F(SideScreensTest, TheAddScreenShowsItsOptionsOrOnlyTheProgress) {
    Studio& s = open(library(2));
    s.show(Route::Case::add);
    const QStringList options{QStringLiteral("add.paste"), QStringLiteral("add.file"),
                              QStringLiteral("add.folder")};
    // Idle comes first, then busy, on the same open screen: setBusy() alone has to switch between
    // the options and the progress, without another show().
    for (const QString& busy : {QString(), QStringLiteral("Bild wird eingefügt …")}) {
        SCOPED_TRACE(busy.toStdString());
        s.setBusy(busy);
        for (const QString& name : options) {
            ASSERT_TRUE(button(name));
            EXPECT_EQ(button(name)->isVisible(), busy.isEmpty());
        }
        auto* progress = find<QLabel>(QStringLiteral("add.busy"));
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->isVisible(), !busy.isEmpty());
        // While idle the label is hidden and its text may be anything, so the text is compared in
        // the busy pass only.
        if (!busy.isEmpty()) {
            EXPECT_EQ(progress->text(), busy);
        }
    }
}

TEST_F(SideScreensTest, TheAddScreensRowsStartTheirOperations) {
    Studio& s = open(library(2));
    s.show(Route::Case::add);
    // An empty clipboard: the problem, and the screen stays.
    click(button(QStringLiteral("add.paste")));
    EXPECT_EQ(s.problem, noClipboardPicture);
    EXPECT_EQ(s.route().kind, Route::Case::add);

    // Without the shell's open panels the rows do nothing; with them each opens its own.
    click(button(QStringLiteral("add.file")));
    click(button(QStringLiteral("add.folder")));
    int files = 0, folders = 0;
    s.chooseFile = [&] { ++files; };
    s.chooseFolder = [&] { ++folders; };
    click(button(QStringLiteral("add.file")));
    // Counting both callbacks catches swapped rows: if the file row opened the folder panel, the
    // pair would be (0, 1) here and not (1, 0).
    EXPECT_EQ(std::pair(files, folders), std::pair(1, 0));
    click(button(QStringLiteral("add.folder")));
    EXPECT_EQ(std::pair(files, folders), std::pair(1, 1));
}

// ---- sources --------------------------------------------------------------------------------

class SourcesScreenTest : public SideScreensTest {
protected:
    // Opens the sources screen with p1 as the stored choice. The defaults leave the daily change
    // off; tests that care about it being stopped pass true.
    Studio& opened(int pictures, bool daily = false, Rotation mode = Rotation::generated) {
        CollectionState stored = library(pictures);
        stored.preferences.mode = mode;
        stored.preferences.daily = daily;
        stored.preferences.hasKey = true;
        // An empty library has no p1 to name, so sourceIDs stays as library() made it.
        if (pictures > 0)
            stored.preferences.sourceIDs = TextSet{QStringLiteral("p1")};
        Studio& s = open(stored);
        // Settings has to be shown before the sources, because it is the screen that accepting
        // returns to.
        s.show(Route::Case::settings);
        s.chooseSources();
        return s;
    }
    const PictureCell* source(const QString& id) {
        return cell<PictureGrid>(QStringLiteral("sources.grid"), QStringLiteral("source.") + id);
    }
    void tick(const QString& id) {
        clickCell<PictureGrid>(QStringLiteral("sources.grid"), QStringLiteral("source.") + id);
    }
};

TEST_F(SourcesScreenTest, AnEmptyLibraryOffersNothingToCommit) {
    opened(0);
    auto* empty = find<QLabel>(QStringLiteral("sources.empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Füge zuerst ein Bild hinzu."));
    // The grid still exists in an empty library and is only hidden; the pointer is used without a
    // check.
    EXPECT_FALSE(view<PictureGrid>(QStringLiteral("sources.grid"))->isVisible());
    EXPECT_FALSE(button(QStringLiteral("sources.save"))->isEnabled());
    EXPECT_EQ(saveLabel(QStringLiteral("sources.save")), QStringLiteral("Auswahl übernehmen · 0"));
}

TEST_F(SourcesScreenTest, TicksFollowTheWorkingChoiceAndNoneDisablesTheButton) {
    Studio& s = opened(3);
    ASSERT_TRUE(source(QStringLiteral("p1")));
    EXPECT_TRUE(source(QStringLiteral("p1"))->chosen);
    // The tick is told twice, as the flag chosen and as words in value, and both must agree.
    EXPECT_EQ(source(QStringLiteral("p1"))->value, QStringLiteral("Ausgewählt"));
    EXPECT_EQ(source(QStringLiteral("p2"))->value, QStringLiteral("Nicht ausgewählt"));
    EXPECT_EQ(source(QStringLiteral("p2"))->title, QStringLiteral("p2"));

    // The stored choice is p1, so ticking p2 adds to it: {p1} becomes {p1, p2} and the label
    // counts 2.
    tick(QStringLiteral("p2"));
    EXPECT_EQ(s.pendingSources, (TextSet{QStringLiteral("p1"), QStringLiteral("p2")}));
    EXPECT_EQ(saveLabel(QStringLiteral("sources.save")), QStringLiteral("Auswahl übernehmen · 2"));
    EXPECT_TRUE(button(QStringLiteral("sources.save"))->isEnabled());

    // A second click takes a tick away: {p1, p2} becomes {p2} and then the empty set. The empty
    // working choice is allowed on screen, but it cannot be committed.
    tick(QStringLiteral("p1"));
    tick(QStringLiteral("p2"));
    EXPECT_TRUE(s.pendingSources.empty());
    EXPECT_FALSE(source(QStringLiteral("p1"))->chosen);
    EXPECT_FALSE(button(QStringLiteral("sources.save"))->isEnabled());
    EXPECT_EQ(saveLabel(QStringLiteral("sources.save")), QStringLiteral("Auswahl übernehmen · 0"));
    // Nothing is stored before the button.
    EXPECT_EQ(s.state.preferences.sourceIDs, TextSet{QStringLiteral("p1")});
}

TEST_F(SourcesScreenTest, AcceptingStoresGoesBackAndTellsWhenTheChangeStopped) {
    // The notice belongs to one combination only: the daily change was on and the mode is
    // generated. With the change off nothing was stopped, and in originals mode the same new
    // choice raises no message.
    const struct {
        const char* name;
        bool daily;
        Rotation mode;
        bool notice;
    } cases[] = {
        {"AI change on", true, Rotation::generated, true},
        {"change off", false, Rotation::generated, false},
        {"originals keep running", true, Rotation::originals, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework tears down once per test, not once per row, so each row does it by
        // hand and removes the store before opening anew. TearDown() must therefore stand being
        // called before anything is open and more than once.
        TearDown();
        QFile::remove(storePath());
        Studio& s = opened(3, c.daily, c.mode);
        // p1 is already ticked, so adding p3 makes the choice differ from the stored one;
        // accepting an unchanged choice is not tested here.
        tick(QStringLiteral("p3"));
        click(button(QStringLiteral("sources.save")));
        EXPECT_EQ(s.route().kind, Route::Case::settings);
        EXPECT_EQ(s.state.preferences.sourceIDs,
                  (TextSet{QStringLiteral("p1"), QStringLiteral("p3")}));
        EXPECT_EQ(s.message, c.notice ? QStringLiteral("Neue Bildauswahl. Bitte Wechsel erneut "
                                                       "aktivieren.")
                                      : QString());
    }
}

TEST_F(SourcesScreenTest, TheKeyboardAloneTicksAndCommits) {
    Studio& s = opened(3);
    auto* grid = view<PictureGrid>(QStringLiteral("sources.grid"));
    ASSERT_EQ(tabTo(QStringLiteral("sources.grid")), grid);
    // p1 p2 / p3: untick p1, tick p3 below it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(grid, key);
    // Space and Return both toggle the current cell: {p1} becomes empty with Space, Down moves to
    // p3, and Return makes it {p3}. Nothing is saved yet, as the route is left only by the button
    // below.
    EXPECT_EQ(s.pendingSources, TextSet{QStringLiteral("p3")});
    QWidget* save = tabTo(QStringLiteral("sources.save"));
    ASSERT_TRUE(save);
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_EQ(s.route().kind, Route::Case::settings);
    EXPECT_EQ(s.state.preferences.sourceIDs, TextSet{QStringLiteral("p3")});
}

TEST_F(SourcesScreenTest, AFailingSaveStaysAndKeepsTheOldChoice) {
    // The daily change is on because accepting a new choice would stop it. A failed save must
    // leave that setting alone too, not just the set of sources.
    Studio& s = opened(3, true);
    tick(QStringLiteral("p2"));
    // The store is broken only now, after opening and ticking, so that the save is the one step
    // that fails.
    breakStore();
    click(button(QStringLiteral("sources.save")));
    EXPECT_EQ(s.route().kind, Route::Case::sources);
    EXPECT_EQ(s.state.preferences.sourceIDs, TextSet{QStringLiteral("p1")});
    EXPECT_TRUE(s.state.preferences.daily);
    EXPECT_FALSE(s.problem.isEmpty());
}

TEST_F(SourcesScreenTest, TheHintNamesTheSelectedService) {
    Studio& s = opened(1);
    // With no provider selected the hint reads as it does for OpenAI. Google's differs in the name
    // alone, while the local provider has a sentence of its own.
    const struct {
        std::optional<ImageProvider> provider;
        QString hint;
    } cases[] = {
        {std::nullopt, QStringLiteral("Pro KI-Tag erhält OpenAI genau eines der ausgewählten "
                                      "Bilder als Vorlage für eine neue Szene.")},
        {ImageProvider::openAI, QStringLiteral("Pro KI-Tag erhält OpenAI genau eines der "
                                               "ausgewählten Bilder als Vorlage für eine neue "
                                               "Szene.")},
        {ImageProvider::google, QStringLiteral("Pro KI-Tag erhält Google genau eines der "
                                               "ausgewählten Bilder als Vorlage für eine neue "
                                               "Szene.")},
        {ImageProvider::local, QStringLiteral("Stable Diffusion nutzt pro KI-Tag eine dieser "
                                              "Vorlagen auf deinem Computer.")},
    };
    for (const auto& c : cases) {
        // Writing the field directly tells nobody, so changed() is emitted by hand to make the
        // open screen read the provider again.
        s.state.preferences.selectedProvider = c.provider;
        Q_EMIT s.changed();
        EXPECT_EQ(find<Hint>(QString())->hint(), c.hint);
    }
}

// ---- collection assignment ------------------------------------------------------------------

class CategoriesScreenTest : public SideScreensTest {
protected:
    // p1 and p2 in "Berge", p3 in "Meer", and the selected name "Leer" without a picture.
    Studio& opened() {
        CollectionState stored = library(2);
        stored.pictures << picture(QStringLiteral("p3"), QStringLiteral("Meer"));
        // This name comes from the preferences alone. It makes the third row of the list although
        // no picture carries it.
        stored.preferences.categories = TextSet{QStringLiteral("Leer")};
        Studio& s = open(stored);
        // Home is shown first because saving the assignment leads back to the screen before it.
        s.show(Route::Case::home);
        s.chooseCategories(*s.state.picture(QStringLiteral("p1")));
        return s;
    }
    const PictureCell* row(const QString& name) {
        return cell<PictureRowList>(QStringLiteral("categories.list"),
                                    QStringLiteral("category.") + name);
    }
    void tap(const QString& name) {
        clickCell<PictureRowList>(QStringLiteral("categories.list"),
                                  QStringLiteral("category.") + name);
    }
    // Returns each chosen row and not just the first, so a list with two marks, or with none,
    // fails the comparison.
    QStringList marked() {
        QStringList made;
        for (const PictureCell& c :
             view<PictureRowList>(QStringLiteral("categories.list"))->cells().cells())
            if (c.chosen)
                made << c.title;
        return made;
    }
    QLineEdit* field() const { return find<QLineEdit>(QStringLiteral("categories.name")); }
    // Reads the stored group of p1, the picture the screen was opened for. The unsaved choice is
    // in groupingDraft and customGroup and does not show here.
    QString group(const Studio& s) const { return s.state.picture(QStringLiteral("p1"))->group; }
};

TEST_F(CategoriesScreenTest, TheCurrentCollectionIsMarkedAndANameWithoutPicturesHasNoCover) {
    opened();
    EXPECT_EQ(marked(), QStringList{QStringLiteral("Berge")});
    EXPECT_EQ(row(QStringLiteral("Berge"))->value, QStringLiteral("Ausgewählt"));
    // A row that is not chosen has no value text at all, unlike the sources grid, where it says
    // "Nicht ausgewählt".
    EXPECT_EQ(row(QStringLiteral("Meer"))->value, QString());
    EXPECT_EQ(row(QStringLiteral("Meer"))->picture, QStringLiteral("p3"));
    // The cover is optional: without a picture in the collection it is nullopt, not an empty id.
    EXPECT_EQ(row(QStringLiteral("Leer"))->picture, std::nullopt);
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Neue Sammlung"));
}

TEST_F(CategoriesScreenTest, TypedTextTappedRowsAndWhatIsSaved) {
    // One character more than the 40 that are kept.
    const QString long41 = QString(41, u'x');
    // The column marked is compared after typing but before saving, saved after the button. Text
    // with any visible character takes the mark off the tapped row and wins; blank text leaves the
    // row in force. So " Wald " clears the mark and is stored trimmed as "Wald", while three
    // spaces still store "Meer".
    const struct {
        const char* name;
        std::optional<QString> tapped; // before typing
        QString typed;
        QStringList marked;
        QString saved;
    } cases[] = {
        {"a tapped row",
         QStringLiteral("Meer"),
         QString(),
         {QStringLiteral("Meer")},
         QStringLiteral("Meer")},
        {"typed text beats a tapped row",
         QStringLiteral("Meer"),
         QStringLiteral(" Wald "),
         {},
         QStringLiteral("Wald")},
        {"only spaces keep the tapped row",
         QStringLiteral("Meer"),
         QStringLiteral("   "),
         {QStringLiteral("Meer")},
         QStringLiteral("Meer")},
        {"41 characters are cut to 40", std::nullopt, long41, {}, long41.left(40)},
        {"a name differing in case files under the existing one",
         std::nullopt,
         QStringLiteral("meer"),
         {},
         QStringLiteral("Meer")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        QFile::remove(storePath());
        Studio& s = opened();
        // The tap has to come before the typing: a tap clears the field and would wipe the typed
        // text.
        if (c.tapped)
            tap(*c.tapped);
        field()->setText(c.typed);
        // customGroup holds the raw text, with outer spaces and all 41 characters. Trimming,
        // cutting and matching an existing name happen only on saving, so none of it disturbs
        // someone who is still typing.
        EXPECT_EQ(s.customGroup, c.typed);
        EXPECT_EQ(marked(), c.marked);
        click(button(QStringLiteral("categories.apply")));
        EXPECT_EQ(group(s), c.saved);
        EXPECT_EQ(s.route().kind, Route::Case::home);
    }
}

TEST_F(CategoriesScreenTest, TheKeyboardChoosesARow) {
    Studio& s = opened();
    auto* list = view<PictureRowList>(QStringLiteral("categories.list"));
    ASSERT_EQ(tabTo(QStringLiteral("categories.list")), list);
    // Berge, Leer, Meer: the second row down.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space})
        QTest::keyClick(list, key);
    // Choosing by key changes the draft, just as a tap does. The picture's group changes only when
    // the choice is applied.
    EXPECT_EQ(s.groupingDraft, QStringLiteral("Meer"));
    EXPECT_EQ(marked(), QStringList{QStringLiteral("Meer")});
}

TEST_F(CategoriesScreenTest, ATapClearsTheField) {
    Studio& s = opened();
    field()->setText(QStringLiteral("Wald"));
    EXPECT_EQ(marked(), QStringList());
    tap(QStringLiteral("Meer"));
    // Field, customGroup and groupingDraft must move together. If customGroup kept "Wald" behind
    // an empty field, saving would prefer it to the row just tapped.
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(s.customGroup, QString());
    EXPECT_EQ(s.groupingDraft, QStringLiteral("Meer"));
    EXPECT_EQ(marked(), QStringList{QStringLiteral("Meer")});
}

TEST_F(CategoriesScreenTest, ReturnSavesButNotWhileBusy) {
    Studio& s = opened();
    field()->setText(QStringLiteral("Wald"));
    s.setBusy(QStringLiteral("Bild wird eingefügt …"));
    EXPECT_FALSE(button(QStringLiteral("categories.apply"))->isEnabled());
    // Return goes to the field and not through the disabled button, so disabling the button does
    // not cover it; this way of saving needs its own busy check.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(group(s), QStringLiteral("Berge"));
    EXPECT_EQ(s.route().kind, Route::Case::categories);

    // An empty text ends the busy state. The typed name has survived it, so Return now saves
    // without typing again.
    s.setBusy(QString());
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(group(s), QStringLiteral("Wald"));
    EXPECT_EQ(s.route().kind, Route::Case::home);
}

TEST_F(CategoriesScreenTest, ANameOnMoreThanOneLineIsRefusedAsInRenaming) {
    // The three separators are a tab, a newline and U+2028, the Unicode line separator. The tab
    // breaks no line but is refused with the same message.
    for (const QString& typed :
         {QStringLiteral("Berg\tsee"), QStringLiteral("Berg\nsee"),
          QString(QStringLiteral("Berg") + QChar(0x2028) + QStringLiteral("see"))}) {
        SCOPED_TRACE(typed.toStdString());
        TearDown();
        QFile::remove(storePath());
        Studio& s = opened();
        field()->setText(typed);
        click(button(QStringLiteral("categories.apply")));
        EXPECT_EQ(s.problem, QStringLiteral("Bitte verwende eine einzelne Zeile."));
        EXPECT_EQ(group(s), QStringLiteral("Berge"));
        EXPECT_EQ(s.route().kind, Route::Case::categories);
        // The typed text stays for correcting.
        EXPECT_EQ(field()->text(), typed);
    }
}

// ---- user text shown as typed ---------------------------------------------------------------

TEST_F(SideScreensTest, CollectionNamesShowAsTypedInTooltipsAndMenus) {
    // The name holds both kinds of trouble: "&" marks a shortcut in a menu, and "<b>" is markup in
    // a rich text tooltip.
    const QString name = QStringLiteral("Rock & <b>Roll</b>");
    CollectionState stored = library(1, name);
    Studio& s = open(stored);
    s.show(Route::Case::collections);

    // The board's card: its tooltip read as the tooltip reads it.
    auto* card = button(QStringLiteral("collection.") + name);
    ASSERT_TRUE(card);
    // Qt decides by this function whether a tooltip is read as HTML. An escaped name in a tooltip
    // taken for plain text would show its entities literally, so escaping is right only when this
    // holds.
    ASSERT_TRUE(Qt::mightBeRichText(card->toolTip()));
    // Rendering the HTML and reading it back gives what the user sees. Had the name gone in
    // unescaped, the tags would be swallowed and the result would read "Rock & Roll".
    QTextDocument tip;
    tip.setHtml(card->toolTip());
    EXPECT_EQ(tip.toPlainText(), name + QStringLiteral(" auswählen"));

    // The card's menu: & doubled, so that it shows and marks no shortcut.
    CollectionBoard* board = find<CollectionBoard>(QStringLiteral("collections"));
    ASSERT_TRUE(board);
    const auto menu = board->cardMenu(1);
    ASSERT_FALSE(menu->actions().isEmpty());
    // Qt derives iconText() from the action's text, dropping a single "&" and turning "&&" into
    // one. An undoubled name would therefore come back here without its "&".
    EXPECT_EQ(menu->actions().first()->iconText(),
              QStringLiteral("Bilder aus «") + name + QStringLiteral("» mischen …"));

    // The picture's own menu names its collection.
    QMenu pictureMenu;
    // The actions are built on a bare local menu, so this checks their texts without opening a
    // menu on any screen.
    const CategoryActions actions(s, *s.state.picture(QStringLiteral("p1")), &pictureMenu);
    EXPECT_EQ(actions.group()->iconText(), QStringLiteral("Sammlung · ") + name);

    // The collection assignment's row carries the name itself.
    s.chooseCategories(*s.state.picture(QStringLiteral("p1")));
    const PictureCell* row =
        cell<PictureRowList>(QStringLiteral("categories.list"), QStringLiteral("category.") + name);
    ASSERT_TRUE(row);
    // A title in the list is neither HTML nor a menu text, so here the name must be neither
    // escaped nor doubled.
    EXPECT_EQ(row->title, name);
}

} // namespace
