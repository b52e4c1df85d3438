/*
 * Covers moving between pictures by step, shuffle, key and slideshow, and putting one on the
 * desktop. A test usually stores a collection, opens a studio on it through with(), acts, and
 * compares the studio's state with the store file or with what the test desktop recorded. Tasks
 * handed back by the studio are run to their end with runTask(); work started by a key press is
 * waited for with pumpUntil() and then drained. The slideshow's five seconds are never waited out,
 * because fire() stands in for the timer.
 */
#include "model/errors.h"
#include "model/random_source.h"
#include "studio_fixture.h"
#include "support/pump_until.h"
#include "support/run_task.h"

#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Keeps the order of the ids, which stepping relies on. The id x goes to Meer and the others to
// Berge, so a selection of Berge leaves out just x.
CollectionState pictures(const QList<QString>& ids, const QString& shown) {
    CollectionState stored = CollectionState::empty();
    for (const QString& id : ids)
        stored.pictures.append(picture(id, id == QStringLiteral("x") ? QStringLiteral("Meer")
                                                                     : QStringLiteral("Berge")));
    stored.current = shown;
    return stored;
}

const QList<QString> abc = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// Lets every wallpaper setting already started run to its end: each reads its picture in the
// background and finishes with the result delivered to the event loop.
void settle() {
    // One wait is not enough: a finished job hands its result to the event loop, and handling that
    // may start another job. Waiting for the pool and processing events therefore alternate, and
    // five rounds bound how long such a chain may be.
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

class PlayerTest : public StudioTest {
protected:
    // The old store is removed first so that a table row inherits nothing from the one before.
    // Store and picture files have to be in place before open(), since the studio starts from what
    // is stored and setting a wallpaper reads the picture's file.
    std::unique_ptr<Studio> with(const CollectionState& stored) {
        QFile::remove(storePath());
        writeStore(stored);
        writePictureFiles(stored);
        return open();
    }

    QTimer& slideshowTimer(Studio& studio) {
        // Finds the timer by its object name among the studio's children, so renaming the timer
        // breaks the slideshow tests.
        auto* timer = studio.findChild<QTimer*>(QStringLiteral("slideshow"));
        EXPECT_NE(timer, nullptr);
        return *timer;
    }

    // What the event loop does when the slideshow's time has come.
    void fire(QTimer& timer) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(timer.isActive());
        // Stopped by hand so that a timer found active afterwards must have been started again by
        // the slideshow's own step.
        timer.stop();
        // Timer and test live in the same thread, so the connected slots run before this call
        // returns and the caller can check the result at once.
        QMetaObject::invokeMethod(&timer, "timeout");
    }
};

TEST_F(PlayerTest, StepsWrapAroundWithinTheSelection) {
    struct Case {
        const char* name;
        QList<QString> ids;
        QString shown;
        int offset;
        std::optional<TextSet> selection;
        QString after;
    };
    // With a, b, c the step forward from c wraps to a and the step back from a wraps to c. In the
    // last row x is outside Berge, so the step counts from a, the first selected picture, and
    // lands on b rather than a.
    const Case cases[] = {
        {"forward from the last", abc, QStringLiteral("c"), 1, std::nullopt,
         QStringLiteral("a")},
        {"back from the first", abc, QStringLiteral("a"), -1, std::nullopt, QStringLiteral("c")},
        {"one picture has no neighbour", {QStringLiteral("a")}, QStringLiteral("a"), 1,
         std::nullopt, QStringLiteral("a")},
        {"a shown picture outside the selection starts from the selection's first",
         {QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("x"), 1,
         TextSet{QStringLiteral("Berge")}, QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = pictures(c.ids, c.shown);
        stored.preferences.categories = c.selection;
        auto studio = with(stored);
        // An older notice is put up so that the check below can tell that a step which moves also
        // clears it.
        studio->notice(QStringLiteral("Alt."));
        studio->step(c.offset);
        EXPECT_EQ(studio->current().id, c.after);
        // Only a step that reaches another picture is held to clearing the notice and saving the
        // new position.
        if (c.after != c.shown) {
            EXPECT_TRUE(studio->message.isEmpty());
            EXPECT_EQ(files().read().current, c.after);
        }
    }
}

TEST_F(PlayerTest, PictureKeysActOnlyOnTheIdleHomeScreenAndMostIgnoreRepeats) {
    struct Case {
        const char* name;
        MenuAction action;
        bool repeating;
        Route::Case route;
        bool busy;
        bool emptyScope;
        QString shown;
        bool sets;
        bool info;
        // The defaults let rows that neither delete nor draft leave out the last two values.
        bool removes = false;
        // A variation draft of the shown picture is open.
        bool drafts = false;
    };
    const QString b = QStringLiteral("b"), c_ = QStringLiteral("c"), a = QStringLiteral("a");
    // Every row starts on b of a, b, c. Next leads to c and previous to a, held or not. Roll moves
    // to c and sets it, and delete removes b, which brings up c. Apply, info, roll, delete and the
    // variation do nothing when the key is merely repeating.
    const Case cases[] = {
        {"next", MenuAction::next, false, Route::Case::home, false, false, c_, false, false},
        {"next, held", MenuAction::next, true, Route::Case::home, false, false, c_, false, false},
        {"previous, held", MenuAction::previous, true, Route::Case::home, false, false, a, false,
         false},
        {"apply", MenuAction::apply, false, Route::Case::home, false, false, b, true, false},
        {"apply, held", MenuAction::apply, true, Route::Case::home, false, false, b, false, false},
        {"info", MenuAction::togglePictureInfo, false, Route::Case::home, false, false, b, false,
         true},
        {"info, held", MenuAction::togglePictureInfo, true, Route::Case::home, false, false, b,
         false, false},
        {"roll", MenuAction::rollWallpaper, false, Route::Case::home, false, false, c_, true,
         false},
        {"roll, held", MenuAction::rollWallpaper, true, Route::Case::home, false, false, b, false,
         false},
        {"delete", MenuAction::deletePicture, false, Route::Case::home, false, false, c_, false,
         false, true},
        {"delete, held", MenuAction::deletePicture, true, Route::Case::home, false, false, b,
         false, false},
        {"another screen", MenuAction::next, false, Route::Case::settings, false, false, b, false,
         false},
        {"busy", MenuAction::apply, false, Route::Case::home, true, false, b, false, false},
        {"empty selection", MenuAction::apply, false, Route::Case::home, false, true, b, false,
         false},
        {"close is the shell's", MenuAction::close, false, Route::Case::home, false, false, b,
         false, false},
        {"more like this", MenuAction::moreLikeThis, false, Route::Case::home, false, false, b,
         false, false, false, true},
        {"more like this, held", MenuAction::moreLikeThis, true, Route::Case::home, false, false,
         b, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = pictures(abc, b);
        // No picture lies in this category, so there is nothing to act on although b is still the
        // current one.
        if (c.emptyScope)
            stored.preferences.categories = TextSet{QStringLiteral("Leer")};
        auto studio = with(stored);
        // The record belongs to the fixture and carries over between rows, so it is emptied before
        // the key is pressed.
        desktop->set.clear();
        studio->show(c.route);
        if (c.busy)
            studio->busy = QStringLiteral("Am Tapeziere …");

        studio->handlePictureKey(c.action, c.repeating);
        if (c.sets) {
            // The setting finishes later through the event loop, so a row that expects one waits
            // for it here. Rows that expect none rely on the draining below, because an empty
            // record proves nothing while work is still under way.
            EXPECT_TRUE(pumpUntil([&] { return !desktop->set.isEmpty(); }));
        }
        if (c.drafts) {
            EXPECT_TRUE(pumpUntil([&] { return studio->makingVariation; }));
        }
        // A setting or a draft that was going to come has come.
        settleBackground();
        EXPECT_EQ(desktop->set.isEmpty(), !c.sets);
        EXPECT_EQ(studio->makingVariation, c.drafts);
        // Reads the stored position directly, not current(), which a preview can override.
        EXPECT_EQ(studio->state.current, c.shown);
        EXPECT_EQ(studio->showsPictureInfo, c.info);
        EXPECT_EQ(studio->state.picture(b).has_value(), !c.removes);
        // Deleting leaves the removed picture's id behind for the undo; no other row may leave
        // one.
        EXPECT_EQ(studio->undoID, c.removes ? std::optional(b) : std::nullopt);
        if (c.drafts) {
            EXPECT_EQ(studio->route(), Route(Route::Case::render));
            ASSERT_TRUE(studio->planned.has_value());
            // The draft has to point at the picture that was shown when the key was pressed.
            EXPECT_EQ(studio->planned->reference, c.shown);
        }
    }
}

TEST_F(PlayerTest, ShuffleReachesEveryPictureOnceBeforeRepeating) {
    QList<QString> ids;
    for (int i = 0; i < 7; ++i)
        ids.append(QStringLiteral("p%1").arg(i));
    writeStore(pictures(ids, ids.first()));
    // Built directly because with() offers no way to pass in another random source. The fixed seed
    // gives the same order in every run, so a failing round can be repeated.
    Platform bundle = platform();
    bundle.random = std::make_shared<SeededRandomSource>(42);
    Studio studio(files(), bundle);

    // The pictures reached in this cycle: one comes again only once no other is left to reach.
    QList<QString> cycle;
    // Seven pictures make 28 rounds, enough to pass through several cycles and the turns between
    // them.
    for (int round = 0; round < 4 * ids.size(); ++round) {
        const QString before = studio.current().id;
        studio.shuffle();
        const QString shown = studio.current().id;
        EXPECT_NE(shown, before) << "the shown picture is never picked while others exist";
        // Asks whether some picture is neither the one just shown nor already reached. Say the
        // start was p0 and the other six have been reached: p0 is still left, so it must come
        // next. After that none is left, and a repeat is allowed.
        const bool othersLeft = std::any_of(ids.cbegin(), ids.cend(), [&](const QString& id) {
            return id != before && !cycle.contains(id);
        });
        if (othersLeft) {
            EXPECT_FALSE(cycle.contains(shown))
                << shown.toStdString() << " again in round " << round;
        }
        // A permitted repeat opens the next cycle, so the list is emptied first and the repeated
        // picture becomes its first entry.
        if (cycle.contains(shown))
            cycle.clear();
        cycle.append(shown);
    }

    // A single picture is shown again; the collections route leads home.
    auto single = with(pictures({QStringLiteral("a")}, QStringLiteral("a")));
    single->show(Route::Case::collections);
    single->shuffle();
    EXPECT_EQ(single->current().id, QStringLiteral("a"));
    EXPECT_EQ(single->route(), Route(Route::Case::home));
}

// A held key repeats: the arrows step on, but the wallpaper is set once.
TEST_F(PlayerTest, HoldingTheApplyKeySetsTheWallpaperOnce) {
    auto studio = with(pictures(abc, QStringLiteral("b")));
    desktop->set.clear();
    // One real press followed by three repeats, as a held key delivers them.
    studio->handlePictureKey(MenuAction::apply, false);
    for (int repeat = 0; repeat < 3; ++repeat)
        studio->handlePictureKey(MenuAction::apply, true);
    EXPECT_TRUE(pumpUntil([&] { return !desktop->set.isEmpty(); }));
    // The first setting has arrived; surplus ones could still be on their way, so the count is
    // taken only after everything started has finished.
    settle();
    EXPECT_EQ(desktop->set.size(), 1);
}

// A previewed picture is shown only while it is stored and in the selection.
TEST_F(PlayerTest, APreviewShowsOnlyAStoredPictureOfTheSelection) {
    const struct {
        const char* name;
        // A function and not an id, since the rows preview in two ways: by writing previewID
        // directly and by calling preview().
        std::function<void(Studio&)> preview;
        QString shown;
    } cases[] = {
        {"the slideshow's picture in the selection",
         [](Studio& s) { s.previewID = QStringLiteral("b"); }, QStringLiteral("b")},
        {"the slideshow's picture outside the selection",
         [](Studio& s) { s.previewID = QStringLiteral("x"); }, QStringLiteral("c")},
        {"previewing a picture that is gone",
         [](Studio& s) { s.preview(picture(QStringLiteral("gone"))); }, QStringLiteral("c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The current picture is c and x is the only one outside Berge. Previewing x or an unknown
        // picture therefore has to fall back to c.
        CollectionState stored = pictures(
            {QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
            QStringLiteral("c"));
        stored.preferences.categories = TextSet{QStringLiteral("Berge")};
        auto studio = with(stored);
        studio->show(Route::Case::collections);
        // Taken after the navigation, so a difference later on could only come from the preview.
        const QByteArray saved = storeBytes();

        c.preview(*studio);
        EXPECT_EQ(studio->current().id, c.shown);
        // Even where current() answers b, the position underneath stays on c: a preview only
        // covers it.
        EXPECT_EQ(studio->state.current, QStringLiteral("c"));
        EXPECT_EQ(studio->route(), Route(Route::Case::collections));
        EXPECT_EQ(storeBytes(), saved);
    }
}

TEST_F(PlayerTest, InfoLineAndTheJustSetMark) {
    auto studio = with(pictures({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                 QStringLiteral("d"), QStringLiteral("e")},
                                QStringLiteral("b")));
    EXPECT_EQ(studio->pictureInfo(), std::nullopt);
    studio->handlePictureKey(MenuAction::togglePictureInfo, false);
    // The position counts from 1: b is the second of five pictures, all of them in Berge.
    EXPECT_EQ(studio->pictureInfo(), (Studio::PictureInfo{QStringLiteral("Berge"), 2, 5}));
    studio->handlePictureKey(MenuAction::togglePictureInfo, false);
    EXPECT_EQ(studio->pictureInfo(), std::nullopt);

    runTask(studio->setNow());
    EXPECT_TRUE(studio->didSetCurrent());
    // The mark belongs to the picture that was set, so moving on to the next one takes it away.
    studio->step(1);
    EXPECT_FALSE(studio->didSetCurrent());
}

TEST_F(PlayerTest, TheSlideshowStepsEveryFiveSecondsWithoutSavingAndStopsForGood) {
    auto studio = with(pictures(abc, QStringLiteral("b")));
    QTimer& timer = slideshowTimer(*studio);
    // Compared again after four steps, to show that the running slideshow writes nothing to the
    // store.
    const QByteArray stored = storeBytes();

    studio->toggleSlideshow();
    EXPECT_EQ(studio->previewID, QStringLiteral("b"));
    EXPECT_EQ(timer.intervalAsDuration(), std::chrono::seconds(5));
    // Starting from b, the steps go to c, wrap to a, and continue through b to c.
    for (const char* next : {"c", "a", "b", "c"}) {
        fire(timer);
        EXPECT_EQ(studio->previewID, QString::fromLatin1(next));
        EXPECT_TRUE(timer.isActive()) << "each step waits five seconds anew";
    }
    EXPECT_EQ(storeBytes(), stored);

    // Stopping turns the preview into the current picture, so c stays although the slideshow began
    // on b.
    studio->toggleSlideshow();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(studio->previewID, std::nullopt);
    EXPECT_EQ(studio->state.current, QStringLiteral("c")) << "the last shown picture stays";
}

TEST_F(PlayerTest, TheSlideshowEndsWithEveryWayOut) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> leave;
        bool announced; // the screens hear of it (stopSlideshow() leaves that to its caller)
    };
    // Being busy does not keep the slideshow alive: a step ends it even then, and a timer that
    // comes due while busy ends it instead of moving on.
    const Case cases[] = {
        {"stopped", [](Studio& s) { s.stopSlideshow(); }, false},
        {"play pressed again", [](Studio& s) { s.toggleSlideshow(); }, true},
        {"a step", [](Studio& s) { s.step(1); }, true},
        {"a step while busy",
         [](Studio& s) {
             s.busy = QStringLiteral("Am Tapeziere …");
             s.step(1);
         },
         true},
        {"another screen", [](Studio& s) { s.show(Route::Case::settings); }, true},
        {"busy at the next step",
         [this](Studio& s) {
             s.busy = QStringLiteral("Am Tapeziere …");
             fire(slideshowTimer(s));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = with(pictures(abc, QStringLiteral("a")));
        // Started before the signal is connected, so the change that starting announces is not
        // mistaken for the one that leaving must announce.
        studio->toggleSlideshow();
        int changes = 0;
        QObject::connect(studio.get(), &Studio::changed, [&changes] { ++changes; });
        c.leave(*studio);
        EXPECT_FALSE(slideshowTimer(*studio).isActive());
        EXPECT_EQ(studio->previewID, std::nullopt);
        if (c.announced) {
            EXPECT_GT(changes, 0);
        }
    }

    auto gone = with(pictures(abc, QStringLiteral("a")));
    gone->toggleSlideshow();
    // A QPointer turns null when its object is destroyed, which makes the timer's end visible
    // after the studio is gone.
    QPointer<QTimer> timer = &slideshowTimer(*gone);
    gone.reset();
    EXPECT_TRUE(timer.isNull()) << "no timer outlives its controller";

    struct Refusal {
        const char* name;
        QList<QString> ids;
        Route::Case route;
    };
    // The slideshow refuses to start with a single picture, which has no neighbour to step to, and
    // on a screen other than home. No preview id may appear in either case.
    for (const Refusal& r : {Refusal{"one picture", {QStringLiteral("a")}, Route::Case::home},
                             Refusal{"another screen", abc, Route::Case::trash}}) {
        SCOPED_TRACE(r.name);
        auto studio = with(pictures(r.ids, QStringLiteral("a")));
        studio->show(r.route);
        studio->toggleSlideshow();
        EXPECT_EQ(studio->previewID, std::nullopt);
    }
}

TEST_F(PlayerTest, RollPutsTheNextPictureOnTheDesktopPassingOverTheOneThere) {
    struct Case {
        const char* name;
        QList<QString> ids;
        QString shown;
        QString onDesktop;
        QString set;
    };
    // In the first row c follows the shown b but is already on the desktop, so the roll passes
    // over it and wraps to a. In the second, a follows b and is passed over too, which leads back
    // to b itself.
    const Case cases[] = {
        {"the next after the shown", abc, QStringLiteral("b"), QStringLiteral("c"),
         QStringLiteral("a")},
        {"two pictures come back to the shown", {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = with(pictures(c.ids, c.shown));
        // Pretends that this picture is on the desktop, without setting it first.
        studio->desktopID = c.onDesktop;
        desktop->set.clear();
        runTask(studio->rollWallpaper());
        ASSERT_EQ(desktop->set.size(), 1);
        // The second part of a recorded setting is the file's path, and picture files are named
        // after the id.
        EXPECT_TRUE(desktop->set.first().second.endsWith(c.set + QStringLiteral(".jpg")));
        EXPECT_EQ(studio->state.current, c.set);
        EXPECT_EQ(studio->desktopID, c.set);
        EXPECT_TRUE(studio->message.isEmpty()) << "no success notice";
    }
}

TEST_F(PlayerTest, RollClearsOnlyItsOwnNoticeAndNothingWhenReadOnly) {
    auto studio = with(pictures(abc, QStringLiteral("a")));
    studio->notice(QStringLiteral("Früsch tapeziert."));
    runTask(studio->rollWallpaper());
    EXPECT_TRUE(studio->message.isEmpty());

    studio->report(NoteError(QStringLiteral("Der Schreibtisch lehnt das Bild ab.")));
    // The roll succeeds this time, so it also clears a problem left from earlier.
    runTask(studio->rollWallpaper());
    EXPECT_TRUE(studio->problem.isEmpty()) << "a shown problem goes with the next roll";

    // Unlike the first notice, this one carries an undo id, and it has to outlast the roll.
    studio->notice(QStringLiteral("Bild gelöscht."), QStringLiteral("a"));
    runTask(studio->rollWallpaper());
    EXPECT_EQ(studio->message, QStringLiteral("Bild gelöscht."));

    // An unreadable store makes the studio open read-only. The pictures are then put into its
    // state by hand, so that the desktop stays untouched because of the read-only state and not
    // for lack of a picture.
    writeBytes(QByteArrayLiteral("kaputt"));
    auto readOnly = open();
    readOnly->state = pictures(abc, QStringLiteral("a"));
    desktop->set.clear();
    runTask(readOnly->rollWallpaper());
    EXPECT_TRUE(desktop->set.isEmpty());
}
