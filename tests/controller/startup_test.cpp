/*
 * Checks what opening a profile makes of the store it finds: missing, unreadable, or readable but
 * in need of a correction. Each test prepares the store, constructs a studio and compares its
 * state, its texts and the file on disk. The file shows how the corrections differ: a paused daily
 * change stays in memory until the next save, while an expired month limit is saved at once. An
 * unreadable store keeps its bytes even when save is called.
 */
#include "studio_fixture.h"

#include <QTest>

namespace {

const QString unreadable = QStringLiteral(
    "Die Sammlung konnte nicht gelesen werden. Deine Daten bleiben erhalten. Bitte prüfe "
    "Brisel.json.");
const QString paused = QStringLiteral(
    "KI-Wechsel pausiert. Wähle in den Einstellungen die Bilder für neue Varianten.");

CollectionState library(Rotation mode, bool daily, std::optional<TextSet> sources) {
    CollectionState stored = CollectionState::empty();
    stored.pictures = {picture(QStringLiteral("a")), picture(QStringLiteral("b"))};
    stored.current = QStringLiteral("a");
    stored.preferences.daily = daily;
    stored.preferences.mode = mode;
    // Passed on as an optional because an unset list and an empty one lead to different results at
    // startup.
    stored.preferences.sourceIDs = std::move(sources);
    return stored;
}

} // namespace

using StartupTest = StudioTest;

TEST_F(StartupTest, MissingStoreGivesAFreshWritableProfileAndWritesNothing) {
    auto studio = open();

    EXPECT_FALSE(studio->readOnly());
    EXPECT_EQ(studio->state, CollectionState::empty());
    EXPECT_TRUE(studio->problem.isEmpty());
    EXPECT_TRUE(studio->message.isEmpty());
    EXPECT_EQ(studio->route(), Route(Route::Case::home));
    EXPECT_TRUE(studio->online);
    EXPECT_FALSE(QFileInfo::exists(root())) << "reading created the data directory";

    // The data directory did not exist up to here, so this save has to create it along with the
    // file.
    EXPECT_TRUE(studio->save());
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
}

TEST_F(StartupTest, UnreadableStoreRunsReadOnlyAndNeverTouchesTheFile) {
    // The three fail at different depths: the first is not JSON, the second is JSON but a list at
    // the top, and the third is well formed but holds a picture path with "..". That one bad entry
    // is enough to refuse the whole store.
    const QList<QByteArray> stores = {
        QByteArrayLiteral("{ das ist kein JSON"),
        QByteArrayLiteral("[1, 2, 3]"),
        // A file name that leaves the pictures folder.
        QByteArrayLiteral(
            R"({"pictures":[{"id":"a","title":"a","credit":"","file":"../a.jpg",)"
            R"("group":"g","type":"original","loved":false,"rotate":true,"date":0}]})"),
    };
    for (const QByteArray& bytes : stores) {
        SCOPED_TRACE(bytes.constData());
        writeBytes(bytes);
        auto studio = open();

        EXPECT_TRUE(studio->readOnly());
        EXPECT_EQ(studio->state.pictures, CollectionState::empty().pictures);
        EXPECT_EQ(studio->problem, unreadable);

        // A changed value gives save something to write, so unchanged bytes afterwards mean that
        // it was refused. The problem text also changes, from the one about reading to the one
        // about write protection.
        studio->state.preferences.minute = 480;
        EXPECT_FALSE(studio->save());
        EXPECT_EQ(studio->problem,
                  QStringLiteral("Die Sammlung ist schreibgeschützt. Prüfe Brisel.json."));
        EXPECT_EQ(storeBytes(), bytes);
        EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/Vor-1.9.json")));
    }
}

TEST_F(StartupTest, DailyChangeInAnAIModeWithoutSourcesIsPaused) {
    struct Case {
        const char* name;
        Rotation mode;
        bool daily;
        std::optional<TextSet> sources;
        bool pausedAtStart;
    };
    // The pause needs the daily change on, an AI mode and a source list that is unset. An empty
    // list does not trigger it, so only the row pairs without the list expect a pause.
    const Case cases[] = {
        {"new AI pictures, no source key", Rotation::generated, true, std::nullopt, true},
        {"alternating, no source key", Rotation::mix, true, std::nullopt, true},
        {"new AI pictures, empty source list", Rotation::generated, true, TextSet{}, false},
        {"alternating, one source", Rotation::mix, true, TextSet{QStringLiteral("a")}, false},
        {"stored pictures, no source key", Rotation::originals, true, std::nullopt, false},
        {"daily change off", Rotation::generated, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore(library(c.mode, c.daily, c.sources));
        const QByteArray before = storeBytes();
        auto studio = open();

        EXPECT_FALSE(studio->readOnly());
        // For the first row this is true && !true, so the change must be off. For the last it is
        // off already and has to stay off, with no message.
        EXPECT_EQ(studio->state.preferences.daily, c.daily && !c.pausedAtStart);
        EXPECT_EQ(studio->message, c.pausedAtStart ? paused : QString());
        // The pause reaches the store with the next save, not before.
        EXPECT_EQ(storeBytes(), before);
        EXPECT_FALSE(studio->noticePending());
    }
}

TEST_F(StartupTest, PauseMessageHasNoClearingTimer) {
    writeStore(library(Rotation::generated, true, std::nullopt));
    auto studio = open();
    ASSERT_EQ(studio->message, paused);

    EXPECT_FALSE(studio->noticePending());

    // No timer is pending for this text, so it takes an explicit call to remove it.
    studio->clearIssue();
    EXPECT_TRUE(studio->message.isEmpty());
}

TEST_F(StartupTest, TrailIsRestoredToTheShownPicture) {
    CollectionState stored = library(Rotation::originals, false, std::nullopt);
    stored.current = QStringLiteral("gone");
    // Both the current picture and the trail name a picture that is not in the library. Opening
    // falls back to the first one, "a", and the trail has to end with it too.
    stored.trail = PictureTrail{{QStringLiteral("gone")}, 0};
    writeStore(stored);

    auto studio = open();
    EXPECT_EQ(studio->state.current, QStringLiteral("a"));
    ASSERT_TRUE(studio->state.trail);
    EXPECT_EQ(studio->state.trail->ids.last(), QStringLiteral("a"));
}

TEST_F(StartupTest, ExpiredMonthEndLimitEndsAndIsSaved) {
    struct Case {
        const char* name;
        QString untilMonth;
        std::optional<TextSet> before;
        std::optional<TextSet> categoriesAfter;
        bool ended;
    };
    const TextSet tal{QStringLiteral("Tal")};
    const TextSet berge{QStringLiteral("Berge")};
    // The clock stands in March 2026.
    const Case cases[] = {
        {"limit of last month", QStringLiteral("2026-02"), berge, berge, true},
        {"limit set from all collections", QStringLiteral("2025-12"), TextSet{}, TextSet{}, true},
        {"limit of this month", QStringLiteral("2026-03"), berge, tal, false},
        {"clock set back before the limit", QStringLiteral("2026-04"), berge, tal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionState stored = library(Rotation::originals, false, std::nullopt);
        stored.pictures.append(picture(QStringLiteral("t"), QStringLiteral("Tal")));
        // "t" fits the filter "Tal" that is in force while the limit runs. Once the filter goes
        // back to "Berge" it falls outside, and the first picture in "Berge", "a", has to take its
        // place.
        stored.current = QStringLiteral("t");
        stored.preferences.categories = tal;
        stored.preferences.categoriesBeforeMonth = c.before;
        stored.preferences.untilMonth = c.untilMonth;
        writeStore(stored);

        auto studio = open();
        const Preferences& prefs = studio->state.preferences;
        EXPECT_EQ(prefs.categories, c.categoriesAfter);
        // The month and the remembered filter belong together: both are cleared when the limit
        // ends and both stay while it runs.
        EXPECT_EQ(prefs.untilMonth.has_value(), !c.ended);
        EXPECT_EQ(prefs.categoriesBeforeMonth.has_value(), !c.ended);
        if (c.ended && c.categoriesAfter == berge) {
            EXPECT_EQ(studio->state.current, QStringLiteral("a"))
                << "shown picture left the filter";
        }

        // Ending the limit saved; a limit still running wrote nothing.
        const CollectionState onDisk = files().read();
        EXPECT_EQ(onDisk.preferences.untilMonth.has_value(), !c.ended);
    }
}
