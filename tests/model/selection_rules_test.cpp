/*
 * Checks the rules by which CollectionState picks the next picture and today's source, and the
 * lists and lookups those picks rest on. Small helpers build pictures and states in memory, and
 * results are reduced to ids so that a table row can hold the expected answer as text. Random
 * picks are wrapped as functions of a random source and run under many seeds, while a longer run
 * feeds each pick back through the history to prove the cycle. The remaining tests need no
 * randomness and compare ordered id lists directly.
 */
#include "model/collection_state.h"
#include "model/random_source.h"
#include "support/print_qt.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

namespace {
Picture pic(const char* id, const char* group = "Retro") {
    Picture p;
    p.id = QString::fromUtf8(id);
    p.title = p.id;
    p.group = QString::fromUtf8(group);
    return p;
}

// The picture comes in by value, so the change touches a copy and the result can go straight into
// a list literal.
Picture with(Picture p, const std::function<void(Picture&)>& change) {
    change(p);
    return p;
}

// Playback is left without a stored value here, so a test that wants it must set it. An unset
// value and a stored false are expected to give the same rotation.
CollectionState collection(QList<Picture> pictures) {
    CollectionState state = CollectionState::empty();
    state.pictures = std::move(pictures);
    state.preferences.collectionPlayback.reset();
    return state;
}

QList<QString> texts(std::initializer_list<const char*> list) {
    QList<QString> result;
    for (const char* t : list)
        result.append(QString::fromUtf8(t));
    return result;
}

TextSet textSet(std::initializer_list<const char*> list) {
    TextSet result;
    for (const char* t : list)
        result.insert(QString::fromUtf8(t));
    return result;
}

std::optional<QString> some(const char* t) {
    return QString::fromUtf8(t);
}

// Stands for an empty result, so that "nothing was picked" can be listed among the allowed answers
// like an id. No picture in these tests may use this text as its id.
const QString none = QStringLiteral("(none)");

QString idOf(const std::optional<Picture>& p) {
    return p ? p->id : none;
}
QString idOf(const std::optional<QString>& id) {
    return id.value_or(none);
}

// Order is kept, so comparing the joined text checks the sequence as well as the members. An empty
// list gives an empty string.
QString joined(const QList<Picture>& pictures) {
    QStringList ids;
    for (const Picture& p : pictures)
        ids.append(p.id);
    return ids.join(QLatin1Char(','));
}

// Random rules are run under many seeds: each result must be allowed, and every allowed result
// must turn up, which shows the choice is spread over all of them.
TEST(SelectionRules, ChoicesUnderManySeeds) {
    using Run = std::function<QString(RandomSource&)>;
    // Everything is captured by value because the returned function is stored in the table and
    // called long after these arguments are gone. The skip outranks freshness: with ids a and b,
    // skip a and history b, the only fresh id is a, yet b is expected.
    const auto next = [](QList<QString> ids, std::optional<QString> skip, QList<QString> history) {
        return Run(
            [=](RandomSource& r) { return idOf(CollectionState::next(ids, skip, history, r)); });
    };
    // The history is updated in place, so each run works on its own copy; otherwise the second
    // seed would start from the first one's result. Remembering a after "a,b" is expected to leave
    // just "a", the start of a new cycle.
    const auto remember = [](const char* id, QList<QString> history, QList<QString> among) {
        return Run([=](RandomSource&) {
            QList<QString> updated = history;
            CollectionState::remember(QString::fromUtf8(id), updated, among);
            return updated.join(QLatin1Char(','));
        });
    };
    const auto nextPicture = [](CollectionState state) {
        return Run([=](RandomSource& r) { return idOf(state.nextPicture(false, r)); });
    };
    const auto source = [](CollectionState state) {
        return Run([=](RandomSource& r) { return idOf(state.sourceForToday(r)); });
    };

    // a, b, c of Retro; d of Neon, which is deselected.
    CollectionState scoped = collection({pic("a"), pic("b"), pic("c"), pic("d", "Neon")});
    scoped.preferences.categories = textSet({"Retro"});
    // The current picture is not in Retro, so skipping it would exclude nothing. The last used
    // one, b, is skipped instead, which leaves a and c.
    scoped.current = QStringLiteral("d");
    scoped.usedPictures = texts({"b"});

    // Only a rotates and it is also the current picture. The skip has to give way here, or there
    // would be no picture at all.
    CollectionState single =
        collection({pic("a"), with(pic("b"), [](Picture& p) { p.rotate = false; })});
    single.current = QStringLiteral("a");

    CollectionState midCycle = collection({pic("a"), pic("b"), pic("c")});
    midCycle.current = QStringLiteral("a");
    midCycle.usedPictures = texts({"a", "b"});

    // With playback unset only c may come: a and m do not rotate and b is disliked.
    CollectionState mostNotPlaying = collection({
        with(pic("a"), [](Picture& p) { p.rotate = false; }),
        with(pic("b"), [](Picture& p) { p.disliked = true; }),
        with(pic("m"),
             [](Picture& p) {
                 p.type = Picture::Origin::created;
                 p.rotate = false;
             }),
        pic("c"),
    });
    // The same pictures with playback on: m now takes part although its rotate flag is off. Since
    // c is current and skipped, m is the single allowed answer.
    CollectionState playback = mostNotPlaying;
    playback.preferences.collectionPlayback = true;
    playback.current = QStringLiteral("c");

    CollectionState nothingPlays =
        collection({with(pic("a"), [](Picture& p) { p.rotate = false; })});

    // Sources s, t, u; v is disliked, w is outside the selected collections.
    const auto sources = [](std::initializer_list<const char*> used) {
        // The list order matters, because the variants below reach into it by index. The style of
        // the last picture is the style key of s, which makes it a child of s, so loving it
        // favours s.
        CollectionState state = collection({
            pic("s"),
            pic("t"),
            pic("u"),
            with(pic("v"), [](Picture& p) { p.disliked = true; }),
            pic("w", "Neon"),
            pic("x"),
            with(pic("made-from-s"),
                 [](Picture& p) {
                     p.type = Picture::Origin::created;
                     p.styleID = QStringLiteral("picture.s");
                 }),
        });
        // Five are chosen but only s, t and u can win: v is disliked and w belongs to Neon. The
        // picture x is in Retro but not chosen, so it must not turn up either.
        state.preferences.sourceIDs = textSet({"s", "t", "u", "v", "w"});
        state.preferences.categories = textSet({"Retro"});
        state.usedDirections = texts(used);
        return state;
    };
    CollectionState lovedChild = sources({"t"});
    // Index 6 is made-from-s. With t used last, its source s is the only favoured one and must win
    // under every seed.
    lovedChild.pictures[6].loved = true;
    // Now s is favoured but was also used last, so the choice falls back to t and u.
    CollectionState lovedChildLast = sources({"s"});
    lovedChildLast.pictures[6].loved = true;
    // All three are used, which closes the cycle, and u was last. Index 1 is t, loved itself, so
    // it wins alone.
    CollectionState lovedItself = sources({"s", "t", "u"});
    lovedItself.pictures[1].loved = true;
    // Index 4 is w. Its love must not count outside the selected collections, so s, t and u stay
    // equally possible.
    CollectionState lovedOutside = sources({});
    lovedOutside.pictures[4].loved = true;
    // A lone source is repeated even though it was used last, as a lone picture is.
    CollectionState onlyOne = collection({with(pic("s"), [](Picture& p) { p.loved = true; })});
    onlyOne.preferences.sourceIDs = textSet({"s"});
    onlyOne.usedDirections = texts({"s"});
    CollectionState noSources = collection({pic("s")});

    const struct {
        const char* what;
        Run run;
        QList<QString> allowed;
    } cases[] = {
        {"next: the one fresh id", next(texts({"a", "b", "c"}), std::nullopt, texts({"a", "b"})),
         texts({"c"})},
        {"next: cycle done, any id",
         next(texts({"a", "b", "c"}), std::nullopt, texts({"a", "b", "c"})),
         texts({"a", "b", "c"})},
        {"next: empty history", next(texts({"a", "b", "c"}), std::nullopt, {}),
         texts({"a", "b", "c"})},
        {"next: only the skipped id", next(texts({"a"}), some("a"), {}), texts({"a"})},
        {"next: no ids", next({}, std::nullopt, {}), {none}},
        {"next: no fresh, one candidate", next(texts({"a", "b"}), some("a"), texts({"b"})),
         texts({"b"})},
        {"next: every duplicate skipped", next(texts({"a", "b", "a"}), some("a"), {}),
         texts({"b"})},
        {"next: history of unknown ids", next(texts({"a", "b"}), std::nullopt, texts({"x"})),
         texts({"a", "b"})},

        {"remember: appends", remember("b", texts({"a"}), texts({"a", "b", "c"})), texts({"a,b"})},
        {"remember: repeat opens a cycle", remember("a", texts({"a", "b"}), texts({"a", "b", "c"})),
         texts({"a"})},
        {"remember: removed ids drop out", remember("b", texts({"x", "a"}), texts({"a", "b"})),
         texts({"a,b"})},
        {"remember: into an empty history", remember("c", {}, texts({"a", "b", "c"})),
         texts({"c"})},

        {"nextPicture: current outside the selection skips the last used", nextPicture(scoped),
         texts({"a", "c"})},
        {"nextPicture: one rotating picture that is current", nextPicture(single), texts({"a"})},
        {"nextPicture: the fresh one of the cycle", nextPicture(midCycle), texts({"c"})},
        {"nextPicture: disliked and held pictures stay out", nextPicture(mostNotPlaying),
         texts({"c"})},
        {"nextPicture: collection playback brings created pictures", nextPicture(playback),
         texts({"m"})},
        {"nextPicture: nothing rotates", nextPicture(nothingPlays), {none}},

        {"source: the only favoured is the loved child's source", source(lovedChild), texts({"s"})},
        {"source: favoured but used last", source(lovedChildLast), texts({"t", "u"})},
        {"source: loved itself, whole cycle used", source(lovedItself), texts({"t"})},
        {"source: loved source outside the selection", source(lovedOutside),
         texts({"s", "t", "u"})},
        {"source: one source, also used last", source(onlyOne), texts({"s"})},
        {"source: no chosen sources", source(noSources), {none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSet<QString> seen;
        // A new random source for each seed keeps the runs independent. Sixty seeds leave ample
        // room for the largest allowed set, which has three answers.
        for (quint32 seed = 1; seed <= 60; ++seed) {
            SeededRandomSource random(seed);
            const QString result = c.run(random);
            EXPECT_TRUE(c.allowed.contains(result)) << result.toStdString();
            seen.insert(result);
        }
        // Together with the membership check this proves both sets equal, provided a row lists no
        // answer twice. A rule that picked only a where a and c are allowed would pass the check
        // above and fail here with 1 against 2.
        EXPECT_EQ(seen.size(), c.allowed.size());
    }
}

// Twenty picks over five ids make four full cycles, with the history and the last pick carried
// along as a caller would.
TEST(SelectionRules, EveryCandidateOnceBeforeAnyRepeats) {
    const QList<QString> ids = texts({"a", "b", "c", "d", "e"});
    SeededRandomSource random(7);
    QList<QString> history;
    std::optional<QString> last;
    QList<QString> picks;
    for (int i = 0; i < 20; ++i) {
        const auto id = CollectionState::next(ids, last, history, random);
        ASSERT_TRUE(id);
        // Must follow each pick, because the history is what tells fresh ids from used ones.
        // Without it the history would stay empty and an id could return within a cycle.
        CollectionState::remember(*id, history, ids);
        picks.append(*id);
        last = id;
    }
    for (int cycle = 0; cycle < 4; ++cycle) {
        const QList<QString> round = picks.mid(cycle * 5, 5);
        EXPECT_EQ(QSet<QString>(round.begin(), round.end()).size(), 5) << cycle;
        // The skip keeps a new cycle from opening with the id that closed the last.
        if (cycle > 0) {
            // For cycle 1 this compares the pick at index 5 with the one at index 4.
            EXPECT_NE(round.first(), picks.at(cycle * 5 - 1));
        }
    }
}

TEST(SelectionRules, ScopeAndPlay) {
    const auto held = [](Picture& p) { p.rotate = false; };
    // The five pictures differ in what keeps them out: b is held, c is disliked, m is created and
    // held, and k is created but skips collection playback. By default a and k rotate; with
    // playback on it is a and m.
    CollectionState state = collection({
        pic("a"),
        with(pic("b"), held),
        with(pic("c", "Neon"), [](Picture& p) { p.disliked = true; }),
        with(pic("m", "Neon"),
             [](Picture& p) {
                 p.type = Picture::Origin::created;
                 p.rotate = false;
             }),
        with(pic("k", "Neon"),
             [](Picture& p) {
                 p.type = Picture::Origin::created;
                 p.skipInCollections = true;
             }),
    });
    // Each row gets its own changed copy, so no row sees the settings of another.
    const auto variant = [&](const std::function<void(CollectionState&)>& change) {
        CollectionState copy = state;
        change(copy);
        return copy;
    };
    // Columns are ids in collection order, with an empty string for an empty list. The showing
    // column ignores the category choice: it is the current picture if that exists, else the first
    // one.
    const struct {
        const char* what;
        CollectionState state;
        const char* inScope;
        const char* rotating;
        const char* showing;
        const char* ai;
        const char* active;
    } cases[] = {
        {"defaults", state, "a,b,c,m,k", "a,k", "a", "", ""},
        {"empty category set", variant([](auto& s) { s.preferences.categories = TextSet{}; }),
         "a,b,c,m,k", "a,k", "a", "", ""},
        {"unknown category", variant([](auto& s) { s.preferences.categories = textSet({"Zoo"}); }),
         "", "", "a", "", ""},
        {"Neon only", variant([](auto& s) { s.preferences.categories = textSet({"Neon"}); }),
         "c,m,k", "k", "a", "", ""},
        {"collection playback", variant([](auto& s) { s.preferences.collectionPlayback = true; }),
         "a,b,c,m,k", "a,m", "a", "", ""},
        {"playback stored false",
         variant([](auto& s) { s.preferences.collectionPlayback = false; }), "a,b,c,m,k", "a,k",
         "a", "", ""},
        {"current shown", variant([](auto& s) { s.current = QStringLiteral("m"); }), "a,b,c,m,k",
         "a,k", "m", "", ""},
        {"current removed", variant([](auto& s) { s.current = QStringLiteral("gone"); }),
         "a,b,c,m,k", "a,k", "a", "", ""},
        {"empty collection", variant([](auto& s) { s.pictures.clear(); }), "", "", "yoko", "", ""},
        {"sources in collection order", variant([](auto& s) {
             // Given out of order on purpose: the result must follow the collection as a,c,m. The
             // id without a picture drops out, and the disliked c is left out of the active
             // sources.
             s.preferences.sourceIDs = textSet({"m", "c", "a", "gone"});
         }),
         "a,b,c,m,k", "a,k", "a", "a,c,m", "a,m"},
        {"sources outside the selection", variant([](auto& s) {
             // The chosen sources still list m, but only a is active, since m lies in Neon.
             s.preferences.sourceIDs = textSet({"m", "a"});
             s.preferences.categories = textSet({"Retro"});
         }),
         "a,b", "a", "a", "a,m", "a"},
        {"empty source set", variant([](auto& s) { s.preferences.sourceIDs = TextSet{}; }),
         "a,b,c,m,k", "a,k", "a", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(joined(c.state.inScope()), QString::fromUtf8(c.inScope));
        EXPECT_EQ(joined(c.state.rotating()), QString::fromUtf8(c.rotating));
        // An empty collection still shows something: the expected id then belongs to no picture in
        // the state.
        EXPECT_EQ(c.state.showing().id, QString::fromUtf8(c.showing));
        EXPECT_EQ(joined(c.state.aiPictures()), QString::fromUtf8(c.ai));
        EXPECT_EQ(joined(c.state.activeSources()), QString::fromUtf8(c.active));
    }
}

TEST(SelectionRules, LookupStyleKeyAndGrouping) {
    // Two pictures share the id a, and a lookup is expected to return the first, from Retro. The
    // last two groups differ from Retro only by case and by a trailing blank.
    const CollectionState state =
        collection({pic("a"), pic("a", "Neon"),
                    with(pic("b"), [](Picture& p) { p.styleID = QStringLiteral("vinyl"); }),
                    pic("c", "retro"), pic("d", "Retro ")});
    EXPECT_EQ(state.picture(some("a"))->group, QStringLiteral("Retro"));
    EXPECT_FALSE(state.picture(std::nullopt));
    EXPECT_FALSE(state.picture(some("z")));
    // Without a style of its own a picture's key is derived from its id; a set style is used
    // unchanged.
    EXPECT_EQ(state.pictures[0].styleKey(), QStringLiteral("picture.a"));
    EXPECT_EQ(state.pictures[2].styleKey(), QStringLiteral("vinyl"));

    const auto groups = CollectionState::byCollection(state.pictures);
    // Group names are compared exactly, neither trimmed nor case-folded, so five pictures fall
    // into four groups.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(joined(groups.at(QStringLiteral("Retro"))), QStringLiteral("a,b"));
    EXPECT_EQ(joined(groups.at(QStringLiteral("Neon"))), QStringLiteral("a"));
    EXPECT_EQ(joined(groups.at(QStringLiteral("retro"))), QStringLiteral("c"));
    EXPECT_EQ(joined(groups.at(QStringLiteral("Retro "))), QStringLiteral("d"));
}
} // namespace
