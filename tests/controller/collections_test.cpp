/*
 * Checks how collections are listed, chosen, limited to a month and assigned to pictures. A test
 * usually writes a state to the store, opens a controller on it, makes the calls and compares the
 * state in memory, in places also the stored one. Time comes from the fixture's clock, which
 * SetUp() puts on Zurich time, because the month's end is judged by local date. Some tests finish
 * by breaking the store and expect the next change to be undone.
 */
#include "studio_fixture.h"

#include <QTimeZone>

namespace {

const QTimeZone zurich("Europe/Zurich");

// The first picture becomes the shown one; an empty list leaves the current id empty.
CollectionState groups(const QList<std::pair<QString, QString>>& idAndGroup) {
    CollectionState stored = CollectionState::empty();
    for (const auto& [id, group] : idAndGroup)
        stored.pictures.append(picture(id, group));
    stored.current = stored.pictures.isEmpty() ? QString() : stored.pictures.first().id;
    return stored;
}

TextSet names(std::initializer_list<const char*> list) {
    TextSet set;
    for (const char* name : list)
        set.insert(QString::fromUtf8(name));
    return set;
}

} // namespace

class CollectionsTest : public StudioTest {
protected:
    void SetUp() override { clock->setTimeZone(zurich); }

    std::unique_ptr<Studio> with(const CollectionState& stored) {
        writeStore(stored);
        return open();
    }

    // Assigning a new controller destroys the old one only after the new one is open, so in the
    // loops below both exist for a moment.
    std::unique_ptr<Studio> studio;
};

// Letter case is ignored and digits compare as numbers, so 2 comes before 10. No picture belongs
// to the last name; it is listed only because the filter holds it.
TEST_F(CollectionsTest, NamesAreListedInFileManagerOrderWithFilterNamesKept) {
    CollectionState stored = groups({{QStringLiteral("a"), QStringLiteral("Bild 10")},
                                     {QStringLiteral("b"), QStringLiteral("bild 2")},
                                     {QStringLiteral("c"), QStringLiteral("Alpen")}});
    stored.preferences.categories = names({"Gelöscht"});
    studio = with(stored);
    EXPECT_EQ(studio->categoryNames(),
              (QList<QString>{QStringLiteral("Alpen"), QStringLiteral("bild 2"),
                              QStringLiteral("Bild 10"), QStringLiteral("Gelöscht")}));
}

TEST_F(CollectionsTest, CanonicalGroupFindsTheExistingSpelling) {
    studio = with(groups({{QStringLiteral("a"), QStringLiteral("Berge")}}));
    const QString fifty(50, QLatin1Char('x'));
    // In turn: trimmed and matched without regard to case, blank replaced by the default name, cut
    // to 40 characters, and a new name that is only trimmed.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  bERGE \n"), QStringLiteral("Berge")},
        {QStringLiteral(" \t "), QStringLiteral("Eigene")},
        {fifty, fifty.left(40)},
        {QStringLiteral(" Meer "), QStringLiteral("Meer")},
    };
    for (const auto& [typed, canonical] : cases)
        EXPECT_EQ(studio->canonicalGroup(typed), canonical) << typed.toStdString();
}

TEST_F(CollectionsTest, FilterTitleCountsTheChoiceAndNamesTheLimit) {
    struct Case {
        std::optional<TextSet> chosen;
        bool limited;
        QString title;
    };
    // No filter and an empty set both read as all collections. A single choice is named, two are
    // counted, and the limit adds its suffix to either form.
    const Case cases[] = {
        {std::nullopt, false, QStringLiteral("Alle Sammlungen")},
        {TextSet(), true, QStringLiteral("Alle Sammlungen · bis Monatsende")},
        {names({"Berge"}), true, QStringLiteral("Berge · bis Monatsende")},
        {names({"Berge", "Meer"}), false, QStringLiteral("2 Sammlungen")},
    };
    studio = open();
    for (const Case& c : cases) {
        studio->state.preferences.categories = c.chosen;
        studio->state.preferences.untilMonth =
            c.limited ? std::optional(QStringLiteral("2026-03")) : std::nullopt;
        EXPECT_EQ(studio->filterTitle(), c.title);
    }
}

TEST_F(CollectionsTest, PickingTogglesACollectionOnlyOnTheBoard) {
    studio = with(groups({{QStringLiteral("a"), QStringLiteral("Berge")},
                          {QStringLiteral("b"), QStringLiteral("Meer")}}));
    studio->pickCollection(QStringLiteral("Meer"));
    EXPECT_EQ(studio->state.preferences.categories, std::nullopt) << "not on the board";

    // Called without a picture this opens the board; with one, as in the tests below, it opens the
    // assignment screen.
    studio->chooseCategories(std::nullopt);
    ASSERT_EQ(studio->route(), Route(Route::Case::collections));
    struct Step {
        std::optional<QString> name;
        TextSet after;
        QString shown;
    };
    // The steps build on each other. Choosing Meer drops the shown picture a, so b takes its
    // place; adding Berge keeps b, which still fits; removing Meer drops b and brings back a.
    // Picking nothing empties the set, which means all collections, so a stays.
    const Step steps[] = {
        {QStringLiteral("Meer"), names({"Meer"}), QStringLiteral("b")},
        {QStringLiteral("Wüste"), names({"Meer"}), QStringLiteral("b")}, // no such collection
        {QStringLiteral("Berge"), names({"Berge", "Meer"}), QStringLiteral("b")},
        {QStringLiteral("Meer"), names({"Berge"}), QStringLiteral("a")},
        {std::nullopt, TextSet(), QStringLiteral("a")},
    };
    for (const Step& step : steps) {
        studio->pickCollection(step.name);
        EXPECT_EQ(studio->state.preferences.categories, step.after);
        EXPECT_EQ(studio->state.current, step.shown) << "the shown picture moves into the choice";
        EXPECT_EQ(studio->state.preferences.collectionPlayback, true);
    }
    EXPECT_EQ(files().read().preferences.categories, TextSet());

    breakStore();
    // The whole state is compared, so a failed save may leave no partial change behind.
    const CollectionState before = studio->state;
    studio->pickCollection(QStringLiteral("Meer"));
    EXPECT_EQ(studio->state, before);
}

TEST_F(CollectionsTest, TheMonthEndLimitReturnsToTheChoiceItStartedFrom) {
    struct Case {
        const char* name;
        bool fromBoard;
        std::optional<TextSet> after;
        // Switched on again later from the board, with another choice: the limit runs on.
        bool setAgain = false;
    };
    // A limit begun on the board returns to the choice held at that moment, Berge; one begun in
    // the settings returns to all collections. In the third case the second switch-on must not
    // overwrite what the first one remembered, so the result is still the empty set.
    const Case cases[] = {
        {"from the board", true, names({"Berge"})},
        {"from the settings", false, TextSet()},
        {"from the settings, again from the board", false, TextSet(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the path whether it is a directory or a file, so that each case starts without a
        // store.
        QDir(storePath()).removeRecursively();
        QFile::remove(storePath());
        CollectionState stored = groups({{QStringLiteral("a"), QStringLiteral("Berge")},
                                         {QStringLiteral("b"), QStringLiteral("Meer")}});
        stored.preferences.categories = names({"Berge"});
        // 31 March, 23:30 in Zurich: still March there, already April nowhere.
        clock->set(QDateTime(QDate(2026, 3, 31), QTime(23, 30), zurich));
        studio = with(stored);
        if (c.fromBoard)
            studio->chooseCategories(std::nullopt);
        studio->limitSelection(true, clock->now());
        studio->pickCollection(QStringLiteral("Meer"));
        studio->pickCollection(QStringLiteral("Berge"));
        if (c.setAgain) {
            studio->chooseCategories(std::nullopt);
            studio->limitSelection(true, clock->now());
        }
        EXPECT_EQ(studio->state.preferences.untilMonth, QStringLiteral("2026-03"));

        // A clock set back keeps the limit; the first moment of April in Zurich ends it, though
        // it is still March in UTC.
        studio->expireFilter(QDateTime(QDate(2026, 2, 20), QTime(9, 0), zurich));
        EXPECT_EQ(studio->state.preferences.untilMonth, QStringLiteral("2026-03"));
        const QDateTime april = QDateTime(QDate(2026, 4, 1), QTime(0, 0), zurich);
        // Zurich is two hours ahead of UTC by then, so its midnight is 22:00 on 31 March. The
        // assertion makes sure that the moment chosen really tells the local month from the UTC
        // one.
        ASSERT_EQ(april.toUTC().date().month(), 3);
        studio->expireFilter(april);
        EXPECT_EQ(studio->state.preferences.untilMonth, std::nullopt);
        EXPECT_EQ(studio->state.preferences.categoriesBeforeMonth, std::nullopt);
        EXPECT_EQ(studio->state.preferences.categories, c.after);
        EXPECT_EQ(files().read().preferences.categories, c.after);
    }
}

TEST_F(CollectionsTest, SwitchingTheLimitOffKeepsTheChoice) {
    CollectionState stored = groups({{QStringLiteral("a"), QStringLiteral("Berge")}});
    stored.preferences.categories = names({"Berge"});
    stored.preferences.untilMonth = QStringLiteral("2026-03");
    // The remembered choice differs from the current one, so the test would notice if switching
    // off went back to it as the month's end does.
    stored.preferences.categoriesBeforeMonth = TextSet();
    studio = with(stored);
    studio->limitSelection(false, clock->now());
    EXPECT_EQ(studio->state.preferences.categories, names({"Berge"}));
    EXPECT_EQ(studio->state.preferences.untilMonth, std::nullopt);
    EXPECT_EQ(studio->state.preferences.categoriesBeforeMonth, std::nullopt);

    breakStore();
    studio->limitSelection(true, clock->now());
    EXPECT_EQ(studio->state.preferences.untilMonth, std::nullopt) << "put back after the save";
}

TEST_F(CollectionsTest, AssigningAPictureMovesItAndGoesBack) {
    struct Case {
        const char* name;
        QString typed;
        std::optional<QString> draft;
        std::optional<QString> group; // nothing: the assignment does nothing
    };
    // Typed text wins over the chosen draft unless it is blank, and it is matched to an existing
    // spelling first, so mEER joins Meer. With neither, the picture stays in Berge and the screen
    // stays open.
    const Case cases[] = {
        {"an existing collection", {}, QStringLiteral("Meer"), QStringLiteral("Meer")},
        {"a new name wins", QStringLiteral("  Wüste "), QStringLiteral("Meer"),
         QStringLiteral("Wüste")},
        {"a new name in other letter case", QStringLiteral("mEER"), std::nullopt,
         QStringLiteral("Meer")},
        {"blank and nothing chosen", QStringLiteral("  "), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio = with(groups({{QStringLiteral("a"), QStringLiteral("Berge")},
                              {QStringLiteral("b"), QStringLiteral("Meer")}}));
        studio->chooseCategories(studio->state.pictures.first());
        ASSERT_EQ(studio->route(), Route(Route::Case::categories));
        EXPECT_EQ(studio->groupingDraft, QStringLiteral("Berge"));
        studio->customGroup = c.typed;
        studio->groupingDraft = c.draft;

        studio->commitCategories();
        EXPECT_EQ(studio->state.pictures.first().group, c.group.value_or(QStringLiteral("Berge")));
        EXPECT_EQ(studio->route(),
                  Route(c.group ? Route::Case::home : Route::Case::categories));
    }
}

// Picture a is shown and moves to Meer, outside the chosen Berge. That leaves b as the only match:
// it becomes the shown picture, and one picture is too few for a daily change.
TEST_F(CollectionsTest, AssigningOutOfTheChoiceMovesTheShownPictureAndHintsAtTooFew) {
    CollectionState stored = groups({{QStringLiteral("a"), QStringLiteral("Berge")},
                                     {QStringLiteral("b"), QStringLiteral("Berge")},
                                     {QStringLiteral("c"), QStringLiteral("Meer")}});
    stored.preferences.categories = names({"Berge"});
    // Only a running daily change waits for more pictures.
    for (const bool daily : {false, true}) {
        SCOPED_TRACE(daily ? "daily change on" : "daily change off");
        QFile::remove(storePath());
        stored.preferences.daily = daily;
        studio = with(stored);
        studio->chooseCategories(studio->state.pictures.first());
        studio->customGroup = QStringLiteral("Meer");

        studio->commitCategories();
        EXPECT_EQ(studio->state.current, QStringLiteral("b"));
        EXPECT_EQ(studio->message,
                  daily ? QStringLiteral("Zu wenige Bilder in dieser Auswahl. Der Wechsel wartet.")
                        : QString());
    }

    // Continues with the controller of the last round, where b is the picture still in Berge. The
    // store breaks only after the screen is open, so the failure hits the assignment alone.
    studio->chooseCategories(studio->state.pictures[1]);
    studio->customGroup = QStringLiteral("Wüste");
    breakStore();
    const CollectionState before = studio->state;
    studio->commitCategories();
    EXPECT_EQ(studio->state, before);
    EXPECT_EQ(studio->route(), Route(Route::Case::categories)) << "the screen stays";
}
