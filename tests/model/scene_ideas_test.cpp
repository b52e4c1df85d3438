/*
 * Pins how the next scene for a picture is chosen and how free text leads to a deck of ideas.
 * Ideas are identified by an id derived from their text, and the pictures made here carry the same
 * id, which is how nextScene recognises used or disliked ideas. A profile with ideas supplies the
 * deck itself; otherwise Topic searches the direction and the hint for a matching world and falls
 * back to a general deck. The expected texts and ids are literals, so a change to the id rule or
 * to the listed decks shows up here.
 */
#include "model/scene_ideas.h"
#include "model/topic.h"
#include "support/print_qt.h"

#include <gtest/gtest.h>

namespace {
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The id is "idea." plus 20 Base64 characters, which cover 120 bits or 15 bytes of the digest.
// Lowercasing must handle umlauts too: with ASCII rules alone, "Dächern" and "DÄCHERN" would get
// different ids. Only the id is normalised; title and detail keep the text as written.
TEST(SceneIdeas, IdsAreBase64OfSha256OfLowerCase) {
    const struct {
        const char* text;
        const char* id;
    } cases[] = {
        {"Schichtwechsel in der Funkzentrale einer Mondbasis.", "idea.Cg1KoBtl0N0aPm1dOpWC"},
        {"Über den Dächern", "idea.ccRAU2pLgeyxwq2D2YwO"},
        {"ÜBER DEN DÄCHERN", "idea.ccRAU2pLgeyxwq2D2YwO"},
        // The standard alphabet, with "+" and "/".
        {"Ein DJ beschriftet vor dem Auftritt im Kellerclub eine Kassette von Hand.",
         "idea.e+5gX9EIbmFS6Gkvp/p/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SceneIdea idea = SceneIdeas::make(utf8(c.text));
        EXPECT_EQ(idea.id, utf8(c.id));
        EXPECT_EQ(idea.title, utf8(c.text));
        EXPECT_EQ(idea.detail, utf8(c.text));
    }
}

// Builds a generated picture for one idea. The default style equals the id of the source direction
// below, so the picture counts for that direction unless another style is passed.
Picture made(const char* idea, double date, bool disliked = false,
             const char* style = "picture.src") {
    Picture p;
    // The date is part of the id, so the same idea made at dates 1 and 4 yields two distinct
    // pictures, "m-A1" and "m-A4".
    p.id = QStringLiteral("m-") + utf8(idea) + QString::number(date);
    p.type = Picture::Origin::created;
    p.styleID = utf8(style);
    p.sceneID = SceneIdeas::id(utf8(idea));
    p.date = date;
    // Without a dislike the field keeps the value a new Picture starts with, instead of being set
    // to false.
    if (disliked)
        p.disliked = true;
    return p;
}

TEST(SceneIdeas, NextScene) {
    const Bildprofil abc{QString(),
                         QStringLiteral("Retro"),
                         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                         true};
    const Bildprofil single{QString(), QString(), {QStringLiteral("A")}, false};
    // The first two ideas differ only in case and therefore share one id, although both are
    // entries in the deck.
    const Bildprofil cased{
        QString(),
        QString(),
        {QStringLiteral("Rotes Haus"), QStringLiteral("rotes haus"), QStringLiteral("C")},
        false};
    // An empty idea list must not end in an empty deck. The topic search takes over, and
    // "Altstadt" in the direction's name leads to the street deck.
    const Bildprofil noIdeas{QStringLiteral("Notiz"), QStringLiteral("Retro"), {}, true};
    const Direction source{QStringLiteral("picture.src"),
                           QStringLiteral("Eigene"),
                           QStringLiteral("Abend"),
                           {},
                           {},
                           QStringLiteral("src"),
                           {},
                           false};
    // Differs from source only in its id, yet gets the record-shop deck, so the direction's id
    // takes part in the search as well.
    Direction vinyl = source;
    vinyl.id = QStringLiteral("vinyl");
    Direction altstadt = source;
    altstadt.name = QStringLiteral("Altstadt");

    // These are the first entries of their decks, expected because the rows using them have
    // neither made pictures nor an excluded idea.
    const QString streetFirst =
        utf8("Eine einzelne Person wartet zwischen den Schatten an einer Haltestelle.");
    const QString recordFirst =
        utf8("Nachtschicht im Berner Lokalradio 1996, ein rotes Kassettendeck läuft am Mischpult.");
    const QString neonFirst =
        utf8("Eine fast leere Hochbahn fährt über den nächtlichen Dächern vorbei.");
    const QString fallbackFirst =
        utf8("Ein benachbarter Schauplatz derselben Geschichte, mit zwei wiederkehrenden Details.");

    // Unused ideas come first, in deck order starting after the excluded one and wrapping at the
    // end. Once none is left, the idea whose newest picture is oldest wins: with A at 1 and 4, B
    // at 2 and C at 3, that is B. Disliked ideas are passed over unless all are disliked, and the
    // excluded one is returned only if the deck has nothing else. On equal dates the picture
    // earlier in the collection counts as newer, so B before A gives A.
    const struct {
        const char* what;
        QList<Picture> pictures;
        Direction direction;
        // Idea text, not an id; null means that nothing is excluded. The loop turns it into an id,
        // so excluding "Rotes Haus" also rules out its twin in other case.
        const char* excluding;
        std::optional<Bildprofil> profile;
        const char* hint;
        QString expected;
    } cases[] = {
        {"first idea", {}, source, nullptr, abc, "", QStringLiteral("A")},
        {"after A", {}, source, "A", abc, "", QStringLiteral("B")},
        {"after B", {}, source, "B", abc, "", QStringLiteral("C")},
        {"after C wraps around", {}, source, "C", abc, "", QStringLiteral("A")},
        {"A and B made",
         {made("A", 1), made("B", 2)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("C")},
        {"deck used up: used longest ago",
         {made("A", 1), made("B", 2), made("C", 3)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("A")},
        {"used longest ago follows dates, not order",
         {made("A", 3), made("B", 1), made("C", 2)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("B")},
        {"B disliked, away from C",
         {made("A", 1), made("B", 2, true)},
         source,
         "C",
         abc,
         "",
         QStringLiteral("A")},
        {"all disliked: used longest ago",
         {made("A", 3, true), made("B", 1, true), made("C", 2, true)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("B")},
        {"all disliked, away from A",
         {made("A", 1, true), made("B", 2, true), made("C", 3, true)},
         source,
         "A",
         abc,
         "",
         QStringLiteral("B")},
        {"an idea made twice counts by its newest",
         {made("A", 1), made("B", 2), made("C", 3), made("A", 4)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("B")},
        {"excluded id not in the deck",
         {made("A", 1), made("B", 2), made("C", 3)},
         source,
         "Z",
         abc,
         "",
         QStringLiteral("A")},
        {"one idea, excluded", {}, source, "A", single, "", QStringLiteral("A")},
        {"other directions' pictures do not count",
         {made("A", 1, false, "picture.other")},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("A")},
        {"case twins share an id",
         {made("rotes haus", 1)},
         source,
         nullptr,
         cased,
         "",
         QStringLiteral("C")},
        {"case twins stay in the deck", {}, source, "Rotes Haus", cased, "", QStringLiteral("C")},
        {"equal dates keep collection order (B first)",
         {made("C", 9, true), made("B", 5), made("A", 5)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("A")},
        {"equal dates keep collection order (A first)",
         {made("C", 9, true), made("A", 5), made("B", 5)},
         source,
         nullptr,
         abc,
         "",
         QStringLiteral("B")},
        {"empty profile ideas: topic of the name", {}, altstadt, nullptr, noIdeas, "", streetFirst},
        {"no profile, no match: fallback deck",
         {},
         source,
         nullptr,
         std::nullopt,
         "",
         fallbackFirst},
        {"record-shop direction", {}, vinyl, nullptr, std::nullopt, "", recordFirst},
        {"hint joins the search", {}, source, nullptr, std::nullopt, "Tokio bei Nacht", neonFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionState state = CollectionState::empty();
        state.pictures = c.pictures;
        const std::optional<QString> excluding =
            c.excluding ? std::optional(SceneIdeas::id(utf8(c.excluding))) : std::nullopt;
        const auto idea = state.nextScene(c.direction, excluding, c.profile, utf8(c.hint));
        // The result is dereferenced below, so a missing idea has to stop the test here.
        ASSERT_TRUE(idea);
        EXPECT_EQ(idea->title, c.expected);
        EXPECT_EQ(idea->id, SceneIdeas::id(c.expected));
    }
}

// The first matching world in list order wins, which is why "Retro-Sci-Fi" must stand before
// "Retro", whose name it contains. Case is ignored and "ß" equals "ss", but "ae" does not stand
// for "ä". Word order matters: "Night Street" finds 3 and "a street at night" finds 4.
TEST(Topic, WorldSearch) {
    const struct {
        const char* text;
        int world; // position in the list, -1 for none
    } cases[] = {
        {"Abend in der Altstadt", 4}, {"Straßenfotografie", 4},
        {"STRASSENFOTOGRAFIE", 4},    {"Über den Dächern", 8},
        {"über den daechern", -1},    {"", -1},
        {"Retro-Sci-Fi", 1},          {"Retro", 2},
        {"vinyl und retro", 0},       {"Plattenladen Abend Eigene", 0},
        {"a street at night", 4},     {"Night Street", 3},
        {"MATTERHORN im Nebel", 5},   {"Küste", 5},
        {"Mondlandschaft", 5},        {"Stillleben", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = Topic::world(utf8(c.text));
        if (c.world < 0) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, Topic::worlds().at(c.world));
        }
    }
    // The table above refers to worlds by position, so inserting or moving one shifts those
    // numbers.
    ASSERT_EQ(Topic::worlds().size(), 10);
    EXPECT_EQ(Topic::worlds().at(1).category, QStringLiteral("Retro-Sci-Fi"));
    EXPECT_EQ(Topic::worlds().at(2).category, QStringLiteral("Retro"));
    EXPECT_EQ(Topic::worlds().at(2).notes,
              utf8("Zeittypische Alltagsgegenstände, analoge Technik und die Atmosphäre der "
                   "Vorlage."));
}

// "Stillleben" matches no world, as the search test shows, and so gets the general deck of four
// ideas, compared as whole values in order.
TEST(Topic, DecksAndGroups) {
    const QList<SceneIdea> fallback = Topic::deck(QStringLiteral("Stillleben"));
    const char* fallbackTexts[] = {
        "Ein benachbarter Schauplatz derselben Geschichte, mit zwei wiederkehrenden Details.",
        "Ein ruhiger Moment kurz danach, von der gegenüberliegenden Seite aus gesehen.",
        "Ein vertrauter Gegenstand rückt in den Vordergrund, die Umgebung wird neu angeordnet.",
        "Eine weitere Szene derselben Epoche mit einer anderen Tätigkeit und einem tieferen "
        "Blickwinkel.",
    };
    ASSERT_EQ(fallback.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fallback[i], SceneIdeas::make(utf8(fallbackTexts[i])));

    // The first space idea has the id that the first test computes for the moon base text, which
    // ties the deck to the id rule.
    const QList<SceneIdea> space = Topic::deck(QStringLiteral("Raumstation"));
    ASSERT_EQ(space.size(), 4);
    EXPECT_EQ(space.first().id, QStringLiteral("idea.Cg1KoBtl0N0aPm1dOpWC"));

    // Joining the names checks content and order in one comparison. This order is separate from
    // the search order: here "Retro" precedes "Retro-Sci-Fi", and there are 14 groups but only 10
    // worlds.
    EXPECT_EQ(Topic::groups().join(QLatin1Char('|')),
              utf8("Retro|Strassenfotografie|Retro-Sci-Fi|Neon|Filmische Fotografie|Landschaft|"
                   "Illustration|Abstrakt|Architektur|Fotografie|Malerei|Editorial|Surreal|"
                   "Holzschnitt"));
}
} // namespace
