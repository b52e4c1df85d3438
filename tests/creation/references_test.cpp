/*
 * Checks how reference pictures are offered for a draft, ticked and attached to it.
 * chooseReferences moves from the draft to the picker and fills selectedExamples from the draft's
 * examples; toggleReference edits only that list of ids. confirmReferences writes the ticks back
 * to artInput.examples and returns to the draft, whereas goBack leaves the draft as it was. The
 * tests change studio state directly between these calls, because the conditions are checked again
 * at each step.
 */
#include "creation_fixture.h"

using namespace CreationFixture;

namespace {

// A draft of g (Berge) sent to Google's newest model, in a library of g, a (Meer), b (Berge),
// c (Meer, refused) and d (Wald).
class ReferencesTest : public OpenedStudioTest {
protected:
    void SetUp() override {
        OpenedStudioTest::SetUp();
        Preferences& prefs = studio->state.preferences;
        prefs.selectedProvider = ImageProvider::google;
        prefs.googleChoice = GoogleImageModel::three;
        prefs.hasGoogleKey = true;
        // Only the first element names its type; the braced pairs after it take that type over.
        // The order matters: the expected lists below keep it within the leading collection and
        // among the rest.
        for (const auto& [id, group] :
             {std::pair{"g", "Berge"}, {"a", "Meer"}, {"b", "Berge"}, {"c", "Meer"}, {"d", "Wald"}})
            studio->state.pictures.append(
                picture(QString::fromLatin1(id), QString::fromLatin1(group)));
        // Index 3 is c. Being refused does not keep it out of the offer, so it appears in the
        // expected lists of the first test.
        studio->state.pictures[3].disliked = true;
        openDraft(*studio, studio->state.pictures.first());
    }

    // The lookup is dereferenced unchecked, so the id must be in the library. The result is a copy
    // and does not follow later changes there.
    Picture stored(const char* id) const { return *studio->state.picture(QString::fromLatin1(id)); }
};

} // namespace

TEST_F(ReferencesTest, TheDraftsCollectionComesFirstAndASavedGuideIsNeverOffered) {
    // g is the guide and is left out. b shares its collection and leads; a, c and d follow in
    // library order.
    EXPECT_EQ(idsOf(studio->referenceOptions()), ids({"b", "a", "c", "d"}));

    // A pasted guide is no library picture, so g is offered again. The draft still belongs to
    // Berge, so g and b lead.
    studio->artInput.guide = PictureGuide::pasted(madePicture());
    EXPECT_EQ(idsOf(studio->referenceOptions()), ids({"g", "b", "a", "c", "d"}));

    // The leading collection comes from the draft's group and needs no guide: with Meer, a and c
    // move ahead of g, b and d.
    studio->artInput.group = QStringLiteral("Meer");
    studio->artInput.guide = std::nullopt;
    EXPECT_EQ(idsOf(studio->referenceOptions()), ids({"a", "c", "g", "b", "d"}));
}

TEST_F(ReferencesTest, ThePickerOpensOnlyForGooglesNewestModelWithSomethingToOffer) {
    struct Row {
        const char* name;
        std::function<void(Studio&)> arrange;
        bool opens;
    };
    const Row rows[] = {
        {"Google's newest model", [](Studio&) {}, true},
        {"OpenAI selected",
         [](Studio& s) {
             s.state.preferences.selectedProvider = ImageProvider::openAI;
             // The key flag is set so that a missing OpenAI key cannot be what keeps the picker
             // shut.
             s.state.preferences.hasKey = true;
         },
         false},
        {"Google's pro model",
         [](Studio& s) { s.state.preferences.googleChoice = GoogleImageModel::pro; }, false},
        {"Google's older model",
         [](Studio& s) { s.state.preferences.googleChoice = GoogleImageModel::two; }, false},
        {"this draft goes to OpenAI",
         [](Studio& s) {
             s.state.preferences.hasKey = true;
             // The selected provider is still Google here; the choice for this one draft outweighs
             // it.
             s.oneTimeProvider = ImageProvider::openAI;
         },
         false},
        {"a mix", [](Studio& s) { s.artInput.mixPool = QList<QString>{QStringLiteral("g")}; },
         false},
        {"busy", [](Studio& s) { s.busy = QStringLiteral("Am Tapeziere …"); }, false},
        {"another screen", [](Studio& s) { s.show(Route::Case::settings); }, false},
        {"nothing besides the guide",
         [](Studio& s) { s.state.pictures = {s.state.pictures.first()}; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp runs once per test by itself, so the loop repeats it to give each row the starting
        // draft instead of what the previous row left.
        SetUp();
        studio->artInput.examples = {stored("d")};
        const Route before = studio->route();
        row.arrange(*studio);
        // Read after arranging, because the settings row changes the route itself and would never
        // match the earlier one.
        const Route arranged = studio->route();

        studio->chooseReferences();
        if (row.opens) {
            EXPECT_EQ(studio->route(), Route(Route::Case::references));
            EXPECT_EQ(studio->selectedExamples, ids({"d"}));
            EXPECT_EQ(studio->path().last(), before) << "the draft waits below";
        } else {
            EXPECT_EQ(studio->route(), arranged);
            EXPECT_TRUE(studio->selectedExamples.isEmpty());
        }
    }
}

TEST_F(ReferencesTest, TicksKeepTheirOrderAndStopAtTwo) {
    studio->chooseReferences();
    // The steps build on each other. Unticking a turns a, b into b, which frees a place, so d is
    // now accepted and gives b, d.
    const struct {
        const char* id;
        QList<QString> ticked;
    } steps[] = {
        {"a", ids({"a"})},      {"b", ids({"a", "b"})},
        {"d", ids({"a", "b"})}, // a third is ignored
        {"a", ids({"b"})},      {"d", ids({"b", "d"})},
        {"g", ids({"b", "d"})}, // the guide is not offered
        {"z", ids({"b", "d"})},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        studio->toggleReference(QString::fromLatin1(step.id));
        EXPECT_EQ(studio->selectedExamples, step.ticked);
    }

    studio->busy = QStringLiteral("Am Tapeziere …");
    // b is ticked at this point, so a toggle that went through would leave d alone.
    studio->toggleReference(QStringLiteral("b"));
    EXPECT_EQ(studio->selectedExamples, ids({"b", "d"})) << "not while busy";
}

TEST_F(ReferencesTest, ConfirmingStoresTheTicksAndLeavingDoesNot) {
    studio->artInput.examples = {stored("a")};

    // Left without confirming: the draft keeps its references, and they are ticked again.
    studio->chooseReferences();
    // a was ticked on opening, so these two toggles leave only b ticked, which must not reach the
    // draft.
    studio->toggleReference(QStringLiteral("a"));
    studio->toggleReference(QStringLiteral("b"));
    studio->goBack();
    EXPECT_EQ(studio->route(), Route(Route::Case::render));
    EXPECT_EQ(idsOf(studio->artInput.examples), ids({"a"}));
    studio->chooseReferences();
    EXPECT_EQ(studio->selectedExamples, ids({"a"}));

    // Confirmed: in ticking order, a picture no longer offered dropped.
    studio->toggleReference(QStringLiteral("d"));
    // The ticks go from a to a, d, then d, then d, b.
    studio->toggleReference(QStringLiteral("a"));
    studio->toggleReference(QStringLiteral("b"));
    // b disappears after it was ticked, so confirming has to compare the ids with the library as
    // it is now: d, b becomes d.
    studio->state.pictures.removeIf([](const Picture& p) { return p.id == QStringLiteral("b"); });
    studio->confirmReferences();
    EXPECT_EQ(studio->route(), Route(Route::Case::render));
    EXPECT_TRUE(studio->planned.has_value());
    EXPECT_EQ(idsOf(studio->artInput.examples), ids({"d"}));

    // Nothing ticked removes them all.
    studio->chooseReferences();
    studio->toggleReference(QStringLiteral("d"));
    studio->confirmReferences();
    EXPECT_TRUE(studio->artInput.examples.isEmpty());

    // A model that takes none, chosen meanwhile: nothing is confirmed.
    studio->artInput.examples = {stored("a")};
    studio->chooseReferences();
    studio->toggleReference(QStringLiteral("d"));
    // The model changes while the picker is open, so the check made on opening is not enough. The
    // ticks a, d stay unconfirmed and the picker stays open.
    studio->state.preferences.googleChoice = GoogleImageModel::pro;
    studio->confirmReferences();
    EXPECT_EQ(studio->route(), Route(Route::Case::references));
    EXPECT_EQ(idsOf(studio->artInput.examples), ids({"a"}));
}
