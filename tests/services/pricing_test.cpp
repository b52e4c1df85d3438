#include "services/pricing.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
Preferences google(GoogleImageModel model, Definition definition) {
    Preferences prefs;
    prefs.selectedProvider = ImageProvider::google;
    prefs.googleChoice = model;
    prefs.definition = definition;
    return prefs;
}

Preferences openAI(const char* model, Definition definition, bool highQuality) {
    Preferences prefs;
    prefs.selectedProvider = ImageProvider::openAI;
    prefs.model = QLatin1String(model);
    prefs.definition = definition;
    prefs.highQuality = highQuality;
    return prefs;
}

TEST(PricingEstimate, GoogleTableDirectAndBatch) {
    using M = GoogleImageModel;
    using D = Definition;
    const struct {
        M model;
        D definition;
        int extra;
        qint64 direct;
        qint64 batch;
    } cases[] = {
        {M::three, D::small, 0, 340, 170},    {M::three, D::small, 1, 357, 179},
        {M::three, D::small, 2, 374, 187},    {M::three, D::standard, 0, 484, 242},
        {M::three, D::standard, 1, 501, 251}, {M::three, D::standard, 2, 518, 259},
        {M::three, D::large, 0, 1023, 512},   {M::three, D::large, 1, 1040, 520},
        {M::three, D::large, 2, 1057, 529},   {M::three, D::large, 5, 1057, 529},
        {M::three, D::large, -3, 1023, 512},  {M::pro, D::small, 0, 1174, 587},
        {M::pro, D::standard, 2, 1174, 587},  {M::pro, D::large, 0, 2082, 1041},
        {M::two, D::small, 0, 600, 300},      {M::two, D::standard, 0, 891, 446},
        {M::two, D::large, 1, 1320, 660},
    };
    for (const auto& c : cases) {
        const Preferences prefs = google(c.model, c.definition);
        EXPECT_EQ(Pricing::cost(prefs, 1.6, false, c.extra), c.direct)
            << storedValue(c.model).toStdString() << " " << int(c.definition) << " " << c.extra;
        EXPECT_EQ(Pricing::cost(prefs, 1.6, true, c.extra), c.batch)
            << storedValue(c.model).toStdString() << " " << int(c.definition) << " " << c.extra;
    }
}

TEST(PricingEstimate, GoogleModelFollowsTheOlderFlagWhenNoneIsChosen) {
    const struct {
        std::optional<bool> flash;
        qint64 expected;
    } cases[] = {{std::nullopt, 1023}, {true, 1320}, {false, 2082}};
    for (const auto& c : cases) {
        Preferences prefs;
        prefs.selectedProvider = ImageProvider::google;
        prefs.googleFlash = c.flash;
        EXPECT_EQ(Pricing::cost(prefs, 1.6, false, 0), c.expected);
    }
}

TEST(PricingEstimate, OpenAIFollowsSizeRatioAndQuality) {
    const struct {
        Preferences prefs;
        double ratio;
        qint64 expected;
    } cases[] = {
        {openAI("gpt-image-2", Definition::small, false), 1.5, 568},
        {openAI("gpt-image-2.6-sunburst", Definition::small, false), 1.5, 517},
        {openAI("gpt-image-2", Definition::small, true), 1.5, 1628},
        {openAI("gpt-image-2.6-sunburst", Definition::small, true), 1.5, 1628},
        {openAI("gpt-image-2", Definition::standard, false), 1.0, 1131},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pricing::cost(c.prefs, c.ratio, false, 0), c.expected)
            << c.prefs.model.toStdString() << " " << c.ratio;
}

TEST(PricingEstimate, OpenAIIgnoresBatchAndExtrasAndCountsNoProviderAsOpenAI) {
    Preferences prefs = openAI("gpt-image-2", Definition::small, false);
    EXPECT_EQ(Pricing::cost(prefs, 1.5, true, 2), 568);
    prefs.selectedProvider.reset();
    EXPECT_EQ(Pricing::cost(prefs, 1.5, false, 0), 568);
    // Odd ratios still give a price: a ratio that is not a number takes the wide formula.
    EXPECT_GT(Pricing::cost(prefs, std::numeric_limits<double>::quiet_NaN(), false, 0), 0);
    EXPECT_GT(Pricing::cost(prefs, 0.0, false, 0), 0);
}

TEST(PricingEstimate, LocalIsFree) {
    Preferences prefs;
    prefs.selectedProvider = ImageProvider::local;
    EXPECT_EQ(Pricing::cost(prefs, 1.6, true, 2), 0);
    EXPECT_EQ(Pricing::cost(prefs, 0.5, false, 0), 0);
}

TEST(PricingUsage, MeasuresFromTheReportedTokens) {
    using P = ImageProvider;
    using M = GoogleImageModel;
    const struct {
        const char* what;
        const char* body;
        P provider;
        bool analysis;
        bool batch;
        M model;
        std::optional<qint64> expected;
    } cases[] = {
        {"OpenAI picture with text input",
         R"({"usage":{"output_tokens":4160,"input_tokens":500,"input_tokens_details":{"text_tokens":100}}})",
         P::openAI, false, false, M::three, 1101},
        {"OpenAI picture without details", R"({"usage":{"output_tokens":4160,"input_tokens":500}})",
         P::openAI, false, true, M::three, Pricing::units((4160 * 30 + 500 * 8) / 1000000.0)},
        {"OpenAI picture with text above input",
         R"({"usage":{"output_tokens":0,"input_tokens":50,"input_tokens_details":{"text_tokens":100}}})",
         P::openAI, false, false, M::three, Pricing::units(100 * 5 / 1000000.0)},
        {"OpenAI fractional tokens", R"({"usage":{"output_tokens":1000.5,"input_tokens":0}})",
         P::openAI, false, false, M::three, Pricing::units(1000.5 * 30 / 1000000.0)},
        {"OpenAI analysis", R"({"usage":{"completion_tokens":300,"prompt_tokens":1200}})",
         P::openAI, true, false, M::three, 20},
        {"OpenAI analysis read as a picture",
         R"({"usage":{"completion_tokens":300,"prompt_tokens":1200}})", P::openAI, false, false,
         M::three, std::nullopt},
        {"OpenAI tokens as text", R"({"usage":{"output_tokens":"4160","input_tokens":500}})",
         P::openAI, false, false, M::three, std::nullopt},
        {"OpenAI usage not an object", R"({"usage":[1,2]})", P::openAI, false, false, M::three,
         std::nullopt},
        {"Google picture", R"({"usageMetadata":{"promptTokenCount":1000,"candidatesTokenCount":1300,
            "candidatesTokensDetails":[{"modality":"TEXT","tokenCount":20},{"modality":"IMAGE","tokenCount":1280}]}})",
         P::google, false, false, M::three, 344},
        {"Google picture as batch",
         R"({"usageMetadata":{"promptTokenCount":1000,"candidatesTokenCount":1300,
            "candidatesTokensDetails":[{"modality":"TEXT","tokenCount":20}]}})",
         P::google, false, true, M::three, 172},
        {"Google picture with thoughts, pro",
         R"({"usageMetadata":{"promptTokenCount":500,"candidatesTokenCount":1000,"thoughtsTokenCount":200}})",
         P::google, false, false, M::pro,
         Pricing::units((12 * 200.0 + 2 * 500.0 + 120 * 1000.0) / 1000000.0)},
        {"Google TEXT detail above candidates",
         R"({"usageMetadata":{"promptTokenCount":0,"candidatesTokenCount":100,
            "candidatesTokensDetails":[{"modality":"TEXT","tokenCount":5000},{"modality":"TEXT"},{"tokenCount":9}]}})",
         P::google, false, false, M::two, Pricing::units(3 * 100.0 / 1000000.0)},
        {"Google analysis",
         R"({"usageMetadata":{"promptTokenCount":1200,"candidatesTokenCount":300,"thoughtsTokenCount":100}})",
         P::google, true, false, M::three, 8},
        {"Google picture with no candidates",
         R"({"usageMetadata":{"promptTokenCount":1000,"candidatesTokenCount":0}})", P::google,
         false, false, M::three, std::nullopt},
        {"Google without usage", R"({"candidates":[]})", P::google, false, false, M::three,
         std::nullopt},
        {"OpenAI tokens beyond any real reply",
         R"({"usage":{"output_tokens":1e300,"input_tokens":1}})", P::openAI, false, false,
         M::three, std::nullopt},
        {"Google counts beyond any real reply",
         R"({"usageMetadata":{"promptTokenCount":1,"candidatesTokenCount":9223372036854775807,
            "thoughtsTokenCount":9223372036854775807}})",
         P::google, true, false, M::three, std::nullopt},
        {"Google count beyond a signed integer",
         R"({"usageMetadata":{"promptTokenCount":18446744073709551615,"candidatesTokenCount":100}})",
         P::google, false, false, M::three, std::nullopt},
        {"Google fractional count",
         R"({"usageMetadata":{"promptTokenCount":10.5,"candidatesTokenCount":100}})", P::google,
         false, false, M::three, std::nullopt},
        {"not an object", R"([1])", P::google, false, false, M::three, std::nullopt},
        {"not JSON", "usage", P::openAI, false, false, M::three, std::nullopt},
        {"local", R"({"usage":{"output_tokens":1,"input_tokens":1}})", P::local, false, false,
         M::three, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pricing::usage(QByteArray(c.body), c.provider, c.analysis, c.batch, c.model),
                  c.expected)
            << c.what;
}

TEST(PricingLabel, RoundsToWholeRappen) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "Gratis"},      {1, "< 1 Rp."},     {99, "< 1 Rp."},          {100, "ca. 1 Rp."},
        {149, "ca. 1 Rp."}, {150, "ca. 2 Rp."}, {123456, "ca. 1235 Rp."},
    };
    for (const auto& [units, text] : cases)
        EXPECT_EQ(Pricing::label(units), QString::fromUtf8(text)) << units;
}
} // namespace
