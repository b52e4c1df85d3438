/*
 * Checks how an ArtInput turns its fields into a prompt, a scene id, a saved profile and a list of
 * pictures. The first test fixes the length and the edge characters of the PromptTexts pieces. The
 * assembly test then joins those same pieces into its expected prompts, so a piece that grows or
 * shrinks fails the length table while the assembly rows simply follow it. The inputs start as
 * default ArtInput objects with a few fields changed, and the table loops trace the row's name so
 * that a failure can be found.
 */
#include "model/art_input.h"
#include "model/scene_ideas.h"
#include "support/print_qt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Zero or a negative count gives an empty string, because the loop body is not entered.
QString repeated(const QString& unit, int times) {
    QString result;
    for (int i = 0; i < times; ++i)
        result += unit;
    return result;
}

TEST(PromptTexts, Lengths) {
    const struct {
        const char* name;
        const QString& text;
        // Counted in UTF-16 units, as QString::size() does, with whitespace at the edges included.
        // The scene label, for example, is 1 newline + 10 characters for "New scene:" + 1 space =
        // 12.
        qsizetype length;
    } cases[] = {
        {"close", PromptTexts::close(), 384},
        {"series", PromptTexts::series(), 541},
        {"finish", PromptTexts::finish(), 255},
        {"companion", PromptTexts::companion(), 361},
        {"record shop", PromptTexts::recordShop(), 97},
        {"scene label", PromptTexts::sceneLabel(), 12},
        {"depicted", PromptTexts::depicted(), 142},
        {"priority", PromptTexts::priority(), 44},
        {"fresh", PromptTexts::fresh(), 143},
        {"mix", PromptTexts::mix(), 537},
        {"wish label", PromptTexts::wishLabel(), 46},
        {"priorities label", PromptTexts::prioritiesLabel(), 81},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text.size(), c.length) << c.name;

    // Several pieces are joined without a separator, so the whitespace at their edges is what
    // keeps them apart. Here the newline puts series() on its own line in the close prompt.
    EXPECT_TRUE(PromptTexts::close().endsWith(QLatin1Char('\n')));
    // The closing newline is one of the six. A mix prompt without a wish adds another one, which
    // leaves an empty line before finish().
    EXPECT_EQ(PromptTexts::mix().count(QLatin1Char('\n')), 6);
    EXPECT_TRUE(PromptTexts::mix().endsWith(QLatin1Char('\n')));
    // This piece is appended straight to companion(), so without the leading space the two texts
    // would run together.
    EXPECT_TRUE(PromptTexts::recordShop().startsWith(QLatin1Char(' ')));
    // The free subject is appended directly after this space.
    EXPECT_TRUE(PromptTexts::fresh().endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(PromptTexts::wishLabel().endsWith(QLatin1Char(' ')));
    // Notes are added behind finish(), which is the end of the prompt, so the label has to open a
    // new line itself.
    EXPECT_TRUE(PromptTexts::prioritiesLabel().startsWith(QLatin1Char('\n')));
    EXPECT_TRUE(PromptTexts::prioritiesLabel().endsWith(QLatin1Char(' ')));
    EXPECT_EQ(PromptTexts::sceneLabel(), QStringLiteral("\nNew scene: "));
    EXPECT_EQ(PromptTexts::priority(),
              QStringLiteral("Prioritise the explicitly requested subject."));
    // With the lengths above this comes to 384 + 541 + 1 + 255 = 1181 units.
    EXPECT_EQ(Brief::closePrompt(), PromptTexts::close() + PromptTexts::series() +
                                        QLatin1Char('\n') + PromptTexts::finish());
}

TEST(ArtInput, PromptAssembly) {
    using namespace PromptTexts;
    const QString nl = QStringLiteral("\n");
    const SceneIdea idea =
        SceneIdeas::make(QStringLiteral("Ein Raumfrachter wartet am Reparaturdock."));
    Direction plain;
    plain.id = QStringLiteral("picture.a");
    plain.name = QStringLiteral("Abend");
    // Differs from plain in its id alone, so the record shop text in the rows below can only come
    // from the id, not from the name.
    Direction vinyl = plain;
    vinyl.id = QStringLiteral("vinyl");

    // Applies the change to a default ArtInput, so a row spells out just the fields that matter to
    // it and the mode stays close unless the row sets it.
    const auto form = [&](const std::function<void(ArtInput&)>& change) {
        ArtInput input;
        change(input);
        return input;
    };
    // Builds the expected scene prompt. No newline is added between series() and the label because
    // sceneLabel() starts with one. A custom motif is followed by priority(), an idea or the
    // fallback sentence by depicted().
    const auto scene = [&](const QString& motifText, bool custom, bool recordShopped) -> QString {
        return companion() + (recordShopped ? recordShop() : QString()) + nl + series() +
               sceneLabel() + motifText + nl + (custom ? priority() : depicted()) + nl + finish();
    };
    const QString long700 = repeated(QStringLiteral("abcdefghij"), 70);
    // Two user-perceived characters: a flag and a letter with a combining mark.
    const QString pair = QStringLiteral("🇨🇭e\u0301");
    // Shows that trimming comes before cutting: trimmed first, 400 letters remain and 360 are
    // kept. Cutting first would spend one of the 360 places on the space and leave 359 letters.
    const QString notes400 = QStringLiteral(" ") + repeated(QStringLiteral("n"), 400);

    const struct {
        const char* what;
        ArtInput input;
        Direction direction;
        QString prompt;
        // An idea's id is expected only when the mode is scene, an idea is set and the subject is
        // blank after trimming. The choice of prompt does not matter, as the first mix row shows.
        std::optional<QString> sceneID;
    } cases[] = {
        {"fresh close form", ArtInput{}, plain, Brief::closePrompt(), std::nullopt},
        {"close ignores idea and subject", form([&](ArtInput& f) {
             // The mode is still close, so neither subject nor the idea reaches the prompt, the
             // vinyl direction adds nothing, and the idea's id is not reported.
             f.idea = idea;
             f.subject = QStringLiteral("Hafen");
             f.freeSubject = QStringLiteral("Turm");
         }),
         vinyl, Brief::closePrompt(), std::nullopt},
        {"close with notes",
         form([](ArtInput& f) { f.emphasis = QStringLiteral("  Rote Jacke\n"); }), plain,
         Brief::closePrompt() + prioritiesLabel() + QStringLiteral("Rote Jacke"), std::nullopt},
        {"scene with an idea", form([&](ArtInput& f) {
             f.mode = Rendition::scene;
             f.idea = idea;
         }),
         plain, scene(idea.detail, false, false), idea.id},
        {"scene with an idea, record shop", form([&](ArtInput& f) {
             f.mode = Rendition::scene;
             f.idea = idea;
         }),
         vinyl, scene(idea.detail, false, true), idea.id},
        {"scene with an own subject", form([&](ArtInput& f) {
             f.mode = Rendition::scene;
             f.idea = idea;
             // An own subject displaces the idea completely: it is trimmed, it brings in
             // priority(), it clears the scene id, and it suppresses the record shop text even for
             // vinyl. The free subject is not a fallback here.
             f.subject = QStringLiteral("  Ein Hafen im Nebel \t");
             f.freeSubject = QStringLiteral("nicht dieser");
         }),
         vinyl, scene(QStringLiteral("Ein Hafen im Nebel"), true, false), std::nullopt},
        {"scene with a blank subject", form([&](ArtInput& f) {
             f.mode = Rendition::scene;
             f.idea = idea;
             // Whitespace alone counts as no subject, so the idea and its id are used again.
             f.subject = QStringLiteral("   ");
         }),
         plain, scene(idea.detail, false, false), idea.id},
        {"scene without idea or subject", form([](ArtInput& f) { f.mode = Rendition::scene; }),
         plain,
         scene(QStringLiteral("Find a related moment in the same time period and subject area."),
               false, false),
         std::nullopt},
        {"scene subject cut to 500", form([&](ArtInput& f) {
             f.mode = Rendition::scene;
             // Of the 700 characters the first 500 survive, which is 50 of the 70 repeats.
             f.subject = long700;
         }),
         plain, scene(long700.left(500), true, false), std::nullopt},
        {"scene with notes", form([&](ArtInput& f) {
             f.mode = Rendition::scene;
             f.idea = idea;
             f.emphasis = QStringLiteral("Licht");
         }),
         plain, scene(idea.detail, false, false) + prioritiesLabel() + QStringLiteral("Licht"),
         idea.id},
        {"free mode", form([](ArtInput& f) {
             f.mode = Rendition::free;
             // Free mode reads this field, trimmed, and ignores the scene subject.
             f.freeSubject = QStringLiteral(" Leuchtturm ");
             f.subject = QStringLiteral("nicht dieser");
         }),
         plain, fresh() + QStringLiteral("Leuchtturm ") + series() + QLatin1Char(' ') + finish(),
         std::nullopt},
        {"free mode without subject", form([&](ArtInput& f) {
             // With no free subject nothing is filled in: the space that ends fresh() and the
             // separator before series() both stay, so two spaces in a row are expected.
             f.mode = Rendition::free;
             f.subject = QStringLiteral("nicht dieser");
             f.idea = idea;
         }),
         plain, fresh() + QLatin1Char(' ') + series() + QLatin1Char(' ') + finish(), std::nullopt},
        {"free subject cut to 500", form([&](ArtInput& f) {
             f.mode = Rendition::free;
             f.freeSubject = long700;
         }),
         plain,
         fresh() + long700.left(500) + QLatin1Char(' ') + series() + QLatin1Char(' ') + finish(),
         std::nullopt},
        {"free subject cut by character", form([&](ArtInput& f) {
             f.mode = Rendition::free;
             // The limit counts visible characters: 251 pairs are 502 of them, and 500 keeps 250
             // whole pairs. One pair takes 6 UTF-16 units, 4 for the flag and 2 for the accented
             // letter, so a cut at 500 units would end after 83 pairs (498 units) plus half a
             // flag.
             f.freeSubject = repeated(pair, 251);
         }),
         plain,
         fresh() + repeated(pair, 250) + QLatin1Char(' ') + series() + QLatin1Char(' ') + finish(),
         std::nullopt},
        {"blank notes add nothing",
         form([](ArtInput& f) { f.emphasis = QStringLiteral(" \n\t "); }), plain,
         Brief::closePrompt(), std::nullopt},
        {"notes cut to 360 after trimming", form([&](ArtInput& f) { f.emphasis = notes400; }),
         plain, Brief::closePrompt() + prioritiesLabel() + repeated(QStringLiteral("n"), 360),
         std::nullopt},
        {"mix with a wish", form([&](ArtInput& f) {
             // A mix pool takes precedence over the scene mode. Only the free subject is used, as
             // the wish, while the idea, the notes and the vinyl direction leave no mark on the
             // prompt.
             f.mixPool = QList<QString>{QStringLiteral("a"), QStringLiteral("b")};
             f.freeSubject = QStringLiteral("  Zwei Welten ");
             f.emphasis = QStringLiteral("Licht");
             f.mode = Rendition::scene;
             f.idea = idea;
         }),
         vinyl, mix() + wishLabel() + QStringLiteral("Zwei Welten") + nl + finish(),
         std::optional(idea.id)},
        {"mix without a wish", form([](ArtInput& f) {
             // Being set is what selects the mix prompt, not having entries: this empty list still
             // does, whereas the default input gives the close prompt.
             f.mixPool = QList<QString>{};
             f.emphasis = QStringLiteral("Licht");
             f.subject = QStringLiteral("Hafen");
         }),
         plain, mix() + nl + finish(), std::nullopt},
        {"mix wish cut to 500", form([&](ArtInput& f) {
             f.mixPool = QList<QString>{QStringLiteral("a")};
             f.freeSubject = long700;
         }),
         plain, mix() + wishLabel() + long700.left(500) + nl + finish(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.input.prompt(c.direction, 3), c.prompt);
        EXPECT_EQ(c.input.sceneID(), c.sceneID);
    }
}

TEST(ArtInput, SavedProfile) {
    const Bildprofil analysed{
        QStringLiteral("Eine Strasse."), QStringLiteral("Neon"), {QStringLiteral("Idee")}, true};
    const struct {
        const char* what;
        std::optional<Bildprofil> profile;
        bool remember;
        const char* emphasis;
        const char* group;
        // The group always overwrites the profile's second field, even with an empty string. Notes
        // replace the first field only when remembered, while the list and the flag of an existing
        // profile are kept. Without a profile, one is created only from remembered notes that are
        // not blank after trimming.
        std::optional<Bildprofil> expected;
    } cases[] = {
        {"notes remembered without profile", std::nullopt, true, "  Warmes Licht  ", "Retro",
         Bildprofil{QStringLiteral("Warmes Licht"), QStringLiteral("Retro"), {}, false}},
        {"notes not remembered", std::nullopt, false, "Warmes Licht", "Retro", std::nullopt},
        {"blank notes remembered", std::nullopt, true, "   ", "Retro", std::nullopt},
        {"profile takes the group", analysed, false, "Warmes Licht", "Retro",
         Bildprofil{QStringLiteral("Eine Strasse."),
                    QStringLiteral("Retro"),
                    {QStringLiteral("Idee")},
                    true}},
        {"profile with an empty group", analysed, false, "", "",
         Bildprofil{QStringLiteral("Eine Strasse."), QString(), {QStringLiteral("Idee")}, true}},
        {"remembered notes replace the summary", analysed, true, "Warmes Licht", "Neon",
         Bildprofil{QStringLiteral("Warmes Licht"),
                    QStringLiteral("Neon"),
                    {QStringLiteral("Idee")},
                    true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArtInput input;
        input.profile = c.profile;
        input.rememberNotes = c.remember;
        input.emphasis = QString::fromUtf8(c.emphasis);
        input.group = QString::fromUtf8(c.group);
        EXPECT_EQ(input.savedProfile(), c.expected);
    }
}

TEST(ArtInput, GuidesAndFreshForms) {
    Picture guide;
    guide.id = QStringLiteral("g");
    Picture first;
    first.id = QStringLiteral("r1");
    Picture second;
    second.id = QStringLiteral("r2");

    ArtInput pasted;
    // The explicit size takes exactly four bytes: the escape ends before the P, which is not a hex
    // digit.
    pasted.guide = PictureGuide::pasted(QByteArray("\x89PNG", 4));
    pasted.examples = {first, second};
    EXPECT_TRUE(pasted.isPaste());
    // A pasted guide contributes no entry, so only the two examples are listed. The assertion is
    // fatal because the next line indexes the list.
    ASSERT_EQ(pasted.mixPictures().size(), 2);
    EXPECT_EQ(pasted.mixPictures()[0].id, QStringLiteral("r1"));

    ArtInput saved;
    saved.guide = PictureGuide::saved(guide);
    saved.examples = {first};
    EXPECT_FALSE(saved.isPaste());
    // A saved guide does count and comes before the examples: g, then r1.
    ASSERT_EQ(saved.mixPictures().size(), 2);
    EXPECT_EQ(saved.mixPictures()[0].id, QStringLiteral("g"));

    const ArtInput fresh;
    EXPECT_FALSE(fresh.isPaste());
    EXPECT_TRUE(fresh.mixPictures().isEmpty());
    EXPECT_EQ(fresh.mode, Rendition::close);
    EXPECT_FALSE(fresh.token.isNull());
    // Every default construction is expected to draw a new token, so two otherwise equal inputs
    // can be told apart.
    EXPECT_NE(fresh.token, ArtInput().token);

    // The stored form is this German text, not the enumerator's name, so the spelling itself is
    // part of what is checked.
    EXPECT_EQ(storedValue(Rendition::close), QStringLiteral("Nah am Bild"));
    EXPECT_EQ(storedValue(Rendition::scene), QStringLiteral("Neue Szene"));
    EXPECT_EQ(storedValue(Rendition::free), QStringLiteral("Frei"));
}
} // namespace
