/*
 * Checks how a single picture comes in, by pasting or by opening a file, and how it is kept. Both
 * ways lead to a draft on the creation screen: planned holds its name and collection, artInput the
 * guide picture and, for a file, also bytes and hash. saveOriginal() turns that draft into a
 * stored picture or finds the content already stored, so one of the two has to come first. Loading
 * and saving go on in the event loop, and the tests wait for busy to clear or act in between. The
 * last tests cover the built-in examples.
 */
#include "model/catalog.h"
#include "model/photo.h"
#include "model/picture_import.h"
#include "studio_fixture.h"
#include "support/picture_fixtures.h"
#include "support/run_task.h"

#include <QMimeData>
#include <QTest>

namespace {

// Milliseconds that paste() waits at most. It returns as soon as the loading ends, so the high
// value costs time just when a test fails.
constexpr int patience = 20000;

const QString emptyClipboard = QStringLiteral("Kein Bild in der Zwischenablage. Kopiere ein Bild "
                                              "oder markiere mit Umschalt+Druck einen "
                                              "Bildausschnitt.");
const QString unreadable =
    QStringLiteral("Kein lesbares Bild. Versuche es mit JPEG, PNG, HEIC oder WebP bis 32 MB.");
const QString unpastable = QStringLiteral("Dieses Bild lässt sich nicht einfügen. Kopiere einen "
                                          "kleineren Ausschnitt mit Umschalt+Druck.");

QByteArray png(int number = 0) {
    return PictureFixtures::encoded(
        PictureFixtures::bands(6 + number, 4, {Qt::green, QColor(number * 30 % 256, 10, 200)}),
        "png");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class IntakeTest : public OpenedStudioTest {
protected:
    // Kept apart from the profile, so a file in the pictures folder must have been put there by
    // the studio.
    QTemporaryDir outside;

    // Opening for writing empties an existing file, so a loop can reuse a name for new content.
    QString put(const QString& name, const QByteArray& bytes) {
        const QString path = outside.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // Pastes and waits until the loading has ended; the result of pasteImage.
    bool paste(bool editing = false) {
        // The answer comes at once, while the loading goes on in the event loop. True means that
        // the paste was taken, not that it succeeded: data that doesn't decode gives true as well
        // and leaves a text in problem.
        const bool used = studio->pasteImage(editing);
        EXPECT_TRUE(QTest::qWaitFor([this] { return studio->busy.isEmpty(); }, patience));
        return used;
    }

    void openFile(const QString& path) { runTask(studio->prepareFile(QUrl::fromLocalFile(path))); }

    QStringList stored() const {
        return QDir(root() + QStringLiteral("/Bilder")).entryList(QDir::Files);
    }

    void reopen(const CollectionState& stored) {
        writeStore(stored);
        studio = open();
    }

    // Goes home as soon as the loading shows its busy text, so that the loading, however
    // fast it is, finishes on another screen.
    void leaveWhenBusy() {
        // Serves as the context of the connection. The studio owns it, so it is also cleaned up if
        // the busy text doesn't appear.
        auto* leaving = new QObject(studio.get());
        QObject::connect(studio.get(), &Studio::changed, leaving, [this, leaving] {
            if (studio->busy.isEmpty())
                return;
            // Deleting the context cuts the connection. This comes before show(), because a change
            // signal from there would otherwise enter the lambda again and delete twice.
            delete leaving;
            studio->show(Route::Case::home);
        });
    }
};

TEST_F(IntakeTest, PastingOpensADraftFromEveryKindOfPicture) {
    const QString file = put(QStringLiteral("Kopiert.png"), png(1));
    // Empty where no HEVC encoder is at hand; the HEIC case is then left out below.
    const std::optional<QByteArray> heic = PictureFixtures::heif(
        PictureFixtures::bands(16, 16, {Qt::red, Qt::blue}), PictureFixtures::HeifCodec::hevc);
    struct Case {
        const char* name;
        Route::Case route;
        std::function<void(QMimeData&)> fill;
        bool editing;
    };
    // In the second case a text field is being edited and the picture is taken all the same,
    // whereas PastingRefusals shows plain text being left to the field.
    std::vector<Case> cases{
        {"PNG data", Route::Case::home,
         [](QMimeData& mime) { mime.setData(QStringLiteral("image/png"), png(2)); }, false},
        {"PNG data while a field is edited", Route::Case::collections,
         [](QMimeData& mime) { mime.setData(QStringLiteral("image/png"), png(2)); }, true},
        {"file address", Route::Case::add,
         [&](QMimeData& mime) { mime.setUrls({QUrl::fromLocalFile(file)}); }, false},
    };
    // Only where an HEVC encoder can make the fixture.
    if (heic)
        cases.push_back(
            {"HEIC data", Route::Case::home,
             [&](QMimeData& mime) { mime.setData(QStringLiteral("image/heic"), *heic); }, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh studio the draft of the previous case could satisfy the checks.
        SetUp();
        studio->show(c.route);
        c.fill(clipboard->fill());

        EXPECT_TRUE(paste(c.editing));
        EXPECT_EQ(studio->route().kind, Route::Case::render);
        EXPECT_TRUE(studio->problem.isEmpty());
        ASSERT_TRUE(studio->planned);
        EXPECT_EQ(studio->planned->name, QStringLiteral("Bild 1"));
        EXPECT_EQ(studio->planned->group, QStringLiteral("Eigene"));
        EXPECT_FALSE(studio->makingVariation);
        ASSERT_TRUE(studio->artInput.guide && studio->artInput.guide->data());
        EXPECT_TRUE(Photo::hasJpegSignature(*studio->artInput.guide->data()))
            << "the guide is always a JPEG";
        EXPECT_EQ(studio->artInput.mode, Rendition::close);
        EXPECT_EQ(studio->artInput.fileTitle, std::nullopt) << "a pasted file keeps no name";
        EXPECT_EQ(studio->artInput.localCopy, std::nullopt);
        EXPECT_TRUE(studio->artInput.idea);
    }
}

TEST_F(IntakeTest, PastingRefusals) {
    struct Case {
        const char* name;
        Route::Case route;
        std::function<void(FakePasteboard&)> fill;
        bool editing;
        bool used;
        QString problem;
    };
    // The pasteboard is a parameter, so a case fills the one that exists after SetUp() has run.
    const auto text = [](FakePasteboard& board) { board.fill().setText(QStringLiteral("Hallo")); };
    const auto image = [](FakePasteboard& board) {
        board.fill().setData(QStringLiteral("image/png"), png());
    };
    // There are two kinds of refusal. With used false the paste isn't taken at all and no text
    // appears; with used true it was taken but failed, and problem says why. Plain text shows
    // both, depending on whether a field is being edited.
    const Case cases[] = {
        {"text only while a field is edited", Route::Case::home, text, true, false, QString()},
        {"text only", Route::Case::home, text, false, true, emptyClipboard},
        {"nothing at all", Route::Case::add, [](FakePasteboard& b) { b.clear(); }, false, true,
         emptyClipboard},
        {"settings screen", Route::Case::settings, image, false, false, QString()},
        {"picture data that does not decode", Route::Case::home,
         [](FakePasteboard& b) {
             // A header without the picture data it announces, so the failure comes from decoding.
             b.fill().setData(QStringLiteral("image/png"), PictureFixtures::pngHeader(40, 30));
         },
         false, true, unpastable},
        {"a JPEG cut short", Route::Case::home,
         [](FakePasteboard& b) {
             b.fill().setData(QStringLiteral("image/jpeg"), PictureFixtures::cutShortJpeg());
         },
         false, true, unpastable},
        {"a copied file that is gone", Route::Case::home,
         [](FakePasteboard& b) {
             b.fill().setUrls({QUrl::fromLocalFile(QStringLiteral("/nirgends/weg.png"))});
         },
         false, true, unpastable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        studio->show(c.route);
        c.fill(*clipboard);

        EXPECT_EQ(paste(c.editing), c.used);
        EXPECT_EQ(studio->problem, c.problem);
        EXPECT_EQ(studio->route().kind, c.route);
        EXPECT_FALSE(studio->planned);
    }

    SetUp();
    // A busy studio must refuse before it looks at the clipboard. The counter is reset after the
    // filling, so a single read would show.
    studio->busy = QStringLiteral("Am Tapeziere …");
    image(*clipboard);
    clipboard->reads = 0;
    EXPECT_FALSE(studio->pasteImage(false));
    EXPECT_EQ(clipboard->reads, 0);
}

TEST_F(IntakeTest, APasteFinishedAfterTheScreenChangedIsDropped) {
    // The first picture fails to decode and the second loads, as both outcomes have to be dropped.
    for (const QByteArray& bytes : {PictureFixtures::pngHeader(40, 30), png()}) {
        studio->show(Route::Case::add);
        clipboard->fill().setData(QStringLiteral("image/png"), bytes);
        // Has to be connected before the paste, or the busy text could come and go unseen. It
        // fires once, so each round connects anew.
        leaveWhenBusy();
        EXPECT_TRUE(paste());
        EXPECT_EQ(studio->route().kind, Route::Case::home);
        EXPECT_TRUE(studio->problem.isEmpty()) << "not even a failure is shown";
        EXPECT_FALSE(studio->planned);
    }
}

TEST_F(IntakeTest, TheDraftIsNamedAfterTheFileOrNumbered) {
    struct Case {
        const char* name;
        QStringList titles; // of the collection
        std::optional<QString> title;
        QString planned;
    };
    // The numbers fit a search that starts one above the size of the collection: three pictures
    // lead to "Bild 4", which is taken like "Bild 5", so "Bild 6" results, and one picture leads
    // to "Bild 2". A blank title counts as none.
    const Case cases[] = {
        {"empty collection", {}, std::nullopt, QStringLiteral("Bild 1")},
        {"numbers taken",
         {QStringLiteral("Bild 4"), QStringLiteral("Bild 5"), QStringLiteral("Sonne")},
         std::nullopt,
         QStringLiteral("Bild 6")},
        {"spaces around the name", {}, QStringLiteral("  Ferien \n"), QStringLiteral("Ferien")},
        {"blank name", {QStringLiteral("x")}, QStringLiteral("   "), QStringLiteral("Bild 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio->state.pictures.clear();
        for (const QString& title : c.titles) {
            studio->state.pictures.append(picture(title));
            studio->state.pictures.last().title = title;
        }
        studio->beginPaste(png(), c.title);
        ASSERT_TRUE(studio->planned);
        EXPECT_EQ(studio->planned->name, c.planned);
        EXPECT_EQ(studio->artInput.fileTitle, c.title) << "kept as handed in";
        studio->show(Route::Case::home);
    }
}

TEST_F(IntakeTest, OpeningAFileKeepsItsBytesAndHashForSaving) {
    const QByteArray bytes = png(3);
    const QString path = put(QStringLiteral("  Sommer  .png"), bytes);
    studio->show(Route::Case::add);
    openFile(path);

    EXPECT_EQ(studio->route().kind, Route::Case::render);
    ASSERT_TRUE(studio->planned);
    // The spaces in the file name tell two values apart: the name of the draft is trimmed,
    // fileTitle is not.
    EXPECT_EQ(studio->planned->name, QStringLiteral("Sommer"));
    EXPECT_EQ(studio->artInput.fileTitle, QStringLiteral("  Sommer  "));
    EXPECT_EQ(studio->artInput.localCopy, bytes) << "a PNG is kept as it is";
    // The hash belongs to the opened bytes and not to the JPEG guide, so the same file is
    // recognised later, whichever way it comes in.
    EXPECT_EQ(studio->artInput.fileHash, PictureImport::importHash(bytes));
    EXPECT_TRUE(studio->busy.isEmpty());

    runTask(studio->saveOriginal());
    ASSERT_EQ(studio->state.pictures.size(), 1);
    // A copy, because the import and the saves below work on the list again.
    const Picture kept = studio->state.pictures.first();
    EXPECT_EQ(kept.title, QStringLiteral("Sommer"));
    EXPECT_EQ(kept.group, QStringLiteral("Eigene"));
    EXPECT_EQ(kept.credit, QStringLiteral("Eigene Datei"));
    EXPECT_EQ(kept.importHash, PictureImport::importHash(bytes));
    EXPECT_EQ(kept.date, referenceSeconds(clock->now()));
    EXPECT_EQ(studio->state.current, kept.id);
    EXPECT_EQ(studio->route().kind, Route::Case::home);
    EXPECT_FALSE(studio->planned) << "the draft ends";
    EXPECT_EQ(studio->message, QStringLiteral("Bild lokal gespeichert."));
    QFile file(files().url(kept));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(files().read(), studio->state);

    // The same file again, and a file that came in through a folder, are found, not stored.
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("aus Ordner.png")), png(4));
    runTask(studio->importFolder(QUrl::fromLocalFile(folder.path())));
    // The first content came in by opening, the second through the folder. Both have to be found
    // by hash under a new file name.
    for (const QByteArray& again : {bytes, png(4)}) {
        const QStringList filesBefore = stored();
        openFile(put(QStringLiteral("nochmal.png"), again));
        runTask(studio->saveOriginal());
        EXPECT_EQ(studio->message, QStringLiteral("Das Bild ist bereits gespeichert."));
        EXPECT_EQ(studio->state.showing().importHash, PictureImport::importHash(again));
        EXPECT_EQ(stored(), filesBefore);
        EXPECT_EQ(studio->route().kind, Route::Case::home);
    }
}

// A failure is shown wherever the user is now; a picture is dropped.
TEST_F(IntakeTest, OpeningAFileAfterLeavingTheScreen) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 size; // a file of this size instead of the bytes
        QString problem;
    };
    // 41,943,040 is 40 * 1024 * 1024. A file over the limit gets a text of its own and not the one
    // for unreadable pictures.
    const Case cases[] = {
        {"40 MiB", {}, 41'943'040, QStringLiteral("Bitte wähle eine Bilddatei bis 32 MB.")},
        {"not a picture", QByteArrayLiteral("kein Bild"), 0, unreadable},
        {"a JPEG cut short", PictureFixtures::cutShortJpeg(), 0, unreadable},
        {"a picture", png(8), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(QStringLiteral("datei.jpg"), c.bytes);
        if (c.size > 0)
            QFile::resize(path, c.size);
        studio->show(Route::Case::add);
        // The screen changes before the outcome is known. Failures still appear on the home
        // screen, unlike those of a paste, while the good picture opens no draft and leaves no
        // text.
        leaveWhenBusy();
        openFile(path);
        EXPECT_EQ(studio->route().kind, Route::Case::home);
        EXPECT_EQ(studio->problem, c.problem);
        EXPECT_TRUE(studio->busy.isEmpty());
        EXPECT_FALSE(studio->planned);
    }
}

TEST_F(IntakeTest, KeepingAPastedPicture) {
    struct Case {
        const char* name;
        QString pasteName;
        QString group;
        std::optional<TextSet> filter;
        QString title;
        QString groupKept;
        QString notice;
    };
    // The collection holds one picture, so an unnamed draft becomes "Bild 2". The typed name is
    // trimmed, and " berge" finds the existing "Berge" despite its space and lower case. In the
    // last case the filter hides "Reisen", and the notice says so.
    const Case cases[] = {
        {"plain", QString(), QString(), std::nullopt, QStringLiteral("Bild 2"),
         QStringLiteral("Eigene"), QStringLiteral("Bild lokal gespeichert.")},
        {"typed name into an existing collection", QStringLiteral("  Am Meer "),
         QStringLiteral(" berge"), TextSet{QStringLiteral("Berge")}, QStringLiteral("Am Meer"),
         QStringLiteral("Berge"), QStringLiteral("Bild lokal gespeichert.")},
        {"collection deselected", QString(), QStringLiteral("Reisen"),
         TextSet{QStringLiteral("Berge")}, QStringLiteral("Bild 2"), QStringLiteral("Reisen"),
         QStringLiteral("Gespeichert in «Reisen». Diese Sammlung ist abgewählt.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState before = CollectionState::empty();
        before.pictures = {picture(QStringLiteral("alt"), QStringLiteral("Berge"))};
        before.current = QStringLiteral("alt");
        before.preferences.categories = c.filter;
        reopen(before);
        studio->show(Route::Case::home);
        clipboard->fill().setData(QStringLiteral("image/png"), png(5));
        ASSERT_TRUE(paste());
        // Copied now, because saving ends the draft that holds the guide.
        const QByteArray guide = *studio->artInput.guide->data();
        studio->artInput.pasteName = c.pasteName;
        studio->artInput.group = c.group;

        runTask(studio->saveOriginal());
        ASSERT_EQ(studio->state.pictures.size(), 2);
        const Picture kept = studio->state.pictures.first();
        EXPECT_EQ(kept.title, c.title);
        EXPECT_EQ(kept.group, c.groupKept);
        // A paste has no file bytes of its own, as localCopy stays empty, so the guide is what
        // gets stored and hashed.
        EXPECT_EQ(kept.importHash, PictureImport::importHash(guide)) << "the guide is kept";
        EXPECT_EQ(studio->message, c.notice);
        // In the last case the new picture lies outside the filter, so another one has to be
        // shown.
        EXPECT_TRUE(studio->state.inSelection(studio->state.showing()))
            << "the shown picture stays in the selection";
    }
}

TEST_F(IntakeTest, KeepingIsRefusedSilentlyWithoutADraftOrWhenReadOnly) {
    // Read-only: an opened file is refused, as it could only be kept; the paste still opens
    // the draft, keeping it does nothing.
    writeBytes("kein JSON");
    studio = open();
    ASSERT_TRUE(studio->readOnly());
    studio->show(Route::Case::add);
    // The text left by opening the damaged store, which the refused file must not replace.
    const QString refusal = studio->problem;
    openFile(put(QStringLiteral("Sommer.png"), png()));
    EXPECT_EQ(studio->route().kind, Route::Case::add);
    EXPECT_FALSE(studio->planned);
    EXPECT_EQ(studio->problem, refusal);
    clipboard->fill().setData(QStringLiteral("image/png"), png());
    ASSERT_TRUE(paste());
    EXPECT_EQ(studio->route().kind, Route::Case::render);
    const QString problem = studio->problem;
    runTask(studio->saveOriginal());
    EXPECT_TRUE(studio->state.pictures.isEmpty());
    EXPECT_EQ(studio->route().kind, Route::Case::render);
    EXPECT_TRUE(stored().isEmpty());

    EXPECT_EQ(studio->problem, problem) << "no message of its own";

    // No draft: the creation screen of a saved picture.
    ASSERT_TRUE(QFile::remove(storePath()));
    // With the damaged store removed the studio can write again, so the missing draft is the one
    // reason left for doing nothing.
    studio = open();
    studio->show(Route::Case::render);
    runTask(studio->saveOriginal());
    EXPECT_TRUE(studio->state.pictures.isEmpty());
    EXPECT_TRUE(studio->message.isEmpty());
}

TEST_F(IntakeTest, KeepingAPictureThatLiesInTheTrashStoresItAgain) {
    const QByteArray bytes = png(6);
    CollectionState before = CollectionState::empty();
    Picture deleted = picture(QStringLiteral("weg"));
    // The trash holds the same content. A folder import skips such a file as known, but keeping a
    // single picture stores it under a new id.
    deleted.importHash = PictureImport::importHash(bytes);
    before.removed = QList<RemovedPicture>{{deleted, 0, false}};
    reopen(before);
    openFile(put(QStringLiteral("zurück.png"), bytes));
    runTask(studio->saveOriginal());
    ASSERT_EQ(studio->state.pictures.size(), 1);
    EXPECT_NE(studio->state.pictures.first().id, QStringLiteral("weg"));
    EXPECT_EQ(studio->message, QStringLiteral("Bild lokal gespeichert."));
}

TEST_F(IntakeTest, AFailedSaveOfTheKeptPictureLeavesNoTrace) {
    CollectionState before = CollectionState::empty();
    before.pictures = {picture(QStringLiteral("alt"))};
    reopen(before);
    // The draft is opened while the store is intact. A folder takes the place of the store
    // afterwards, so the failure hits the save alone.
    openFile(put(QStringLiteral("neu.png"), png(7)));
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_TRUE(QDir().mkdir(storePath()));
    const CollectionState stateBefore = studio->state;
    // Lists the whole pictures folder, so a file written before the store failed has to be removed
    // again.
    const QStringList filesBefore = stored();

    runTask(studio->saveOriginal());
    EXPECT_EQ(studio->state, stateBefore);
    EXPECT_EQ(stored(), filesBefore);
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
    EXPECT_EQ(studio->route().kind, Route::Case::render) << "the draft stays";
}

// Up to 32 MB hashed and written with a sync: off the GUI thread, under the lock, and never left
// behind unrecorded when the controller goes meanwhile (the application quits).
TEST_F(IntakeTest, KeepingWritesThePictureInTheBackground) {
    for (const bool quits : {false, true}) {
        SCOPED_TRACE(quits ? "quitting meanwhile" : "waiting for it");
        // Both rounds need an empty profile: the first stores a picture, and the second checks
        // that the folder is empty.
        QDir(root()).removeRecursively();
        studio = open();
        openFile(put(QStringLiteral("neu.png"), png(8)));
        // 16 MB to hash and write: work that can't be done before the call returns.
        studio->artInput.localCopy = png(8) + QByteArray(16 << 20, 'x');
        // The old hash belongs to the bytes just replaced, so it is cleared and has to be worked
        // out anew.
        studio->artInput.fileHash = std::nullopt;

        // Started but not awaited, so the checks below see the time between the press and the end
        // of the writing.
        auto saving = studio->saveOriginal();
        EXPECT_TRUE(studio->state.pictures.isEmpty()) << "stored before the event loop ran";
        EXPECT_EQ(studio->busy, QStringLiteral("Bild wird gespeichert …"));
        // The second press finds busy set by the first and returns without storing anything.
        runTask(studio->saveOriginal());
        if (quits) {
            // The studio goes while the save is under way. No store names the picture then, so its
            // file must not remain, whether finished or halfway.
            studio.reset();
            EXPECT_TRUE(stored().isEmpty()) << stored().join(u',').toStdString();
            continue;
        }
        runTask(std::move(saving));
        EXPECT_EQ(studio->state.pictures.size(), 1) << "a second press while writing adds none";
        EXPECT_EQ(stored().size(), 1);
        EXPECT_TRUE(studio->busy.isEmpty());
        EXPECT_EQ(studio->message, QStringLiteral("Bild lokal gespeichert."));
    }
}

TEST_F(IntakeTest, ExamplesFillOnlyAnEmptyCollection) {
    studio->useExamples();
    EXPECT_EQ(studio->state.pictures, Catalog::examples());
    EXPECT_EQ(studio->state.current, Catalog::examples().first().id);
    ASSERT_TRUE(studio->state.trail);
    EXPECT_EQ(studio->route().kind, Route::Case::collections);
    EXPECT_EQ(files().read().pictures, Catalog::examples());

    struct Case {
        const char* name;
        std::function<void(CollectionState&)> arrange;
    };
    // The trash counts too: a collection whose pictures have been deleted isn't empty in this
    // sense.
    const Case cases[] = {
        {"a picture in the collection",
         [](CollectionState& s) { s.pictures = {picture(QStringLiteral("a"))}; }},
        {"a picture in the trash",
         [](CollectionState& s) {
             s.removed = QList<RemovedPicture>{{picture(QStringLiteral("a")), 0, false}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState before = CollectionState::empty();
        c.arrange(before);
        reopen(before);
        studio->useExamples();
        EXPECT_EQ(studio->state.pictures, before.pictures);
        // A refused call doesn't lead to the collections screen either.
        EXPECT_EQ(studio->route().kind, Route::Case::home);
    }
}

TEST_F(IntakeTest, ExamplesAreTakenBackWhenSavingFails) {
    // A folder in the place of the store makes the save fail. The studio is already open by now,
    // so its opening isn't affected.
    QDir().mkpath(storePath());
    studio->useExamples();
    // State and store have to agree, so examples that couldn't be saved don't stay in memory.
    EXPECT_TRUE(studio->state.pictures.isEmpty());
    EXPECT_EQ(studio->route().kind, Route::Case::home);
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
}
