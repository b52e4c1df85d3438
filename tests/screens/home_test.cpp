#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/thumb.h"
#include "screen_fixture.h"
#include "screens/home.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>

namespace {

class HomeTest : public ScreenTest {
protected:
    // Looks the screen up anew on every call instead of keeping a pointer, which would dangle once
    // a test resets the panel.
    Home* home() const { return find<Home>(QStringLiteral("home")); }
    QWidget* card() const { return find(QStringLiteral("player.card")); }

    // Builds a new menu that the caller owns, or returns null without a home screen. EXPECT is
    // used because ASSERT returns without a value and so cannot stand in a function that returns
    // one.
    std::unique_ptr<QMenu> menu() const {
        Home* shown = home();
        EXPECT_TRUE(shown);
        return shown ? shown->contextMenu() : nullptr;
    }
    // Goes by the object name, since the submenu's title changes with the state: "Hintergrund
    // behalten" or "Als Hintergrund setzen und behalten". The callers keep the outer menu alive
    // while they use the result.
    QMenu* keepMenu(const QMenu& menu) const {
        for (QAction* action : menu.actions())
            if (action->menu() && action->menu()->objectName() == QStringLiteral("picture.keep"))
                return action->menu();
        return nullptr;
    }
    // Triggers the item of a freshly built context menu.
    void choose(const QString& text) {
        // Item texts depend on the state, so a menu kept from an earlier step could lack the item
        // or offer its old wording.
        const std::unique_ptr<QMenu> built = menu();
        ASSERT_TRUE(built);
        QAction* found = item(*built, text);
        ASSERT_TRUE(found) << text.toStdString() << " in "
                           << texts(*built).join(u'|').toStdString();
        // Triggering a disabled action does nothing in Qt; without this check the failure would
        // only show later, as a missing effect.
        ASSERT_TRUE(found->isEnabled()) << text.toStdString();
        found->trigger();
    }
    // Lists the ids of the pictures on view, with "-" for a thumb without one. Hidden thumbs are
    // left out, so two entries mean that two pictures are drawn at once.
    QStringList visibleThumbs() const {
        QStringList shown;
        for (const Thumb* thumb : card()->findChildren<Thumb*>())
            if (thumb->isVisible())
                shown << thumb->id().value_or(QStringLiteral("-"));
        return shown;
    }
};

TEST_F(HomeTest, ShowsTheGreetingTheCardOrTheWaysOutOfAnEmptySelection) {
    const RemovedPicture trashed{picture(QStringLiteral("t1")), 0, false};
    const struct {
        const char* name;
        // Changes a collection that starts out empty, before the Studio opens it; a case that does
        // nothing therefore stands for a new library.
        std::function<void(CollectionState&)> stored;
        QString busy;
        Home::Shows shows;
        QStringList ways; // the empty state's buttons
    } cases[] = {
        {"a new library", [](CollectionState&) {}, {}, Home::Shows::welcome, {}},
        {"all pictures in the trash",
         [&](CollectionState& s) { s.removed = QList<RemovedPicture>{trashed}; },
         {},
         Home::Shows::emptySelection,
         {QStringLiteral("home.empty.add"), QStringLiteral("home.empty.trash")}},
        {"a filter without pictures",
         [](CollectionState& s) {
             s = library(2);
             // The library's pictures belong to "Berge", so a filter for "Meer" leaves none in
             // scope although the library is not empty.
             s.preferences.categories = TextSet{QStringLiteral("Meer")};
         },
         {},
         Home::Shows::emptySelection,
         {QStringLiteral("home.empty.collections"), QStringLiteral("home.empty.add")}},
        {"a paste into a new library",
         [](CollectionState&) {},
         QStringLiteral("Bild wird eingefügt …"),
         Home::Shows::card,
         {}},
        {"a library", [](CollectionState& s) { s = library(2); }, {}, Home::Shows::card, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = CollectionState::empty();
        c.stored(stored);
        Studio& s = open(stored);
        // The busy text is not part of the stored collection. It can only be set once the Studio
        // is open, and changed() then makes the screen take it over.
        s.busy = c.busy;
        Q_EMIT s.changed();
        // The decision and the widget are checked apart: choice() computes the result from the
        // Studio alone, while shows() tells what the built screen took from it.
        EXPECT_EQ(Home::choice(s), c.shows);
        EXPECT_EQ(home()->shows(), c.shows);
        EXPECT_EQ(find(QStringLiteral("welcome"))->isVisible(), c.shows == Home::Shows::welcome);
        QStringList ways;
        // The three buttons must exist in every case, since they are looked up without a null
        // check; only their visibility differs. The order of this list is also the order in which
        // the table's ways have to be written.
        for (const char* name : {"home.empty.collections", "home.empty.add", "home.empty.trash"})
            if (button(QString::fromLatin1(name))->isVisible())
                ways << QString::fromLatin1(name);
        EXPECT_EQ(ways, c.ways);
        if (!c.busy.isEmpty()) {
            // The card holds only the veil: the picture layer needs a picture in scope.
            EXPECT_TRUE(visibleThumbs().isEmpty());
            EXPECT_TRUE(find(QStringLiteral("player.busy"))->isVisible());
        }
        // The panel was built on *studio, so it has to go before the Studio does.
        panel.reset();
        studio.reset();
    }
}

TEST_F(HomeTest, AnUnreadableStoreNeverGreets) {
    writeBytes("{ kaputt");
    // Opens only the Studio, so that the read-only state is established before a panel is built on
    // it. Home then shows the empty selection, where a store that is merely new would get the
    // greeting.
    studio = StudioTest::open();
    ASSERT_TRUE(studio->readOnly());
    panel = std::make_unique<Panel>(*studio, actions());
    EXPECT_EQ(home()->shows(), Home::Shows::emptySelection);
}

TEST_F(HomeTest, TheWaysOutLeadToTheBoardTheAddScreenAndTheTrash) {
    CollectionState stored = library(2);
    // The filter without a match brings up the way to the collections, and the trashed picture
    // below brings up the way to the trash. Both are needed for this one state to offer all three
    // buttons.
    stored.preferences.categories = TextSet{QStringLiteral("Meer")};
    stored.removed = QList<RemovedPicture>{{picture(QStringLiteral("t1")), 0, false}};
    Studio& s = open(stored);
    const struct {
        QString name;
        Route::Case to;
    } cases[] = {
        {QStringLiteral("home.empty.collections"), Route::Case::collections},
        {QStringLiteral("home.empty.add"), Route::Case::add},
        {QStringLiteral("home.empty.trash"), Route::Case::trash},
    };
    for (const auto& c : cases) {
        // The click before has left home, so each round has to return there first.
        s.show(Route::Case::home);
        click(button(c.name));
        EXPECT_EQ(s.route().kind, c.to) << c.name.toStdString();
    }
}

TEST_F(HomeTest, TheZonesAreAFifthAtEachSideAndStepOrSetTheWallpaper) {
    Studio& s = open(library(3));
    QWidget* shown = card();
    ASSERT_TRUE(shown);
    // A width of 350 divides evenly: a fifth is 70 for each side, and 350 - 2 * 70 = 210 remain
    // for the centre, which starts at 70 and ends where the right zone begins, at 280.
    shown->resize(350, 220);
    QAbstractButton* back = button(QStringLiteral("history.previous"));
    QAbstractButton* apply = button(QStringLiteral("player.apply"));
    QAbstractButton* next = button(QStringLiteral("history.next"));
    EXPECT_EQ(back->geometry(), QRect(0, 0, 70, 220));
    EXPECT_EQ(apply->geometry(), QRect(70, 0, 210, 220));
    EXPECT_EQ(next->geometry(), QRect(280, 0, 70, 220));

    EXPECT_EQ(back->accessibleName(), QStringLiteral("Vorheriges Bild"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Vorheriges Bild (←)"));
    EXPECT_EQ(next->accessibleName(), QStringLiteral("Nächstes Bild"));
    // Only the beginning and the end of this tooltip are fixed here; the text between the line
    // break and the last part is left open.
    EXPECT_TRUE(next->toolTip().startsWith(QStringLiteral("Nächstes Bild (→)\n")));
    EXPECT_TRUE(
        next->toolTip().endsWith(QStringLiteral(" · Nächstes Bild als Hintergrund setzen")));
    EXPECT_EQ(apply->accessibleName(), QStringLiteral("Als Hintergrund setzen"));
    EXPECT_EQ(apply->toolTip(), QStringLiteral("Leertaste · Hintergrund setzen\n"
                                               "Enter · Mehr wie dieses\n"
                                               "↑ · Bildinfo ein-/ausblenden"));

    click(next);
    EXPECT_EQ(s.current().id, QStringLiteral("p2"));
    // A single entry shows that a step by hand swaps the picture at once, without a fade.
    EXPECT_EQ(visibleThumbs(), QStringList{QStringLiteral("p2")});
    // Two steps back from p2 lead over p1 to p3: stepping wraps around at the first picture. The
    // desktop must not have been touched by any of it.
    click(back);
    click(back);
    EXPECT_EQ(s.current().id, QStringLiteral("p3"));
    EXPECT_TRUE(desktop->set.isEmpty());

    click(apply);
    // The click only starts the setting. The desktop call arrives first, and the Studio counts the
    // picture as set after that, so the badge may be checked only after both waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop->set.isEmpty(); }, patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.didSetCurrent(); }, patience));
    EXPECT_TRUE(desktop->set.last().second.endsWith(QStringLiteral("p3.jpg")));
    // The badge stands in for the notice bar.
    EXPECT_TRUE(find(QStringLiteral("player.badge"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("notice"))->isVisible());
    EXPECT_EQ(s.current().id, QStringLiteral("p3"));
}

TEST_F(HomeTest, WithOnePictureTheSidesAreDisabledAndSilentAndTheCentreStillSets) {
    open(library(1));
    for (const char* name : {"history.previous", "history.next"}) {
        QAbstractButton* side = button(QString::fromLatin1(name));
        EXPECT_FALSE(side->isEnabled()) << name;
        EXPECT_TRUE(side->toolTip().isEmpty()) << name;
        // Being disabled is not enough: the zones must also be reported as invisible, so that
        // assistive technology does not offer a step that leads nowhere.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(side);
        ASSERT_TRUE(told);
        EXPECT_TRUE(told->state().invisible) << name;
    }
    EXPECT_TRUE(button(QStringLiteral("player.apply"))->isEnabled());
    const std::unique_ptr<QMenu> built = menu();
    // The automatic preview needs a second picture to change to, so its item is absent here.
    EXPECT_FALSE(item(*built, QStringLiteral("Automatische Vorschau · alle 5 Sekunden")));
    click(button(QStringLiteral("player.apply")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop->set.isEmpty(); }, patience));
}

TEST_F(HomeTest, TheCentreZoneTellsTheTitleAndOffersTheVariationAndTheInfoLine) {
    CollectionState stored = library(2);
    // The first picture is the current one after opening, so its title is what the centre zone has
    // to report.
    stored.pictures[0].title = QStringLiteral("Bergsee am Morgen");
    Studio& s = open(stored);
    QAccessibleInterface* told =
        QAccessible::queryAccessibleInterface(button(QStringLiteral("player.apply")));
    ASSERT_TRUE(told);
    // The title is the zone's accessible value; its accessible name stays "Als Hintergrund setzen"
    // whichever picture is shown.
    EXPECT_EQ(told->text(QAccessible::Value), QStringLiteral("Bergsee am Morgen"));
    QAccessibleActionInterface* actions = told->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Mehr wie dieses")));
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Bildinfo einblenden")));
    // The info action changes its name with the state. Running "Bildinfo einblenden" turns the
    // line on, and the same interface must then list "Bildinfo ausblenden".
    actions->doAction(QStringLiteral("Bildinfo einblenden"));
    EXPECT_TRUE(s.showsPictureInfo);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Bildinfo ausblenden")));
}

TEST_F(HomeTest, TheInfoLineTheBadgeAndTheVeilFollowTheController) {
    Studio& s = open(library(3));
    QWidget* info = find(QStringLiteral("player.info"));
    QWidget* badge = find(QStringLiteral("player.badge"));
    QWidget* veil = find(QStringLiteral("player.busy"));
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(veil->isVisible());

    // The badge needs a message and a current picture that is also the one last set. p1 is current
    // after opening, so naming it here fulfils the second part.
    s.state.lastSet = QStringLiteral("p1");
    s.message = QStringLiteral("Früsch tapeziert.");
    Q_EMIT s.changed();
    EXPECT_TRUE(badge->isVisible());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. In a
    // card 220 high the badge ends at 206; once the info line is shown it ends at 172, which is 34
    // higher.
    EXPECT_EQ(badge->geometry().bottom() + 1, 220 - 14);

    s.showsPictureInfo = true;
    Q_EMIT s.changed();
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->accessibleName(), QStringLiteral("Berge, Bild 1 von 3"));
    EXPECT_EQ(info->geometry().left(), 10);
    EXPECT_EQ(info->geometry().bottom() + 1, 220 - 10);
    // The badge moves up above the info line.
    EXPECT_EQ(badge->geometry().bottom() + 1, 220 - 48);

    // Being busy outranks the rest: info line and badge disappear although the fields that brought
    // them up are still set, and the three zones go too.
    s.busy = QStringLiteral("Bild wird eingefügt …");
    Q_EMIT s.changed();
    EXPECT_TRUE(veil->isVisible());
    EXPECT_TRUE(veil->findChildren<QLabel*>().first()->text() == s.busy);
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(badge->isVisible());
    for (const char* zone : {"history.previous", "player.apply", "history.next"})
        EXPECT_FALSE(button(QString::fromLatin1(zone))->isVisible()) << zone;
    // While busy the menu still exists but has no items. The temporary unique_ptr lives until the
    // end of the full expression, so texts() reads a live menu.
    EXPECT_EQ(texts(*menu()), QStringList());
}

TEST_F(HomeTest, TheInfoLineCutsOnlyANameThatDoesNotFit) {
    Studio& s = open(library(8));
    s.showsPictureInfo = true;
    const QString tail = QStringLiteral(" · 1/8");
    // Short names of many widths, so that a line a pixel short of its text shows.
    for (const char* name : {"Neon", "Fotografie", "Sammlung K", "Wasserfälle", "Ölbilder",
                             "Zürich", "Tiere im Wald", "Berge", "WWW", "ii", "Meer & Strand"}) {
        // The list holds umlauts, which fromLatin1 would read as two characters each.
        const QString group = QString::fromUtf8(name);
        // Writing the same group to all eight pictures keeps the count at 1/8, so only the width
        // of the name changes from round to round.
        for (Picture& p : s.state.pictures)
            p.group = group;
        Q_EMIT s.changed();
        const auto* line = find<InfoLine>(QStringLiteral("player.info"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), group + tail) << name;
    }
    const QString longName =
        QStringLiteral("Wanderungen im Hochgebirge zwischen Gletschern, Seen und Alpweiden");
    for (Picture& p : s.state.pictures)
        p.group = longName;
    Q_EMIT s.changed();
    const auto* line = find<InfoLine>(QStringLiteral("player.info"));
    const QString text = line->text();
    EXPECT_TRUE(text.endsWith(QStringLiteral("… · 1/8"))) << text.toStdString();
    // The tail " · 1/8" has six characters and the ellipsis is one more. Chopping seven leaves
    // just the kept part of the name, which has to be an unchanged beginning of the long one.
    EXPECT_TRUE(longName.startsWith(text.chopped(tail.size() + 1))) << text.toStdString();
    // The count stays inside the capsule: the name gives way for it.
    EXPECT_LE(QFontMetricsF(line->font()).horizontalAdvance(text), line->textRoom().width());
    // Ten pixels stay free at the right, as many as the info line keeps at the left and at the
    // bottom.
    EXPECT_LE(line->geometry().right() + 1, card()->width() - 10);
}

TEST_F(HomeTest, TheContextMenuAndItsSubmenuWearThePanelsColours) {
    Studio& s = open(library(2));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        s.state.preferences.darkAppearance = dark;
        Q_EMIT s.changed();
        const QColor surface = dark ? Ink::dark() : Ink::ivory();
        const std::unique_ptr<QMenu> built = menu();
        QMenu* keep = keepMenu(*built);
        ASSERT_TRUE(keep);
        // The submenu is a window of its own with its own palette, so it is measured separately
        // from the menu that opens it.
        for (QMenu* shown : {built.get(), keep}) {
            const QColor drawn = ground(*shown);
            // The colour read from the drawn menu may differ by up to 12 in each channel; the
            // palette entries checked below have to match exactly.
            EXPECT_NEAR(drawn.red(), surface.red(), 12) << shown->objectName().toStdString();
            EXPECT_NEAR(drawn.green(), surface.green(), 12);
            EXPECT_NEAR(drawn.blue(), surface.blue(), 12);
            EXPECT_EQ(shown->palette().color(QPalette::Text), Ink::primary(dark));
            EXPECT_EQ(shown->palette().color(QPalette::Window), surface);
        }
    }
}

TEST_F(HomeTest, TheContextMenuGathersEveryActionOnThePictureInOrder) {
    // The expected texts are in the form that texts() gives them: the submenu appears as "▸
    // Hintergrund behalten" although its title has no arrow. The cases put their own items between
    // and after these two shared parts.
    const QStringList head = {
        QStringLiteral("Mehr wie dieses …"),
        QStringLiteral("Sammlung · Berge"),
        QStringLiteral("Gefällt mir nicht"),
        QStringLiteral("Aus täglichem Wechsel nehmen"),
        QStringLiteral("—"),
        QStringLiteral("▸ Hintergrund behalten"),
    };
    const QStringList tail = {
        QStringLiteral("Überrasch mi"),
        QStringLiteral("Grosse Vorschau"),
        QStringLiteral("Bild umbenennen …"),
        QStringLiteral("Im Dateimanager zeigen"),
    };
    const struct {
        const char* name;
        std::function<void(CollectionState&)> stored;
        QStringList items;
    } cases[] = {
        {"a stored picture", [](CollectionState&) {},
         head + QStringList{QStringLiteral("Automatische Vorschau · alle 5 Sekunden")} + tail +
             QStringList{QStringLiteral("—"), QStringLiteral("Bild löschen")}},
        {"a created picture",
         [](CollectionState& s) {
             s.pictures[0].type = Picture::Origin::created;
             s.pictures[0].generatedWith = QStringLiteral("gpt-image-2");
         },
         head + QStringList{QStringLiteral("Automatische Vorschau · alle 5 Sekunden")} + tail +
             QStringList{QStringLiteral("Erstellt mit GPT Image 2"), QStringLiteral("—"),
                         QStringLiteral("Bild löschen")}},
        {"a picture of the local engine",
         [](CollectionState& s) {
             s.pictures[0].type = Picture::Origin::created;
             s.pictures[0].generatedWith = QStringLiteral("draw-things-local");
         },
         head + QStringList{QStringLiteral("Automatische Vorschau · alle 5 Sekunden")} + tail +
             QStringList{QStringLiteral("Erstellt mit Stable Diffusion"), QStringLiteral("—"),
                         QStringLiteral("Bild löschen")}},
        {"the only picture", [](CollectionState& s) { s.pictures.resize(1); },
         head + tail + QStringList{QStringLiteral("—"), QStringLiteral("Bild löschen")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = library(2);
        c.stored(stored);
        open(stored);
        const std::unique_ptr<QMenu> built = menu();
        EXPECT_EQ(texts(*built), c.items);
        EXPECT_EQ(item(*built, QStringLiteral("Bild löschen"))->shortcut(),
                  QKeySequence(Qt::Key_Delete));
        // The "Erstellt mit" item only informs, so it must be disabled. Cases without a generated
        // picture have no such item, and the loop then checks nothing.
        for (const QAction* action : built->actions()) {
            if (action->text().startsWith(QStringLiteral("Erstellt mit "))) {
                EXPECT_FALSE(action->isEnabled());
            }
        }
        panel.reset();
        studio.reset();
    }
}

TEST_F(HomeTest, EveryItemOfTheContextMenuCallsItsOperation) {
    Studio& s = open(library(3));
    // Taken while p1 is current. The large preview and the file manager are both expected to
    // receive this path, so their items are chosen before "Überrasch mi" moves on to another
    // picture.
    const QString file = s.files.url(s.current());
    std::vector<QString> enlarged;
    // Replaces the Studio's hook, so the path is recorded instead of a large preview being opened.
    s.enlarge = [&](const QString& shown) { enlarged.push_back(shown); };

    choose(QStringLiteral("Mehr wie dieses …"));
    EXPECT_EQ(recorded.variations, std::vector<QString>{QStringLiteral("p1")});

    choose(QStringLiteral("Sammlung · Berge"));
    EXPECT_EQ(s.route().kind, Route::Case::categories);
    EXPECT_EQ(s.groupingPicture, QStringLiteral("p1"));
    // choose() takes its menu from the home screen, so the test returns there after an item that
    // leads elsewhere.
    s.show(Route::Case::home);

    choose(QStringLiteral("Gefällt mir nicht"));
    EXPECT_EQ(s.state.picture(QStringLiteral("p1"))->disliked, true);
    // The item swaps its wording once the dislike is set. Choosing the new text has to undo
    // exactly what the old one did; the daily change and the preview below work in the same pairs.
    choose(QStringLiteral("Ablehnung aufheben"));
    EXPECT_EQ(s.state.picture(QStringLiteral("p1"))->disliked, false);

    choose(QStringLiteral("Aus täglichem Wechsel nehmen"));
    EXPECT_FALSE(s.state.plays(*s.state.picture(QStringLiteral("p1"))));
    choose(QStringLiteral("In täglichen Wechsel aufnehmen"));
    EXPECT_TRUE(s.state.plays(*s.state.picture(QStringLiteral("p1"))));

    choose(QStringLiteral("Automatische Vorschau · alle 5 Sekunden"));
    EXPECT_TRUE(s.previewID.has_value());
    choose(QStringLiteral("Vorschau pausieren"));
    EXPECT_FALSE(s.previewID.has_value());
    EXPECT_FALSE(s.slideshowRunning());

    choose(QStringLiteral("Grosse Vorschau"));
    EXPECT_EQ(enlarged, std::vector<QString>{file});
    choose(QStringLiteral("Im Dateimanager zeigen"));
    EXPECT_EQ(recorded.revealed, std::vector<QString>{file});

    choose(QStringLiteral("Überrasch mi"));
    // The surprise may pick p2 or p3, so the test only demands that it is not p1 and reads the id
    // afterwards for the steps that follow.
    EXPECT_NE(s.current().id, QStringLiteral("p1"));

    const QString shown = s.current().id;
    choose(QStringLiteral("Bild umbenennen …"));
    EXPECT_EQ(s.route(), Route::rename(RenameItem::picture(shown)));
    EXPECT_EQ(s.renameDraft, shown);
    s.show(Route::Case::home);

    choose(QStringLiteral("Bild löschen"));
    EXPECT_FALSE(s.state.picture(shown).has_value());
    // The picture is gone from the state, but its id is kept so that the deletion can be undone.
    EXPECT_EQ(s.undoID, shown);
}

TEST_F(HomeTest, TheKeepMenuHoldsThePictureOrLeadsToTheDailySettings) {
    CollectionState stored = library(2);
    Studio& s = open(stored);
    {
        // With the daily change off: no period, a way to its settings.
        const std::unique_ptr<QMenu> built = menu();
        QMenu* keep = keepMenu(*built);
        ASSERT_TRUE(keep);
        EXPECT_EQ(keep->title(), QStringLiteral("Hintergrund behalten"));
        EXPECT_EQ(texts(*keep), (QStringList{QStringLiteral("Der tägliche Wechsel ist aus."),
                                             QStringLiteral("Wechsel einrichten …")}));
        item(*keep, QStringLiteral("Wechsel einrichten …"))->trigger();
        EXPECT_EQ(s.route().kind, Route::Case::settings);
        s.show(Route::Case::home);
    }

    // No changed() is needed here, because the next menu is built afterwards and reads the
    // preference then.
    s.state.preferences.daily = true;
    const QStringList periods = {QStringLiteral("1 Tag länger"), QStringLiteral("3 Tage"),
                                 QStringLiteral("1 Woche")};
    {
        const std::unique_ptr<QMenu> built = menu();
        QMenu* keep = keepMenu(*built);
        EXPECT_EQ(keep->title(), QStringLiteral("Als Hintergrund setzen und behalten"));
        EXPECT_EQ(texts(*keep), periods);
        // p1 is not on the desktop yet, so choosing a period does two things: it sets the
        // wallpaper and pauses the daily change. The pause appears in resumeDay only later, hence
        // the wait, after which exactly one desktop call must have happened.
        item(*keep, QStringLiteral("3 Tage"))->trigger();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return s.state.preferences.resumeDay.has_value(); }, patience));
        EXPECT_EQ(desktop->set.size(), 1);
        EXPECT_EQ(s.desktopID, QStringLiteral("p1"));
    }
    {
        // On the desktop and paused: the pause shows and can end.
        const std::unique_ptr<QMenu> built = menu();
        QMenu* keep = keepMenu(*built);
        EXPECT_EQ(keep->title(), QStringLiteral("Hintergrund behalten"));
        const QStringList shown = texts(*keep);
        // Six entries are the date line, the item that ends the pause, a separator and the three
        // periods. ASSERT stops here because shown[0] is read next.
        ASSERT_EQ(shown.size(), 6);
        // The date depends on the day the test runs, so only the words before it are compared.
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Nächster Wechsel am ")));
        EXPECT_EQ(shown.mid(1), QStringList{QStringLiteral("Pause beenden")} +
                                    QStringList{QStringLiteral("—")} + periods);
        EXPECT_FALSE(keep->actions()[0]->isEnabled());
        item(*keep, QStringLiteral("Pause beenden"))->trigger();
        EXPECT_FALSE(s.state.preferences.resumeDay.has_value());
    }
}

TEST_F(HomeTest, TheGreetingPastesChoosesAFileOrStartsWithTheExamples) {
    Studio& s = open(CollectionState::empty());
    int chosen = 0;
    s.chooseFile = [&] { ++chosen; };
    QAbstractButton* examples = button(QStringLiteral("welcome.examples"));
    EXPECT_EQ(examples->text(), QStringLiteral("Mit 8 Beispielen starten"));
    EXPECT_EQ(
        examples->toolTip(),
        QStringLiteral("Beispielbilder lokal hinzufügen. Der Schreibtisch bleibt unverändert."));

    // Relies on a clipboard without a picture: the paste must then report a problem and leave the
    // greeting in place.
    click(button(QStringLiteral("welcome.paste")));
    EXPECT_TRUE(s.problem.startsWith(QStringLiteral("Kein Bild in der Zwischenablage.")));
    EXPECT_EQ(home()->shows(), Home::Shows::welcome);
    click(button(QStringLiteral("welcome.file")));
    EXPECT_EQ(chosen, 1);

    // The examples enter the collection as eight pictures, and the Studio moves on to the board
    // that shows them.
    click(examples);
    EXPECT_EQ(s.state.pictures.size(), 8);
    EXPECT_EQ(s.route().kind, Route::Case::collections);
}

TEST_F(HomeTest, TheGreetingsTextButtonsAreReachedAndPressedByKeyboard) {
    const struct {
        Qt::Key key;
        // Return and Space press the button and bring in its 8 examples. Tab is the counter-check:
        // it only moves the focus on, so the collection stays at 0.
        std::size_t pictures; // after the press
    } cases[] = {{Qt::Key_Return, 8}, {Qt::Key_Space, 8}, {Qt::Key_Tab, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        Studio& s = open(CollectionState::empty());
        QWidget* examples = tabTo(QStringLiteral("welcome.examples"));
        ASSERT_TRUE(examples);
        EXPECT_TRUE(showsKeyboardFocus(examples));
        QTest::keyClick(examples, c.key);
        EXPECT_EQ(std::size_t(s.state.pictures.size()), c.pictures);
    }
}

TEST_F(HomeTest, OnlyTheSlideshowCrossFadesThePicture) {
    Studio& s = open(library(3));
    s.step(1);
    EXPECT_EQ(visibleThumbs(), QStringList{QStringLiteral("p2")});

    s.toggleSlideshow();
    // Called directly, so the test does not have to wait for the five-second interval. The thumbs
    // are read right afterwards, while p2 is still fading out and p3 is coming in.
    s.advanceSlideshow();
    // Both pictures show while one fades into the other.
    EXPECT_EQ(visibleThumbs(), (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));

    // With reduced motion the next advance wraps from p3 to p1 and shows it alone, without an old
    // picture beside it.
    home()->setReduceMotion(true);
    s.advanceSlideshow();
    EXPECT_EQ(visibleThumbs(), QStringList{QStringLiteral("p1")});
}

} // namespace
