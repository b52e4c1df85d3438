/*
 * Checks the collection's own trash and the way from there to the system trash. removePicture
 * moves a picture from state.pictures to the front of state.removed, restorePicture brings it
 * back, and moveToMacTrash drops the entry and hands over its file. The tests compare the state in
 * memory, the store and the paths the fake trash received. Deleting and discarding are refused on
 * the settings screen, so a test that discards first shows the trash screen.
 */
#include "platform/desktop_backends.h"
#include "platform/platform_test_support.h"
#include "platform/trash.h"
#include "studio_fixture.h"
#include "support/fake_desktop.h"
#include "support/run_task.h"

#include <QPromise>
#include <QTest>

namespace {

const QString inUse = QStringLiteral("Diese Datei wird noch verwendet.");
const QString onDesktop =
    QStringLiteral("Dieses Bild ist noch als Hintergrund gesetzt. Wähle zuerst ein anderes.");
const QString moved = QStringLiteral("In den Papierkorb verschoben.");

QStringList ids(const QList<Picture>& pictures) {
    QStringList list;
    for (const Picture& picture : pictures)
        list.append(picture.id);
    return list;
}

// Lists the trash in its stored order, latest deletion first. An unset list gives the same result
// as an empty one, so tests that have to tell these apart compare state.removed itself.
QStringList trashIDs(const CollectionState& state) {
    QStringList list;
    for (const RemovedPicture& entry : state.removed.value_or(QList<RemovedPicture>()))
        list.append(entry.picture.id);
    return list;
}

// A picture whose file is named the way Halvea names stored files.
Picture stored(const QString& id, const QString& uuid) {
    Picture made = picture(id);
    // picture() would name the file after the id, such as "x.jpg". Discarding refuses names that
    // are not a UUID, so entries that are meant to get past that rule need this one.
    made.file = uuid + QStringLiteral(".jpg");
    return made;
}

// A desktop that answers the question for its wallpaper only when the test lets it.
class HesitantDesktop final : public Desktop {
public:
    // Marks the promise as running, so that its future stays open until respond finishes it. Both
    // members are already built when this body runs.
    HesitantDesktop() { answer->start(); }

    QList<DesktopScreen> screens() const override { return inner.screens(); }
    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override {
        return inner.setWallpaper(std::move(file), std::move(screen));
    }
    using Desktop::setWallpaper;
    // Suspends its caller until respond is called, which gives a test time to change the
    // collection in between. The answer is then unset: it names no wallpaper and so gives no
    // reason of its own to refuse a discard.
    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen) const override {
        QFuture<void> answered = answer->future();
        co_await answered;
        co_return std::nullopt;
    }
    bool setsSingleScreens() const override { return true; }

    void respond() { answer->finish(); }

private:
    FakeDesktop inner;
    std::shared_ptr<QPromise<void>> answer = std::make_shared<QPromise<void>>();
};

} // namespace

class TrashTest : public StudioTest {
protected:
    std::unique_ptr<Studio> studio;

    // The state reaches the studio through the store, so the corrections made at opening apply to
    // it. Tests that expect no change therefore compare with a copy of studio->state taken after
    // this call, not with the value passed in.
    void openWith(const CollectionState& state) {
        writeStore(state);
        studio = open();
    }

    // Pictures a to e in "Berge", with the given one shown.
    static CollectionState five(const QString& shown = QStringLiteral("c")) {
        CollectionState state = CollectionState::empty();
        for (const char* id : {"a", "b", "c", "d", "e"})
            state.pictures.append(picture(QString::fromLatin1(id)));
        state.current = shown;
        return state;
    }

    QString pictureFile(const QString& name) const {
        return root() + QStringLiteral("/Bilder/") + name;
    }
};

TEST_F(TrashTest, DeletingTheOnlyPictureEmptiesTheLibrary) {
    CollectionState state = CollectionState::empty();
    state.pictures = {picture(QStringLiteral("a"))};
    state.current = QStringLiteral("a");
    openWith(state);

    studio->removePicture(QStringLiteral("a"));
    EXPECT_TRUE(studio->state.pictures.isEmpty());
    EXPECT_EQ(studio->state.current, QString());
    // With no picture left there is nothing the trail could point to, so it is unset and not just
    // emptied.
    EXPECT_EQ(studio->state.trail, std::nullopt);
    ASSERT_TRUE(studio->state.removed);
    ASSERT_EQ(studio->state.removed->size(), 1);
    EXPECT_EQ(studio->state.removed->first().index, 0);
    EXPECT_EQ(studio->message, QStringLiteral("Bild gelöscht."));
    EXPECT_EQ(studio->undoID, QStringLiteral("a"));
    EXPECT_EQ(files().read().removed, studio->state.removed);
}

TEST_F(TrashTest, DeletingTheShownPictureShowsTheNextInTheSelection) {
    struct Case {
        const char* name;
        QString shown;
        QString deleted;
        std::optional<TextSet> filter;
        QString after;
        // The slideshow shows this one: it ends first, and its picture becomes the shown one.
        std::optional<QString> previewed = std::nullopt;
    };
    // The next picture in the selection follows, and after its last one the picture before it: c
    // gives d, and e also gives d. If the selection becomes empty, the first picture of the
    // library is shown. In the slideshow row "a" is current and "e" is deleted, yet "c" follows
    // because it was on screen.
    const Case cases[] = {
        {"middle", QStringLiteral("c"), QStringLiteral("c"), std::nullopt, QStringLiteral("d")},
        {"last of the selection", QStringLiteral("e"), QStringLiteral("e"), std::nullopt,
         QStringLiteral("d")},
        {"not the shown one", QStringLiteral("c"), QStringLiteral("a"), std::nullopt,
         QStringLiteral("c")},
        {"the only one in the selection", QStringLiteral("c"), QStringLiteral("c"),
         TextSet{QStringLiteral("Meer")}, QStringLiteral("a")},
        // Stored as current but outside the selection, so the selection's first is shown.
        {"the stored current picture, not shown", QStringLiteral("c"), QStringLiteral("c"),
         TextSet{QStringLiteral("Berge")}, QStringLiteral("a")},
        {"another one while the slideshow runs", QStringLiteral("a"), QStringLiteral("e"),
         std::nullopt, QStringLiteral("c"), QStringLiteral("c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState state = five(c.shown);
        if (c.filter) {
            // Index 2 is "c". With the filter "Meer" it is the only picture in the selection, and
            // with "Berge" the selection is a, b, d and e.
            state.pictures[2].group = QStringLiteral("Meer");
            state.preferences.categories = c.filter;
        }
        openWith(state);
        if (c.previewed) {
            studio->toggleSlideshow();
            // Set by hand after the start, so the row decides which picture the slideshow shows.
            studio->previewID = c.previewed;
        }
        studio->removePicture(c.deleted);
        EXPECT_EQ(studio->previewID, std::nullopt);
        EXPECT_EQ(studio->state.current, c.after);
        ASSERT_TRUE(studio->state.trail);
        EXPECT_FALSE(studio->state.trail->ids.contains(c.deleted));
        // The index has to fit the shortened list: it must point at the picture shown now, not
        // just stay within range.
        EXPECT_EQ(studio->state.trail->ids.at(studio->state.trail->index), c.after);
    }
}

TEST_F(TrashTest, DeletingTakesThePictureOutOfEveryHistory) {
    CollectionState state = five();
    state.usedPictures = {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("c")};
    state.usedDirections = {QStringLiteral("c"), QStringLiteral("b")};
    openWith(state);
    // This history belongs to the studio and not to the collection state, so it can be filled only
    // after opening.
    studio->shuffleHistory = {QStringLiteral("c"), QStringLiteral("d")};

    studio->removePicture(QStringLiteral("c"));
    // "c" was listed twice, before and after "a", and both entries have to go.
    EXPECT_EQ(studio->state.usedPictures, QList<QString>{QStringLiteral("a")});
    EXPECT_EQ(studio->state.usedDirections, QList<QString>{QStringLiteral("b")});
    EXPECT_EQ(studio->shuffleHistory, QList<QString>{QStringLiteral("d")});
    // The undo brings the picture back, not its history.
    studio->restorePicture(QStringLiteral("c"), true);
    EXPECT_EQ(studio->state.usedPictures, QList<QString>{QStringLiteral("a")});
}

TEST_F(TrashTest, UndoWithinTheNoticePutsThePictureBackAsItWas) {
    CollectionState state = five();
    state.preferences.sourceIDs = TextSet{QStringLiteral("c"), QStringLiteral("a")};
    openWith(state);

    studio->removePicture(QStringLiteral("c"));
    // The deleted picture leaves the sources at once. The entry's wasSource flag is what remembers
    // it for an undo.
    EXPECT_EQ(studio->state.preferences.sourceIDs, TextSet{QStringLiteral("a")});
    EXPECT_TRUE(studio->state.removed->first().wasSource);
    studio->removePicture(QStringLiteral("a"));
    EXPECT_EQ(trashIDs(studio->state), (QStringList{QStringLiteral("a"), QStringLiteral("c")}))
        << "the latest deletion comes first";
    // The undo covers the latest deletion; the entry for "c" stays in the trash list.
    ASSERT_EQ(studio->undoID, QStringLiteral("a"));

    studio->restorePicture(*studio->undoID, true);
    EXPECT_EQ(ids(studio->state.pictures).first(), QStringLiteral("a"));
    // The undo shows the picture it brings back. "d" had taken over when the shown "c" was
    // deleted, so this is a change and not the old state left alone.
    EXPECT_EQ(studio->state.current, QStringLiteral("a"));
    EXPECT_EQ(studio->state.preferences.sourceIDs, TextSet{QStringLiteral("a")});
    EXPECT_EQ(studio->message, QStringLiteral("Bild wiederhergestellt."));
    EXPECT_EQ(studio->undoID, std::nullopt);

    // From the trash list a former source stays out of the sources.
    studio->show(Route::Case::trash);
    // The entry remembers index 2. The library is a, b, d, e at this point, so inserting there
    // gives the original order again.
    studio->restorePicture(QStringLiteral("c"), false);
    EXPECT_EQ(ids(studio->state.pictures),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(studio->state.preferences.sourceIDs, TextSet{QStringLiteral("a")});
    EXPECT_EQ(studio->state.current, QStringLiteral("a")) << "the shown picture stays";
    EXPECT_EQ(files().read().pictures, studio->state.pictures);
}

// Only an undo while its notice shows makes the picture an AI source again; the list restores
// it without showing it, even while that notice is still up.
TEST_F(TrashTest, OnlyAnUndoInTimeBringsBackTheSourceAndTheShownPicture) {
    const struct {
        const char* name;
        bool undo;
        bool noticeShown;
        bool source;
        QString shown;
    } cases[] = {
        {"undo while the notice shows", true, true, true, QStringLiteral("c")},
        {"from the list while the notice shows", false, true, false, QStringLiteral("d")},
        {"undo after the notice has gone", true, false, false, QStringLiteral("c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState state = five();
        state.preferences.sourceIDs = TextSet{QStringLiteral("c"), QStringLiteral("a")};
        openWith(state);
        studio->removePicture(QStringLiteral("c"));
        ASSERT_EQ(studio->undoID, QStringLiteral("c"));
        // Takes the notice away before the undo. The studio then still shows the restored picture
        // but no longer makes it a source.
        if (!c.noticeShown)
            studio->clearIssue();

        studio->restorePicture(QStringLiteral("c"), c.undo);
        EXPECT_EQ(ids(studio->state.pictures).at(2), QStringLiteral("c"));
        // The two results have different conditions: becoming a source again takes an undo and a
        // visible notice, being shown takes just the undo. From the list, "d" stays, which had
        // followed "c" at the deletion.
        EXPECT_EQ(studio->state.preferences.sourceIDs->contains(QStringLiteral("c")), c.source);
        EXPECT_EQ(studio->state.current, c.shown);
        EXPECT_EQ(files().read().preferences.sourceIDs, studio->state.preferences.sourceIDs);
    }
}

TEST_F(TrashTest, ADeletionThatLeavesTooFewPicturesPausesTheDailyChange) {
    CollectionState state = CollectionState::empty();
    // Two pictures are the least that a change of stored pictures needs, so losing one is enough
    // to pause it.
    state.pictures = {picture(QStringLiteral("a")), picture(QStringLiteral("b"))};
    state.current = QStringLiteral("a");
    state.preferences.daily = true;
    state.preferences.mode = Rotation::originals;
    openWith(state);

    studio->removePicture(QStringLiteral("b"));
    EXPECT_EQ(studio->message, QStringLiteral("Bild gelöscht. Wechsel pausiert."));
    EXPECT_FALSE(studio->state.preferences.daily);
    EXPECT_FALSE(files().read().preferences.daily);

    studio->restorePicture(QStringLiteral("b"), true);
    EXPECT_EQ(studio->state.pictures.size(), 2);
    EXPECT_FALSE(studio->state.preferences.daily) << "the undo does not switch it back on";
}

TEST_F(TrashTest, RestoringPlacesThePictureAtItsIndexWithinTheLibrary) {
    struct Case {
        const char* name;
        qint64 index;
        QStringList order;
    };
    // The index is limited to the range from 0 to the size of the library. With two pictures, 9
    // becomes 2 and appends, and -3 becomes 0 and puts the picture first.
    const Case cases[] = {
        {"its old place", 1, {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("b")}},
        {"beyond the end", 9, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")}},
        {"negative", -3, {QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState state = CollectionState::empty();
        state.pictures = {picture(QStringLiteral("a")), picture(QStringLiteral("b"))};
        state.current = QStringLiteral("b");
        state.removed = QList<RemovedPicture>{{picture(QStringLiteral("x")), c.index, false}};
        openWith(state);
        studio->restorePicture(QStringLiteral("x"), false);
        EXPECT_EQ(ids(studio->state.pictures), c.order);
        EXPECT_EQ(studio->state.current, QStringLiteral("b"));
        EXPECT_EQ(studio->state.removed, QList<RemovedPicture>()) << "stored, though empty";
    }
}

TEST_F(TrashTest, RestoringAnIdThatIsAlreadyInTheLibraryChangesNothing) {
    CollectionState state = five();
    // The same id stands in the library and in the trash. Restoring it would give the library two
    // pictures with one id, so the call is refused and the trash entry stays where it is.
    state.removed = QList<RemovedPicture>{{picture(QStringLiteral("c")), 0, false}};
    openWith(state);
    const CollectionState before = studio->state;
    studio->restorePicture(QStringLiteral("c"), true);
    EXPECT_EQ(studio->state, before);
    EXPECT_TRUE(studio->message.isEmpty());
}

TEST_F(TrashTest, RestoringTheLastEntryOnTheTrashScreenGoesBack) {
    CollectionState state = CollectionState::empty();
    state.removed = QList<RemovedPicture>{{picture(QStringLiteral("x")), 0, false},
                                          {picture(QStringLiteral("y")), 0, false}};
    openWith(state);
    // Opened first so that going back from the trash has a target that differs from the start
    // screen.
    studio->show(Route::Case::settings);
    studio->show(Route::Case::trash);

    studio->restorePicture(QStringLiteral("x"), false);
    EXPECT_EQ(studio->route().kind, Route::Case::trash);
    // A restore from the list normally leaves the shown picture alone. Here nothing was shown, so
    // "x" takes the place.
    EXPECT_EQ(studio->state.current, QStringLiteral("x")) << "the library was empty";

    studio->restorePicture(QStringLiteral("y"), false);
    // The first restore left "y" in the list and the screen stayed open. This one empties the
    // list, and the studio returns to the previous screen.
    EXPECT_EQ(studio->route().kind, Route::Case::settings);
    EXPECT_EQ(studio->message, QStringLiteral("Bild wiederhergestellt."));
}

TEST_F(TrashTest, AFailedSavePutsEverythingBack) {
    CollectionState state = five();
    state.removed = QList<RemovedPicture>{{picture(QStringLiteral("x")), 0, false}};
    openWith(state);
    // A folder in place of the store file makes each following save fail. This comes after
    // opening, which still needs the file.
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_TRUE(QDir().mkdir(storePath()));
    const CollectionState before = studio->state;

    studio->removePicture(QStringLiteral("c"));
    EXPECT_EQ(studio->state, before);
    // No undo may be offered for a deletion that was taken back.
    EXPECT_EQ(studio->undoID, std::nullopt);
    studio->restorePicture(QStringLiteral("x"), false);
    EXPECT_EQ(studio->state, before);
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
}

TEST_F(TrashTest, GuardsLeaveEverythingAlone) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> arrange;
        // Restoring doesn't depend on the screen.
        bool restoreRefused;
    };
    const Case cases[] = {
        {"busy", [](Studio& s) { s.busy = QStringLiteral("Am Tapeziere …"); }, true},
        {"another screen for deleting and discarding",
         [](Studio& s) { s.show(Route::Case::settings); }, false},
    };
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState state = five();
        // The file name is of the accepted kind, so the name is no reason to refuse. No such file
        // exists, and an entry without a file would simply be dropped, so a discard that got
        // through would show up in the comparison of the states.
        state.removed = QList<RemovedPicture>{{stored(QStringLiteral("x"), uuid), 0, false}};
        openWith(state);
        c.arrange(*studio);
        const CollectionState before = studio->state;
        studio->removePicture(QStringLiteral("c"));
        runTask(studio->moveToMacTrash(QStringLiteral("x")));
        if (c.restoreRefused)
            studio->restorePicture(QStringLiteral("x"), false);
        EXPECT_EQ(studio->state, before);
        EXPECT_TRUE(studio->message.isEmpty());
        EXPECT_TRUE(trash->moved.isEmpty());
    }

    writeBytes("kein JSON");
    studio = open();
    ASSERT_TRUE(studio->readOnly());
    // A studio with an unreadable store starts without the test's pictures, so they are set in
    // memory. The calls below then have something they could change.
    studio->state = five();
    studio->state.removed = QList<RemovedPicture>{{stored(QStringLiteral("x"), uuid), 0, false}};
    const CollectionState before = studio->state;
    studio->removePicture(QStringLiteral("c"));
    studio->restorePicture(QStringLiteral("x"), false);
    // Opened only now: deleting had to be tried on the start screen first, and discarding needs
    // this one. Neither refusal is then down to the wrong screen.
    studio->show(Route::Case::trash);
    runTask(studio->moveToMacTrash(QStringLiteral("x")));
    EXPECT_EQ(studio->state, before);
    EXPECT_TRUE(trash->moved.isEmpty());
}

TEST_F(TrashTest, DiscardingMovesTheFileToTheTrashAndLeavesTheScreenWhenEmpty) {
    const QString first = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    const QString second = QStringLiteral("11111111-2222-3333-4444-555555555555");
    CollectionState state = five();
    state.removed = QList<RemovedPicture>{{stored(QStringLiteral("x"), first), 0, false},
                                          {stored(QStringLiteral("y"), second), 0, false}};
    openWith(state);
    QDir().mkpath(root() + QStringLiteral("/Bilder"));
    QFile file(pictureFile(first + QStringLiteral(".jpg")));
    // Opening for writing creates an empty file. The second entry gets none, which is the case
    // tested further down.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    studio->show(Route::Case::settings);
    studio->show(Route::Case::trash);

    runTask(studio->moveToMacTrash(QStringLiteral("x")));
    EXPECT_EQ(trash->moved, QStringList{pictureFile(first + QStringLiteral(".jpg"))});
    EXPECT_EQ(trashIDs(files().read()), QStringList{QStringLiteral("y")});
    EXPECT_EQ(studio->message, moved);
    // "y" is still in the list, so the screen stays open.
    EXPECT_EQ(studio->route().kind, Route::Case::trash);

    // Its file is already gone: the entry goes all the same.
    runTask(studio->moveToMacTrash(QStringLiteral("y")));
    // The count stays at one because a file that is already gone is not handed to the trash.
    EXPECT_EQ(trash->moved.size(), 1);
    EXPECT_EQ(studio->state.removed, QList<RemovedPicture>());
    EXPECT_EQ(studio->route().kind, Route::Case::settings);
    EXPECT_EQ(studio->message, moved);
}

TEST_F(TrashTest, DiscardingIsRefusedForFilesThatAreStillNeeded) {
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    const QString other = QStringLiteral("11111111-2222-3333-4444-555555555555");
    struct Case {
        const char* name;
        // Called twice for each row: before opening with a null studio, so that changes to the
        // state get into the store, and again afterwards with the studio. Changes to the state in
        // the second call reach only the test's local copy.
        std::function<void(CollectionState&, Studio*)> arrange; // before or after opening
        QString problem;
    };
    // The braces row is there because QUuid also reads that form, so parsing the name would not be
    // enough to refuse it. The last two rows show that the desktop is checked in two ways, by the
    // file of each screen and by the id in desktopID.
    const Case cases[] = {
        {"a library picture uses the file",
         [&](CollectionState& s, Studio*) { s.pictures[0].file = uuid + QStringLiteral(".jpg"); },
         inUse},
        {"another trash entry uses the file",
         [&](CollectionState& s, Studio*) {
             s.removed->append({stored(QStringLiteral("z"), uuid), 1, false});
         },
         inUse},
        {"a name Halvea did not give",
         [&](CollectionState& s, Studio*) {
             (*s.removed)[0].picture.file = QStringLiteral("urlaub.jpg");
         },
         inUse},
        {"a name in braces",
         [&](CollectionState& s, Studio*) {
             (*s.removed)[0].picture.file = QLatin1Char('{') + uuid + QStringLiteral("}.jpg");
         },
         inUse},
        {"the wallpaper of the second screen",
         [&](CollectionState&, Studio*) {
             // Index 1 is the second of the two screens, so looking at the first one alone would
             // miss it.
             desktop->shown[1] =
                 root() + QStringLiteral("/Bilder/") + uuid + QStringLiteral(".jpg");
         },
         onDesktop},
        {"the picture last set on the desktop",
         [&](CollectionState&, Studio* s) {
             // desktopID belongs to the studio and is not part of the state, so the first call,
             // without a studio, has nothing to do.
             if (s)
                 s->desktopID = QStringLiteral("x");
         },
         onDesktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop for each row keeps the wallpaper of one row out of the next. It has to
        // exist before arrange, which writes to it, and before openWith, which passes it to the
        // studio.
        desktop = std::make_shared<FakeDesktop>(2);
        CollectionState state = five();
        state.pictures[0].file = other + QStringLiteral(".jpg");
        state.removed = QList<RemovedPicture>{{stored(QStringLiteral("x"), uuid), 0, false}};
        c.arrange(state, nullptr);
        openWith(state);
        c.arrange(state, studio.get());
        studio->show(Route::Case::trash);
        // Taken after opening, so equal bytes below mean that the refused discard itself wrote
        // nothing.
        const QByteArray saved = storeBytes();

        runTask(studio->moveToMacTrash(QStringLiteral("x")));
        EXPECT_EQ(studio->problem, c.problem);
        EXPECT_TRUE(trashIDs(studio->state).contains(QStringLiteral("x")));
        EXPECT_EQ(storeBytes(), saved);
        EXPECT_TRUE(trash->moved.isEmpty());
    }
}

// What was checked before the desktop answered may have changed by then: a picture restored
// meanwhile keeps its file.
TEST_F(TrashTest, APictureRestoredWhileTheDesktopIsAskedKeepsItsFile) {
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    CollectionState state = five();
    // "y" keeps the trash from becoming empty when "x" is restored, so the studio stays on the
    // trash screen and that cannot be what ends the discard.
    state.removed = QList<RemovedPicture>{
        {stored(QStringLiteral("x"), uuid), 0, false},
        {stored(QStringLiteral("y"), QStringLiteral("11111111-2222-3333-4444-555555555555")), 0,
         false}};
    writeStore(state);
    QDir().mkpath(root() + QStringLiteral("/Bilder"));
    QFile file(pictureFile(uuid + QStringLiteral(".jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto hesitant = std::make_shared<HesitantDesktop>();
    Platform bundle = platform();
    bundle.desktop = hesitant;
    // Built by hand and not through open(), because the studio needs the bundle with the hesitant
    // desktop. The test keeps its own pointer to that desktop to release the answer later.
    studio = std::make_unique<Studio>(files(), bundle);
    studio->show(Route::Case::trash);

    // The task starts at once and stops where the desktop is asked, so its first checks have
    // passed while "x" was still in the trash. The restore on the next line then takes effect in
    // the middle of the discard.
    auto discarding = studio->moveToMacTrash(QStringLiteral("x"));
    studio->restorePicture(QStringLiteral("x"), false);
    ASSERT_TRUE(studio->state.picture(QStringLiteral("x")));
    // Lets the task go on. It now has to notice that its entry is gone, and must neither move the
    // file nor report anything.
    hesitant->respond();
    runTask(std::move(discarding));

    EXPECT_TRUE(trash->moved.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file.fileName()));
    EXPECT_TRUE(studio->state.picture(QStringLiteral("x")));
    EXPECT_EQ(trashIDs(files().read()), QStringList{QStringLiteral("y")});
    // Still the text of the restore: the discard ended without a message of its own.
    EXPECT_EQ(studio->message, QStringLiteral("Bild wiederhergestellt."));
}

TEST_F(TrashTest, AnExampleIsNeverDiscarded) {
    CollectionState state = five();
    Picture example = picture(QStringLiteral("yoko"));
    // The file is called "yoko.jpg", a name that would otherwise be refused with a problem text.
    // The empty problem below shows that the origin decides first and that the refusal is silent.
    example.type = Picture::Origin::example;
    state.removed = QList<RemovedPicture>{{example, 0, false}};
    openWith(state);
    studio->show(Route::Case::trash);
    runTask(studio->moveToMacTrash(QStringLiteral("yoko")));
    EXPECT_EQ(trashIDs(studio->state), QStringList{QStringLiteral("yoko")});
    EXPECT_TRUE(studio->problem.isEmpty());
    EXPECT_TRUE(studio->message.isEmpty());
}

TEST_F(TrashTest, ATrashThatRefusesPutsTheEntryBack) {
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    CollectionState state = five();
    state.removed = QList<RemovedPicture>{{stored(QStringLiteral("x"), uuid), 0, false}};
    openWith(state);
    QDir().mkpath(root() + QStringLiteral("/Bilder"));
    QFile file(pictureFile(uuid + QStringLiteral(".jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Works after opening because the studio and the test share this fake.
    trash->refuse = true;
    studio->show(Route::Case::trash);

    runTask(studio->moveToMacTrash(QStringLiteral("x")));
    EXPECT_EQ(trashIDs(studio->state), QStringList{QStringLiteral("x")});
    // Memory and store have to agree again: an entry missing from the store would leave a file in
    // the pictures folder that nothing refers to after a restart.
    EXPECT_EQ(trashIDs(files().read()), QStringList{QStringLiteral("x")}) << "saved again";
    EXPECT_EQ(studio->problem, QStringLiteral("Der Papierkorb ist nicht erreichbar."));
    EXPECT_TRUE(QFileInfo::exists(file.fileName()));
    EXPECT_EQ(studio->route().kind, Route::Case::trash);
}

// The desktop's own trash, in a home of the test's own.
TEST_F(TrashTest, DiscardingReachesTheSystemTrash) {
    QTemporaryDir home;
    ScopedEnv homeVar("HOME", home.path().toUtf8());
    // The system trash on Linux lies in Trash below this directory, so with both variables
    // pointing into the temporary home the file ends up where the test looks for it and not in the
    // user's own trash.
    ScopedEnv data("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    CollectionState state = five();
    state.removed = QList<RemovedPicture>{{stored(QStringLiteral("x"), uuid), 0, false}};
    writeStore(state);
    QFile file(pictureFile(uuid + QStringLiteral(".jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Bilddaten");
    file.close();
    Platform bundle = platform();
    // Replaces the fake in this bundle alone; the other parts of the platform stay fakes.
    bundle.trash = std::make_shared<SystemTrash>();
    studio = std::make_unique<Studio>(files(), bundle);
    studio->show(Route::Case::trash);

    runTask(studio->moveToMacTrash(QStringLiteral("x")));
    EXPECT_EQ(studio->message, moved);
    EXPECT_FALSE(QFileInfo::exists(file.fileName()));
    // Compares the content as well, so an empty file of the same name would not pass.
    EXPECT_EQ(readFile(home.filePath(QStringLiteral(".local/share/Trash/files/")) + uuid +
                       QStringLiteral(".jpg")),
              "Bilddaten");
}

// A desktop that can't tell its wallpaper (plain X11 with xwallpaper): after a restart the
// profile's note still says which picture Halvea put on it.
TEST_F(TrashTest, AfterARestartThePictureOnTheDesktopStaysOutOfTheTrash) {
    QTemporaryDir bin;
    const QString xwallpaper = bin.filePath(QStringLiteral("xwallpaper"));
    // Reports success without drawing anything. The shell is named by its full path and exit is
    // built into it, so the script also runs with the reduced PATH below.
    writeFile(xwallpaper, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(xwallpaper, QFile::permissions(xwallpaper) | QFile::ExeOwner);
    // The directory holds just this script, so no other wallpaper program can be found through
    // PATH.
    ScopedEnv path("PATH", bin.path().toUtf8());
    const QString uuid = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    CollectionState state = five();
    state.pictures.append(stored(QStringLiteral("x"), uuid));
    writeStore(state);
    writePictureFiles(state);
    // Each call makes a new desktop and a new studio on the same directory. What the second pair
    // knows about the wallpaper can therefore come only from the files the first one left, here
    // the desktop's note.
    const auto run = [this] {
        Platform bundle = platform();
        bundle.desktop = std::make_shared<X11Desktop>(files().desktopNoteFile());
        studio = std::make_unique<Studio>(files(), bundle);
    };

    run();
    runTask(studio->desktop(stored(QStringLiteral("x"), uuid), false));
    // Deleting a picture that is on the desktop is allowed, since its file stays in place. Only
    // the discard further down has to be refused.
    studio->removePicture(QStringLiteral("x"));
    ASSERT_EQ(trashIDs(studio->state), QStringList{QStringLiteral("x")});

    // Ends the first studio before the second one opens, as a restart does. Assigning in run()
    // alone would construct the new studio while the old one still exists.
    studio.reset();
    run();
    studio->show(Route::Case::trash);
    runTask(studio->moveToMacTrash(QStringLiteral("x")));
    EXPECT_EQ(studio->problem, onDesktop);
    EXPECT_TRUE(trash->moved.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(pictureFile(uuid + QStringLiteral(".jpg"))));

    // Back in the library, it is the picture the desktop shows.
    studio->restorePicture(QStringLiteral("x"), false);
    // The new studio has not set a wallpaper itself, so it has to find the id by matching the
    // noted file with a library picture. That works only now that "x" has been restored.
    runTask(studio->readDesktop());
    EXPECT_EQ(studio->desktopID, QStringLiteral("x"));
}
