/*
 * Checks what save and reconcile leave in memory and on disk. A successful save is read back
 * through a new Files object. A failed one must return false and replace the notice with a problem
 * text, while the changed state stays in memory. The reconcile tests start without a store file,
 * so the file's existence afterwards tells whether anything was saved.
 */
#include "studio_fixture.h"

#include <QSignalSpy>

namespace {

const QString failedPrefix = QStringLiteral("Speichern fehlgeschlagen. ");

} // namespace

using SavingTest = StudioTest;

TEST_F(SavingTest, SaveWritesTheStateAndReturnsTrue) {
    auto studio = open();
    studio->state.pictures = {picture(QStringLiteral("a"))};
    studio->state.preferences.minute = 510;

    EXPECT_TRUE(studio->save());
    const CollectionState onDisk = files().read();
    EXPECT_EQ(onDisk.pictures, studio->state.pictures);
    EXPECT_EQ(onDisk.preferences.minute, 510);
    EXPECT_TRUE(studio->problem.isEmpty());
}

TEST_F(SavingTest, AStoreThatCannotBeWrittenIsReportedAndKeptInMemory) {
    struct Case {
        const char* name;
        const char* dataDirectory;
        std::function<void(const QString& root)> block;
    };
    const Case cases[] = {
        {"the store file is a folder", "Brisel",
         [](const QString& folder) {
             ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Brisel.json")));
         }},
        {"the data directory lies under a regular file", "Datei/Brisel",
         [](const QString& folder) {
             // The parent of the data directory is a file, so nothing can be created below it.
             QFile file(QFileInfo(folder).absolutePath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("kein Ordner");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QString::fromUtf8(c.dataDirectory));
        Studio studio(makeFiles(folder), platform());
        ASSERT_FALSE(studio.readOnly());
        // The obstacle is put in place after opening, so the studio has started writable and the
        // failure is met by save itself, not by reading the store.
        c.block(folder);

        QSignalSpy changes(&studio, &Studio::changed);
        // Gives the failing save something to clear: afterwards both the text and the pending
        // notice must be gone.
        studio.notice(QStringLiteral("Gespeichert."));
        studio.state.preferences.minute = 600;

        EXPECT_FALSE(studio.save());
        EXPECT_TRUE(studio.problem.startsWith(failedPrefix)) << studio.problem.toStdString();
        EXPECT_GT(studio.problem.size(), failedPrefix.size())
            << "the system's description is missing";
        EXPECT_TRUE(studio.message.isEmpty());
        EXPECT_FALSE(studio.noticePending());
        EXPECT_EQ(studio.state.preferences.minute, 600);
        // The spy was connected before the notice was set, so signals from the notice count here
        // as well as those from the failed save.
        EXPECT_GE(changes.count(), 2);
    }
}

TEST_F(SavingTest, ReconcileSettlesOnlyAKnownEntryWithAnAmount) {
    const QUuid booked = QUuid::createUuid();
    struct Case {
        const char* name;
        std::optional<QUuid> id;
        std::optional<qint64> amount;
        qint64 expectedAmount;
        bool expectedEstimated;
        bool saved;
    };
    const Case cases[] = {
        {"known entry and amount", booked, 412, 412, false, true},
        {"no amount keeps the estimate", booked, std::nullopt, 900, true, false},
        {"no id", std::nullopt, 412, 900, true, false},
        {"unknown id", QUuid::createUuid(), 412, 900, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store path. Without this, the file saved by the first row would still
        // exist and the later rows, which expect no save, would fail.
        QFile::remove(storePath());
        auto studio = open();
        // Set in memory only, with 900 as an estimated amount. A matching id with 412 turns it
        // into a settled 412; a missing id, a missing amount or an unknown id leaves 900 and the
        // estimate flag.
        studio->state.charges = QList<CostEntry>{{booked, QStringLiteral("2026-03"), 900,
                                                  QStringLiteral("gpt-image-2.6-sunburst"), true}};

        studio->reconcile(c.id, c.amount);
        ASSERT_TRUE(studio->state.charges);
        EXPECT_EQ(studio->state.charges->first().amount, c.expectedAmount);
        EXPECT_EQ(studio->state.charges->first().estimated, c.expectedEstimated);
        EXPECT_EQ(QFileInfo::exists(storePath()), c.saved);
    }
}

TEST_F(SavingTest, ReconcileWithoutAnyChargesChangesNothing) {
    auto studio = open();
    studio->reconcile(QUuid::createUuid(), 10);
    // The list has to stay unset and not become an empty one.
    EXPECT_FALSE(studio->state.charges);
    EXPECT_FALSE(QFileInfo::exists(storePath()));
}
