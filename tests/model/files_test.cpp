/*
 * Runs Files against a temporary directory: reading and writing the store, taking the backup,
 * clearing leftovers, naming new pictures and copying examples in for the desktop. Tests plant
 * files with put(), call Files, then compare bytes with contents() and the list of paths with
 * tree(), so unwanted side effects show up as well as wrong results. Documents to refuse are made
 * from goldenStore by altering one fragment. The kind of exception matters throughout:
 * StoreFormatError for a broken document, NoteError for a message to the user, SystemError for a
 * fault of the file system.
 */
#include "model/files.h"
#include "model/store_json.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that can't be opened gives a marker text instead of an empty array, so a missing store
// can't pass for the empty document that RefusedDocumentsStayUntouched writes.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Creates the parent folders first, so a test can name a path in a folder that doesn't exist yet,
// and replaces what the file held. A failed ASSERT leaves only this function: the calling test is
// marked as failed but runs on.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every path below `folder`, to show that an operation created nothing.
QStringList tree(const QString& folder) {
    QStringList found;
    const QDir dir(folder);
    // Hidden entries are listed so that a leftover dot file counts too. Without NoDotAndDotDot the
    // recursion would follow "." back into the same folder.
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        found << entry.filePath();
        if (entry.isDir())
            found << tree(entry.filePath());
    }
    return found;
}

// Members are initialised in the order they are declared, so tmp has to come before root and
// assets, and these before files. Neither folder exists when a test begins; only the temporary
// directory around them does.
struct FilesTest : ::testing::Test {
    QTemporaryDir tmp;
    QString root = tmp.path() + QStringLiteral("/data/Brisel");
    QString assets = tmp.path() + QStringLiteral("/assets");
    Files files{root, assets, false, true};

    // The title is the one thing that differs between two of these states, so stores written from
    // different titles differ in their bytes and can be told apart in the backup.
    CollectionState withTitle(const QString& title) const {
        CollectionState state = CollectionState::empty();
        Picture p;
        p.id = QStringLiteral("p1");
        p.title = title;
        p.file = QStringLiteral("A.jpg");
        state.pictures = {p};
        return state;
    }
};

TEST_F(FilesTest, MissingStoreGivesStartingStateAndCreatesNothing) {
    // Without a store, either flag being true gives the empty state. With both false the
    // default-constructed state comes back, whose picture list has at least one example, as
    // ExamplesAreCopiedInForTheDesktop relies on.
    EXPECT_EQ(files.read(), CollectionState::empty());
    EXPECT_EQ(Files(root, assets, true, false).read(), CollectionState::empty());
    EXPECT_EQ(Files(root, assets, false, false).read(), CollectionState());
    // Reading must not even create the data folder.
    EXPECT_TRUE(tree(tmp.path()).isEmpty());
}

// The backup keeps the store as it was before the first save that found one. Here "zwei" copies
// "eins", "drei" leaves that copy alone, and once the backup is deleted "vier" copies "drei".
TEST_F(FilesTest, SavesTakeTheBackupOnce) {
    files.write(withTitle(QStringLiteral("eins")));
    EXPECT_TRUE(QFileInfo(files.picturesFolder()).isDir());
    EXPECT_TRUE(QFileInfo::exists(files.storeFile()));
    EXPECT_FALSE(QFileInfo::exists(files.backupFile())) << "no store to copy at the first save";
    const QByteArray first = contents(files.storeFile());

    files.write(withTitle(QStringLiteral("zwei")));
    EXPECT_EQ(contents(files.backupFile()), first);

    files.write(withTitle(QStringLiteral("drei")));
    EXPECT_EQ(contents(files.backupFile()), first);
    const QByteArray third = contents(files.storeFile());

    ASSERT_TRUE(QFile::remove(files.backupFile()));
    files.write(withTitle(QStringLiteral("vier")));
    EXPECT_EQ(contents(files.backupFile()), third);
    EXPECT_EQ(files.read(), withTitle(QStringLiteral("vier")));
    // Nothing but the store, the backup and the pictures folder; no temporary files left.
    EXPECT_EQ(tree(root).size(), 3);
}

// What saves killed halfway left beside the store, the backup and the desktop note goes at the
// start; nothing of another form, nor anything in the pictures folder, is touched.
TEST_F(FilesTest, StaleTemporariesOfTheStoreAndTheBackupAreRemoved) {
    // Two saves are needed: the first writes the store, the second also takes the backup, so both
    // real files stand beside the leftovers.
    files.write(withTitle(QStringLiteral("eins")));
    files.write(withTitle(QStringLiteral("zwei")));
    // A leftover is a known file name, a dot and exactly six letters or digits. AbCdE has five,
    // AbCdEfG seven, and Ab-dEf has a hyphen among its six. Brisel.jsonxAbCdEf has another
    // character where the dot belongs, which a pattern with an unescaped dot would let through.
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"Brisel.json.AbCdEf", true},      {"Brisel.json.x1Y2z3", true},
        {"Vor-1.9.json.QwErTy", true},     {"Brisel.json.AbCdE", false},
        {"Brisel.json.AbCdEfG", false},    {"Brisel.json.Ab-dEf", false},
        {"Brisel.json.bak", false},        {"Andere.json.AbCdEf", false},
        {"Hintergrund.json.Zx9Yw8", true}, {"Brisel.jsonxAbCdEf", false},
        {"Bilder/A.jpg.AbCdEf", false},
    };
    for (const auto& c : cases)
        put(root + u'/' + QString::fromUtf8(c.name), "halb");

    files.removeStaleTemporaries();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(root + u'/' + QString::fromUtf8(c.name)), !c.removed) << c.name;
    // The real files share their beginnings with the removed names, so the cleaning has to leave
    // both in place and the store readable.
    EXPECT_EQ(files.read(), withTitle(QStringLiteral("zwei")));
    EXPECT_TRUE(QFileInfo::exists(files.backupFile()));
}

// The planted store counts as an existing one, so the save copies it to the backup byte for byte.
// That the rewritten store equals it too shows that decoding and encoding lose nothing, down to
// the order of keys and the form of numbers.
TEST_F(FilesTest, GoldenStoreSurvivesReadAndWrite) {
    put(files.storeFile(), goldenStore);
    const CollectionState state = files.read();
    files.write(state);
    EXPECT_EQ(contents(files.backupFile()), goldenStore);
    EXPECT_EQ(contents(files.storeFile()), goldenStore);
    EXPECT_EQ(files.read(), state);
}

TEST_F(FilesTest, RefusedDocumentsStayUntouched) {
    // The cases keep bare pointers into uuid and deep, so both have to stay alive and unchanged
    // until the loop has ended.
    const QByteArray uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // Deep enough to exhaust the stack of a reader that goes one call deeper per level.
    const std::string deep =
        R"("usedDirections":)" + std::string(100000, '[') + std::string(100000, ']');
    // Numbers are judged by how they are written: 1439.0 and 2.5e1 are refused although their
    // values are whole. The range ends where a signed 64-bit integer does, so 9223372036854775808,
    // one above the largest, fails. The golden index 9007199254740993 is 2^53 + 1, which a double
    // can't hold, so reading integers through a double would change it.
    const struct {
        const char* from;
        const char* to;
        const char* fault; // part of the description; empty for the file-name note
    } cases[] = {
        {R"("batchAttempt":"2026-12-17"})", R"("batchAttempt":"2026-12-17")", "parse error"},
        {"", "[]", "document: expected an object"},
        {"", "null", "document: expected an object"},
        {"", "", "parse error"},
        {R"(,"nextIsAI":false})", "}", "preferences.nextIsAI: missing required key"},
        {R"("selected":["a","b"],)", "", "selected: missing required key"},
        {R"("title":"Weg")", R"("title":null)", "removed[0].picture.title: null in a required"},
        {R"("current":"p1")", R"("current":null)", "current: null in a required"},
        {R"("minute":1439)", R"("minute":"1439")",
         "preferences.minute: expected a whole number, found a string"},
        {R"("loved":true)", R"("loved":1)", "pictures[0].loved: expected a boolean"},
        {R"("date":-12.25)", R"("date":"2026-12-17")", "pictures[1].date: expected a number"},
        {R"("ideas":["Nebel","Sturm"])", R"("ideas":"Nebel")",
         "pictures[0].profile.ideas: expected an array"},
        {R"("usedPictures":["yoko","p1"])", R"("usedPictures":["yoko",1])",
         "usedPictures[1]: expected a string"},
        {R"("trail":{"ids":["yoko","p1"],"index":1})", R"("trail":["yoko"])",
         "trail: expected an object"},
        {R"("amount":1234)", R"("amount":12.5)",
         "charges[0].amount: expected a whole number, found a number with a fraction"},
        {R"("index":9007199254740993)", R"("index":9223372036854775808)",
         "removed[0].index: whole number out of the 64-bit range"},
        {R"("index":1})", R"("index":-9223372036854775809})",
         "trail.index: whole number out of the 64-bit range"},
        {R"("lastVariation":-5)", R"("lastVariation":1e19)",
         "lastVariation: whole number out of the 64-bit range"},
        {R"("minute":1439)", R"("minute":1439.0)",
         "preferences.minute: expected a whole number, found a number with a fraction"},
        {R"("monthlyCap":25)", R"("monthlyCap":2.5e1)", "preferences.monthlyCap: expected a whole"},
        {R"("type":"created")", R"("type":"Created")",
         "pictures[0].type: not one of the allowed values"},
        {R"("mode":"Abwechselnd")", R"("mode":"abwechselnd")",
         "preferences.mode: not one of the allowed"},
        {R"("googleChoice":"gemini-3.1-flash-image")", R"("googleChoice":"gemini-4")",
         "preferences.googleChoice: not one"},
        {R"("autoAnalysis":"openai")", R"("autoAnalysis":"OpenAI")",
         "preferences.autoAnalysis: not one"},
        {R"("usedDirections":["p1"])", deep.c_str(), "document: nested deeper than 512 levels"},
        {uuid.constData(), "0F8FAD5BD9CB469FA16570867728950E", "charges[0].id: not a UUID"},
        {uuid.constData(), "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "charges[0].id: not a UUID"},
        {R"("charge":"0F8FAD5B-D9CB-469F-A165-70867728950E")",
         R"("charge":"0F8FAD5B-D9CB-469F-A165-70867728950G")", "pendingBatch.charge: not a UUID"},
        {R"("file":"A1B2.jpg")", R"("file":"Bilder/A1B2.jpg")", ""},
        {R"("file":"A1B2.jpg")", R"("file":"../A1B2.jpg")", ""},
        {R"("file":"A1B2.jpg")", R"("file":".A1B2.jpg")", ""},
        {R"("file":"A1B2.jpg")", R"("file":"")", ""},
        {R"("file":"A1B2.jpg")", R"("file":"A1\nB2.jpg")", ""},
        {R"("file":"A1B2.jpg")", R"("file":"A1\u0000B2.jpg")", ""},
        {R"("file":"yoko.jpg")", R"("file":"yoko\u007f.jpg")", ""},
        {R"("file":"C3D4.png")", R"("file":"../../C3D4.png")", ""},
        {R"("file":"C3D4.png")", R"("file":"..")", ""},
        {R"("file":"C3D4.png")", R"("file":"sub/")", ""},
        {R"("file":"C3D4.png")", R"("file":"\u001fC3D4.png")", ""},
    };
    for (const auto& c : cases) {
        // An empty `from` stands for the whole document.
        const QByteArray document =
            *c.from ? replaced(goldenStore, c.from, c.to) : QByteArray(c.to);
        SCOPED_TRACE(document.toStdString());
        // A document equal to the golden one would mean that the case altered nothing and tests
        // nothing.
        ASSERT_NE(document, goldenStore);
        put(files.storeFile(), document);
        try {
            files.read();
            ADD_FAILURE() << "read a refused document";
        } catch (const StoreFormatError& error) {
            // Each text contains the empty one, so for a file-name case this check passes whatever
            // the description says. The comparison after it is what catches a format error where
            // the note was due; the other handler has the opposite check.
            EXPECT_TRUE(error.description.contains(QLatin1String(c.fault)))
                << error.description.toStdString();
            EXPECT_NE(*c.fault, '\0');
        } catch (const NoteError& note) {
            EXPECT_EQ(note.message,
                      QStringLiteral("Die Sammlung enthält einen ungültigen Dateinamen."));
            EXPECT_EQ(*c.fault, '\0');
        }
        EXPECT_EQ(contents(files.storeFile()), document);
        // A refused read leaves no backup, pictures folder or temporary file behind.
        EXPECT_EQ(tree(root), QStringList{files.storeFile()});
    }
}

TEST_F(FilesTest, ReadAppliesTheGoogleMigration) {
    CollectionState state = CollectionState::empty();
    state.preferences.daily = true;
    state.preferences.mode = Rotation::generated;
    state.preferences.googleFlash = true;
    // With the choice left unset, the model that comes back can only stem from the migration:
    // googleFlash alone leads to GoogleImageModel::two.
    state.preferences.googleChoice.reset();
    files.write(state);
    EXPECT_EQ(files.read().preferences.googleChoice, GoogleImageModel::two);

    // The earlier read returned a new value, so this state still has googleFlash set and no
    // choice. The model of the pending batch now outweighs the flag: the choice becomes pro and
    // the flag comes back false.
    state.pendingBatch = BatchOrder{QStringLiteral("batches/1"),
                                    QStringLiteral("p1"),
                                    QStringLiteral("2026-12-18"),
                                    QStringLiteral("gemini-3-pro-image"),
                                    {},
                                    {},
                                    {},
                                    {}};
    files.write(state);
    const Preferences read = files.read().preferences;
    EXPECT_EQ(read.googleChoice, GoogleImageModel::pro);
    EXPECT_EQ(read.googleFlash, false);
}

// A store that is there but can't be read is never taken for a missing one, and is never
// replaced. The tests run as root, so permissions can't show it; a folder in the file's place
// and a data directory under a regular file can.
TEST_F(FilesTest, UnreadableStoreIsNotMissing) {
    // Creates a folder at the path of the store file itself, so something is there but can't be
    // read as a file.
    ASSERT_TRUE(QDir().mkpath(files.storeFile()));
    put(tmp.path() + QStringLiteral("/plain"), "kein Ordner");
    const Files underFile(tmp.path() + QStringLiteral("/plain/Brisel"), assets, false, true);

    for (const Files& broken : {files, underFile}) {
        const QStringList before = tree(tmp.path());
        try {
            broken.read();
            ADD_FAILURE() << "read an unreadable store";
        } catch (const StoreFormatError&) {
            ADD_FAILURE() << "a file-system fault reported as a broken document";
        } catch (const SystemError& error) {
            EXPECT_FALSE(error.description.isEmpty());
            // The description must say something, but must not give away where the data lies.
            EXPECT_FALSE(error.description.contains(tmp.path())) << error.description.toStdString();
        }
        EXPECT_EQ(tree(tmp.path()), before);
        // Saving has to fail as well. Taking the unreadable store for a missing one would start an
        // empty collection in its place.
        EXPECT_THROW(broken.write(CollectionState::empty()), SystemError);
    }
    EXPECT_TRUE(QFileInfo(files.storeFile()).isDir());
    EXPECT_EQ(contents(tmp.path() + QStringLiteral("/plain")), "kein Ordner");
}

// When the backup can't be taken, the store is not written either.
TEST_F(FilesTest, FailedBackupKeepsTheStore) {
    files.write(withTitle(QStringLiteral("eins")));
    const QByteArray saved = contents(files.storeFile());
    // A link into a folder that doesn't exist. An existence check follows the link and finds no
    // backup, yet no file can be created through it, not even by root, so taking the backup fails.
    ASSERT_TRUE(
        QFile::link(tmp.path() + QStringLiteral("/nirgends/Vor-1.9.json"), files.backupFile()));
    EXPECT_THROW(files.write(withTitle(QStringLiteral("zwei"))), SystemError);
    EXPECT_EQ(contents(files.storeFile()), saved);
}

TEST_F(FilesTest, StoreNamesNewFilesByContent) {
    // A PNG is known by its whole eight-byte signature: the third case stops after seven bytes and
    // is named .jpg, like any other content here, the empty one included. The lengths are given
    // because the first text holds NUL bytes, at which a plain C string would end.
    const struct {
        QByteArray bytes;
        const char* suffix;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ".png"},
        {QByteArray("\xff\xd8\xff\xe0", 4), ".jpg"},
        {QByteArray("\x89PNG\r\n\x1a", 7), ".jpg"},
        {QByteArray(), ".jpg"},
    };
    QStringList names;
    for (const auto& c : cases) {
        const QString name = files.store(c.bytes);
        EXPECT_TRUE(name.endsWith(QLatin1String(c.suffix))) << name.toStdString();
        // 36 characters of an upper-case UUID with hyphens and four of suffix, dot included.
        EXPECT_EQ(name.size(), 40);
        EXPECT_EQ(name.left(36), name.left(36).toUpper());
        EXPECT_FALSE(QUuid::fromString(name.left(36)).isNull());
        EXPECT_EQ(contents(files.picturesFolder() + QLatin1Char('/') + name), c.bytes);
        names << name;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 4);
}

// The order of the calls matters. Before forDesktop() copies the example, url() points to the
// shipped file in the assets; afterwards it prefers the copy in the pictures folder.
TEST_F(FilesTest, ExamplesAreCopiedInForTheDesktop) {
    Picture example = CollectionState().pictures.first();
    put(assets + QLatin1Char('/') + example.file, "shipped");
    const QString inFolder = files.picturesFolder() + QLatin1Char('/') + example.file;

    EXPECT_EQ(files.url(example), assets + QLatin1Char('/') + example.file);
    EXPECT_EQ(files.forDesktop(example), inFolder);
    EXPECT_EQ(contents(inFolder), "shipped");
    EXPECT_EQ(files.url(example), inFolder);

    // A picture of type original is looked for in the pictures folder alone. url() gives that path
    // without needing the file to exist, while forDesktop() refuses with a note.
    Picture imported = example;
    imported.type = Picture::Origin::original;
    imported.file = QStringLiteral("weg.jpg");
    EXPECT_EQ(files.url(imported), files.picturesFolder() + QStringLiteral("/weg.jpg"));
    try {
        files.forDesktop(imported);
        ADD_FAILURE() << "a missing file given to the desktop";
    } catch (const NoteError& note) {
        EXPECT_EQ(note.message,
                  QStringLiteral("Diese Bilddatei fehlt. Bitte importiere sie erneut."));
    }

    // Still an example by type, but shipped nowhere: the copy fails as a fault of the file system
    // and must not leave an empty target file.
    Picture gone = example;
    gone.file = QStringLiteral("fehlt.jpg");
    EXPECT_THROW(files.forDesktop(gone), SystemError);
    EXPECT_FALSE(QFileInfo::exists(files.picturesFolder() + QStringLiteral("/fehlt.jpg")));
}

// Compares only paths and flags and calls neither read() nor write(), because base is the data
// location the platform reports and not a temporary directory.
TEST(FilesProduction, ProfilesLiveInTheDataLocation) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const Files normal = Files::production(false);
    const Files trial = Files::production(true);
    EXPECT_EQ(normal.root(), base + QStringLiteral("/Brisel"));
    EXPECT_EQ(trial.root(), base + QStringLiteral("/Brisel-Testprofil"));
    EXPECT_FALSE(normal.isTrial());
    EXPECT_TRUE(trial.isTrial());
    EXPECT_TRUE(normal.startEmpty());
    EXPECT_TRUE(trial.startEmpty());
    EXPECT_TRUE(normal.assets().endsWith(QLatin1String("/examples")));
}

} // namespace
