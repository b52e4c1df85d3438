/*
 * Drives Studio through the life of a picture draft: the first local suggestion, labels that
 * arrive late, variations, another idea, title hints and collections chosen by hand. Most tests
 * walk a table of rows. A row usually gets a fresh Studio from openWith, arranges its state, runs
 * one operation with runTask, drains the rest with settleBackground and then compares
 * studio->artInput with what it expects. Expected values are largely built with Topic, VisualHint
 * and SceneIdeas, so the tests check which source wins and not the wording of the notes.
 */
#include "creation_fixture.h"

#include "model/errors.h"
#include "model/scene_ideas.h"
#include "model/topic.h"
#include "model/visual_hint.h"
#include "support/gated_classifier.h"

using namespace CreationFixture;

namespace {

// The collection a draft stays in while nothing names a better one; a collection name made of
// blanks falls back to it too.
const QString eigene = QStringLiteral("Eigene");

// A single flat colour makes the picture's hint and labels predictable. Tests call this again for
// the same colour and expect the same hint, so the result must depend on the colour alone.
QByteArray pastedPicture(const QColor& colour) {
    return PictureFixtures::encoded(PictureFixtures::bands(16, 10, {colour}), "png");
}

// Labels that name the record-shop world, for a picture whose left edge is red; none otherwise.
QList<ImageLabel> labelsOf(const QImage& image) {
    // Qt::red has a red channel of 255 and passes, Qt::blue has 0 and gets no labels, so a test
    // picks the classifier's answer by picking the colour.
    if (image.pixelColor(0, 0).red() > 200)
        return {{QStringLiteral("cassette"), 0.9}};
    return {};
}

// The lookup result is dereferenced directly, so the word must stay one that Topic knows. Tests
// that expect this world also expect the collection "Retro".
Topic::World retro() {
    return *Topic::world(QStringLiteral("kassette"));
}

// The profile of a world for a picture of that colour hint.
Bildprofil topicProfile(const Topic::World& world, const QString& hint) {
    // The final false marks a profile made locally; the rows below use true for one that came from
    // an analysis. The two rank differently, so the flag is part of what is compared.
    return Bildprofil{world.notes + QLatin1Char(' ') + hint, world.category, world.ideas, false};
}

// Each plan gets a new id, so no stored picture shares its style by accident. A test that wants a
// picture of the same style copies the plan's id into that picture.
Direction pastePlan(const QString& name = QStringLiteral("Bild 1"), const QString& group = eigene) {
    Direction plan;
    plan.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    plan.group = group;
    plan.name = name;
    return plan;
}

// What pasting does once it has the bytes: a new draft, its local suggestion, the creation
// screen and an automatic analysis when one is wanted.
QCoro::Task<void> pasteFlow(Studio& studio, QByteArray bytes, Direction plan) {
    // The plan and the pasted guide are in place before the suggestion starts, because the
    // suggestion is for exactly this draft. The bytes and the plan are taken by value and live in
    // the coroutine, while the studio is a reference and has to outlive the task.
    studio.planned = plan;
    studio.makingVariation = false;
    studio.artInput = ArtInput();
    studio.artInput.guide = PictureGuide::pasted(bytes);
    auto suggesting = studio.suggestLocal(bytes, plan, std::nullopt);
    co_await std::move(suggesting);
    studio.show(Route::Case::render);
    // Comes last, when the plan, the suggestion and the creation screen are all in place. With
    // default preferences the tests use this flow without expecting a request.
    studio.considerAutomaticProfile();
}

// Owns the studio under test and can replace it in the middle of a test, which lets every row of a
// table start from an empty library.
class SuggestTest : public StudioTest {
protected:
    void SetUp() override { openWith(std::make_shared<FakeClassifier>()); }

    // Replaces the studio by one that uses the given classifier and knows nothing of earlier rows.
    // The old studio is destroyed before its store is deleted, and the new one is built after
    // that, so it cannot load what the old one left behind.
    void openWith(std::shared_ptr<ImageClassifier> classifying) {
        studio.reset();
        QFile::remove(storePath());
        // Only the classifier of the bundle is exchanged; the other services stay those of the
        // fixture.
        Platform bundle = platform();
        bundle.classifier = std::move(classifying);
        studio = std::make_unique<Studio>(files(), bundle);
    }

    std::unique_ptr<Studio> studio;
};

} // namespace

// The rows go down the ranking: the picture's own analysis, an analysis of the same style, the
// picture's local profile, a topic from the plan, a topic from the labels, and at last the bare
// colour hint. The first two rows also offer a source of lower rank, which must lose.
TEST_F(SuggestTest, ALocalSuggestionTakesTheBestProfileAtHand) {
    const Bildprofil own{QStringLiteral("Der eigene Steckbrief"),
                         QStringLiteral("Hafen"),
                         {QStringLiteral("Boote im Nebel"), QStringLiteral("Ein Kai bei Nacht")},
                         true};
    const Bildprofil ofStyle{QStringLiteral("Ein Steckbrief der Serie"),
                             QStringLiteral("Serie"),
                             {QStringLiteral("Die Serie bei Tag")},
                             true};
    const Bildprofil local{QStringLiteral("Ein lokaler Steckbrief"),
                           QStringLiteral("Lokal"),
                           {QStringLiteral("Ein lokaler Vorschlag")},
                           false};
    // The first three rows use the red picture on purpose: its labels would name a topic, yet a
    // stored profile must win without the classifier being called.
    const QByteArray red = pastedPicture(Qt::red);
    const QByteArray blue = pastedPicture(Qt::blue);

    struct Row {
        const char* name;
        Direction plan;
        std::optional<Bildprofil> pictureProfile;
        // A picture of the plan's style with this profile stands in the library.
        std::optional<Bildprofil> styleProfile;
        QByteArray bytes;
        // None: the draft keeps its colour hint.
        std::function<std::optional<Bildprofil>(const QString& hint)> profile;
        // The collection expected afterwards. A topic moves the draft to "Retro" only when the
        // plan is still in the default collection; "Bergsommer" is kept although its topic
        // supplies the profile.
        QString group;
        // Whether the classifier is expected to run. It is the last resort, so only the two rows
        // without a stored profile or a topic in the plan set this.
        bool classified;
    };
    // This plan has a fixed id instead of a random one, and the profile expected for it is the one
    // that the word "plattenladen" finds.
    Direction vinyl = pastePlan(QStringLiteral("Laden"));
    vinyl.id = QStringLiteral("vinyl");
    const auto fixed = [](const Bildprofil& p) {
        return [p](const QString&) { return std::optional<Bildprofil>(p); };
    };
    // The inner function keeps its own copy of the text, because the argument is a temporary that
    // is gone by the time the loop calls the function.
    const auto ofTopic = [](const QString& text) {
        return [text](const QString& hint) {
            return std::optional<Bildprofil>(topicProfile(*Topic::world(text), hint));
        };
    };
    const auto none = [](const QString&) { return std::optional<Bildprofil>(); };
    const Row rows[] = {
        {"the picture's own analysis", pastePlan(), own, ofStyle, red, fixed(own), eigene, false},
        {"an analysis of the same style", pastePlan(), local, ofStyle, red, fixed(ofStyle), eigene,
         false},
        {"the picture's local profile", pastePlan(), local, local, red, fixed(local), eigene,
         false},
        {"a topic in the name, no collection of its own", pastePlan(QStringLiteral("Kassette")),
         std::nullopt, std::nullopt, blue, ofTopic(QStringLiteral("kassette")),
         QStringLiteral("Retro"), false},
        {"a topic in the collection",
         pastePlan(QStringLiteral("Bild 1"), QStringLiteral("Bergsommer")), std::nullopt,
         std::nullopt, blue, ofTopic(QStringLiteral("berg")), QStringLiteral("Bergsommer"), false},
        {"the record-shop plan", vinyl, std::nullopt, std::nullopt, blue,
         ofTopic(QStringLiteral("plattenladen")), QStringLiteral("Retro"), false},
        {"the labels name a topic", pastePlan(), std::nullopt, std::nullopt, red,
         ofTopic(QStringLiteral("kassette")), QStringLiteral("Retro"), true},
        {"the labels name nothing", pastePlan(), std::nullopt, std::nullopt, blue, none, eigene,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fake is given its answer in advance, so the labels are worked out here from a
        // one-pixel picture of the row's colour: red gives "cassette", blue gives an empty list.
        auto labelling = std::make_shared<FakeClassifier>(labelsOf(
            PictureFixtures::bands(1, 1, {row.bytes == red ? QColor(Qt::red) : QColor(Qt::blue)})));
        openWith(labelling);
        // Stays empty for the rows without a profile of their own, which stand for a picture that
        // is not in the library.
        std::optional<Picture> given;
        if (row.pictureProfile) {
            given = picture(QStringLiteral("given"), eigene);
            given->profile = row.pictureProfile;
            studio->state.pictures.append(*given);
        }
        if (row.styleProfile) {
            // The plan's id as style is what ties this picture to the draft; its own id and
            // collection play no part in the row.
            Picture sibling = picture(QStringLiteral("sibling"), eigene);
            sibling.styleID = row.plan.id;
            sibling.profile = row.styleProfile;
            studio->state.pictures.append(sibling);
        }
        // The plan is current and the creation screen open before the suggestion runs, since
        // labels count only for the draft on show. Background work is drained before the checks,
        // so that the call count is final.
        studio->planned = row.plan;
        studio->show(Route::Case::render);
        runTask(studio->suggestLocal(row.bytes, row.plan, given));
        settleBackground();

        const QString hint = VisualHint::make(row.bytes);
        const ArtInput& draft = studio->artInput;
        const std::optional<Bildprofil> expected = row.profile(hint);
        EXPECT_EQ(draft.profile, expected);
        EXPECT_EQ(draft.group, row.group);
        // Without a profile the hint stands alone as the suggestion; with one its summary takes
        // that place. The emphasis starts out as the same text, since nobody has typed anything
        // yet.
        EXPECT_EQ(draft.suggestion, expected ? expected->summary : hint);
        EXPECT_EQ(draft.emphasis, draft.suggestion);
        // The first idea of the winning profile opens the draft, for example "Boote im Nebel" for
        // the picture's own analysis. A draft without a profile opens with the first general idea.
        const QString firstIdea =
            expected ? expected->ideas.first() : Topic::fallbackIdeas().first();
        EXPECT_EQ(draft.idea, SceneIdeas::make(firstIdea));
        EXPECT_EQ(labelling->calls(), row.classified ? 1 : 0);
        // Holds for rows that classify and rows that do not: a finished classification must not
        // leave its task behind.
        EXPECT_EQ(studio->visionTask.has_value(), false);
    }
}

// The classification runs in the background; what happened to the draft in the meantime decides
// whether its result still counts.
TEST_F(SuggestTest, ALateClassificationCountsOnlyWhileTheDraftStillWaitsForIt) {
    const Bildprofil analysed{QStringLiteral("Ein Steckbrief"),
                              QStringLiteral("Hafen"),
                              {QStringLiteral("Boote im Nebel")},
                              true};
    struct Row {
        const char* name;
        // Runs while the classification is held back at the gate, between the paste and the
        // arrival of the labels.
        std::function<void(Studio&)> meanwhile;
        bool applied;
    };
    const Row rows[] = {
        {"nothing happened", [](Studio&) {}, true},
        {"another draft",
         [](Studio& s) {
             // The new draft holds a picture of the same colour, so its content does not give it
             // away. The labels must be tied to the draft they were asked for, not to how the
             // picture looks.
             s.artInput = ArtInput();
             s.artInput.guide = PictureGuide::pasted(pastedPicture(Qt::red));
         },
         false},
        {"a profile arrived", [&](Studio& s) { s.useProfile(analysed, true); }, false},
        {"a creation started", [](Studio& s) { s.busy = QStringLiteral("Am Tapeziere …"); }, false},
        {"another screen, the draft waiting below",
         [](Studio& s) { s.show(Route::Case::settings); }, false},
        {"back home", [](Studio& s) { s.show(Route::Case::home); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This classifier computes labels from the picture it is given but holds them until open
        // is called, which gives the row time to change the draft.
        auto gated = std::make_shared<GatedClassifier>(labelsOf);
        openWith(gated);
        const QByteArray bytes = pastedPicture(Qt::red);
        runTask(pasteFlow(*studio, bytes, pastePlan()));
        // The row means something only if the classification is still pending here; otherwise the
        // change would come after the result.
        ASSERT_TRUE(studio->visionTask.has_value());
        const std::optional<Bildprofil> before = studio->artInput.profile;

        row.meanwhile(*studio);
        // Read after the row's change and before the gate opens. The row in which a profile
        // arrives must keep that analysis, and the other rejected rows must stay without a
        // profile.
        const std::optional<Bildprofil> meanwhile = studio->artInput.profile;
        gated->open();
        settleBackground();

        if (row.applied) {
            EXPECT_EQ(before, std::nullopt);
            EXPECT_EQ(studio->artInput.profile, topicProfile(retro(), VisualHint::make(bytes)));
            EXPECT_EQ(studio->artInput.group, QStringLiteral("Retro"));
        } else {
            EXPECT_EQ(studio->artInput.profile, meanwhile);
        }
        // The task is cleared whether its labels were used or dropped, so a rejected result does
        // not block a later classification.
        EXPECT_FALSE(studio->visionTask.has_value());
    }
}

// The first picture is red and would bring the cassette topic, the second is blue and brings no
// labels. Any profile on the draft could therefore only have come from the first paste.
TEST_F(SuggestTest, OfTwoQuickPastesOnlyTheSecondsLabelsCount) {
    auto gated = std::make_shared<GatedClassifier>(labelsOf);
    openWith(gated);
    runTask(pasteFlow(*studio, pastedPicture(Qt::red), pastePlan()));
    runTask(pasteFlow(*studio, pastedPicture(Qt::blue), pastePlan(QStringLiteral("Bild 2"))));

    gated->open(2);
    settleBackground();
    EXPECT_EQ(studio->artInput.profile, std::nullopt) << "the first picture's labels were used";
    EXPECT_EQ(studio->artInput.suggestion, VisualHint::make(pastedPicture(Qt::blue)));
    EXPECT_FALSE(studio->visionTask.has_value());
}

// Three rows open a draft and three must leave the studio on its home screen. In the first group a
// known analysis is used at once, and the classifier is asked only when neither the picture nor
// its style has one.
TEST_F(SuggestTest, AVariationIsADraftOfTheStoredPicture) {
    const Bildprofil own{QStringLiteral("Der eigene Steckbrief"),
                         QStringLiteral("Hafen"),
                         {QStringLiteral("Boote im Nebel"), QStringLiteral("Ein Kai bei Nacht")},
                         true};
    struct Row {
        const char* name;
        // Receives the picture as it lies in the studio's library, so that a change to it is what
        // prepareVariation finds there.
        std::function<void(Studio&, Picture&)> arrange;
        // None: nothing happens; an empty text: the draft opens.
        std::optional<QString> problem;
        std::optional<Bildprofil> profile = std::nullopt;
        bool classified = false;
    };
    const Row rows[] = {
        {"its own analysis", [&](Studio&, Picture& p) { p.profile = own; }, QString(), own},
        {"an analysis of its style",
         [&](Studio& s, Picture& p) {
             // The picture is changed and read before the sibling is appended: appending may move
             // the list's elements, and the reference to this one would no longer hold.
             p.styleID = QStringLiteral("style.hafen");
             Picture sibling = picture(QStringLiteral("sibling"), eigene);
             sibling.styleID = p.styleID;
             sibling.profile = own;
             s.state.pictures.append(sibling);
         },
         QString(), own},
        {"nothing known: labels are looked for", [](Studio&, Picture&) {}, QString(), std::nullopt,
         true},
        {"its file was deleted", [](Studio& s, Picture& p) { QFile::remove(s.files.url(p)); },
         Studio::describe(std::make_exception_ptr(SystemError::fromCode(ENOENT)))},
        {"busy", [](Studio& s, Picture&) { s.busy = QStringLiteral("Am Tapeziere …"); },
         std::nullopt},
        {"no longer stored", [](Studio& s, Picture&) { s.state.pictures.clear(); }, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto counting = std::make_shared<FakeClassifier>();
        openWith(counting);
        Picture shown = storedPicture(studio->files, QStringLiteral("shown"), eigene);
        shown.title = QStringLiteral("Hafen am Morgen");
        studio->state.pictures.append(shown);
        row.arrange(*studio, studio->state.pictures.first());
        // Picks up what the row changed on the stored picture, such as its style or profile. When
        // the row emptied the library, the earlier copy is used to ask for a picture that is gone.
        shown = studio->state.pictures.isEmpty() ? shown : studio->state.pictures.first();

        runTask(studio->prepareVariation(shown));
        settleBackground();
        // Covers both kinds of refusal. A deleted file leaves its error text as the problem; a
        // busy studio or a vanished picture leaves the problem empty. In either case no plan and
        // no variation flag may remain.
        if (!row.problem || !row.problem->isEmpty()) {
            EXPECT_EQ(studio->problem, row.problem.value_or(QString()));
            EXPECT_EQ(studio->route(), Route(Route::Case::home));
            EXPECT_FALSE(studio->planned.has_value());
            EXPECT_FALSE(studio->makingVariation);
            continue;
        }
        EXPECT_EQ(studio->route(), Route(Route::Case::render));
        EXPECT_TRUE(studio->makingVariation);
        // The plan a variation must produce: the style key of the picture as id, its title as name
        // and the picture itself as reference. Comparing whole plans also catches a field set by
        // mistake.
        Direction plan;
        plan.id = shown.styleKey();
        plan.group = eigene;
        plan.name = QStringLiteral("Hafen am Morgen");
        plan.reference = shown.id;
        EXPECT_EQ(studio->planned, plan);
        const ArtInput& draft = studio->artInput;
        EXPECT_EQ(draft.guide, PictureGuide::saved(shown));
        EXPECT_EQ(draft.mode, Rendition::scene);
        EXPECT_EQ(draft.group, eigene);
        EXPECT_EQ(draft.profile, row.profile);
        EXPECT_TRUE(draft.examples.isEmpty());
        EXPECT_FALSE(draft.mixPool.has_value());
        EXPECT_FALSE(draft.manualGroup || draft.rememberNotes);
        ASSERT_TRUE(draft.idea.has_value());
        // Exactly one call in the row where nothing is known; a profile found in the library makes
        // the classifier unnecessary.
        EXPECT_EQ(counting->calls(), row.classified ? 1 : 0);
    }
}

TEST_F(SuggestTest, AVariationAsksForAnAutomaticAnalysisOnceItIsShown) {
    // An automatic analysis needs all of this together here: a selected provider, the same
    // provider chosen for analyses, the flag that a key exists and the key itself in the key
    // store.
    Preferences& prefs = studio->state.preferences;
    prefs.selectedProvider = ImageProvider::openAI;
    prefs.hasKey = true;
    prefs.autoAnalysis = ImageProvider::openAI;
    keys->keys[ImageProvider::openAI] = openAIKey;
    QList<Route> routes;
    // Notes the screen at the moment a request goes out, then answers with status 500, so the
    // analysis ends in failure and needs no valid reply.
    studio->mockTransport = [&](const HttpRequest&) -> QCoro::Task<HttpReply> {
        routes.append(studio->route());
        co_return HttpReply{"busy", 500, std::nullopt};
    };
    const Picture shown = storedPicture(studio->files, QStringLiteral("shown"), eigene);
    studio->state.pictures = {shown};

    runTask(studio->prepareVariation(shown));
    // Waiting for the request alone would be too early, as the studio is still busy with the
    // answer. The list must then hold one entry, so a single request went out, and it did so with
    // the creation screen open.
    EXPECT_TRUE(pumpUntil([&] { return !routes.isEmpty() && studio->busy.isEmpty(); }));
    EXPECT_EQ(routes, QList<Route>{Route(Route::Case::render)});
    // Ends leftover work while the local list still exists, because the mock transport writes to
    // it by reference.
    settleBackground();
}

// The deck is a ring. With three ideas the draft starts at the first, and three changes show the
// second, the third and the first again; with a single idea each change lands on the same one.
TEST_F(SuggestTest, AnotherIdeaMovesThroughTheDeckAndDropsTheOwnSubject) {
    const auto ideasOf = [](std::initializer_list<const char*> texts) {
        QList<QString> ideas;
        for (const char* text : texts)
            ideas.append(QString::fromUtf8(text));
        return ideas;
    };
    const struct {
        const char* name;
        QList<QString> deck;
        QList<QString> shown;
    } rows[] = {
        {"three ideas", ideasOf({"Boote im Nebel", "Ein Kai bei Nacht", "Möwen am Morgen"}),
         ideasOf({"Ein Kai bei Nacht", "Möwen am Morgen", "Boote im Nebel"})},
        {"one idea", ideasOf({"Boote im Nebel"}), ideasOf({"Boote im Nebel", "Boote im Nebel"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        studio->planned = pastePlan();
        studio->artInput = ArtInput();
        studio->useProfile(
            Bildprofil{QStringLiteral("Hafen"), QStringLiteral("Hafen"), row.deck, true}, false);
        EXPECT_EQ(studio->artInput.idea, SceneIdeas::make(row.deck.first()));
        for (const QString& next : row.shown) {
            // Set anew before each change, so that every step has a subject of the user's own to
            // discard and an open editor to close.
            studio->artInput.subject = QStringLiteral("Ein Leuchtturm");
            studio->artInput.editingSubject = true;
            studio->changeScene();
            EXPECT_EQ(studio->artInput.idea, SceneIdeas::make(next));
            EXPECT_TRUE(studio->artInput.subject.isEmpty());
            EXPECT_FALSE(studio->artInput.editingSubject);
        }
    }

    // Neither a busy studio nor one without a plan may touch the draft. The busy text is cleared
    // before the plan is removed, so the second call is refused for the missing plan alone.
    const ArtInput kept = studio->artInput;
    studio->busy = QStringLiteral("Am Tapeziere …");
    studio->changeScene();
    studio->busy.clear();
    studio->planned = std::nullopt;
    studio->changeScene();
    EXPECT_TRUE(studio->artInput == kept);
}

// A hint applies only to a pasted picture that has no analysis, no collection chosen by hand and
// not already this topic, and only while the studio is idle. The rows break one of these
// conditions at a time.
TEST_F(SuggestTest, ATitleHintAppliesATopicToAPastedPictureOnce) {
    const QByteArray bytes = pastedPicture(Qt::blue);
    const Bildprofil analysed{QStringLiteral("Ein Steckbrief"),
                              QStringLiteral("Hafen"),
                              {QStringLiteral("Boote im Nebel")},
                              true};
    struct Row {
        const char* name;
        std::function<void(Studio&)> before;
        const char* title;
        bool applies;
    };
    const Row rows[] = {
        {"a topic word", [](Studio&) {}, "Alte Kassette", true},
        {"no topic word", [](Studio&) {}, "Ferien", false},
        {"the same topic again",
         [](Studio& s) {
             // The collection is renamed after the first hint so that a second application would
             // show: it would set "Retro" again, while the test expects "Anders" to stay.
             s.useTitleHint(QStringLiteral("Kassette"));
             s.artInput.group = QStringLiteral("Anders");
         },
         "Kassetten", false},
        {"after a collection chosen by hand",
         [](Studio& s) { s.changeArtworkGroup(QStringLiteral("Ferien")); }, "Kassette", false},
        {"over an analysis", [&](Studio& s) { s.useProfile(analysed, false); }, "Kassette", false},
        {"a stored guide",
         [](Studio& s) { s.artInput.guide = PictureGuide::saved(picture(QStringLiteral("p"))); },
         "Kassette", false},
        {"busy", [](Studio& s) { s.busy = QStringLiteral("Am Tapeziere …"); }, "Kassette", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openWith(std::make_shared<FakeClassifier>());
        runTask(pasteFlow(*studio, bytes, pastePlan()));
        settleBackground();
        row.before(*studio);
        // Taken after the row's preparation, so the comparison covers only what the hint itself
        // did. A refused hint must leave the whole draft equal, not just its profile.
        const ArtInput before = studio->artInput;

        studio->useTitleHint(QString::fromUtf8(row.title));
        if (!row.applies) {
            EXPECT_TRUE(studio->artInput == before);
            continue;
        }
        EXPECT_EQ(studio->artInput.profile, topicProfile(retro(), VisualHint::make(bytes)));
        EXPECT_EQ(studio->artInput.group, QStringLiteral("Retro"));
    }
}

// The typed name is trimmed and takes the spelling of an existing collection, so "  retro "
// becomes "Retro". A topic in the name brings its profile, unless the draft already has an
// analysis or is a mix; the collection changes in those cases too.
TEST_F(SuggestTest, ACollectionChosenByHandIsNormalisedAndMayBringItsTopic) {
    const Bildprofil analysed{QStringLiteral("Ein Steckbrief"),
                              QStringLiteral("Hafen"),
                              {QStringLiteral("Boote im Nebel")},
                              true};
    const Topic::World named = *Topic::world(QStringLiteral("retro"));
    struct Row {
        const char* name;
        std::function<void(Studio&)> before;
        const char* typed;
        QString group;
        std::function<std::optional<Bildprofil>()> profile;
    };
    const Row rows[] = {
        {"an existing collection in other letters, naming a topic", [](Studio&) {}, "  retro ",
         QStringLiteral("Retro"),
         [&] {
             // No picture has been pasted in this test, so the expected text is the topic's notes
             // without a colour hint. The category is the collection's own name and not that of
             // the topic's world.
             return std::optional<Bildprofil>(
                 Bildprofil{named.notes, QStringLiteral("Retro"), named.ideas, false});
         }},
        {"a new collection naming a topic", [](Studio&) {}, "Neon-Nächte",
         QStringLiteral("Neon-Nächte"),
         [] {
             const Topic::World neon = *Topic::world(QStringLiteral("neon"));
             return std::optional<Bildprofil>(
                 Bildprofil{neon.notes, QStringLiteral("Neon-Nächte"), neon.ideas, false});
         }},
        {"a name without a topic", [](Studio&) {}, "Ferien", QStringLiteral("Ferien"),
         [] { return std::optional<Bildprofil>(); }},
        {"an empty name", [](Studio&) {}, "  ", eigene, [] { return std::optional<Bildprofil>(); }},
        {"over an analysis", [&](Studio& s) { s.useProfile(analysed, false); }, "retro",
         QStringLiteral("Retro"), [&] { return std::optional<Bildprofil>(analysed); }},
        {"a mix", [](Studio& s) { s.artInput.mixPool = QList<QString>{QStringLiteral("p")}; },
         "retro", QStringLiteral("Retro"), [] { return std::optional<Bildprofil>(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openWith(std::make_shared<FakeClassifier>());
        // This stored picture is what makes "Retro" an existing collection whose spelling the
        // typed name can take over.
        studio->state.pictures = {picture(QStringLiteral("p"), QStringLiteral("Retro"))};
        studio->planned = pastePlan();
        studio->artInput = ArtInput();
        row.before(*studio);

        studio->changeArtworkGroup(QString::fromUtf8(row.typed));
        EXPECT_EQ(studio->artInput.group, row.group);
        // True for every row, the empty name included: falling back to the default collection
        // still counts as a choice made by hand.
        EXPECT_TRUE(studio->artInput.manualGroup);
        EXPECT_EQ(studio->artInput.profile, row.profile());
    }

    // Without a plan there is no draft to move, so neither the name nor the mark of a choice by
    // hand may be set.
    studio->planned = std::nullopt;
    studio->artInput = ArtInput();
    studio->changeArtworkGroup(QStringLiteral("Retro"));
    EXPECT_TRUE(studio->artInput.group.isEmpty()) << "without a plan";
    EXPECT_FALSE(studio->artInput.manualGroup);
}

// The creation screen of a pasted picture opens before its colour hint is read: whatever the
// user does in that moment outlives the suggestion that lands after it.
TEST_F(SuggestTest, WhatTheUserDidBeforeTheLocalSuggestionLandedStays) {
    const QByteArray bytes = pastedPicture(Qt::blue);
    const QString hint = VisualHint::make(bytes);
    struct Row {
        const char* name;
        std::function<void(Studio&)> meanwhile;
        QString group;
        // The title row expects the hint inside the topic's profile although the title is applied
        // before the hint is read. The suggestion that lands later has to complete the profile and
        // not replace it.
        std::optional<Bildprofil> profile;
        QString emphasis;
    };
    const Row rows[] = {
        {"a collection chosen by hand",
         [](Studio& s) { s.changeArtworkGroup(QStringLiteral("Ferien")); },
         QStringLiteral("Ferien"), std::nullopt, hint},
        {"a title naming a topic", [](Studio& s) { s.useTitleHint(QStringLiteral("Kassette")); },
         QStringLiteral("Retro"), topicProfile(retro(), hint), topicProfile(retro(), hint).summary},
        {"a note typed",
         [](Studio& s) {
             // Writes to the draft directly and then announces the change. The typed note must
             // survive as the emphasis, while the suggestion beside it still becomes the hint.
             s.artInput.emphasis = QStringLiteral("Nur das Licht");
             Q_EMIT s.changed();
         },
         eigene, std::nullopt, QStringLiteral("Nur das Licht")},
        {"nothing", [](Studio&) {}, eigene, std::nullopt, hint},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openWith(std::make_shared<FakeClassifier>());
        // Unlike pasteFlow this goes through the studio's own entry point, which returns with the
        // screen open and the suggestion still under way.
        studio->beginPaste(bytes, std::nullopt);
        ASSERT_EQ(studio->route(), Route(Route::Case::render));
        // Guards the premise of the test: if the hint were there already, the row's change would
        // come after the suggestion and prove nothing.
        ASSERT_TRUE(studio->artInput.suggestion.isEmpty()) << "the hint was read at once";
        row.meanwhile(*studio);

        settleBackground();
        EXPECT_EQ(studio->artInput.suggestion, row.profile ? row.profile->summary : hint);
        EXPECT_EQ(studio->artInput.group, row.group);
        EXPECT_EQ(studio->artInput.profile, row.profile);
        EXPECT_EQ(studio->artInput.emphasis, row.emphasis);
    }
}
