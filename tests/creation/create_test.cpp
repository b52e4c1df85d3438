/*
 * Tests how Studio::create turns a plan and an ArtInput into a stored picture, and which starts it
 * refuses. The fixture opens a studio with one stored picture and a hook that stands in for the
 * image service. Tests about keys, limits and servers set that hook to null, so that the creation
 * takes the road through keyring, ledger and transport. The table tests run their rows against one
 * studio, so a row resets the state and counters it checks. The remaining tests compare the
 * returned picture with the collection in memory and on disk.
 */
#include "creation_fixture.h"

#include "services/pricing.h"
#include "support/note_failure.h"

#include <QDir>

#include <variant>

using namespace CreationFixture;

namespace {

using Reply = FakeHttpServer::Reply;

// Falls in the ledger month "2026-03", which the entry seeded in the limit test has to match to
// count against the cap.
const QDateTime now(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc());

class CreateTest : public GeneratingTest {
protected:
    ArtInput guidedBy(const Picture& picture) const {
        ArtInput input;
        input.guide = PictureGuide::saved(picture);
        return input;
    }

    // Plans for the stored `guide` whatever guide the input holds, and takes the preferences from
    // the studio at the time of the call, so a test must set them first. The input is often a
    // temporary, so callers run the task within the same expression.
    QCoro::Task<Picture> create(const ArtInput& input, bool scheduled = false) {
        return studio->create(planFor(guide), input, studio->state.preferences, scheduled, now);
    }
};

} // namespace

// The rows show the order of the checks. A running creation and a guide that doesn't match the
// plan are refused before the lock is taken; a plan with neither reference nor guide is refused
// after it, when the old problem is already cleared, and has to give the lock back.
TEST_F(CreateTest, ARefusedStartChangesNothingAndAStartedOneReleasesTheLock) {
    const QString missing = QStringLiteral("Die Bildvorlage fehlt.");
    Picture other = guide;
    // A copy that differs from the guide in its id alone, so the id decides the mismatch.
    other.id = QStringLiteral("other");
    Direction unplanned = planFor(guide);
    unplanned.reference = std::nullopt;
    const struct {
        const char* name;
        QString busyBefore;
        Direction direction;
        ArtInput input;
        QString text;
        // Whether the start got as far as taking the lock. `busy` can't show it, since it holds
        // its earlier text again either way; the cleared problem and the counted badge change do.
        bool lockTaken;
    } cases[] = {
        {"another creation runs", QStringLiteral("Bild wird analysiert …"), planFor(guide),
         guidedBy(guide), QStringLiteral("Eine Erstellung läuft bereits."), false},
        {"the guide is another picture", {}, planFor(guide), guidedBy(other), missing, false},
        {"the guide is pasted", {}, planFor(guide),
         [] {
             ArtInput pasted;
             pasted.guide = PictureGuide::pasted(madePicture());
             return pasted;
         }(),
         missing, false},
        {"no plan picture and no guide", {}, unplanned, ArtInput(), missing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        studio->busy = c.busyBefore;
        // A leftover message as a marker: it survives a start refused before the lock and is gone
        // after one that took it.
        studio->problem = QStringLiteral("alt");
        badges = 0;
        const std::exception_ptr thrown = thrownBy(
            studio->create(c.direction, c.input, studio->state.preferences, false, now));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(Studio::describe(thrown), c.text);
        // In the first row this is the other creation's text, which a refused start must not wipe;
        // in the other rows it is empty, so a lock that was taken must be released.
        EXPECT_EQ(studio->busy, c.busyBefore);
        EXPECT_EQ(studio->problem.isEmpty(), c.lockTaken);
        EXPECT_EQ(badges > 0, c.lockTaken);
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(studio->state.pictures.size(), 1);
    }
}

// Refused before the key is read, so the keyring never asks, and before anything is booked.
TEST_F(CreateTest, ACreationThatCannotBeSentIsRefusedBeforeTheKeyIsRead) {
    const QString limitText =
        QStringLiteral("Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit.");
    const struct {
        const char* name;
        ImageProvider provider;
        // The monthly limit in francs and what is booked this month; none: just room for the
        // picture without its extra references.
        std::optional<qint64> cap;
        // Amounts count 10000 to the franc: under a cap of 1, a booked 9990 leaves 10 units, less
        // than a picture costs.
        std::optional<qint64> spent;
        int extraReferences;
        bool waiting; // a rate-limit wait of the model is pending
        // A text is compared with the described error, a ServiceIssue with the thrown object
        // itself.
        std::variant<QString, ServiceIssue> refusal;
    } cases[] = {
        {"beyond the limit", ImageProvider::openAI, 1, 9990, 0, false, limitText},
        {"within the limit alone, beyond it with the extra references", ImageProvider::google, 1,
         std::nullopt, 2, false, limitText},
        {"a rate-limit wait pending", ImageProvider::openAI, std::nullopt, 0, 0, true,
         ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::generation,
                      ServiceIssue::Reason::rate, 30)},
    };
    // The hook would hand back a picture; without it the creation has to pass the limit and the
    // wait and then fetch a key.
    studio->mockGenerate = nullptr;
    // Both keys are present, so a missing key can't be what stops a row.
    keys->keys[ImageProvider::openAI] = openAIKey;
    keys->keys[ImageProvider::google] = googleKey;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference into the studio's state: the changes below are what create() passes on.
        Preferences& prefs = studio->state.preferences;
        prefs.selectedProvider = c.provider;
        prefs.googleChoice = GoogleImageModel::three;
        prefs.monthlyCap = c.cap;
        // Computed after provider and model are set, because the price depends on them. In the
        // Google row the plain picture would land on exactly 10000, which the limit admits, so the
        // refusal comes from the two examples alone.
        const qint64 spent = c.spent.value_or(10000 - Pricing::cost(prefs, 1.6, false, 0));
        studio->state.charges = QList<CostEntry>{CostEntry{
            QUuid::createUuid(), QStringLiteral("2026-03"), spent, QStringLiteral("m"), false}};
        studio->delayedUntil.clear();
        if (c.waiting)
            studio->delayedUntil.insert(prefs.activeModel(), now.addSecs(30));
        keys->gets = keys->silentGets = 0;
        ArtInput input = guidedBy(guide);
        // Repeating the guide's own picture is enough, as the examples still add to the price.
        for (int i = 0; i < c.extraReferences; ++i)
            input.examples.append(guide);

        const std::exception_ptr thrown = thrownBy(create(input));
        ASSERT_TRUE(thrown);
        if (const auto* text = std::get_if<QString>(&c.refusal)) {
            EXPECT_EQ(Studio::describe(thrown), *text);
        } else {
            // An exception_ptr can't be inspected directly, so it is thrown again to get at the
            // typed issue.
            try {
                std::rethrow_exception(thrown);
            } catch (const ServiceIssue& issue) {
                EXPECT_TRUE(issue == std::get<ServiceIssue>(c.refusal))
                    << issue.errorDescription().toStdString();
            } catch (...) {
                ADD_FAILURE() << Studio::describe(thrown).toStdString();
            }
        }
        // The seeded entry alone: a refused creation leaves no booking behind, not even one of
        // zero.
        EXPECT_EQ(studio->state.charges->size(), 1);
        EXPECT_EQ(keys->reads(), 0);
        EXPECT_TRUE(transport->requests.isEmpty());
        EXPECT_TRUE(studio->busy.isEmpty());
    }
}

// The daily road never lets the keyring ask; on demand it may.
TEST_F(CreateTest, OnlyACreationOnDemandMayUnlockTheKeyring) {
    studio->mockGenerate = nullptr;
    studio->state.preferences.selectedProvider = ImageProvider::openAI;
    keys->keys[ImageProvider::openAI] = openAIKey;
    const struct {
        const char* name;
        bool scheduled;
        bool locked;
        // `gets` counts reads that may ask for the keyring to be unlocked, `silentGets` those that
        // may not. The locked keyring fails the silent read of the first row, while the asking
        // read of the last one still yields the key.
        int gets, silentGets;
        bool created;
    } cases[] = {
        {"daily road, keyring locked", true, true, 0, 1, false},
        {"daily road, keyring open", true, false, 0, 1, true},
        {"on demand, keyring locked", false, true, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a key held from an earlier row could spare the read that the counts expect
        // in each row.
        studio->keySession->clear();
        keys->locked = c.locked;
        keys->gets = keys->silentGets = 0;
        transport->requests.clear();
        transport->reply(imageReply(ImageProvider::openAI));

        const std::exception_ptr thrown = thrownBy(create(guidedBy(guide), c.scheduled));
        EXPECT_EQ(keys->gets, c.gets);
        EXPECT_EQ(keys->silentGets, c.silentGets);
        EXPECT_EQ(transport->requests.size(), c.created ? 1 : 0);
        EXPECT_EQ(!thrown, c.created) << Studio::describe(thrown).toStdString();
        if (!c.created && thrown) {
            // An exception of another type isn't caught here; it leaves the test body and
            // GoogleTest reports it as a failure.
            try {
                std::rethrow_exception(thrown);
            } catch (const ServiceIssue& issue) {
                EXPECT_TRUE(issue == ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::key,
                                                  ServiceIssue::Reason::locked));
            }
        }
        EXPECT_TRUE(studio->busy.isEmpty());
        // The first row sends nothing, so its queued reply is still there and would be left over
        // for the next row.
        transport->answers.clear();
    }
}

TEST_F(CreateTest, ALocalServerThatDoesNotAnswerIsExplained) {
    studio->mockGenerate = nullptr;
    quint16 port = 0;
    {
        // Opened just to get a free port number; it is destroyed at the end of the block, so
        // nothing listens there when the creation connects.
        FakeHttpServer gone;
        port = gone.port();
    }
    Platform bundle = platform();
    bundle.transport = std::make_shared<LoopbackTransport>(port);
    // A second controller over the same files with its own state, which is why pictures and
    // provider are set again. The create() helper can't be used, as it works on `studio`.
    Studio local(files(), bundle);
    local.state.pictures = {guide};
    local.state.preferences.selectedProvider = ImageProvider::local;

    const std::exception_ptr thrown = thrownBy(
        local.create(planFor(guide), guidedBy(guide), local.state.preferences, false, now));
    EXPECT_EQ(Studio::describe(thrown),
              QStringLiteral("Öffne Draw Things mit lokalem Modell und aktiviere den HTTP-Server "
                             "auf localhost, Port 7860."));
    // A local creation has no ledger at all afterwards, rather than an empty one.
    EXPECT_EQ(local.state.charges, std::nullopt);
    EXPECT_TRUE(local.busy.isEmpty());
}

// The idea's first clause becomes the title if the mode is `scene`, neither name nor subject is
// typed, and the clause has more than eight characters. Otherwise the plan's name, "Gipfel",
// stays. A clause ends at a comma or an exclamation mark, among others: "Neun Zeic! und mehr"
// gives "Neun Zeic".
TEST_F(CreateTest, AnIdeaAloneNamesTheNewPicture) {
    const QString path = QStringLiteral(
        "Ein schmaler Pfad führt zum Rand derselben Landschaft, die Ferne liegt im Dunst.");
    const QString longClause(70, QLatin1Char('w'));
    const struct {
        const char* name;
        Rendition mode;
        QString idea;
        // A typed name keeps the idea from naming the picture, but isn't the title itself: the row
        // with "  Mein Bild " still expects the plan's name.
        QString pasteName;
        QString subject;
        QString title;
    } cases[] = {
        {"the idea's first clause", Rendition::scene, path, {}, {},
         QStringLiteral("Ein schmaler Pfad führt zum Rand derselben Landschaft")},
        {"a clause of eight characters is too short", Rendition::scene,
         QStringLiteral("Acht Zei, und mehr"), {}, {}, QStringLiteral("Gipfel")},
        {"a clause of nine characters names it", Rendition::scene,
         QStringLiteral("Neun Zeic! und mehr"), {}, {}, QStringLiteral("Neun Zeic")},
        {"a long clause is cut to 60", Rendition::scene, longClause, {}, {}, longClause.left(60)},
        {"a typed name wins", Rendition::scene, path, QStringLiteral("  Mein Bild "), {},
         QStringLiteral("Gipfel")},
        {"an own subject wins", Rendition::scene, path, {}, QStringLiteral("Ein Leuchtturm"),
         QStringLiteral("Gipfel")},
        {"another mode", Rendition::close, path, {}, {}, QStringLiteral("Gipfel")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArtInput input = guidedBy(guide);
        input.mode = c.mode;
        input.idea = SceneIdea{QStringLiteral("idea"), c.idea, {}};
        input.pasteName = c.pasteName;
        input.subject = c.subject;
        const Picture made = runTask(create(input));
        EXPECT_EQ(made.title, c.title);
    }
}

TEST_F(CreateTest, TheNewPictureComesFirstWithWhatMadeIt) {
    ArtInput input = guidedBy(guide);
    input.mode = Rendition::scene;
    input.idea = SceneIdea{QStringLiteral("idea-7"), QStringLiteral("Nebel"), {}};
    // Moves the clock, because the picture's date is checked against the clock and not against the
    // `now` handed to create().
    clock->advance(90);
    const Picture made = runTask(create(input));

    ASSERT_EQ(studio->state.pictures.first(), made);
    EXPECT_EQ(made.credit, QStringLiteral("KI-Bild"));
    EXPECT_EQ(made.type, Picture::Origin::created);
    EXPECT_FALSE(made.rotate);
    EXPECT_FALSE(made.loved);
    // The style key of the guide, which planFor() uses as the plan's id.
    EXPECT_EQ(made.styleID, QStringLiteral("picture.guide"));
    EXPECT_EQ(made.sceneID, QStringLiteral("idea-7"));
    EXPECT_EQ(made.generatedWith, studio->state.preferences.activeModel());
    EXPECT_EQ(made.date, referenceSeconds(clock->now()));
    // Parsing and printing again gives the same text only for an upper-case UUID without braces;
    // an unreadable id would come back as the null UUID.
    EXPECT_EQ(QUuid::fromString(made.id).toString(QUuid::WithoutBraces).toUpper(), made.id);
    EXPECT_TRUE(made.file.endsWith(QStringLiteral(".png")));
    // Read back from disk, so the collection must be saved by the time the task finishes.
    EXPECT_EQ(files().read().pictures.first(), made);
    EXPECT_NE(studio->state.current, made.id) << "the creation itself shows nothing";
}

TEST_F(CreateTest, OnlyTheDailyRoadRecordsItsSource) {
    studio->state.preferences.sourceIDs = TextSet{guide.id};
    // An id that isn't among the sources. A creation on demand leaves it alone; the scheduled one
    // drops it and records the guide's id, so the list is replaced rather than extended.
    studio->state.usedDirections = {QStringLiteral("gone")};
    runTask(create(guidedBy(guide), /*scheduled=*/false));
    EXPECT_EQ(studio->state.usedDirections, QList<QString>{QStringLiteral("gone")});
    runTask(create(guidedBy(guide), /*scheduled=*/true));
    EXPECT_EQ(studio->state.usedDirections, QList<QString>{guide.id});
}

TEST_F(CreateTest, RememberedNotesReachEarlierPicturesOfThePlanUnlessSavingFails) {
    Picture earlier = picture(QStringLiteral("earlier"));
    // Ties this picture to the plan, whose id is the same style key; `unrelated` keeps its own and
    // must get no notes.
    earlier.styleID = guide.styleKey();
    Picture unrelated = picture(QStringLiteral("unrelated"));
    studio->state.pictures = {guide, earlier, unrelated};
    ArtInput input = guidedBy(guide);
    input.group = QStringLiteral("Berge");
    input.rememberNotes = true;
    input.emphasis = QStringLiteral("Das warme Licht bleibt.");

    runTask(create(input));
    // Looks the picture up anew on each call, as create() changes the collection. The id must
    // exist, since the result is dereferenced unchecked.
    const auto profileOf = [this](const QString& id) { return studio->state.picture(id)->profile; };
    ASSERT_TRUE(profileOf(QStringLiteral("earlier")));
    EXPECT_EQ(profileOf(QStringLiteral("earlier"))->summary, input.emphasis);
    EXPECT_EQ(profileOf(QStringLiteral("guide")), profileOf(QStringLiteral("earlier")))
        << "the guide's own style key is the plan's";
    EXPECT_FALSE(profileOf(QStringLiteral("unrelated")));

    // Saving fails: the state stays as it was, the file stays in the folder.
    const CollectionState before = studio->state;
    const int filesBefore = QDir(studio->files.picturesFolder()).entryList(QDir::Files).size();
    // A folder in place of the store file makes the next save fail, while the pictures folder
    // stays writable.
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_TRUE(QDir().mkpath(storePath()));
    // Differs from the notes already remembered, so a profile that isn't rolled back would show in
    // the comparison with `before`.
    input.emphasis = QStringLiteral("Nur das Meer bleibt.");
    const std::exception_ptr thrown = thrownBy(create(input));
    EXPECT_EQ(Studio::describe(thrown),
              QStringLiteral("Bild gespeichert, aber die Sammlung konnte nicht aktualisiert "
                             "werden."));
    EXPECT_TRUE(studio->state == before);
    // The picture's file is written before the collection is saved and isn't deleted when that
    // save fails.
    EXPECT_EQ(QDir(studio->files.picturesFolder()).entryList(QDir::Files).size(), filesBefore + 1);
    EXPECT_TRUE(studio->busy.isEmpty());
}
