/*
 * Checks StoreJson in both directions against fixed bytes and against states built by hand.
 * Encoding and decoding are compared separately with the pinned pairs, since a round trip alone
 * would accept the same mistake made on both sides. Further tests start from a disordered
 * document, from extreme texts and numbers, and from absent or null fields, then write the state
 * back and compare it. The helpers before the tests supply these documents and states, and the
 * bytes in the shared fixture have to change together with goldenState().
 */
#include "model/store_json.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The golden store as another version of the program might have left it: unknown keys at
// several levels, keys out of order, a repeated set element, lower-case UUIDs.
QByteArray goldenAsFound() {
    QByteArray text = goldenStore;
    // The edits run in this order, each on the result of the one before. Moving nextIsAI takes two
    // of them: one adds it at the front of the preferences, the other takes it from the end. The
    // two UUID edits search for the same upper-case text; the first lowers the charge's id, so the
    // second can only find the batch's reference and gives it mixed case.
    const std::pair<const char*, const char*> edits[] = {
        {R"({"pictures":[)", R"({"zukunft":{"x":[1,2.5]},"pictures":[)"},
        {R"("skipInCollections":true})", R"("skipInCollections":true,"rating":5})"},
        {R"("selected":["a","b"])", R"("selected":["b","a","b"])"},
        {R"("preferences":{"daily":true,)",
         R"("preferences":{"legacy":null,"nextIsAI":false,"daily":true,)"},
        {R"("autoAnalysis":"openai","nextIsAI":false})", R"("autoAnalysis":"openai"})"},
        {R"("estimated":false})", R"("estimated":false,"note":"x"})"},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5b-D9CB-469f-a165-70867728950E"},
    };
    for (const auto& [from, to] : edits)
        text = replaced(text, from, to);
    return text;
}

QString t(const char* text) {
    return QString::fromUtf8(text);
}

// The golden store built field by field, so that a field the reader and the writer both get
// wrong (a wrong key, one member for another) can't hide behind a round trip.
CollectionState goldenState() {
    const QUuid charge = QUuid::fromString(QLatin1String("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    CollectionState s;
    // Assigned, not appended: a default CollectionState already has pictures of its own.
    // Designated initialisers must follow the order of declaration, so moving a member of Picture
    // breaks these lists. The second picture names no optional field, just as its record has no
    // such keys.
    s.pictures = {
        Picture{.id = t("p1"),
                .title = t("Abend am See"),
                .credit = t("Eigenes Bild"),
                .file = t("A1B2.jpg"),
                .group = t("Fotografie"),
                .type = Picture::Origin::created,
                .loved = true,
                .rotate = false,
                .date = 787245296.5371,
                .styleID = t("picture.p0"),
                .sceneID = t("idea.abc"),
                .renamed = true,
                .generatedWith = t("gemini-3-pro-image"),
                .importHash = t("q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80="),
                .profile =
                    Bildprofil{t("Ein See im Nebel"), t("Natur"), {t("Nebel"), t("Sturm")}, true},
                .disliked = false,
                .skipInCollections = true},
        Picture{.id = t("yoko"),
                .title = t("Nachts in Tokio"),
                .credit = t("Japan bei Nacht"),
                .file = t("yoko.jpg"),
                .group = t("Neon"),
                .type = Picture::Origin::example,
                .loved = false,
                .rotate = true,
                .date = -12.25},
    };
    // Filled by position, so two swapped texts would still compile. The first entry has a
    // different text in each place to expose that; the second uses {} for reference and cover,
    // whose keys its record leaves out.
    s.extras = {
        Direction{t("d1"), t("Neon"), t("Mix · Neon"), t("alt"), t("ein/Pfad \"zitiert\""), t("p1"),
                  t("yoko"), true},
        Direction{t("d2"), t("G"), t("N"), t(""), t(""), {}, {}, false},
    };
    s.selected = {t("a"), t("b")};
    s.removed = QList<RemovedPicture>{{Picture{.id = t("p7"),
                                               .title = t("Weg"),
                                               .credit = t(""),
                                               .file = t("C3D4.png"),
                                               .group = t("Neon"),
                                               .type = Picture::Origin::original,
                                               .loved = false,
                                               .rotate = true,
                                               .date = 700000000.0},
                                       9007199254740993LL, true}};
    s.current = t("p1");
    s.lastSet = t("yoko");
    // The order is part of the value: yoko comes before p1, where a sorted set would put p1 first.
    s.usedPictures = {t("yoko"), t("p1")};
    s.usedDirections = {t("p1")};
    s.lastVariation = -5;
    s.trail = PictureTrail{{t("yoko"), t("p1")}, 1};
    // The preferences that bareStore also writes get values here that differ from the defaults
    // pinned there, such as daily true against false and minute 1439 against 420. A key the reader
    // skipped would therefore leave a visible difference.
    Preferences& p = s.preferences;
    p.daily = true;
    p.minute = 1439;
    // The stored word is independent of the enumerator's name: mix is written as "Abwechselnd",
    // and small below as "Kompakt".
    p.mode = Rotation::mix;
    p.instant = false;
    p.screens = false;
    p.definition = Definition::small;
    p.highQuality = false;
    p.hasKey = true;
    p.hasGoogleKey = true;
    p.selectedProvider = ImageProvider::google;
    p.model = t("gpt-image-2");
    p.lastRun = t("2026-12-16");
    p.resumeDay = t("2026-12-20");
    p.showEmptyAlbums = true;
    p.sourceIDs = TextSet{t("p1"), t("yoko")};
    p.allowDailyArtwork = false;
    p.categories = TextSet{t("Neon")};
    p.collectionPlayback = true;
    p.darkAppearance = true;
    p.categoriesBeforeMonth = TextSet{t("Fotografie"), t("Neon")};
    p.untilMonth = t("2026-12");
    p.monthlyCap = 25;
    p.batchEnabled = true;
    p.googleFlash = true;
    p.googleChoice = GoogleImageModel::two;
    p.autoAnalysis = ImageProvider::openAI;
    p.nextIsAI = false;
    s.charges = QList<CostEntry>{{charge, t("2026-12"), 1234, t("gemini-3.1-flash-image"), false}};
    s.pendingBatch = BatchOrder{t("batches/abc"),
                                t("p1"),
                                t("2026-12-18"),
                                t("gemini-3.1-flash-image"),
                                SceneIdea{t("idea.x"), t("Nebel"), t("Nebel")},
                                charge,
                                t("p9"),
                                false};
    s.batchAttempt = t("2026-12-17");
    return s;
}

// Every optional field left out: the records hold only what they require.
const QByteArray bareStore = QByteArray(
    R"({"pictures":[{"id":"yoko","title":"Nachts","credit":"","file":"yoko.jpg","group":"Neon",)"
    R"("type":"example","loved":false,"rotate":true,"date":0.5}],)"
    R"("extras":[{"id":"d2","group":"G","name":"N","detail":"","prompt":"","custom":false}],)"
    R"("selected":["a"],"current":"yoko","usedPictures":["yoko"],"usedDirections":[],)"
    R"("preferences":{"daily":false,"minute":420,"mode":"Sammlung","instant":true,"screens":true,)"
    R"("definition":"Hoch","highQuality":true,"hasKey":false,"model":"gpt-image-2.6-sunburst",)"
    R"("nextIsAI":true}})");

CollectionState bareState() {
    // empty() brings an empty trash and a selected provider, keys the bare text lacks;
    // removed.reset() and the fresh Preferences below take them out.
    CollectionState s = CollectionState::empty();
    // credit, loved and rotate are left to Picture's defaults, so the comparison also holds those
    // to an empty text, false and true.
    s.pictures = {Picture{.id = t("yoko"),
                          .title = t("Nachts"),
                          .file = t("yoko.jpg"),
                          .group = t("Neon"),
                          .type = Picture::Origin::example,
                          .date = 0.5}};
    s.extras = {Direction{t("d2"), t("G"), t("N"), t(""), t(""), {}, {}, false}};
    s.selected = {t("a")};
    s.removed.reset();
    s.current = t("yoko");
    s.usedPictures = {t("yoko")};
    s.preferences = Preferences();
    return s;
}

// Today's exact bytes, both ways: the writer gives them for the state, the reader the state
// for them.
TEST(StoreJson, WrittenBytesArePinned) {
    // A batch order with its four required texts alone; scene, charge, resultID and failed must
    // not appear in the bytes.
    CollectionState withBareBatch = bareState();
    withBareBatch.pendingBatch = BatchOrder{.name = t("batches/b"),
                                            .sourceID = t("yoko"),
                                            .target = t("2026-01-02"),
                                            .model = t("gemini-nano-banana-3")};
    // In the third case the pattern's two closing braces end the preferences and the store, so the
    // batch lands after the preferences and inside the store.
    const std::pair<QByteArray, CollectionState> cases[] = {
        {goldenStore, goldenState()},
        {bareStore, bareState()},
        {replaced(bareStore, R"("nextIsAI":true}})",
                  R"("nextIsAI":true},"pendingBatch":{"name":"batches/b","sourceID":"yoko",)"
                  R"("target":"2026-01-02","model":"gemini-nano-banana-3"}})"),
         withBareBatch},
    };
    for (const auto& [bytes, state] : cases) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(StoreJson::encode(state), bytes);
        EXPECT_EQ(StoreJson::decode(bytes), state);
    }
}

TEST(StoreJson, GoldenStoreRoundTrips) {
    const CollectionState state = StoreJson::decode(goldenAsFound());

    ASSERT_EQ(state.pictures.size(), 2);
    const Picture& made = state.pictures[0];
    EXPECT_EQ(made.type, Picture::Origin::created);
    EXPECT_EQ(made.date, 787245296.5371);
    EXPECT_EQ(made.profile->ideas,
              (QList<QString>{QStringLiteral("Nebel"), QStringLiteral("Sturm")}));
    EXPECT_EQ(made.skipInCollections, true);
    EXPECT_EQ(state.pictures[1].date, -12.25);
    EXPECT_FALSE(state.pictures[1].styleID);
    ASSERT_TRUE(state.removed);
    EXPECT_EQ(state.removed->at(0).index, 9007199254740993LL);
    // Read from ["b","a","b"]: the repeated element counts once.
    EXPECT_EQ(state.selected, (TextSet{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(state.charges->at(0).id,
              QUuid::fromString(QLatin1String("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    // The charge's id was lower case and the batch's mixed case in the text; as QUuid values they
    // are equal.
    EXPECT_EQ(state.pendingBatch->charge, state.charges->at(0).id);
    EXPECT_EQ(state.preferences.googleChoice, GoogleImageModel::two);
    EXPECT_EQ(state.preferences.autoAnalysis, ImageProvider::openAI);
    EXPECT_EQ(state.preferences.nextIsAI, false);
    EXPECT_EQ(state.extras[0].name, QStringLiteral("Mix · Neon"));

    // The writer drops the unknown keys, restores field order and writes UUIDs in upper case.
    const QByteArray written = StoreJson::encode(state);
    EXPECT_EQ(written, goldenStore);
    // A second pass shows that the written form is stable: reading it gives the same state, and
    // writing that gives the same bytes.
    const CollectionState again = StoreJson::decode(written);
    EXPECT_EQ(again, state);
    EXPECT_EQ(StoreJson::encode(again), written);

    // Fields no operation uses come back as they were read.
    EXPECT_EQ(again.extras, state.extras);
    EXPECT_EQ(again.selected, state.selected);
    EXPECT_EQ(again.lastVariation, -5);
    EXPECT_EQ(again.preferences.showEmptyAlbums, true);
    EXPECT_EQ(again.preferences.allowDailyArtwork, false);
}

// The writer streams its text; it must be byte for byte what ordered_json would dump, whatever
// the texts and numbers hold.
TEST(StoreJson, WrittenFormIsTheJsonDump) {
    CollectionState state = StoreJson::decode(goldenStore);
    // Covers a quote, a backslash, a slash, a character beyond 16 bits that QString holds as two
    // code units, and DEL; the loop adds the 32 control characters, NUL included.
    QString awkward = QStringLiteral("\"zitiert\" \\ / ü 🌄 \x7f");
    for (char16_t c = 0; c < 0x20; ++c)
        awkward += QChar(c);
    state.pictures[0].title = awkward;
    state.pictures[0].date = 1e21;
    state.pictures[1].date = -0.000001;
    state.removed->first().index = std::numeric_limits<qint64>::min();
    // 2^63 - 1 is not a double value; passing through one would round it to 2^63.
    state.lastVariation = std::numeric_limits<qint64>::max();
    state.selected.insert(QStringLiteral("\t\n"));

    const QByteArray written = StoreJson::encode(state);
    // ordered_json keeps the keys in the order it parsed them, where plain json would sort them,
    // so the dump can be compared with the whole text.
    EXPECT_EQ(written.toStdString(), nlohmann::ordered_json::parse(written.toStdString()).dump());
    EXPECT_EQ(StoreJson::decode(written), state);
}

TEST(StoreJson, StartingStatesRoundTrip) {
    for (const CollectionState& state : {CollectionState(), CollectionState::empty()})
        EXPECT_EQ(StoreJson::decode(StoreJson::encode(state)), state);
}

TEST(StoreJson, MissingAndNullOptionalsGiveNoValue) {
    const CollectionState fresh = CollectionState::empty();
    const QByteArray empty = StoreJson::encode(fresh);
    // Null and a missing key both mean no trash, and the writer then leaves the key out, so
    // "selected" is followed directly by "current". An empty list stays an empty trash and is
    // written as []. In the last row lastRun is null and vanishes, leaving selectedProvider next
    // to model.
    const struct {
        const char* from;
        const char* to;
        std::optional<qsizetype> trash; // entries in the trash after reading, none for no trash
        const char* written;            // must appear in the document written back
    } cases[] = {
        {R"("removed":[])", R"("removed":null)", std::nullopt, R"("selected":[],"current")"},
        {R"("removed":[],)", "", std::nullopt, R"("selected":[],"current")"},
        {R"("removed":[])", R"("removed":[])", 0, R"("removed":[])"},
        {R"("model")", R"("lastRun":null,"model")", 0,
         R"("hasKey":false,"selectedProvider":"google","model")"},
    };
    for (const auto& c : cases) {
        const QByteArray document = replaced(empty, c.from, c.to);
        SCOPED_TRACE(document.toStdString());
        const CollectionState state = StoreJson::decode(document);
        ASSERT_EQ(state.removed.has_value(), c.trash.has_value());
        if (c.trash) {
            EXPECT_EQ(state.removed->size(), *c.trash);
        }
        EXPECT_EQ(state.preferences.minute, 420);
        EXPECT_FALSE(state.preferences.lastRun);
        EXPECT_TRUE(StoreJson::encode(state).contains(c.written));
    }
}

TEST(StoreJson, DatesKeepEveryFraction) {
    // Exact equality is meant here. 1e15 + 0.5 is representable but needs 17 significant digits,
    // so a writer that stops at 15 or 16 would lose the half.
    for (const double date : {0.1, 787245296.123456789, -1e-9, 1e15 + 0.5}) {
        CollectionState state = CollectionState::empty();
        Picture p = CollectionState().pictures.first();
        p.date = date;
        state.pictures = {p};
        EXPECT_EQ(StoreJson::decode(StoreJson::encode(state)).pictures[0].date, date);
    }
}

} // namespace
