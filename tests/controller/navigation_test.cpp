/*
 * Sends one studio through sequences of show() and goBack() calls, then compares the screen shown
 * and the path of screens left below it. The first two tests pin the stack rule: an unknown route
 * is pushed, a route already in the path is popped back to, and home empties the path. The others
 * check what a navigation does to the rest of the state: shown texts, the creation draft, a
 * running classification and the slideshow's preview. Table rows share the same studio, so each
 * row first resets what it depends on.
 */
#include "model/errors.h"

#include "studio_fixture.h"
#include <QSignalSpy>

using R = Route::Case;

class NavigationTest : public OpenedStudioTest {};

TEST_F(NavigationTest, BackStackFollowsTheScreensShown) {
    struct Case {
        const char* name;
        QList<Route> steps;
        Route route;
        QList<Route> path;
    };
    // Take the row that pops back: before its last step the path is home, settings, collections,
    // trash with add shown. Showing collections again finds it in the path and drops it with
    // everything above, which leaves home, settings. Routes compare with their argument, so
    // renaming b does not match renaming a and is pushed.
    const Case cases[] = {
        {"push", {R::settings, R::sources}, R::sources, {R::home, R::settings}},
        {"back once", {R::settings, R::sources, R::settings}, R::settings, {R::home}},
        {"back to home", {R::settings, R::sources, R::settings, R::home}, R::home, {}},
        {"same route again",
         {R::settings, R::sources, R::sources},
         R::sources,
         {R::home, R::settings}},
        {"pop back to an earlier occurrence",
         {R::settings, R::collections, R::trash, R::add, R::collections},
         R::collections,
         {R::home, R::settings}},
        {"home clears from any depth",
         {R::add, R::settings, R::sources, R::trash, R::home},
         R::home,
         {}},
        {"renaming another picture pushes",
         {Route::rename(RenameItem::picture(QStringLiteral("a"))),
          Route::rename(RenameItem::picture(QStringLiteral("b")))},
         Route::rename(RenameItem::picture(QStringLiteral("b"))),
         {R::home, Route::rename(RenameItem::picture(QStringLiteral("a")))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Home empties the path, so a row starts from the same point wherever the one before it
        // ended.
        studio->show(R::home);
        for (const Route& step : c.steps)
            studio->show(step);
        EXPECT_EQ(studio->route(), c.route);
        EXPECT_EQ(studio->path(), c.path);
    }
}

TEST_F(NavigationTest, GoingBackWalksThePath) {
    studio->show(R::settings);
    studio->show(R::sources);
    studio->goBack();
    EXPECT_EQ(studio->route(), Route(R::settings));
    EXPECT_EQ(studio->path(), QList<Route>{R::home});
    studio->goBack();
    EXPECT_EQ(studio->route(), Route(R::home));
    EXPECT_TRUE(studio->path().isEmpty());
    // The path is already empty here; going back once more has to leave home shown.
    studio->goBack();
    EXPECT_EQ(studio->route(), Route(R::home));

    // A screen going back hands in the stack's own element, which the step removes.
    const Route renaming = Route::rename(RenameItem::picture(QStringLiteral("a")));
    studio->show(renaming);
    studio->show(R::settings);
    // The path is home, renaming at this point, so the route asked for is its last entry. It must
    // arrive whole, picture a included, with only home left below it.
    studio->show(studio->path().last());
    EXPECT_EQ(studio->route(), renaming);
    EXPECT_EQ(studio->path(), QList<Route>{R::home});
}

TEST_F(NavigationTest, EveryShowClearsTheShownTexts) {
    studio->show(R::settings);
    studio->report(ServiceIssue{ImageProvider::openAI, ServiceIssue::Step::key,
                                ServiceIssue::Reason::missing, std::nullopt});
    studio->undoID = QStringLiteral("p1");
    // The report above is setup; the count restarts, and the spy is created afterwards, so both
    // measure show() alone.
    badges = 0;
    QSignalSpy changes(studio.get(), &Studio::changed);

    // Settings is already shown, so the stack does not change. The texts must still be emptied and
    // the change announced exactly once.
    studio->show(R::settings);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(studio->route(), Route(R::settings));
    EXPECT_TRUE(studio->problem.isEmpty());
    EXPECT_EQ(studio->serviceIssue, std::nullopt);
    EXPECT_EQ(studio->undoID, std::nullopt);
    EXPECT_EQ(badges, 1);

    studio->notice(QStringLiteral("Gespeichert."));
    studio->show(R::add);
    EXPECT_TRUE(studio->message.isEmpty());
    EXPECT_TRUE(studio->noticePending()) << "navigation leaves the notice timer running";
}

TEST_F(NavigationTest, DraftLivesWhileTheCreationScreenIsOnTheStack) {
    const Direction plan{QStringLiteral("picture.a"),
                         QStringLiteral("Berge"),
                         QStringLiteral("A"),
                         QString(),
                         QString(),
                         QStringLiteral("a"),
                         std::nullopt,
                         false};
    studio->show(R::render);
    // The draft is filled in after render is shown, because it lasts only while render is the
    // route or in the path.
    studio->planned = plan;
    studio->makingVariation = true;
    studio->oneTimeProvider = ImageProvider::google;
    // The token tells a kept art input from a fresh one: it stays the same as long as the draft
    // lives and differs once the draft is dropped.
    const QUuid token = studio->artInput.token;

    studio->show(R::references);
    studio->selectedExamples = {QStringLiteral("x"), QStringLiteral("y")};
    studio->show(R::references);
    EXPECT_EQ(studio->selectedExamples.size(), 2) << "the picker keeps its ticks";
    EXPECT_EQ(studio->planned, plan);

    // The ticks go as soon as the picker is left, while the draft hangs on render and survives
    // this step.
    studio->goBack();
    EXPECT_EQ(studio->route(), Route(R::render));
    EXPECT_TRUE(studio->selectedExamples.isEmpty());
    EXPECT_EQ(studio->planned, plan);
    EXPECT_TRUE(studio->makingVariation);
    EXPECT_EQ(studio->oneTimeProvider, ImageProvider::google);
    EXPECT_EQ(studio->artInput.token, token);

    studio->show(R::settings);
    EXPECT_EQ(studio->path(), (QList<Route>{R::home, R::render}));
    EXPECT_EQ(studio->planned, plan) << "render is still on the stack";

    studio->show(R::home);
    EXPECT_EQ(studio->planned, std::nullopt);
    EXPECT_FALSE(studio->makingVariation);
    EXPECT_EQ(studio->oneTimeProvider, std::nullopt);
    EXPECT_NE(studio->artInput.token, token);
}

TEST_F(NavigationTest, LeavingCreationStopsTheClassification) {
    studio->show(R::render);
    const TaskHandle running;
    // Copies of a handle share one task, so cancelling through the studio's copy shows in the
    // local one.
    studio->visionTask = running;
    studio->show(R::references);
    EXPECT_FALSE(running.isCancelled());
    studio->show(R::trash);
    EXPECT_FALSE(running.isCancelled()) << "render is still below on the stack";
    studio->show(R::home);
    EXPECT_TRUE(running.isCancelled());
    EXPECT_FALSE(studio->visionTask.has_value());
}

TEST_F(NavigationTest, ShowEndsTheSlideshowOnThePictureLastShown) {
    struct Case {
        const char* name;
        std::optional<TextSet> selection;
        QString current;
    };
    const Case cases[] = {
        {"previewed picture in the selection", std::nullopt, QStringLiteral("b")},
        {"previewed picture outside the selection", TextSet{QStringLiteral("Berge")},
         QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, since the first row moves the current picture to b and ends the
        // preview. Without a selection b may become current; with only Berge selected, b lies in
        // Tal and a stays.
        studio->state.pictures = {picture(QStringLiteral("a")),
                                  picture(QStringLiteral("b"), QStringLiteral("Tal"))};
        studio->state.current = QStringLiteral("a");
        studio->state.trail = PictureTrail{{QStringLiteral("a")}, 0};
        studio->state.preferences.categories = c.selection;
        studio->previewID = QStringLiteral("b");

        studio->show(R::home);
        EXPECT_EQ(studio->previewID, std::nullopt);
        EXPECT_EQ(studio->state.current, c.current);
    }
}
