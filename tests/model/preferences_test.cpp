/*
 * Pins the rules that turn saved settings into a provider, model, image size, key check and
 * billing mode, mostly through tables that pair an input with its expected result. Rows that need
 * a Preferences or a Picture build a new one, so no row depends on the one before. The first tests
 * call the size functions directly; later ones reach them through Preferences, where an unset
 * provider behaves as OpenAI. Two tests look at the starting states of CollectionState, one of
 * them through the JSON that StoreJson writes, so key names and stored texts are pinned along with
 * the values.
 */
#include "model/collection_state.h"
#include "model/image_provider.h"
#include "model/preferences.h"
#include "model/store_json.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>

namespace {
// NaN compares false with every number, so range checks alone do not settle it. The size tables
// therefore pin an explicit answer for it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SizeTexts, OpenAISizeFollowsRatioAndClass) {
    const struct {
        Definition definition;
        double ratio;
        const char* expected;
    } cases[] = {
        {Definition::small, 1.6, "1536x960"},    {Definition::standard, 1.6, "2048x1280"},
        {Definition::large, 1.6, "3632x2272"},   {Definition::large, 16.0 / 9.0, "3840x2160"},
        {Definition::large, 1.0, "2880x2880"},   {Definition::standard, 0.5, "1024x2048"},
        {Definition::standard, 3.0, "2016x672"}, {Definition::standard, 7.0, "2016x672"},
        {Definition::large, nan, "3632x2272"},   {Definition::large, inf, "3632x2272"},
        {Definition::standard, 0.0, "672x2016"}, {Definition::standard, -2.0, "672x2016"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(size(c.definition, c.ratio), QLatin1String(c.expected)) << c.ratio;
}

// The nearest format wins: 1.6 is 0.1 away from 3:2 but about 0.18 from 16:9, and 2.0 is about
// 0.22 from 16:9 but 0.33 from 21:9. Zero, negative and non-finite ratios fall back to 3:2, unlike
// the OpenAI sizes, where zero and negative ratios end at the tallest shape.
TEST(SizeTexts, GeminiAspectPicksClosestFormat) {
    const std::pair<double, const char*> cases[] = {
        {1.6, "3:2"}, {2.0, "16:9"}, {1.0, "1:1"},  {3.0, "21:9"}, {0.5, "9:16"},
        {0.0, "3:2"}, {nan, "3:2"},  {-1.0, "3:2"}, {inf, "3:2"},
    };
    for (const auto& [ratio, expected] : cases)
        EXPECT_EQ(GeminiImages::aspect(ratio), QLatin1String(expected)) << ratio;
}

// The long side is 1024 and the short side is rounded to the nearest multiple of 64, but not below
// 512. For 1.5, 1024 / 1.5 is about 682.7, or 10.67 steps of 64, which rounds to 11 steps = 704.
// For 3.0 the computed 341 is raised to 512. NaN ends as the widest shape and negative infinity as
// the tallest.
TEST(SizeTexts, LocalSizeIsMultipleOf64) {
    const std::pair<double, const char*> cases[] = {
        {1.6, "1024x640"},  {1.5, "1024x704"}, {1.0, "1024x1024"}, {0.75, "768x1024"},
        {0.25, "512x1024"}, {3.0, "1024x512"}, {nan, "1024x512"},  {-inf, "512x1024"},
    };
    for (const auto& [ratio, expected] : cases)
        EXPECT_EQ(LocalImages::size(ratio), QLatin1String(expected)) << ratio;
}

// The text depends on the service: Google shows a resolution class with an aspect, while the local
// server and OpenAI show pixels.
TEST(PreferencesDerived, DimensionsFollowProvider) {
    // fresh() already selects Google and the standard definition, so the first check needs no
    // setup.
    Preferences p = Preferences::fresh();
    EXPECT_EQ(p.dimensions(16.0 / 9.0), QStringLiteral("2K · 16:9"));
    p.setProvider(ImageProvider::local);
    EXPECT_EQ(p.dimensions(1.6), QStringLiteral("1024x640"));
    // Without a provider the OpenAI rules apply, for the size as well as for the active model. The
    // standard definition is still set, hence 2048x1280 for 1.6.
    p.selectedProvider.reset();
    EXPECT_EQ(p.dimensions(1.6), QStringLiteral("2048x1280"));
    EXPECT_EQ(p.activeModel(), QStringLiteral("gpt-image-2.6-sunburst"));
}

// Each setting as the store holds it in the two starting states: the default one and the one
// of a profile that starts empty. Null stands for no value, which leaves the key out. Every
// field the golden store sets must have a row.
TEST(StartingStates, EveryPreference) {
    // The expected texts are JSON, so strings carry their own quotes. The two columns differ in
    // definition, selectedProvider, collectionPlayback, googleFlash and googleChoice; the last two
    // must agree with each other, because the flag is true only for the model
    // GoogleImageModel::two.
    const struct {
        const char* key;
        const char* byDefault;
        const char* fresh;
    } cases[] = {
        {"daily", "false", "false"},
        {"minute", "420", "420"},
        {"mode", R"("Sammlung")", R"("Sammlung")"},
        {"instant", "true", "true"},
        {"screens", "true", "true"},
        {"definition", R"("Hoch")", R"("Standard")"},
        {"highQuality", "true", "true"},
        {"hasKey", "false", "false"},
        {"hasGoogleKey", nullptr, nullptr},
        {"selectedProvider", nullptr, R"("google")"},
        {"model", R"("gpt-image-2.6-sunburst")", R"("gpt-image-2.6-sunburst")"},
        {"lastRun", nullptr, nullptr},
        {"resumeDay", nullptr, nullptr},
        {"showEmptyAlbums", nullptr, nullptr},
        {"sourceIDs", nullptr, nullptr},
        {"allowDailyArtwork", nullptr, nullptr},
        {"categories", nullptr, nullptr},
        {"collectionPlayback", nullptr, "true"},
        {"darkAppearance", nullptr, nullptr},
        {"categoriesBeforeMonth", nullptr, nullptr},
        {"untilMonth", nullptr, nullptr},
        {"monthlyCap", nullptr, nullptr},
        {"batchEnabled", nullptr, nullptr},
        {"googleFlash", nullptr, "false"},
        {"googleChoice", nullptr, R"("gemini-nano-banana-3")"},
        {"autoAnalysis", nullptr, nullptr},
        {"nextIsAI", "true", "true"},
    };
    // Goes through the encoder and parses the text again, so the test sees what would be saved and
    // not the fields in memory. The lambda's deduced return type is a value, so the result is a
    // copy that outlives the temporary document.
    const auto stored = [](const CollectionState& state) {
        return nlohmann::ordered_json::parse(StoreJson::encode(state).toStdString())["preferences"];
    };
    const nlohmann::ordered_json byDefault = stored(CollectionState());
    const nlohmann::ordered_json fresh = stored(CollectionState::empty());
    std::set<std::string> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        listed.insert(c.key);
        // The tuples refer to the two JSON objects instead of copying them, so both must stay
        // alive for the whole loop.
        const std::tuple<const char*, const nlohmann::ordered_json&, const char*> columns[] = {
            {"default", byDefault, c.byDefault}, {"fresh", fresh, c.fresh}};
        for (const auto& [column, prefs, expected] : columns) {
            // A missing key and a key holding JSON null are different here. If an expected key is
            // absent, value() supplies null, which dumps as "null" and fails the comparison with a
            // readable message; a null in the table demands that the key is absent altogether.
            if (expected)
                EXPECT_EQ(prefs.value(c.key, nlohmann::ordered_json()).dump(), expected) << column;
            else
                EXPECT_FALSE(prefs.contains(c.key)) << column;
        }
    }
    // Runs the check the other way round, from the stored keys to the table. A new setting that
    // gets a value in the golden store fails here until its starting values are listed above.
    const nlohmann::ordered_json filled = stored(StoreJson::decode(goldenStore));
    for (const auto& [key, value] : filled.items())
        EXPECT_TRUE(listed.contains(key)) << key << " has no starting values in the table";
}

// nextIsAI has a say only in the mix mode. The originals mode refuses and the generated mode
// agrees whichever way the turn stands, so a turn left over from an earlier mode has no effect.
TEST(PreferencesDerived, ShouldCreateFollowsModeAndTurn) {
    const struct {
        Rotation mode;
        bool nextIsAI;
        bool expected;
    } cases[] = {
        {Rotation::originals, true, false}, {Rotation::originals, false, false},
        {Rotation::generated, true, true},  {Rotation::generated, false, true},
        {Rotation::mix, true, true},        {Rotation::mix, false, false},
    };
    for (const auto& c : cases) {
        Preferences p;
        p.mode = c.mode;
        p.nextIsAI = c.nextIsAI;
        EXPECT_EQ(p.shouldCreate(), c.expected) << storedValue(c.mode).toStdString() << c.nextIsAI;
    }
}

// Only a chosen Google service counts, never the OpenAI fallback of no choice; the model may
// come from the choice or from the older flag.
TEST(PreferencesDerived, UsesBanana3) {
    // A recorded choice outranks the flag: three with the flag set still counts, and two with the
    // flag cleared does not. Without a choice, an empty flag and a false one differ, since empty
    // means three while false means an older decision against flash, which reads as pro.
    const struct {
        std::optional<ImageProvider> provider;
        std::optional<GoogleImageModel> choice;
        std::optional<bool> flash;
        bool expected;
    } cases[] = {
        {ImageProvider::google, GoogleImageModel::three, {}, true},
        {ImageProvider::google, GoogleImageModel::three, true, true},
        {ImageProvider::google, {}, {}, true},
        {ImageProvider::google, {}, false, false},
        {ImageProvider::google, {}, true, false},
        {ImageProvider::google, GoogleImageModel::pro, {}, false},
        {ImageProvider::google, GoogleImageModel::two, false, false},
        {{}, GoogleImageModel::three, {}, false},
        {ImageProvider::openAI, GoogleImageModel::three, {}, false},
        {ImageProvider::local, GoogleImageModel::three, {}, false},
    };
    for (const auto& c : cases) {
        Preferences p;
        p.selectedProvider = c.provider;
        p.googleChoice = c.choice;
        p.googleFlash = c.flash;
        EXPECT_EQ(p.usesBanana3(), c.expected)
            << (c.provider ? storedValue(*c.provider).toStdString() : "none") << " "
            << (c.choice ? storedValue(*c.choice).toStdString() : "none") << " "
            << (c.flash ? (*c.flash ? "flash" : "no flash") : "no flag");
    }
}

// Both fields are written on every call, so code that reads only the older flag and code that
// reads the choice agree. Writing googleChoice alone would leave the two out of step.
TEST(PreferencesDerived, GoogleModelSetterKeepsFlashInStep) {
    Preferences p;
    EXPECT_EQ(p.googleModel(), GoogleImageModel::three);
    for (const auto model : allCases<GoogleImageModel>()) {
        p.setGoogleModel(model);
        EXPECT_EQ(p.googleChoice, model);
        EXPECT_EQ(p.googleFlash, model == GoogleImageModel::two);
    }
    // With the choice gone, the flag decides: false yields pro, whereas the untouched Preferences
    // above, with no flag at all, yields three.
    p.googleChoice.reset();
    p.googleFlash = false;
    EXPECT_EQ(p.googleModel(), GoogleImageModel::pro);
}

// With Google selected, either daily mode or a stored Google key is enough to rule out OpenAI for
// a draft. The steps separate the two: daily off with no Google key allows OpenAI, and adding the
// key blocks it again. Google and the local server are checked while daily is on.
TEST(PreferencesDerived, CanChooseForDraft) {
    Preferences p;
    p.setProvider(ImageProvider::google);
    p.daily = true;
    EXPECT_FALSE(p.canChooseForDraft(ImageProvider::openAI));
    EXPECT_TRUE(p.canChooseForDraft(ImageProvider::google));
    EXPECT_TRUE(p.canChooseForDraft(ImageProvider::local));
    p.daily = false;
    EXPECT_TRUE(p.canChooseForDraft(ImageProvider::openAI));
    p.hasGoogleKey = true;
    EXPECT_FALSE(p.canChooseForDraft(ImageProvider::openAI));
}

// Readiness looks only at the key of the service in use. An empty hasGoogleKey counts as no key, a
// stored key for the other service does not help, and the local server needs none.
TEST(PreferencesDerived, TitleReadinessAndBatchFollowProvider) {
    const struct {
        std::optional<ImageProvider> provider;
        GoogleImageModel model;
        bool hasKey;
        std::optional<bool> hasGoogleKey;
        const char* title;
        bool ready;
        bool batch;
    } cases[] = {
        {{}, GoogleImageModel::three, true, {}, "OpenAI", true, false},
        {ImageProvider::openAI, GoogleImageModel::three, false, true, "OpenAI", false, false},
        {ImageProvider::google, GoogleImageModel::three, true, {}, "Nano Banana 3", false, true},
        {ImageProvider::google, GoogleImageModel::pro, false, false, "Nano Banana Pro", false,
         true},
        {ImageProvider::google, GoogleImageModel::two, false, true, "Nano Banana 2", true, true},
        {ImageProvider::local, GoogleImageModel::two, false, {}, "Lokal", true, false},
    };
    for (const auto& c : cases) {
        Preferences p;
        p.selectedProvider = c.provider;
        p.setGoogleModel(c.model);
        p.hasKey = c.hasKey;
        p.hasGoogleKey = c.hasGoogleKey;
        // Batch is switched on and the mode set to generated for every row, so that only the
        // provider can make the results differ. Readiness plays no part: the Google rows without a
        // key still report batch.
        p.batchEnabled = true;
        p.mode = Rotation::generated;
        EXPECT_EQ(p.engineTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(p.ready(), c.ready) << c.title;
        EXPECT_EQ(p.batch(), c.batch) << c.title;
        p.mode = Rotation::mix;
        EXPECT_FALSE(p.batch()) << "batch orders serve only the AI-only mode";
    }
}

// An absent id and an engaged optional holding a null string both give no name. Ids are matched
// with their case, so "GPT-image-2" has no name although "gpt-image-2" does.
TEST(PreferencesDerived, ModelNameOfMadePicture) {
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {{}, {}},
        {QStringLiteral("gemini-nano-banana-3"), QStringLiteral("Nano Banana 3")},
        {QStringLiteral("gemini-3-pro-image"), QStringLiteral("Nano Banana Pro")},
        {QStringLiteral("gemini-3.1-flash-image"), QStringLiteral("Nano Banana 2")},
        {QStringLiteral("draw-things-local"), QStringLiteral("Draw Things")},
        {QStringLiteral("gpt-image-2.6-sunburst"), QStringLiteral("GPT Image 2.6 Sunburst")},
        {QStringLiteral("gpt-image-2"), QStringLiteral("GPT Image 2")},
        {QStringLiteral("GPT-image-2"), {}},
        {QString(), {}},
    };
    for (const auto& [id, name] : cases) {
        Picture picture;
        picture.generatedWith = id;
        EXPECT_EQ(picture.modelName(), name) << id.value_or(QStringLiteral("none")).toStdString();
    }
}

// A batch model that matches a stored value exactly decides first and overrides the flag.
// Otherwise a daily Google profile gets two if the flag is set and pro if it is empty, although an
// empty flag elsewhere reads as three. A profile with nothing recorded gets three.
TEST(GoogleMigration, Cases) {
    struct Case {
        const char* name;
        bool daily;
        std::optional<ImageProvider> provider;
        Rotation mode;
        std::optional<bool> flash;
        std::optional<QString> batchModel;
        // Empty means that the migration must leave the choice unset. That is the case for the
        // Google profile that is not daily but has the flag, whose flag also stays as it was.
        std::optional<GoogleImageModel> choice;
        std::optional<bool> flashAfter;
    };
    const Case cases[] = {
        {"daily google flash",
         true,
         ImageProvider::google,
         Rotation::generated,
         true,
         {},
         GoogleImageModel::two,
         true},
        {"daily google no flag",
         true,
         ImageProvider::google,
         Rotation::mix,
         {},
         {},
         GoogleImageModel::pro,
         false},
        {"not daily with flash",
         false,
         ImageProvider::google,
         Rotation::generated,
         true,
         {},
         {},
         true},
        {"batch pro wins", false, ImageProvider::openAI, Rotation::originals, true,
         QStringLiteral("gemini-3-pro-image"), GoogleImageModel::pro, false},
        {"unknown batch model falls through",
         false,
         {},
         Rotation::originals,
         {},
         QStringLiteral("Gemini-3-pro-image"),
         GoogleImageModel::three,
         false},
        {"nothing recorded",
         false,
         {},
         Rotation::originals,
         {},
         {},
         GoogleImageModel::three,
         false},
    };
    for (const Case& c : cases) {
        Preferences p;
        p.daily = c.daily;
        p.selectedProvider = c.provider;
        p.mode = c.mode;
        p.googleFlash = c.flash;
        migrateGoogleChoice(p, c.batchModel);
        EXPECT_EQ(p.googleChoice, c.choice) << c.name;
        EXPECT_EQ(p.googleFlash, c.flashAfter) << c.name;
    }
}

// For OpenAI the whole key, prefix included, must be 16 to 4096 characters long: 3 + 12 = 15
// fails, 3 + 13 = 16 passes, 3 + 4093 = 4096 passes and 4097 fails. Prefixes are case-sensitive. A
// line break, space, colon, slash or non-ASCII letter inside the key is refused, and the local
// provider accepts no key.
TEST(ProviderKeys, SyntaxCheck) {
    const QString sk = QStringLiteral("sk-");
    const struct {
        ImageProvider provider;
        QString key;
        bool accepted;
    } cases[] = {
        {ImageProvider::openAI, sk + QString(12, QLatin1Char('a')), false},
        {ImageProvider::openAI, sk + QString(13, QLatin1Char('a')), true},
        {ImageProvider::openAI, sk + QString(4093, QLatin1Char('a')), true},
        {ImageProvider::openAI, sk + QString(4094, QLatin1Char('a')), false},
        {ImageProvider::openAI, QStringLiteral("SK-") + QString(20, QLatin1Char('a')), false},
        {ImageProvider::openAI, sk + QString(20, QLatin1Char('a')) + QLatin1Char('\n'), false},
        {ImageProvider::google, QStringLiteral("AIza") + QString(30, QLatin1Char('b')), true},
        {ImageProvider::google, sk + QString(20, QLatin1Char('b')), false},
        {ImageProvider::google, QStringLiteral("AIzaSyabc://defghijklmn"), false},
        {ImageProvider::google, QStringLiteral("AIzaSyabcdefghijklmnä"), false},
        {ImageProvider::google, QStringLiteral("AIzaSyabc defghijklmn"), false},
        {ImageProvider::local, QStringLiteral("AIza") + QString(30, QLatin1Char('b')), false},
        {ImageProvider::local, QString(), false},
    };
    // Only the first 24 characters go into the failure message, because a key in this table can
    // have 4097.
    for (const auto& c : cases)
        EXPECT_EQ(accepts(c.provider, c.key), c.accepted) << c.key.left(24).toStdString();
}

// The model's stored value is also the last part of its page path, so changing a stored value
// changes the link too. Asking by provider gives the page of three, and the local server shares
// both the pricing and the key page with Google.
TEST(ProviderPages, LocalServerBorrowsGooglePages) {
    for (const auto model : allCases<GoogleImageModel>()) {
        const QUrl page = pricing(model);
        EXPECT_TRUE(page.path().endsWith(QStringLiteral("/") + storedValue(model)))
            << page.path().toStdString();
        EXPECT_EQ(page.fragment(), QStringLiteral("pricing"));
    }
    EXPECT_EQ(pricing(ImageProvider::google), pricing(GoogleImageModel::three));
    EXPECT_EQ(pricing(ImageProvider::local), pricing(GoogleImageModel::three));
    EXPECT_EQ(keyPage(ImageProvider::local), keyPage(ImageProvider::google));
    EXPECT_NE(keyPage(ImageProvider::openAI), keyPage(ImageProvider::google));
    for (const auto provider : allCases<ImageProvider>())
        EXPECT_EQ(keyPage(provider).scheme(), QStringLiteral("https"));
}

// Lookup is case-sensitive and unknown text gives nullopt instead of a default. "sammlung" fails
// although the store writes "Sammlung", so altering the spelling of a stored value would make
// existing stores unreadable for that field.
TEST(StoredValues, ExactMatchOnly) {
    EXPECT_EQ(fromStoredValue<ImageProvider>(u"openai"), ImageProvider::openAI);
    EXPECT_EQ(fromStoredValue<GoogleImageModel>(u"gemini-3-pro-image"), GoogleImageModel::pro);
    EXPECT_EQ(fromStoredValue<GoogleImageModel>(u"Gemini-3-Pro-Image"), std::nullopt);
    EXPECT_EQ(fromStoredValue<Rotation>(u"sammlung"), std::nullopt);
    EXPECT_EQ(storedValue(Picture::Origin::created), QStringLiteral("created"));
}

TEST(StartingStates, DefaultAndEmpty) {
    const CollectionState defaults;
    ASSERT_EQ(defaults.pictures.size(), 8);
    EXPECT_EQ(defaults.current, QStringLiteral("yoko"));
    EXPECT_EQ(defaults.preferences.definition, Definition::large);
    const CollectionState empty = CollectionState::empty();
    EXPECT_TRUE(empty.pictures.isEmpty());
    EXPECT_EQ(empty.removed, QList<RemovedPicture>{});
    EXPECT_EQ(empty.preferences, Preferences::fresh());
    // A second default state must equal the first, dates included. Example pictures dated by the
    // clock at construction could differ between the two.
    EXPECT_EQ(CollectionState().pictures, defaults.pictures) << "examples keep their dates";
}
} // namespace
