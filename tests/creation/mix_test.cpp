/*
 * Runs the mix operations of Studio against picture files on disk: prepareMix() builds a draft
 * from the usable pictures of a source, remix() swaps its pictures for others of the same pool,
 * and mixIsValid() decides whether a draft still holds. Input goes in through
 * studio->state.pictures and the pictures folder; results are read from artInput, planned, problem
 * and the route. Pictures, draft and messages live in one shared studio, so rows that change
 * pictures start with SetUp() or a new Studio.
 */
#include "creation_fixture.h"

#include "model/random_source.h"

#include <QDir>
#include <QSet>

using namespace CreationFixture;

namespace {

// Compared word for word with studio->problem, so a change to the text on screen has to be made
// here too. This one follows from prepareMix() finding fewer than two candidates, the next from
// remix() finding none outside the mix.
const QString tooFew = QStringLiteral(
    "Für einen Mix brauchst du mindestens zwei Bilder. Wähle weitere Sammlungen oder füge Bilder "
    "hinzu.");
const QString noOthers = QStringLiteral("Es sind keine weiteren Bilder für diesen Mix verfügbar.");

// The helpers write through the studio pointer, so a test that replaces the studio has to do so
// before adding pictures. Some rows address pictures by index, which makes the order of the add()
// calls matter: after a, b and c, pictures[1] is b.
class MixTest : public OpenedStudioTest {
protected:
    // A stored picture with its file in the pictures folder.
    Picture add(const QString& id, const QString& group = QStringLiteral("Berge")) {
        const Picture made = storedPicture(studio->files, id, group);
        studio->state.pictures.append(made);
        return made;
    }

    // An example picture whose file exists only among the shipped examples.
    Picture addExample(const QString& id, const QString& group, const QString& file) {
        QDir().mkpath(studio->files.assets());
        QFile resource(studio->files.assets() + QLatin1Char('/') + file);
        EXPECT_TRUE(resource.open(QIODevice::WriteOnly));
        resource.write(PictureFixtures::encoded(PictureFixtures::bands(8, 8, {Qt::red}), "jpeg"));
        // picture() makes just the list entry. Its file name has to match the file written above,
        // or the picture would count as one whose file is missing.
        Picture made = picture(id, group);
        made.file = file;
        made.type = Picture::Origin::example;
        studio->state.pictures.append(made);
        return made;
    }

    // A mix draft on the creation screen, as the collection board leaves it.
    void openMix(const QList<Picture>& mixed, const QList<QString>& pool) {
        studio->show(Route::Case::render);
        Direction plan;
        plan.id = QStringLiteral("mix");
        // The list must not be empty, as its first picture gives the group, the reference and the
        // guide. The rest become examples: {a, b} turns into guide a and examples {b}.
        plan.group = mixed.first().group;
        plan.name = QStringLiteral("Mix · ") + plan.group;
        plan.reference = mixed.first().id;
        plan.custom = true;
        studio->planned = plan;
        studio->artInput = ArtInput();
        studio->artInput.guide = PictureGuide::saved(mixed.first());
        studio->artInput.examples = mixed.mid(1);
        studio->artInput.mixPool = pool;
        studio->artInput.mode = Rendition::free;
        studio->artInput.group = plan.group;
        studio->artInput.subject = QStringLiteral("Ein Leuchtturm");
    }
};

} // namespace

// Each row picks from the same twelve pictures. Of a, b, g and h, the source Berge leaves a and h,
// because b is disliked and g belongs to berge in lower case. Pools are compared as lists, so they
// must keep the order of state.pictures.
TEST_F(MixTest, TheCandidatesAreTheUsableFilesOfTheSourceEachOnce) {
    struct Row {
        const char* name;
        // This and the next field are handed to prepareMix(), while selection goes into the
        // preferences. A group names the one source, all ignores the selection, and with neither
        // of them the selected collections count.
        std::optional<QString> group;
        bool all;
        std::optional<TextSet> selection;
        // Empty: too few pictures.
        QList<QString> pool;
        // Empty: not looked at here.
        QString collection;
    };
    const QString meer = QStringLiteral("Meer");
    // In Wald, e has no file and f alone is one short of a mix. With Meer selected as well, f
    // joins c, while d drops out as a second entry for c.jpg.
    const Row rows[] = {
        {"all pictures, whatever is selected", std::nullopt, true, TextSet{meer},
         ids({"a", "c", "f", "g", "h", "k", "l"}), QString()},
        {"the selected collections", std::nullopt, false, TextSet{meer, QStringLiteral("Wald")},
         ids({"c", "f"}), meer},
        {"one collection, its name exactly", QStringLiteral("Berge"), false, std::nullopt,
         ids({"a", "h"}), QStringLiteral("Berge")},
        {"a shared file counts once, even when the first has none", QStringLiteral("Eigene"), false,
         std::nullopt, ids({"k", "l"}), QStringLiteral("Eigene")},
        {"a missing file leaves one", QStringLiteral("Wald"), false, std::nullopt, {}, QString()},
        {"no such collection", QStringLiteral("Stadt"), false, std::nullopt, {}, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // gtest calls this once per test, not once per row. Without the call the pictures and the
        // draft of the row before would still be there.
        SetUp();
        add(QStringLiteral("a"));
        add(QStringLiteral("b"));
        studio->state.pictures.last().disliked = true;
        add(QStringLiteral("c"), QStringLiteral("Meer"));
        Picture sameFile = picture(QStringLiteral("d"), QStringLiteral("Meer"));
        sameFile.file = QStringLiteral("c.jpg");
        studio->state.pictures.append(sameFile);
        studio->state.pictures.append(picture(QStringLiteral("e"), QStringLiteral("Wald")));
        addExample(QStringLiteral("f"), QStringLiteral("Wald"), QStringLiteral("f.jpg"));
        add(QStringLiteral("g"), QStringLiteral("berge"));
        add(QStringLiteral("h"));
        // The first holder of x.jpg has no file; the example behind it is skipped all the same.
        studio->state.pictures.append(picture(QStringLiteral("i"), QStringLiteral("Eigene")));
        studio->state.pictures.last().file = QStringLiteral("x.jpg");
        addExample(QStringLiteral("j"), QStringLiteral("Eigene"), QStringLiteral("x.jpg"));
        add(QStringLiteral("k"), QStringLiteral("Eigene"));
        add(QStringLiteral("l"), QStringLiteral("Eigene"));
        studio->state.preferences.categories = row.selection;
        // Set beforehand, so that the std::nullopt expected below proves that a new mix drops an
        // earlier one-time choice.
        studio->oneTimeProvider = ImageProvider::openAI;
        studio->show(Route::Case::collections);

        studio->prepareMix(row.group, row.all);
        if (row.pool.isEmpty()) {
            EXPECT_EQ(studio->problem, tooFew);
            EXPECT_EQ(studio->route(), Route(Route::Case::collections));
            EXPECT_FALSE(studio->planned.has_value());
            EXPECT_FALSE(studio->artInput.mixPool.has_value());
            continue;
        }
        EXPECT_EQ(studio->route(), Route(Route::Case::render));
        const ArtInput& draft = studio->artInput;
        EXPECT_EQ(draft.mixPool, row.pool);
        const QList<Picture> mixed = draft.mixPictures();
        // Three pictures at most take part: a pool of seven gives three, a pool of two gives both.
        // The set merges equal ids, so equal sizes mean that no picture was drawn twice.
        EXPECT_EQ(mixed.size(), std::min<qsizetype>(3, row.pool.size()));
        const QList<QString> mixedIds = idsOf(mixed);
        EXPECT_EQ(QSet<QString>(mixedIds.cbegin(), mixedIds.cend()).size(), mixed.size());
        for (const Picture& p : mixed)
            EXPECT_TRUE(row.pool.contains(p.id)) << p.id.toStdString();
        if (!row.collection.isEmpty()) {
            EXPECT_EQ(draft.group, row.collection);
        }
        const QString collection = draft.group;
        EXPECT_EQ(draft.mode, Rendition::free);
        EXPECT_FALSE(draft.profile.has_value());
        EXPECT_TRUE(draft.subject.isEmpty() && draft.emphasis.isEmpty());
        ASSERT_TRUE(studio->planned.has_value());
        EXPECT_EQ(studio->planned->name, QStringLiteral("Mix · ") + collection);
        EXPECT_EQ(studio->planned->group, collection);
        EXPECT_EQ(studio->planned->reference, mixed.first().id);
        EXPECT_TRUE(studio->planned->custom);
        EXPECT_EQ(studio->oneTimeProvider, std::nullopt);
        EXPECT_TRUE(studio->mixIsValid(draft));
    }
}

// The shown picture names the mix if it is mixed itself, otherwise the first mixed picture does.
// Only a and b are candidates, so both take part whatever the draw, and the expected name does not
// depend on chance.
TEST_F(MixTest, TheShownPicturesCollectionNamesTheMixWhenItTakesPart) {
    add(QStringLiteral("a"), QStringLiteral("Berge"));
    add(QStringLiteral("b"), QStringLiteral("Meer"));
    add(QStringLiteral("s"), QStringLiteral("Stadt"));
    studio->state.pictures.last().disliked = true;

    for (const char* shown : {"b", "a"}) {
        studio->state.current = QString::fromLatin1(shown);
        // A successful prepareMix() ends on the creation screen but has to start from the
        // collections, so each round goes back first.
        studio->show(Route::Case::collections);
        studio->prepareMix(std::nullopt, true);
        EXPECT_EQ(studio->artInput.group, studio->current().group);
    }
    // The shown picture takes no part: the first mixed picture decides.
    studio->state.current = QStringLiteral("s");
    studio->show(Route::Case::collections);
    studio->prepareMix(std::nullopt, true);
    EXPECT_EQ(studio->artInput.group, studio->artInput.mixPictures().first().group);
}

// Twelve fixed seeds per row, and the spread must hold for each. A plain draw would not do: of the
// 20 ways to take three of the six pictures in the first row, only 8 touch all three collections,
// and in the last row one way in four leaves Meer out.
TEST_F(MixTest, TheChoiceSpreadsOverCollectionsWhateverTheDraw) {
    struct Row {
        const char* name;
        std::vector<const char*> groups;
        // How many different collections the three mixed pictures come from.
        qsizetype collections;
    };
    const Row rows[] = {
        {"two pictures each of three collections",
         {"Berge", "Berge", "Meer", "Meer", "Wald", "Wald"},
         3},
        {"one collection only", {"Berge", "Berge", "Berge", "Berge"}, 1},
        {"a lone picture of a second collection always joins",
         {"Berge", "Berge", "Berge", "Meer"},
         2},
    };
    for (const Row& row : rows) {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            Platform bundle = platform();
            bundle.random = std::make_shared<SeededRandomSource>(seed);
            studio = std::make_unique<Studio>(files(), bundle);
            for (size_t i = 0; i < row.groups.size(); ++i)
                add(QStringLiteral("p%1").arg(i), QString::fromLatin1(row.groups[i]));
            studio->show(Route::Case::collections);

            studio->prepareMix(std::nullopt, true);
            const QList<Picture> mixed = studio->artInput.mixPictures();
            ASSERT_EQ(mixed.size(), 3);
            QSet<QString> collections;
            for (const Picture& p : mixed)
                collections.insert(p.group);
            EXPECT_EQ(collections.size(), row.collections);
        }
    }
}

// Usable pictures of the pool that are not mixed yet come first, then mixed ones fill up to three.
// With a and b mixed out of a, b and c, the new guide is c, followed by a and b. With nothing
// unmixed left, the draft stays and only the message changes.
TEST_F(MixTest, RemixTakesOtherPicturesOfThePool) {
    struct Row {
        const char* name;
        QList<QString> mixed;
        QList<QString> pool;
        // Empty: nothing else to mix. The guide first; the others in this order only when
        // `ordered`, which no draw can change.
        QList<QString> after;
        std::function<void(Studio&)> spoil = nullptr;
        bool ordered = false;
    };
    // In the last row b is the only unmixed picture and leads, m follows because b does not cover
    // Meer, and a comes last as a second one of Berge. In the two rows that spoil something, index
    // 2 is c, the only picture that could have been swapped in.
    const Row rows[] = {
        {"a pool of just the mixed pictures", ids({"a", "b"}), ids({"a", "b"}), {}},
        {"a pool of three, all mixed", ids({"a", "b", "c"}), ids({"a", "b", "c"}), {}},
        {"the one picture left out becomes the guide", ids({"a", "b"}), ids({"a", "b", "c"}),
         ids({"c", "a", "b"})},
        {"a refused picture is no candidate",
         ids({"a", "b"}),
         ids({"a", "b", "c"}),
         {},
         [](Studio& s) { s.state.pictures[2].disliked = true; }},
        {"a picture without its file is no candidate",
         ids({"a", "b"}),
         ids({"a", "b", "c"}),
         {},
         [](Studio& s) { QFile::remove(s.files.url(s.state.pictures[2])); }},
        // Only m is of another collection: taken again before the fresh pictures of Berge.
        {"a new collection outranks the mixed ones", ids({"a", "m"}), ids({"a", "b", "m"}),
         ids({"b", "m", "a"}), nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        for (const char* id : {"a", "b", "c"})
            add(QString::fromLatin1(id));
        add(QStringLiteral("m"), QStringLiteral("Meer"));
        if (row.spoil)
            row.spoil(*studio);
        QList<Picture> mixed;
        for (const QString& id : row.mixed)
            mixed.append(*studio->state.picture(id));
        openMix(mixed, row.pool);
        studio->problem = QStringLiteral("Alt.");
        const ArtInput before = studio->artInput;

        studio->remix();
        if (row.after.isEmpty()) {
            EXPECT_EQ(studio->problem, noOthers);
            EXPECT_TRUE(studio->artInput == before);
            continue;
        }
        EXPECT_TRUE(studio->problem.isEmpty());
        const QList<QString> mixedNow = idsOf(studio->artInput.mixPictures());
        if (row.ordered) {
            EXPECT_EQ(mixedNow, row.after);
        }
        EXPECT_EQ(mixedNow.first(), row.after.first());
        EXPECT_EQ(QSet<QString>(mixedNow.cbegin(), mixedNow.cend()),
                  QSet<QString>(row.after.cbegin(), row.after.cend()));
        EXPECT_EQ(studio->planned->reference, row.after.first());
        // Everything but the pictures stays.
        ArtInput rest = studio->artInput;
        // With the old pictures put back, the drafts are equal only if pool, group, mode and
        // subject were left alone.
        rest.guide = before.guide;
        rest.examples = before.examples;
        EXPECT_TRUE(rest == before);
    }
}

TEST_F(MixTest, MixOperationsActOnlyOnTheirScreenWhenIdleAndWritable) {
    const Picture a = add(QStringLiteral("a"));
    const Picture b = add(QStringLiteral("b"));
    add(QStringLiteral("c"));

    const struct {
        const char* name;
        std::function<void(Studio&)> arrange;
    } cases[] = {
        // The draft stays below on the stack.
        {"another screen", [](Studio& s) { s.show(Route::Case::settings); }},
        {"busy", [](Studio& s) { s.busy = QStringLiteral("Am Tapeziere …"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        studio->busy.clear();
        // This also has to drop the draft of the round before, or its pool would still be set at
        // the check below.
        studio->show(Route::Case::collections);
        c.arrange(*studio);
        studio->prepareMix(std::nullopt, true);
        EXPECT_FALSE(studio->artInput.mixPool.has_value());

        openMix({a, b}, {a.id, b.id, QStringLiteral("c")});
        c.arrange(*studio);
        const ArtInput draft = studio->artInput;
        studio->remix();
        EXPECT_TRUE(studio->artInput == draft);
        EXPECT_TRUE(studio->problem.isEmpty());
    }

    // The last case left this set, and it would stop remix() before the missing pool matters.
    studio->busy.clear();
    openMix({a, b}, {a.id, b.id});
    studio->artInput.mixPool = std::nullopt;
    studio->remix();
    EXPECT_TRUE(studio->problem.isEmpty()) << "a draft without a pool is no mix";

    writeBytes("{kaputt");
    auto broken = open();
    ASSERT_TRUE(broken->readOnly());
    // Carried over so that there are enough candidates. With too few, the route would stay at the
    // collections anyway and prove nothing about a read-only store.
    broken->state.pictures = studio->state.pictures;
    broken->show(Route::Case::collections);
    broken->prepareMix(std::nullopt, true);
    EXPECT_EQ(broken->route(), Route(Route::Case::collections));
}

// The draft holds copies of a and b, and each row then alters the studio's list or the draft. A
// copy may differ from its listed picture in the title, but not in group or file.
TEST_F(MixTest, AMixStaysValidOnlyWhileItsPicturesAreUnchanged) {
    struct Row {
        const char* name;
        std::function<void(Studio&, ArtInput&)> change;
        bool valid;
    };
    const Row rows[] = {
        {"unchanged", [](Studio&, ArtInput&) {}, true},
        {"a picture got a new title",
         [](Studio& s, ArtInput&) { s.state.pictures[1].title = QStringLiteral("Neu"); }, true},
        {"a picture moved to another collection",
         [](Studio& s, ArtInput&) { s.state.pictures[1].group = QStringLiteral("Meer"); }, false},
        {"a picture's file was replaced",
         [](Studio& s, ArtInput&) { s.state.pictures[1].file = QStringLiteral("c.jpg"); }, false},
        {"a picture's file was deleted",
         [](Studio& s, ArtInput&) { QFile::remove(s.files.url(s.state.pictures[1])); }, false},
        {"a picture was refused", [](Studio& s, ArtInput&) { s.state.pictures[1].disliked = true; },
         false},
        {"a picture was removed", [](Studio& s, ArtInput&) { s.state.pictures.removeAt(1); },
         false},
        {"a picture outside the pool",
         [](Studio&, ArtInput& d) { d.mixPool = QList<QString>{QStringLiteral("a")}; }, false},
        {"one picture only", [](Studio&, ArtInput& d) { d.examples.clear(); }, false},
        {"the same picture twice",
         [](Studio&, ArtInput& d) { d.examples = {d.mixPictures().first()}; }, false},
        {"two entries of one file",
         [](Studio& s, ArtInput& d) {
             // c is in the pool, equals its listed entry and has an existing file, so sharing
             // a.jpg with the guide is the one reason left to refuse the draft.
             s.state.pictures[2].file = QStringLiteral("a.jpg");
             d.examples = {s.state.pictures[2]};
         },
         false},
        {"a pasted guide",
         [](Studio&, ArtInput& d) { d.guide = PictureGuide::pasted(madePicture()); }, false},
        {"no pool", [](Studio&, ArtInput& d) { d.mixPool = std::nullopt; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const Picture a = add(QStringLiteral("a"));
        const Picture b = add(QStringLiteral("b"));
        add(QStringLiteral("c"));
        ArtInput draft;
        draft.guide = PictureGuide::saved(a);
        draft.examples = {b};
        draft.mixPool = QList<QString>{a.id, b.id, QStringLiteral("c")};
        row.change(*studio, draft);
        EXPECT_EQ(studio->mixIsValid(draft), row.valid);
    }
}
