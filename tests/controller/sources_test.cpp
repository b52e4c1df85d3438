/*
 * Checks how a new choice of AI sources and a new picture name get from a draft into the
 * collection. In both cases one call opens a screen, the test edits the draft in pendingSources or
 * renameDraft, and a second call accepts it. An accepted draft leads back to the settings, while
 * an empty choice or a blank name keeps its screen. Each studio made by with() starts on the
 * settings, so the route shows which of the two happened.
 */
#include "studio_fixture.h"

namespace {

const QString newChoice =
    QStringLiteral("Neue Bildauswahl. Bitte Wechsel erneut aktivieren.");

CollectionState library(Rotation mode, bool daily) {
    CollectionState stored = CollectionState::empty();
    stored.pictures = {picture(QStringLiteral("a")), picture(QStringLiteral("b")),
                       picture(QStringLiteral("c"))};
    stored.current = QStringLiteral("a");
    stored.preferences.mode = mode;
    stored.preferences.daily = daily;
    stored.preferences.hasKey = true;
    // A stored source list is needed here: opening an AI mode with the daily change on and no such
    // list pauses the change, and the rows that expect it to stay on would fail before
    // acceptSources had any part in it.
    stored.preferences.sourceIDs = TextSet{QStringLiteral("a")};
    return stored;
}

} // namespace

class SourcesTest : public StudioTest {
protected:
    std::unique_ptr<Studio> with(const CollectionState& stored) {
        QFile::remove(storePath());
        writeStore(stored);
        auto opened = open();
        // The settings become the screen that the sources and rename screens return to.
        opened->show(Route::Case::settings);
        return opened;
    }
};

TEST_F(SourcesTest, OpeningLeavesDeletedPicturesOut) {
    CollectionState stored = library(Rotation::generated, false);
    // "gone" was deleted after it was chosen.
    stored.preferences.sourceIDs->insert(QStringLiteral("gone"));
    auto studio = with(stored);
    studio->chooseSources();
    // The draft starts from the stored choice reduced to pictures that still exist, so {a, gone}
    // becomes {a}.
    EXPECT_EQ(studio->pendingSources, TextSet{QStringLiteral("a")});
    EXPECT_EQ(studio->route(), Route(Route::Case::sources));
}

TEST_F(SourcesTest, AcceptingStoresTheChoiceAndPausesAnAIChange) {
    struct Case {
        const char* name;
        Rotation mode;
        bool daily;
        TextSet pending;
        std::optional<TextSet> stored; // nothing: unchanged, nothing written
        bool dailyAfter;
        QString message;
        Route::Case route;
        bool busy = false;
    };
    const TextSet a{QStringLiteral("a")};
    const TextSet bc{QStringLiteral("b"), QStringLiteral("c")};
    // The daily change is switched off, with a message, when three things meet: the choice
    // differs, the mode uses AI and the change was on. Going from {a} to {b, c} does this for
    // generated and mix, but not for originals. A draft of {gone} has no picture left and counts
    // as empty, so it is refused.
    const Case cases[] = {
        {"the same choice again", Rotation::generated, true, a, std::nullopt, true, {},
         Route::Case::settings},
        {"a new choice in an AI mode", Rotation::generated, true, bc, bc, false, newChoice,
         Route::Case::settings},
        {"a new choice while alternating", Rotation::mix, true, bc, bc, false, newChoice,
         Route::Case::settings},
        {"a new choice of a picture change", Rotation::originals, true, bc, bc, true, {},
         Route::Case::settings},
        {"a new choice with the change off", Rotation::generated, false, bc, bc, false, {},
         Route::Case::settings},
        {"nothing left", Rotation::generated, true, TextSet{QStringLiteral("gone")},
         std::nullopt, true, {}, Route::Case::sources},
        {"while busy", Rotation::generated, true, bc, std::nullopt, true, {},
         Route::Case::sources, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = with(library(c.mode, c.daily));
        studio->chooseSources();
        // Taken after chooseSources, so the comparison below covers acceptSources alone.
        const QByteArray before = storeBytes();
        studio->pendingSources = c.pending;
        // Set once the sources screen is open, so that acceptSources is the call that meets the
        // busy state.
        if (c.busy)
            studio->busy = QStringLiteral("Am Tapeziere …");

        studio->acceptSources();
        EXPECT_EQ(studio->state.preferences.daily, c.dailyAfter);
        EXPECT_EQ(studio->message, c.message);
        EXPECT_EQ(studio->route(), Route(c.route));
        if (c.stored) {
            EXPECT_EQ(files().read().preferences.sourceIDs, c.stored);
        } else {
            EXPECT_EQ(storeBytes(), before);
        }
    }
}

TEST_F(SourcesTest, AFailedSaveKeepsTheScreenAndTheOldChoice) {
    auto studio = with(library(Rotation::generated, true));
    studio->chooseSources();
    studio->pendingSources = TextSet{QStringLiteral("b")};
    // Accepting {b} would change both the sources and the daily flag, so the whole preferences are
    // compared and not just the sources.
    const Preferences before = studio->state.preferences;
    breakStore();
    studio->acceptSources();
    EXPECT_EQ(studio->state.preferences, before);
    EXPECT_EQ(studio->route(), Route(Route::Case::sources));
}

TEST_F(SourcesTest, RenamingTrimsRefusesAndRespectsAReadOnlyStore) {
    struct Case {
        const char* name;
        QString typed;
        QString title;
        QString problem;
        bool leaves;
    };
    // Trimming comes before the test for a single line: the line break at the end of "  Abendrot
    // \n" is cut off and the name is accepted, while the one inside "Abend\nrot" remains and is
    // refused.
    const Case cases[] = {
        {"blanks around", QStringLiteral("  Abendrot \n"), QStringLiteral("Abendrot"), {}, true},
        {"blank", QStringLiteral("   "), QStringLiteral("a"),
         QStringLiteral("Bitte gib einen Namen ein."), false},
        {"two lines", QStringLiteral("Abend\nrot"), QStringLiteral("a"),
         QStringLiteral("Bitte verwende eine einzelne Zeile."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = with(library(Rotation::originals, false));
        studio->beginRename(RenameItem::picture(QStringLiteral("a")));
        ASSERT_EQ(studio->renameDraft, QStringLiteral("a"));
        studio->renameDraft = c.typed;

        studio->finishRename();
        EXPECT_EQ(studio->state.pictures.first().title, c.title);
        EXPECT_EQ(studio->problem, c.problem);
        EXPECT_EQ(studio->route().kind, c.leaves ? Route::Case::settings : Route::Case::rename);
        if (!c.leaves) {
            EXPECT_EQ(studio->renameDraft, c.typed) << "the typed text stays";
        }
    }

    // The unreadable bytes make the studio read-only and leave it without the test's pictures, so
    // the library is put in by hand. Otherwise there would be no picture "a" to rename and the
    // refusal would prove nothing.
    writeBytes(QByteArrayLiteral("kaputt"));
    auto readOnly = open();
    readOnly->state = library(Rotation::originals, false);
    readOnly->beginRename(RenameItem::picture(QStringLiteral("a")));
    readOnly->renameDraft = QStringLiteral("Neu");
    readOnly->finishRename();
    EXPECT_EQ(readOnly->state.pictures.first().title, QStringLiteral("a"));
    EXPECT_EQ(readOnly->problem,
              QStringLiteral("Die Sammlung ist schreibgeschützt. Prüfe Brisel.json."));
}

TEST_F(SourcesTest, RenameDoesNotStartWhileBusyOrForAMissingPicture) {
    auto studio = with(library(Rotation::originals, false));
    studio->beginRename(RenameItem::picture(QStringLiteral("gone")));
    EXPECT_EQ(studio->route(), Route(Route::Case::settings));
    studio->busy = QStringLiteral("Am Tapeziere …");
    studio->beginRename(RenameItem::picture(QStringLiteral("a")));
    EXPECT_EQ(studio->route(), Route(Route::Case::settings));
}
