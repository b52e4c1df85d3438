/*
 * Drives Studio::importFolder over real files in temporary directories and checks what the user
 * sees and what lands on disk. A test fills a source folder, sets up the studio through fresh(),
 * reopen() or the fixture's own opening, runs the import, then compares the studio's texts, route
 * and state with the profile's store and pictures folder. Studio and classifier are shared fixture
 * state, so a test that needs another stored collection has to write it before the studio is
 * opened. File contents come from png(), where equal numbers mean duplicates and different numbers
 * mean new pictures.
 */
#include "model/local_path.h"
#include "model/photo.h"
#include "model/picture_import.h"
#include "model/topic.h"
#include "model/visual_hint.h"
#include "studio_fixture.h"
#include "support/gated_classifier.h"
#include "support/picture_fixtures.h"
#include "support/pump_until.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <cstdio>
#include <unistd.h>

namespace {

const QString nothingToImport = QStringLiteral(
    "In diesem Ordner sind keine unterstützten Bilder. Unterordner werden ausgelassen.");
const QString allKnown = QStringLiteral("Diese Bilder sind bereits in Halvea.");
// Begins with a space because the expected texts append it directly to the summary sentence.
const QString hint =
    QStringLiteral(" Wähle «Alle» in den Sammlungen, um alle neuen Bilder zu sehen.");

// A distinct small picture for each number.
QByteArray png(int number) {
    // The size argument keeps the pictures apart, since the colour repeats: 0 and 64 both give red
    // 0 (64 * 20 = 1280, a multiple of 256) but sizes 4 and 68. The bytes must come out the same
    // on every call, because tests call png() again to get the expected content or hash.
    return PictureFixtures::encoded(
        PictureFixtures::bands(4 + number, 3, {Qt::red, QColor(number * 20 % 256, 90, 30)}), "png");
}

QStringList titles(const QList<Picture>& pictures) {
    QStringList list;
    for (const Picture& picture : pictures)
        list.append(picture.title);
    return list;
}

} // namespace

class ImportTest : public OpenedStudioTest {
protected:
    // Held by pointer so that fresh() can swap in a new directory; destroying the old object
    // removes its directory from disk.
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();

    // Replaces a file of the same name. The bytes are on disk on return, because the local QFile
    // closes itself. A failed ASSERT leaves only this helper, so the test goes on, marked as
    // failed.
    void put(const QString& name, const QByteArray& bytes) {
        QFile file(folder->filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Callers check the results on the next line, so this must not return before the import has
    // ended.
    void import() { runTask(studio->importFolder(QUrl::fromLocalFile(folder->path()))); }

    // The files in the profile's pictures folder.
    QStringList stored() const {
        // QDir sorts by name and leaves out hidden files. A folder that does not exist yields an
        // empty list, just like an empty one.
        return QDir(root() + QStringLiteral("/Bilder")).entryList(QDir::Files);
    }

    // An empty folder to import and an empty profile, with the classifier given.
    void fresh(QList<ImageLabel> labels = {}) {
        folder = std::make_unique<QTemporaryDir>();
        QDir(root()).removeRecursively();
        // Replaced before open() so that the new studio works with these labels, and with a call
        // count that starts again for each case of a table.
        classifier = std::make_shared<FakeClassifier>(std::move(labels));
        studio = open();
    }

    // Reopens the profile on a stored collection.
    void reopen(const CollectionState& stored) {
        // The store has to be on disk before open() reads it. The parameter hides the stored()
        // method inside this body.
        writeStore(stored);
        studio = open();
    }
};

TEST_F(ImportTest, AFolderWithoutPicturesChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(QTemporaryDir&)> fill;
    };
    const Case cases[] = {
        {"empty", [](QTemporaryDir&) {}},
        {"sub-folders only",
         [](QTemporaryDir& dir) {
             QDir(dir.path()).mkdir(QStringLiteral("Ferien"));
             // A directory with a picture's suffix: the kind of entry has to count, not the name
             // alone.
             QDir(dir.path()).mkdir(QStringLiteral("Ordner.jpg"));
         }},
        {"unsupported files only",
         [](QTemporaryDir& dir) {
             QFile text(dir.filePath(QStringLiteral("liste.txt")));
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             // Holds a valid PNG, so the leading dot is the one reason to leave it out.
             QFile hidden(dir.filePath(QStringLiteral(".versteckt.png")));
             ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
             hidden.write(png(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        c.fill(dir);
        runTask(studio->importFolder(QUrl::fromLocalFile(dir.path())));
        EXPECT_EQ(studio->problem, nothingToImport);
        EXPECT_TRUE(studio->state.pictures.isEmpty());
        EXPECT_TRUE(studio->busy.isEmpty());
        EXPECT_TRUE(storeBytes().isEmpty()) << "nothing is saved";
    }
}

TEST_F(ImportTest, AFolderThatCannotBeListedReportsWhy) {
    // QUrl treats only the file scheme as local, so this address has no path that could be listed.
    runTask(studio->importFolder(QUrl(QStringLiteral("smb://server/fotos"))));
    EXPECT_EQ(studio->problem, QStringLiteral("Wähle einen lokalen Ordner."));
    EXPECT_TRUE(studio->busy.isEmpty());
}

// The names tell number-aware order from plain text order: "b 9" has to come before "b 10",
// although "1" sorts before "9" as a character. The newly imported pictures then stand before the
// one already there.
TEST_F(ImportTest, AddsNewPicturesInFolderOrderInFrontAndShowsTheFirst) {
    CollectionState before = CollectionState::empty();
    before.pictures = {picture(QStringLiteral("alt"))};
    before.current = QStringLiteral("alt");
    reopen(before);
    put(QStringLiteral("b 10.png"), png(1));
    put(QStringLiteral("b 9.png"), png(2));
    const QByteArray webp =
        PictureFixtures::encoded(PictureFixtures::bands(8, 6, {Qt::green}), "webp");
    put(QStringLiteral("b 11.webp"), webp);
    // Leaves the home screen first; otherwise the later check for home would hold without the
    // import changing the route.
    studio->show(Route::Case::add);
    // Sets the clock so that the import date can be compared exactly.
    clock->set(QDateTime(QDate(2026, 5, 1), QTime(8, 0), QTimeZone::utc()));

    import();

    const QList<Picture>& pictures = studio->state.pictures;
    EXPECT_EQ(titles(pictures), (QStringList{QStringLiteral("b 9"), QStringLiteral("b 10"),
                                             QStringLiteral("b 11"), QStringLiteral("alt")}));
    EXPECT_EQ(studio->state.current, pictures.first().id);
    EXPECT_EQ(studio->route().kind, Route::Case::home);
    EXPECT_EQ(studio->message, QStringLiteral("3 Bilder lokal gespeichert."));
    EXPECT_EQ(files().read(), studio->state) << "saved once at the end";

    const Picture& first = pictures.first();
    EXPECT_EQ(first.credit, QStringLiteral("Eigene Datei"));
    EXPECT_EQ(first.group, QStringLiteral("Eigene"));
    EXPECT_EQ(first.type, Picture::Origin::original);
    EXPECT_TRUE(first.rotate);
    EXPECT_FALSE(first.loved);
    EXPECT_EQ(first.date, referenceSeconds(clock->now()));
    EXPECT_EQ(first.importHash, PictureImport::importHash(png(2)));
    EXPECT_EQ(first.profile, std::nullopt);
    // The id must be an upper-case UUID without braces. Text that is not a UUID parses to the null
    // UUID and comes back as zeros, so it fails the comparison.
    EXPECT_EQ(QUuid::fromString(first.id).toString(QUuid::WithoutBraces).toUpper(), first.id);
    QFile file(files().url(first));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png(2)) << "a PNG is stored as it is";

    const Picture& third = pictures.at(2);
    // A hash of the remade JPEG would not match the WebP when the same folder is imported again.
    EXPECT_EQ(third.importHash, PictureImport::importHash(webp)) << "the hash of the file as read";
    QFile remade(files().url(third));
    ASSERT_TRUE(remade.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Photo::hasJpegSignature(remade.readAll())) << "a WebP is stored as a JPEG";
}

// A name from another system's encoding: 0xE9 is "é" in Latin-1 and no UTF-8 at all. Such a
// file opens only under its own bytes, from a folder and as a single file.
TEST_F(ImportTest, ANameThatIsNotUtf8IsImportedUnderItsOwnBytes) {
    // Built as bytes, since a QString cannot carry this name through UTF-8 and back.
    const QByteArray latin1 = QFile::encodeName(folder->path()) + "/caf\xe9.png";
    {
        // The block closes the file before the import reads it.
        QFile file;
        // fopen takes the raw bytes as the name; AutoCloseHandle makes the QFile close that handle
        // too.
        ASSERT_TRUE(file.open(::fopen(latin1.constData(), "wb"), QIODevice::WriteOnly,
                              QFileDevice::AutoCloseHandle));
        file.write(png(1));
    }
    put(QStringLiteral("tee.png"), png(2));

    import();
    EXPECT_EQ(studio->message, QStringLiteral("2 Bilder lokal gespeichert."));
    EXPECT_EQ(studio->state.pictures.size(), 2);

    studio->show(Route::Case::add);
    runTask(studio->prepareFile(LocalPath::url(latin1)));
    EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
    EXPECT_EQ(studio->artInput.localCopy, png(1));
    // QTemporaryDir can't remove it by a name it can't spell.
    ::unlink(latin1.constData());
}

TEST_F(ImportTest, ShowsOneProgressTextPerFile) {
    put(QStringLiteral("a.png"), png(1));
    put(QStringLiteral("b.png"), png(2));
    QStringList texts;
    // The signal may fire several times with the same text, so repeats in a row are recorded once.
    // The empty string at the end of the expected list is `busy` being cleared.
    QObject::connect(studio.get(), &Studio::changed, [&] {
        if (texts.isEmpty() || texts.last() != studio->busy)
            texts.append(studio->busy);
    });
    import();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Ordner wird gelesen …"),
                                  QStringLiteral("Bild 1 von 2 …"),
                                  QStringLiteral("Bild 2 von 2 …"), QString()}));
}

// Four files, two new: the copy of a.png matches a picture from this same run, and png(3) matches
// one in the trash. Hence two saved and two skipped.
TEST_F(ImportTest, KnownContentIsSkippedWithoutDecoding) {
    CollectionState before = CollectionState::empty();
    Picture deleted = picture(QStringLiteral("weg"));
    deleted.importHash = PictureImport::importHash(png(3));
    before.removed = QList<RemovedPicture>{{deleted, 0, false}};
    reopen(before);
    put(QStringLiteral("a.png"), png(1));
    // The "z" sorts the copy behind a.png, so the original is met first and gives the title.
    put(QStringLiteral("z Kopie von a.png"), png(1));
    put(QStringLiteral("b.png"), png(2));
    put(QStringLiteral("c aus dem Papierkorb.png"), png(3));

    import();
    EXPECT_EQ(titles(studio->state.pictures),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(studio->message, QStringLiteral("2 Bilder lokal gespeichert. 2 übersprungen."));
    // Both new names are neutral, so each costs one call to the classifier; a skipped file that
    // got that far would raise the count.
    EXPECT_EQ(classifier->calls(), 2) << "a duplicate is never decoded";
    EXPECT_EQ(stored().size(), 2);

    // The same folder again adds nothing, saves nothing and stays on the screen.
    studio->show(Route::Case::add);
    const QByteArray saved = storeBytes();
    const CollectionState after = studio->state;
    import();
    EXPECT_EQ(studio->message, allKnown);
    EXPECT_EQ(studio->route().kind, Route::Case::add);
    EXPECT_EQ(studio->state, after);
    EXPECT_EQ(storeBytes(), saved);
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(ImportTest, SummaryCountsSkippedFilesAndHintsAtHiddenOnes) {
    const QString eigene = QStringLiteral("Eigene");
    struct Case {
        const char* name;
        int fresh;        // new pictures with a neutral name (collection "Eigene")
        int city;         // new pictures named after a topic (collection "Neon")
        bool duplicate;   // one file identical to a new one
        bool oversize;    // one file over 32 MiB
        bool emptyBefore; // nothing in the collection before
        QString text;
    };
    // In the first case five files lead to three saved and two skipped: the duplicate and the
    // oversize file share one count. In the third, 3 + 2 = 5 are saved, and the hint follows
    // because two of them fall outside the selection.
    const Case cases[] = {
        {"three new, a duplicate and an oversize file", 3, 0, true, true, false,
         QStringLiteral("3 Bilder lokal gespeichert. 2 übersprungen.")},
        {"exactly one", 1, 0, false, false, false, QStringLiteral("1 Bild lokal gespeichert.")},
        {"two of five outside the selection", 3, 2, false, false, false,
         QStringLiteral("5 Bilder lokal gespeichert.") + hint},
        {"all outside the selection of an empty collection", 0, 2, false, false, true,
         QStringLiteral("2 Bilder lokal gespeichert.") + hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the profile for each case; pictures of the case before would otherwise count as
        // known. This is the fixture's method, not the case's number of the same name.
        fresh();
        CollectionState before = CollectionState::empty();
        if (!c.emptyBefore) {
            before.pictures = {picture(QStringLiteral("alt"), eigene)};
            before.current = QStringLiteral("alt");
        }
        // Selects "Eigene" alone, which hides the pictures filed under "Neon" and calls for the
        // hint.
        before.preferences.categories = TextSet{eigene};
        reopen(before);
        for (int i = 0; i < c.fresh; ++i)
            put(QStringLiteral("foto %1.png").arg(i), png(i));
        // Numbers from 10 up keep these contents apart from the neutral files, which use 0 to 2.
        for (int i = 0; i < c.city; ++i)
            put(QStringLiteral("Tokio %1.png").arg(i), png(10 + i));
        if (c.duplicate)
            put(QStringLiteral("zweimal.png"), png(0));
        if (c.oversize) {
            QFile large(folder->filePath(QStringLiteral("riesig.jpg")));
            ASSERT_TRUE(large.open(QIODevice::WriteOnly));
            // One byte over the limit: 32 * 1024 * 1024 = 33,554,432. resize() reaches that length
            // without writing the content.
            ASSERT_TRUE(large.resize(33'554'433));
        }

        import();
        EXPECT_EQ(studio->message, c.text);
        // The stored current picture itself: showing() would fall back to the first anyway.
        const std::optional<Picture> shown = studio->state.picture(studio->state.current);
        // Ends the test here, before an empty optional is dereferenced below.
        ASSERT_TRUE(shown) << "no current picture";
        if (c.fresh > 0) {
            EXPECT_EQ(shown->group, eigene) << "the first visible new picture is shown";
            EXPECT_EQ(shown->title, QStringLiteral("foto 0"));
        } else {
            EXPECT_EQ(shown->title, QStringLiteral("Tokio 0")) << "the first new one anyway";
        }
    }
}

// Of five files one is already known and four fail, and the text counts the four alone. With
// nothing added, the result goes to `problem` instead of `message`, and neither store nor folder
// changes.
TEST_F(ImportTest, NothingNewButFailuresIsAProblem) {
    CollectionState before = CollectionState::empty();
    before.pictures = {picture(QStringLiteral("alt"))};
    before.pictures.first().importHash = PictureImport::importHash(png(1));
    reopen(before);
    studio->show(Route::Case::add);
    put(QStringLiteral("bekannt.png"), png(1));
    // Starts like a JPEG, so a look at the signature does not find the fault.
    put(QStringLiteral("kaputt.jpg"), QByteArrayLiteral("\xff\xd8\xff kein Bild"));
    put(QStringLiteral("abgeschnitten.jpg"), PictureFixtures::cutShortJpeg());
    // Whole, so only decoding it finds the fault; its twin is no duplicate of a picture that was
    // never added, but a failure of its own.
    const QByteArray undecodable = PictureFixtures::withStartMarkerInLastRows(
        PictureFixtures::encoded(PictureFixtures::bands(64, 48, {Qt::red, Qt::blue}), "jpeg"));
    put(QStringLiteral("defekt.jpg"), undecodable);
    put(QStringLiteral("defekt Kopie.jpg"), undecodable);
    const QByteArray saved = storeBytes();

    import();
    EXPECT_EQ(studio->problem, QStringLiteral("Keine neuen Bilder. 4 Dateien liessen sich nicht "
                                              "öffnen. Maximal 32 MB pro Bild."));
    EXPECT_EQ(studio->route().kind, Route::Case::add);
    EXPECT_EQ(storeBytes(), saved);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ImportTest, TitlesComeFromTheFileName) {
    struct Case {
        QString file;
        QString title;
    };
    // The phrase has 17 characters; five of them make 85, cut to 80. The expected title keeps 60,
    // which ends in "Sehr lang" and so has no trailing space for trimming to remove.
    const QString eighty = QString(QStringLiteral("Sehr langer Name ")).repeated(5).left(80);
    // A blank name falls back to "Bild", a long one is cut, and in the last only the final suffix
    // goes: ".v2" stays while the spaces around the name are dropped.
    const Case cases[] = {
        {QStringLiteral("   .png"), QStringLiteral("Bild")},
        {eighty + QStringLiteral(".png"), eighty.left(60)},
        {QStringLiteral("  Ferien 2024.v2 .png"), QStringLiteral("Ferien 2024.v2")},
    };
    // The cases share one collection and folder. Files of earlier rounds are skipped as known, and
    // the new picture goes in front, so first() is the one of this round.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].file.toStdString());
        put(cases[i].file, png(i));
        import();
        ASSERT_FALSE(studio->state.pictures.isEmpty());
        EXPECT_EQ(studio->state.pictures.first().title, cases[i].title);
    }
}

TEST_F(ImportTest, ATopicFromTheNameOrElseFromTheClassifierFilesThePicture) {
    const Topic::World neon = *Topic::world(QStringLiteral("tokio"));
    const Topic::World land = *Topic::world(QStringLiteral("mountain"));
    struct Case {
        const char* name;
        QString file;
        QList<ImageLabel> labels;
        std::optional<Topic::World> world;
        int classified;
    };
    // The first case offers a mountain label as well, yet expects no call: a keyword in the name
    // settles the topic before the classifier is asked. The last gets no labels and stays in
    // "Eigene" without a profile.
    const Case cases[] = {
        {"keyword in the name",
         QStringLiteral("Tokio bei Nacht.png"),
         {{QStringLiteral("mountain"), 0.9}},
         neon,
         0},
        {"neutral name, labels",
         QStringLiteral("IMG 0042.png"),
         {{QStringLiteral("mountain"), 0.9}},
         land,
         1},
        {"neutral name, no labels", QStringLiteral("IMG 0043.png"), {}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.labels);
        put(c.file, png(7));

        import();
        ASSERT_EQ(studio->state.pictures.size(), 1);
        const Picture& made = studio->state.pictures.first();
        EXPECT_EQ(classifier->calls(), c.classified);
        if (!c.world) {
            EXPECT_EQ(made.group, QStringLiteral("Eigene"));
            EXPECT_EQ(made.profile, std::nullopt);
            continue;
        }
        EXPECT_EQ(made.group, c.world->category);
        // The notes end with a hint made from the picture's own bytes, so it must be computed from
        // the same png(7) that was put in the folder.
        const Bildprofil expected{c.world->notes + QLatin1Char(' ') + VisualHint::make(png(7)),
                                  c.world->category, c.world->ideas, false};
        EXPECT_EQ(made.profile, expected);
    }
}

TEST_F(ImportTest, AFailedSaveLeavesTheCollectionAndThePicturesFolderAsBefore) {
    CollectionState before = CollectionState::empty();
    before.pictures = {picture(QStringLiteral("alt"))};
    before.current = QStringLiteral("alt");
    reopen(before);
    // The store turns into a folder: the next write fails, the pictures folder stays writable.
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_TRUE(QDir().mkdir(storePath()));
    // Taken after the store was replaced, so the comparison covers just what the import does.
    // Files written for a.png or b.png before the save failed must be gone again.
    const QStringList filesBefore = stored();
    const CollectionState stateBefore = studio->state;
    studio->show(Route::Case::add);
    put(QStringLiteral("a.png"), png(1));
    put(QStringLiteral("b.png"), png(2));

    import();
    EXPECT_EQ(studio->state, stateBefore);
    EXPECT_EQ(stored(), filesBefore);
    // Only the start is compared, as the rest of the text varies with the cause.
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
    EXPECT_TRUE(studio->message.isEmpty()) << "no summary";
    EXPECT_EQ(studio->route().kind, Route::Case::add);
    EXPECT_TRUE(studio->busy.isEmpty());
}

// The application quits (the controller goes, the import never resumes) with one picture
// stored and not yet recorded and the next one halfway.
TEST_F(ImportTest, QuittingDuringAnImportLeavesNoFileTheStoreDoesNotName) {
    CollectionState before = CollectionState::empty();
    before.pictures = {picture(QStringLiteral("alt"))};
    writeStore(before);
    // Gives the stored picture a real file, so the final comparison has one that must survive.
    writePictureFiles(before);
    // Holds the import at the classification of a picture until open() lets it go on, which makes
    // the halfway point repeatable.
    auto gated =
        std::make_shared<GatedClassifier>([](const QImage&) { return QList<ImageLabel>(); });
    Platform bundle = platform();
    bundle.classifier = gated;
    studio = std::make_unique<Studio>(files(), bundle);
    // The character code serves as the number: 'a' gives png(97), 'b' gives png(98), so the three
    // contents differ.
    for (const char* name : {"a.png", "b.png", "c.png"})
        put(QString::fromLatin1(name), png(int(name[0])));

    // Not run to its end with runTask(), because the controller has to go while the import is
    // still under way.
    auto importing = studio->importFolder(QUrl::fromLocalFile(folder->path()));
    gated->open();
    // The text for the second file shows that the first one is finished but, with saving left to
    // the end, not yet in the store.
    ASSERT_TRUE(pumpUntil([&] { return studio->busy == QStringLiteral("Bild 2 von 3 …"); }));
    // Whatever the second file is doing, its work ends; its result is never applied.
    gated->open(2);
    studio.reset();

    // Read from disk again, since the controller's state is gone. The store still names just the
    // old picture, so a file left over from a.png would make the lists differ.
    QStringList named;
    for (const Picture& kept : makeFiles(root()).read().pictures)
        named.append(kept.file);
    EXPECT_EQ(stored(), named);
}

TEST_F(ImportTest, DoesNothingWhileBusyOrReadOnly) {
    put(QStringLiteral("a.png"), png(1));
    // Set directly to stand for another job; the import must neither start nor clear a text that
    // is not its own.
    studio->busy = QStringLiteral("Am Tapeziere …");
    import();
    EXPECT_TRUE(studio->state.pictures.isEmpty());
    EXPECT_EQ(studio->busy, QStringLiteral("Am Tapeziere …"));

    // A store that is not valid JSON makes the studio open read-only.
    writeBytes("kein JSON");
    studio = open();
    ASSERT_TRUE(studio->readOnly());
    // Opening has already set its own problem text, and the refused import must not overwrite it.
    const QString problem = studio->problem;
    import();
    EXPECT_TRUE(studio->state.pictures.isEmpty());
    EXPECT_TRUE(studio->busy.isEmpty());
    EXPECT_EQ(studio->problem, problem);
    EXPECT_TRUE(stored().isEmpty());
}
