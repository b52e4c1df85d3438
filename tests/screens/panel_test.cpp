/*
 * Checks the frame around the screens: the header with its title and buttons, the panel's size,
 * the notice area and the colours. The tests move a Studio from route to route or write its fields
 * and emit changed(), then compare the panel's widgets with the expected result. For title, size
 * and notice the panel also offers static functions that compute the answer from the Studio alone,
 * and these are checked beside what the widgets really show. The last test uses the shell's own
 * fixture to see that the popover takes over the panel's size.
 */
#include "kit/ink.h"
#include "kit/wordmark.h"
#include "screen_fixture.h"
#include "shell/menubar_fixture.h"
#include "shell/popover.h"

#include <QLabel>

namespace {

class PanelTest : public ScreenTest {
protected:
    // Every button the header may hold at its trailing end, and the test profile's return.
    const QStringList headerButtons = {
        QStringLiteral("home.collections"), QStringLiteral("plus"),  QStringLiteral("gearshape"),
        QStringLiteral("pictures.trash"),   QStringLiteral("power"), QStringLiteral("render.local"),
        QStringLiteral("profile.return"),
    };

    // A button that is missing and one that is hidden both count as not shown. The result follows
    // the order of headerButtons, not that on screen, so expected lists have to keep to that
    // order.
    QStringList shownHeaderButtons() const {
        QStringList shown;
        for (const QString& name : headerButtons)
            if (const auto* found = button(name); found && found->isVisible())
                shown << name;
        return shown;
    }

    // The back button's title, or nothing without one.
    std::optional<QString> backTitle() const {
        const auto* back = button(QStringLiteral("navigation.back"));
        if (!back)
            return std::nullopt;
        const auto* title = back->findChild<QLabel*>();
        // A back button without a label gives an empty string, which differs from nullopt. A lost
        // title therefore cannot pass for the home screen, which has no back button at all.
        return title ? title->text() : QString();
    }
};

TEST_F(PanelTest, TheHeaderShowsTheWordmarkOnHomeElseTheWayBackAndTheRoutesButtons) {
    CollectionState stored = library(2);
    // The trashed picture is what makes the trash button appear on the board in the second case.
    stored.removed = QList<RemovedPicture>{{picture(QStringLiteral("gone")), 0, false}};
    Studio& opened = open(stored);
    const struct {
        const char* name;
        std::function<void(Studio&)> go;
        std::optional<QString> title;
        QStringList buttons;
    } cases[] = {
        {"home",
         [](Studio& s) { s.show(Route::Case::home); },
         std::nullopt,
         {QStringLiteral("home.collections"), QStringLiteral("plus"), QStringLiteral("gearshape")}},
        {"collections with a trashed picture",
         [](Studio& s) { s.show(Route::Case::collections); },
         QStringLiteral("Sammlungen"),
         {QStringLiteral("pictures.trash")}},
        {"settings",
         [](Studio& s) { s.show(Route::Case::settings); },
         QStringLiteral("Einstellungen"),
         {QStringLiteral("power")}},
        {"render of a saved picture",
         [](Studio& s) { s.show(Route::Case::render); },
         QStringLiteral("Aus Zwischenablage"),
         {}},
        {"render of pasted data",
         [](Studio& s) {
             // The pasted guide is set after the route, because the screen is to be seen with it
             // in place; changed() then makes the header add its button. The case before shows the
             // same route without the button.
             s.show(Route::Case::render);
             s.artInput.guide = PictureGuide::pasted("bytes");
             Q_EMIT s.changed();
         },
         QStringLiteral("Aus Zwischenablage"),
         {QStringLiteral("render.local")}},
        {"rename",
         [](Studio& s) { s.beginRename(RenameItem::picture(QStringLiteral("p1"))); },
         QStringLiteral("Bild umbenennen"),
         {}},
        {"add", [](Studio& s) { s.show(Route::Case::add); }, QStringLiteral("Bild hinzufügen"), {}},
        {"categories",
         [](Studio& s) { s.show(Route::Case::categories); },
         QStringLiteral("Sammlung ändern"),
         {}},
        {"sources",
         [](Studio& s) { s.show(Route::Case::sources); },
         QStringLiteral("Bilder für die KI"),
         {}},
        {"references",
         [](Studio& s) { s.show(Route::Case::references); },
         QStringLiteral("Weitere Vorlagen"),
         {}},
        {"trash",
         [](Studio& s) { s.show(Route::Case::trash); },
         QStringLiteral("Zuletzt gelöscht"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the same Studio, so what one leaves behind, such as the pasted guide,
        // is still there in the next. The buttons must depend on the route all the same.
        c.go(opened);
        EXPECT_EQ(backTitle(), c.title);
        EXPECT_EQ(shownHeaderButtons(), c.buttons);
        // The wordmark only on home.
        EXPECT_EQ(find<Wordmark>(QString()) != nullptr, !c.title.has_value());
    }

    // Without a trashed picture the board has no trash button.
    opened.show(Route::Case::home);
    // This write sends no signal; the show() that follows brings the header up to date. Going home
    // first makes that a real change of route.
    opened.state.removed = std::nullopt;
    opened.show(Route::Case::collections);
    EXPECT_TRUE(shownHeaderButtons().isEmpty());
}

TEST_F(PanelTest, TheHeadersButtonsLeadWhereTheySay) {
    CollectionState stored = library(2);
    stored.removed = QList<RemovedPicture>{{picture(QStringLiteral("gone")), 0, false}};
    Studio& s = open(stored);
    const struct {
        QString name;
        Route::Case from, to;
    } cases[] = {
        {QStringLiteral("home.collections"), Route::Case::home, Route::Case::collections},
        {QStringLiteral("plus"), Route::Case::home, Route::Case::add},
        {QStringLiteral("gearshape"), Route::Case::home, Route::Case::settings},
        {QStringLiteral("pictures.trash"), Route::Case::collections, Route::Case::trash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Starting from home gives every round the same way back. The last one runs home,
        // collections, trash, and the two clicks on the back button after the loop retrace just
        // these steps.
        s.show(Route::Case::home);
        s.show(c.from);
        click(button(c.name));
        EXPECT_EQ(s.route().kind, c.to);
    }
    // Back goes one step back, then home.
    click(button(QStringLiteral("navigation.back")));
    EXPECT_EQ(s.route().kind, Route::Case::collections);
    click(button(QStringLiteral("navigation.back")));
    EXPECT_EQ(s.route().kind, Route::Case::home);

    s.show(Route::Case::settings);
    click(button(QStringLiteral("power")));
    // The quit reaches the fixture's recorder, which counts it, so the test process goes on
    // running.
    EXPECT_EQ(recorded.quits, 1);
}

TEST_F(PanelTest, WhileBusyTheHomeButtonsAndTheSavingAreLockedButNotTheWaysBack) {
    // The test profile shows its way back beside the wordmark.
    writeStore(library(2));
    writePictureFiles(library(2));
    // Built by hand instead of with open(), because the test profile needs its own arguments for
    // Files. The store and the picture files are therefore written by the test itself, before the
    // Studio is made.
    studio = std::make_unique<Studio>(Files(root(), root() + QStringLiteral("-assets"), true, true),
                                      platform());
    panel = std::make_unique<Panel>(*studio, actions());
    panel->show();
    Studio& s = *studio;
    int switches = 0;
    s.switchProfile = [&] { ++switches; };

    // A missing button counts as not enabled. An expectation of false would thus also pass without
    // the button, which is why the home buttons are first checked as enabled, and the one on the
    // creation screen again after the work has ended.
    const auto enabled = [&](const QString& name) {
        const QAbstractButton* found = button(name);
        return found && found->isEnabled();
    };
    const QStringList home = {QStringLiteral("home.collections"), QStringLiteral("plus"),
                              QStringLiteral("gearshape"), QStringLiteral("profile.return")};
    for (const QString& name : home)
        EXPECT_TRUE(enabled(name)) << name.toStdString();
    click(button(QStringLiteral("profile.return")));
    EXPECT_EQ(switches, 1);

    s.busy = QStringLiteral("Bild wird eingefügt …");
    Q_EMIT s.changed();
    for (const QString& name : home)
        EXPECT_FALSE(enabled(name)) << name.toStdString();

    // Set while the Studio is still busy, so that the board has a trash button to test. It must
    // stay usable, as must back and quit.
    s.state.removed = QList<RemovedPicture>{{picture(QStringLiteral("gone")), 0, false}};
    s.show(Route::Case::collections);
    EXPECT_TRUE(enabled(QStringLiteral("navigation.back")));
    EXPECT_TRUE(enabled(QStringLiteral("pictures.trash")));
    s.show(Route::Case::settings);
    EXPECT_TRUE(enabled(QStringLiteral("power")));
    s.show(Route::Case::render);
    // The button for saving appears only with pasted data, so the guide has to be there before its
    // lock can be checked.
    s.artInput.guide = PictureGuide::pasted("bytes");
    Q_EMIT s.changed();
    EXPECT_FALSE(enabled(QStringLiteral("render.local")));
    s.busy.clear();
    Q_EMIT s.changed();
    EXPECT_TRUE(enabled(QStringLiteral("render.local")));
}

TEST_F(PanelTest, TheCreationScreenIsTitledAndSizedByItsDraft) {
    Studio& s = open(library(2));
    s.show(Route::Case::render);
    const struct {
        const char* name;
        // The drafts overlap on purpose of the check: the mix also sets the variation flag and a
        // file title, and the variation also sets a file title. This fixes the order mix,
        // variation, file, and the clipboard when nothing is set.
        std::function<void(ArtInput&, bool&)> draft;
        QString title;
        int height;
    } cases[] = {
        {"mix",
         [](ArtInput& a, bool& v) {
             a.mixPool = QList<QString>{QStringLiteral("p1")};
             v = true;
             a.fileTitle = QStringLiteral("Datei");
         },
         QStringLiteral("Bilder mischen"), 484},
        {"variation",
         [](ArtInput& a, bool& v) {
             v = true;
             a.fileTitle = QStringLiteral("Datei");
         },
         QStringLiteral("Mehr wie dieses"), 539},
        {"file", [](ArtInput& a, bool&) { a.fileTitle = QStringLiteral("Datei"); },
         QStringLiteral("Aus Datei"), 539},
        {"clipboard", [](ArtInput&, bool&) {}, QStringLiteral("Aus Zwischenablage"), 539},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both parts of the draft are reset, since a leftover flag or pool from the case before
        // would win over the weaker ones.
        s.artInput = ArtInput();
        s.makingVariation = false;
        c.draft(s.artInput, s.makingVariation);
        Q_EMIT s.changed();
        EXPECT_EQ(Panel::pageTitle(s), c.title);
        EXPECT_EQ(backTitle(), c.title);
        // Only the mix has a height of its own, 484; the other drafts share the 539 of the plain
        // creation route.
        EXPECT_EQ(Panel::size(s), QSize(376, c.height));
        EXPECT_EQ(panel->size(), QSize(376, c.height));
    }
}

TEST_F(PanelTest, TheHeightFollowsTheRouteAndTheBoardsRowsOfNames) {
    Studio& s = open(library(1));
    const struct {
        Route route;
        int height;
    } routes[] = {
        {Route::Case::home, 284},
        {Route::Case::add, 271},
        {Route::Case::categories, 539},
        {Route::Case::settings, 539},
        {Route::Case::render, 539},
        {Route::Case::sources, 539},
        {Route::Case::references, 539},
        {Route::Case::trash, 539},
        {Route::rename(RenameItem::picture(QStringLiteral("p1"))), 201},
    };
    QList<QSize> announced;
    // Connected after the panel has opened at 284, so that first size is not in the list.
    QObject::connect(panel.get(), &Panel::sizeChanged, [&](QSize size) { announced << size; });
    for (const auto& c : routes) {
        s.show(c.route);
        EXPECT_EQ(Panel::size(s), QSize(376, c.height)) << int(c.route.kind);
        EXPECT_EQ(panel->size(), QSize(376, c.height)) << int(c.route.kind);
    }
    // Only changes are announced: 271, 539, 201.
    EXPECT_EQ(announced, (QList<QSize>{{376, 271}, {376, 539}, {376, 201}}));

    // Names: 76 per row, 8 between, 100 for header and footer; two rows with none, four at most.
    const struct {
        int names, height;
    } boards[] = {{0, 260}, {1, 176}, {2, 176}, {3, 260}, {5, 260},
                  {6, 344}, {8, 344}, {9, 428}, {20, 428}};
    // With r rows the height is 100 + 76r + 8(r - 1), which gives 176, 260, 344 and 428 for one to
    // four. Three places make a row and one place is needed beyond the names: 2 names fit in one
    // row, 3 already need two, 6 need three. 20 names would need seven rows and stop at four.
    for (const auto& c : boards) {
        CollectionState named = CollectionState::empty();
        // Every picture gets a different group, G0, G1 and so on, because the board's height
        // counts names and not pictures.
        for (int i = 0; i < c.names; ++i)
            named.pictures << picture(QStringLiteral("n%1").arg(i), QStringLiteral("G%1").arg(i));
        // Leaves the board before the state is replaced, so that showing it again computes the
        // height from the new names.
        s.show(Route::Case::home);
        s.state = named;
        s.show(Route::Case::collections);
        EXPECT_EQ(Panel::size(s), QSize(376, c.height)) << c.names << " names";
        EXPECT_EQ(panel->size(), QSize(376, c.height)) << c.names << " names";
    }
}

TEST_F(PanelTest, TheNoticeIsTheServiceNoticeOrTheBarInThatOrder) {
    Studio& s = open(library(2));
    const ServiceIssue issue(ImageProvider::openAI, ServiceIssue::Step::generation,
                             ServiceIssue::Reason::credit);
    // The table fixes the order of precedence. A problem comes before a message and uses the
    // service card if an issue belongs to it, otherwise the bar. A message uses the bar too,
    // except at home when the current picture is the one set, where the badge speaks for it. An
    // issue alone shows nothing.
    const struct {
        const char* name;
        QString problem, message;
        bool issue, home, setCurrent;
        Panel::Notice notice;
    } cases[] = {
        {"problem with an issue",
         QStringLiteral("Kein Guthaben."),
         {},
         true,
         true,
         false,
         Panel::Notice::service},
        {"problem without an issue",
         QStringLiteral("Kein Guthaben."),
         {},
         false,
         true,
         false,
         Panel::Notice::bar},
        {"problem and the badge's notice", QStringLiteral("Kaputt."),
         QStringLiteral("Früsch tapeziert."), false, true, true, Panel::Notice::bar},
        {"notice at home",
         {},
         QStringLiteral("Wieder zugelassen."),
         false,
         true,
         false,
         Panel::Notice::bar},
        {"the badge's notice at home",
         {},
         QStringLiteral("Früsch tapeziert."),
         false,
         true,
         true,
         Panel::Notice::none},
        {"the badge's notice elsewhere",
         {},
         QStringLiteral("Früsch tapeziert."),
         false,
         false,
         true,
         Panel::Notice::bar},
        {"an issue without a problem", {}, {}, true, true, false, Panel::Notice::none},
        {"nothing", {}, {}, false, true, false, Panel::Notice::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.show(c.home ? Route::Case::home : Route::Case::collections);
        // Makes the current picture the one last set, or none, which decides whether the badge can
        // take over the message.
        s.state.lastSet = c.setCurrent ? std::optional<QString>(s.current().id) : std::nullopt;
        s.problem = c.problem;
        s.message = c.message;
        s.serviceIssue = c.issue ? std::optional<ServiceIssue>(issue) : std::nullopt;
        Q_EMIT s.changed();
        EXPECT_EQ(Panel::notice(s), c.notice);
        const QWidget* bar = find(QStringLiteral("notice"));
        const QWidget* card = find(QStringLiteral("issue"));
        // Both widgets exist in every case and only their visibility changes.
        ASSERT_TRUE(bar && card);
        EXPECT_EQ(bar->isVisible(), c.notice == Panel::Notice::bar);
        EXPECT_EQ(card->isVisible(), c.notice == Panel::Notice::service);
        if (c.notice != Panel::Notice::none) {
            // The problem's text with its prefix line; never an undo.
            const QString name = c.notice == Panel::Notice::bar ? QStringLiteral("notice.text")
                                                                : QStringLiteral("issue.text");
            EXPECT_EQ(find<QLabel>(name)->text(), c.problem.isEmpty() ? c.message : s.errorText());
            const QWidget* shown = c.notice == Panel::Notice::bar ? bar : card;
            // The notice keeps 14 free at the left, and its width of 376 - 28 = 348 leaves another
            // 14 at the right. The same place holds for the bar and the card.
            EXPECT_EQ(shown->geometry().topLeft(), QPoint(14, 49));
            EXPECT_EQ(shown->width(), 376 - 28);
        }
    }
}

TEST_F(PanelTest, TheNoticeOffersTheUndoAndClosesWithEverythingItShows) {
    Studio& s = open(library(3));
    // Deleting a picture records its id in undoID, and the notice then offers the button for it.
    s.removePicture(QStringLiteral("p2"));
    ASSERT_EQ(s.undoID, QStringLiteral("p2"));
    QAbstractButton* undo = button(QStringLiteral("picture.undo"));
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->isVisible());
    click(undo);
    EXPECT_TRUE(s.state.picture(QStringLiteral("p2")).has_value());
    // The undo leaves a message of its own, so the bar has something to say while the button has
    // to be gone.
    EXPECT_EQ(s.message, QStringLiteral("Bild wiederhergestellt."));
    EXPECT_FALSE(undo->isVisible());

    // A problem never offers the undo; closing clears problem, notice, undo and issue.
    s.removePicture(QStringLiteral("p3"));
    // p3 has just been deleted, so an undo is pending when the problem arrives, and the problem
    // must hide its button.
    s.report(ServiceIssue(ImageProvider::google, ServiceIssue::Step::generation,
                          ServiceIssue::Reason::quota));
    EXPECT_FALSE(undo->isVisible());
    click(button(QStringLiteral("issue.close")));
    EXPECT_TRUE(s.problem.isEmpty());
    EXPECT_TRUE(s.message.isEmpty());
    // Closing also gives up the undo of p3; it does not come back when the problem is gone.
    EXPECT_FALSE(s.undoID.has_value());
    EXPECT_FALSE(s.serviceIssue.has_value());
    EXPECT_FALSE(find(QStringLiteral("notice"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("issue"))->isVisible());
}

TEST_F(PanelTest, TheAppearancePreferenceColoursThePanelWhateverTheSystemSays) {
    Studio& s = open(library(2));
    const auto window = [&](const QWidget* widget) {
        return widget->palette().color(QPalette::Window);
    };
    // No preference is stored yet, and the panel is light. Setting it back to nullopt at the end
    // must lead to the same colour.
    EXPECT_EQ(window(panel.get()), Ink::ivory());
    s.state.preferences.darkAppearance = true;
    Q_EMIT s.changed();
    EXPECT_EQ(window(panel.get()), Ink::dark());
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), Ink::cream());
    // The screens below follow, also one built later.
    EXPECT_EQ(window(panel->screen()), Ink::dark());
    // The board is built only now, after the change to dark, so it has to take the colour from the
    // preference and not from a signal it could have received.
    s.show(Route::Case::collections);
    EXPECT_EQ(window(panel->screen()), Ink::dark());
    s.state.preferences.darkAppearance = std::nullopt;
    Q_EMIT s.changed();
    EXPECT_EQ(window(panel->screen()), Ink::ivory());
}

// The shell's popover takes the panel's size whenever the route changes it.
TEST_F(MenubarTest, ThePopoverFollowsThePanelsSize) {
    Menubar& shell = opened();
    EXPECT_EQ(shell.popover()->size(), QSize(376, 284));
    shell.studio().show(Route::Case::settings);
    // Read directly after show(), without waiting for events, so the new size must reach the
    // popover within that call. 284 and 539 are the heights of home and settings, and 176 is that
    // of a board with one row.
    EXPECT_EQ(shell.popover()->size(), QSize(376, 539));
    shell.studio().show(Route::Case::collections);
    EXPECT_EQ(shell.popover()->size(), QSize(376, 176));
}

} // namespace
