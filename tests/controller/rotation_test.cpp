/*
 * Runs one table of rotation settings against validate and rotationHint. stateFor turns the
 * Selection of a row into a whole CollectionState, which replaces the state of a freshly opened
 * studio in memory, without a store. validate must then throw the expected text or pass, and
 * rotationHint must give the expected hint or none. The two are compared separately because they
 * can differ: a missing Google key fails the check but gives no hint.
 */
#include "model/errors.h"
#include "studio_fixture.h"
#include "support/note_failure.h"

namespace {

const QString openAIKeyText =
    QStringLiteral("Speichere zuerst deinen OpenAI-API-Schlüssel oder wähle «Bilder».");
const QString googleKeyText =
    QStringLiteral("Speichere zuerst deinen Google-API-Schlüssel oder wähle «Bilder».");
const QString sourcesText = QStringLiteral("Wähle zuerst mindestens ein Bild für die KI aus.");
const QString twoText = QStringLiteral("Nimm mindestens zwei Bilder in den Wechsel auf.");
const QString oneText =
    QStringLiteral("Wähle mindestens ein Bild aus der Sammlung für den Wechsel.");
const QString noSourceHint =
    QStringLiteral("Keine freigegebene KI-Vorlage in dieser Auswahl. KI-Tage pausieren.");
const QString fewHint = QStringLiteral("Zu wenige Bilder in dieser Auswahl. Der Wechsel wartet.");

// The rows fill this by position, so moving a field changes their meaning without a compile error
// in some cases. For example {Rotation::generated, google, true, std::nullopt, 0, true} means
// hasKey true, no stored Google key, nothing playing and one valid source. Fields left out at the
// end keep these defaults.
struct Selection {
    Rotation mode = Rotation::originals;
    std::optional<ImageProvider> provider;
    bool hasKey = false;
    std::optional<bool> hasGoogleKey;
    int playing = 0;            // pictures in the selection that take part
    bool source = false;        // one chosen source inside the selection
    bool outsideSource = false; // a chosen source outside the selected collection
    bool dislikedSource = false;
};

// The filter is set to "Berge", which is also the default group of picture(). With playing 3 and
// both bad sources the library holds p0, p1, p2, still, fern and nope, while the sources are fern
// and nope.
CollectionState stateFor(const Selection& s) {
    CollectionState state = CollectionState::empty();
    for (int i = 0; i < s.playing; ++i)
        state.pictures.append(picture(QStringLiteral("p%1").arg(i)));
    // In the selection but not rotating. A count that ignored the rotate flag would find two
    // pictures where playing is 1, and the row expecting twoText would fail.
    state.pictures.append(picture(QStringLiteral("still"), QStringLiteral("Berge"), false));
    TextSet sources;
    if (s.source) {
        state.pictures.append(picture(QStringLiteral("src"), QStringLiteral("Berge"), false));
        sources.insert(QStringLiteral("src"));
    }
    if (s.outsideSource) {
        state.pictures.append(picture(QStringLiteral("fern"), QStringLiteral("Meer")));
        sources.insert(QStringLiteral("fern"));
    }
    if (s.dislikedSource) {
        Picture disliked = picture(QStringLiteral("nope"), QStringLiteral("Berge"), false);
        // It lies in "Berge", so the dislike alone has to rule it out as a source.
        disliked.disliked = true;
        state.pictures.append(disliked);
        sources.insert(QStringLiteral("nope"));
    }
    // Assigned even when empty, so a row without sources has an empty set and not an unset one.
    state.preferences.sourceIDs = sources;
    state.preferences.categories = TextSet{QStringLiteral("Berge")};
    state.preferences.mode = s.mode;
    state.preferences.selectedProvider = s.provider;
    state.preferences.hasKey = s.hasKey;
    state.preferences.hasGoogleKey = s.hasGoogleKey;
    return state;
}

} // namespace

using RotationTest = StudioTest;

// The first row has no key, no source and no playing picture, so it breaks several rules at once
// and shows that the key is named first. Stored pictures need two that play, alternating needs
// one, and purely generated pictures pass with none.
TEST_F(RotationTest, ValidateAndHintPerSelection) {
    struct Case {
        const char* name;
        Selection setup;
        QString failure; // empty: passes
        std::optional<QString> hint;
    };
    const auto google = ImageProvider::google;
    const auto local = ImageProvider::local;
    const Case cases[] = {
        // The four tests in their order: key, sources, two pictures, one picture.
        {"AI mode without a key names the key first", {Rotation::mix}, openAIKeyText, noSourceHint},
        {"Google needs its own key",
         {Rotation::generated, google, true, std::nullopt, 0, true},
         googleKeyText,
         std::nullopt},
        {"Google key stored false",
         {Rotation::generated, google, true, false, 0, true},
         googleKeyText,
         std::nullopt},
        {"key but no active source",
         {Rotation::generated, std::nullopt, true},
         sourcesText,
         noSourceHint},
        {"sources outside the selection or disliked do not count",
         {Rotation::generated, std::nullopt, true, std::nullopt, 3, false, true, true},
         sourcesText,
         noSourceHint},
        {"stored pictures with one playing",
         {Rotation::originals, std::nullopt, false, std::nullopt, 1},
         twoText,
         fewHint},
        {"alternating without a playing picture",
         {Rotation::mix, std::nullopt, true, std::nullopt, 0, true},
         oneText,
         fewHint},
        // Passing selections.
        {"stored pictures with two playing",
         {Rotation::originals, std::nullopt, false, std::nullopt, 2},
         QString(),
         std::nullopt},
        {"local provider needs no key",
         {Rotation::generated, local, false, std::nullopt, 0, true},
         QString(),
         std::nullopt},
        {"Google with its key",
         {Rotation::generated, google, false, true, 0, true},
         QString(),
         std::nullopt},
        {"alternating with key, source and one picture",
         {Rotation::mix, std::nullopt, true, std::nullopt, 1, true},
         QString(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = open();
        studio->state = stateFor(c.setup);
        const CollectionState before = studio->state;

        EXPECT_EQ(failureOf([&] { studio->validate(); }), c.failure);
        // In the first row validate names the missing key while the hint already speaks of the
        // missing source.
        EXPECT_EQ(studio->rotationHint(), c.hint);
        EXPECT_EQ(studio->state, before) << "the check changes nothing";
        EXPECT_TRUE(studio->problem.isEmpty()) << "validate throws, it does not report";
    }
}
