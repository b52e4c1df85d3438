/*
 * Runs picture analysis in the studio against a fake service and checks what it leaves in the
 * draft, the store, the charges and the keyring counters. The first two tests go through the
 * loopback sender to a fake HTTP server; the later ones build on a fixture with a fake transport
 * and mostly walk tables of rows. Such a row calls SetUp again, bends one condition, starts the
 * analysis and compares the outcome. A manual start is awaited through analyze, while
 * considerAutomaticProfile only queues a start, so those tests must pump the event loop before
 * they look at results.
 */
#include "creation_fixture.h"

#include "model/errors.h"
#include "model/scene_ideas.h"
#include "services/pricing.h"
#include "services/profile_api.h"
#include "support/pump_until.h"

#include <nlohmann/json.hpp>

using namespace CreationFixture;
using json = nlohmann::ordered_json;

namespace {

using Reply = FakeHttpServer::Reply;

const QString summary = QStringLiteral("Ein nebliger Hafen im Morgenlicht");
const QList<QString> ideas = {QStringLiteral("Fischer flicken Netze am Kai"),
                              QStringLiteral("Ein Leuchtturm im Sturm")};
// The expected result of a successful analysis, built from the same summary and ideas that
// analysisReply sends. The closing true marks a detailed profile: the automatic test uses false
// there for a profile made locally, which does not stop an automatic start.
const Bildprofil analysed{summary, QStringLiteral("Fotografie"), ideas, true};

// The model's answer as each service wraps it, with the usage it reports.
QByteArray analysisReply(ImageProvider provider) {
    // The answer is dumped to text and placed as a string inside the service's reply, so it is
    // JSON within JSON and has to be parsed twice. Changing a key or value here must go together
    // with the expected profile above.
    const json answer = {{"category", "Fotografie"},
                         {"summary", summary.toStdString()},
                         {"ideas", {ideas[0].toStdString(), ideas[1].toStdString()}}};
    json reply;
    if (provider == ImageProvider::google) {
        // The brace depth matters to nlohmann: a list of key and value pairs becomes an object,
        // and one more pair of braces around it makes an array holding that object. Dropping a
        // level would turn candidates or parts into a plain object.
        reply = {{"candidates", {{{"content", {{"parts", {{{"text", answer.dump()}}}}}}}}},
                 {"usageMetadata", {{"promptTokenCount", 1200}, {"candidatesTokenCount", 300}}}};
    } else {
        reply = {{"choices", {{{"message", {{"role", "assistant"}, {"content", answer.dump()}}}}}},
                 {"usage", {{"prompt_tokens", 1200}, {"completion_tokens", 300}}}};
    }
    return QByteArray::fromStdString(reply.dump());
}

// The model name that bookings carry, and also the key under which a rate-limit wait is kept in
// delayedUntil.
QString analysisModel(ImageProvider provider) {
    return QString::fromLatin1(provider == ImageProvider::google ? ProfileAPI::googleModel
                                                                 : ProfileAPI::openAIModel);
}

// Sets only the preference that a key exists. The key itself has to be put into the fake keyring
// separately, which lets a test have the flag without the key. The flag of the other provider is
// left as it was.
void useProvider(Studio& studio, ImageProvider provider) {
    Preferences& prefs = studio.state.preferences;
    prefs.selectedProvider = provider;
    if (provider == ImageProvider::google)
        prefs.hasGoogleKey = true;
    else
        prefs.hasKey = true;
}

// A draft whose note is still the one offered.
void offerNote(Studio& studio) {
    // Equal suggestion and emphasis mean that the user has not edited the note, so an analysis may
    // replace both with its summary. Once they differ, the emphasis is kept and only the
    // suggestion changes.
    studio.artInput.suggestion = QStringLiteral("Bewahre die Farben.");
    studio.artInput.emphasis = studio.artInput.suggestion;
}

} // namespace

// Through the application's sender to a fake service: the estimate is on disk before the request
// leaves, the measured cost replaces it, and the picture keeps its profile.
TEST_F(CreationTest, AnAnalysisIsBookedSettledAndStoredThroughEitherService) {
    for (const ImageProvider provider : {ImageProvider::google, ImageProvider::openAI}) {
        SCOPED_TRACE(name(provider).toStdString());
        // The keyring belongs to the fixture and outlives one pass of the loop, so its counter is
        // reset. The store gets a folder per provider, so the second pass does not see the
        // bookings of the first.
        keys->gets = 0;
        const QString folder = temp.filePath(name(provider));
        FakeHttpServer service;
        service.play(Reply::with(200, analysisReply(provider)));
        auto sender = std::make_shared<LoopbackTransport>(service.port());
        auto studio = openWith(folder, sender);
        // The provider is selected before the key is handed over, because secret receives only the
        // key text and no provider.
        studio->state.preferences.selectedProvider = provider;
        ASSERT_TRUE(runTask(studio->secret(keyFor(provider))));
        const Picture guide =
            storedPicture(studio->files, QStringLiteral("guide"), QStringLiteral("Eigene"));
        studio->state.pictures = {guide};
        ASSERT_TRUE(studio->save());
        openDraft(*studio, guide);
        offerNote(*studio);

        const qint64 estimate = Pricing::analysisEstimate(provider);
        QList<Booking> onDisk;
        // Runs just before the request goes out and reads the folder through a fresh files object.
        // It therefore sees what is on disk at that moment, not what the studio holds in memory.
        sender->beforeSending = [&](const HttpRequest&) {
            onDisk = bookings(makeFiles(folder).read().charges);
        };
        runTask(studio->analyze(false));

        EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
        EXPECT_TRUE(studio->message.isEmpty());
        EXPECT_TRUE(studio->busy.isEmpty());
        ASSERT_EQ(service.requests().size(), 1);
        EXPECT_EQ(service.requests().first().target,
                  ProfileAPI::address(provider).path().toLatin1());
        // The month, amount, model and estimated flag of the single booking. The flag is true here
        // and false after the reply, and the list still has one entry then: settling replaces the
        // estimate and does not add a second charge.
        EXPECT_EQ(onDisk, QList<Booking>({{QStringLiteral("2026-03"), estimate,
                                           analysisModel(provider), true}}));
        // Computed from the same reply the service sent, with its 1200 input and 300 output
        // tokens, so the expected cost follows the pricing code and needs no fixed number here.
        const qint64 measured = *Pricing::usage(analysisReply(provider), provider, true, false,
                                                studio->state.preferences.googleModel());
        // Guards the test itself: if both amounts were equal, the saved amount could not show that
        // the measured cost had replaced the estimate.
        EXPECT_NE(measured, estimate);
        const CollectionState saved = makeFiles(folder).read();
        EXPECT_EQ(bookings(saved.charges), QList<Booking>({{QStringLiteral("2026-03"), measured,
                                                            analysisModel(provider), false}}));
        EXPECT_EQ(saved.pictures.first().profile, analysed);
        // The guide was stored under \"Eigene\", which counts as having no collection of its own,
        // so the category from the answer takes its place in the store and in the draft.
        EXPECT_EQ(saved.pictures.first().group, QStringLiteral("Fotografie"));

        const ArtInput& draft = studio->artInput;
        EXPECT_EQ(draft.profile, analysed);
        EXPECT_EQ(draft.group, QStringLiteral("Fotografie"));
        EXPECT_EQ(draft.suggestion, summary);
        EXPECT_EQ(draft.emphasis, summary);
        EXPECT_EQ(draft.idea, SceneIdeas::make(ideas.first()));
        // Counts the reads in which the keyring may prompt the user. An automatic analysis has to
        // use the silent read instead, which the next test checks.
        EXPECT_EQ(keys->gets, 1) << "a manual analysis may let the keyring ask";
    }
}

TEST_F(CreationTest, AnAutomaticAnalysisIsAppliedOnlyToTheDraftThatAskedForIt) {
    for (const ImageProvider provider : {ImageProvider::google, ImageProvider::openAI}) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(name(provider).toStdString() + (replaced ? ", replaced" : ", kept"));
            // The flag becomes 0 or 1 in the folder name, so the four combinations of provider and
            // replacement each get their own store.
            const QString folder = temp.filePath(name(provider) + QString::number(replaced));
            FakeHttpServer service;
            service.play(Reply::with(200, analysisReply(provider)));
            auto sender = std::make_shared<LoopbackTransport>(service.port());
            auto studio = openWith(folder, sender);
            useProvider(*studio, provider);
            studio->state.preferences.autoAnalysis = provider;
            // The key goes straight into the fake keyring, and the counters are cleared after
            // that, so only reads made by the analysis are counted.
            keys->keys[provider] = keyFor(provider);
            keys->gets = keys->silentGets = 0;
            const Picture guide =
                storedPicture(studio->files, QStringLiteral("guide"), QStringLiteral("Eigene"));
            const Picture other = storedPicture(studio->files, QStringLiteral("other"));
            studio->state.pictures = {guide, other};
            ASSERT_TRUE(studio->save());
            openDraft(*studio, guide);
            // Swaps the draft when the request is already on its way. The start was valid, so the
            // reply still arrives and is paid for, but the draft that asked for it is gone.
            if (replaced)
                sender->beforeSending = [&](const HttpRequest&) { openDraft(*studio, other); };

            studio->considerAutomaticProfile();
            EXPECT_TRUE(service.requests().isEmpty()) << "the caller finishes first";
            // Both conditions are needed: busy is also empty before the queued start has run, so
            // waiting for it alone could end before anything was sent.
            EXPECT_TRUE(pumpUntil(
                [&] { return service.requests().size() == 1 && studio->busy.isEmpty(); }));

            EXPECT_EQ(keys->gets, 0) << "the keyring was allowed to ask";
            EXPECT_EQ(keys->silentGets, 1);
            EXPECT_TRUE(studio->problem.isEmpty());
            const CollectionState saved = makeFiles(folder).read();
            ASSERT_EQ(bookings(saved.charges).size(), 1);
            EXPECT_FALSE(saved.charges->first().estimated) << "paid either way";
            if (replaced) {
                EXPECT_EQ(studio->artInput.profile, std::nullopt);
                EXPECT_EQ(studio->artInput.guide, PictureGuide::saved(other));
                // The guide still exists in the store, yet it gets no profile either: a dropped
                // result is written neither to the new draft nor to the picture it was made from.
                EXPECT_EQ(saved.pictures.first(), guide);
            } else {
                EXPECT_EQ(studio->artInput.profile, analysed);
                EXPECT_EQ(saved.pictures.first().profile, analysed);
            }
        }
    }
}

namespace {

// An opened profile whose analyses go to the fake transport, with a draft of a stored picture.
class AnalysisTest : public OpenedStudioTest {
protected:
    // Called again for every row of a table: each starts from a new store.
    void SetUp() override {
        // Must come before the base SetUp, which opens the studio. Otherwise the new studio would
        // load the pictures and charges left by the previous row.
        QFile::remove(storePath());
        OpenedStudioTest::SetUp();
        transport->requests.clear();
        transport->answers.clear();
        keys->gets = keys->silentGets = 0;
        useProvider(*studio, ImageProvider::openAI);
        keys->keys[ImageProvider::openAI] = openAIKey;
        guide = storedPicture(studio->files, QStringLiteral("guide"), QStringLiteral("Eigene"));
        other = storedPicture(studio->files, QStringLiteral("other"));
        studio->state.pictures = {guide, other};
        ASSERT_TRUE(studio->save());
        openDraft(*studio, guide);
        offerNote(*studio);
    }

    // Both pictures are made anew by SetUp. The row lambdas capture this and read them when they
    // run, after SetUp, so they see the pictures of the current row even though the table was
    // built earlier.
    Picture guide;
    Picture other;
};

} // namespace

// Covers failures before and after sending. The sent and keyRead columns pin the order: a pending
// wait stops the analysis before the keyring is read, while a used-up limit, a missing key or a
// missing file stops it after the read but before the request.
TEST_F(AnalysisTest, FailuresAreReportedAndTheDraftStaysAsItWas) {
    using Reason = ServiceIssue::Reason;
    using Step = ServiceIssue::Step;
    struct Row {
        const char* name;
        std::function<void(Studio&)> arrange;
        // Either the plain problem text or a structured issue; the alternative held decides which
        // member of the studio the loop compares.
        std::variant<QString, ServiceIssue> shown;
        bool sent;
        // A pending wait is seen before the keyring could be asked.
        bool keyRead = true;
    };
    const QByteArray invalidKey =
        R"({"error":{"code":"invalid_api_key","message":"Incorrect API key provided."}})";
    const Row rows[] = {
        {"a rate-limit wait is pending",
         [this](Studio& s) {
             // The wait is stored as a time, now plus 30 seconds, and the expected issue carries
             // the remaining 30.
             s.delayedUntil.insert(analysisModel(ImageProvider::openAI), clock->now().addSecs(30));
         },
         ServiceIssue(ImageProvider::openAI, Step::analysis, Reason::rate, 30), false, false},
        {"the monthly limit is used up",
         [](Studio& s) {
             s.state.preferences.monthlyCap = 1;
             // The charge lies in 2026-03, the month in which the first test's bookings land, so
             // it counts against the monthly cap. It replaces whatever charges the state had.
             s.state.charges = QList<CostEntry>{{QUuid::createUuid(), QStringLiteral("2026-03"),
                                                 9990, QStringLiteral("x"), false}};
         },
         QStringLiteral(
             "Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit in den Einstellungen."),
         false},
        {"no key in the keyring", [this](Studio&) { keys->keys.clear(); },
         ServiceIssue(ImageProvider::openAI, Step::key, Reason::missing), false},
        {"the guide's file is gone", [this](Studio& s) { QFile::remove(s.files.url(guide)); },
         Studio::describe(std::make_exception_ptr(SystemError::fromCode(ENOENT))), false},
        {"the key is refused", [&](Studio&) { transport->reply(invalidKey, 401); },
         ServiceIssue(ImageProvider::openAI, Step::analysis, Reason::invalid), true},
        {"the service fails", [this](Studio&) { transport->reply("busy", 500); },
         QStringLiteral("Bildanalyse bei OpenAI fehlgeschlagen (HTTP 500). Der lokale Vorschlag "
                        "bleibt erhalten."),
         true},
        {"an answer without a profile", [this](Studio&) { transport->reply(R"({"choices":[]})"); },
         QStringLiteral("Kein brauchbarer Steckbrief. Du kannst den lokalen Vorschlag bearbeiten."),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.arrange(*studio);
        // Taken after arrange and right before the call, so the comparison shows only what the
        // analysis itself changed in the draft.
        const ArtInput before = studio->artInput;

        runTask(studio->analyze(false));
        if (const auto* issue = std::get_if<ServiceIssue>(&row.shown)) {
            // ASSERT rather than EXPECT, because the next line dereferences the optional. It
            // leaves the whole test, so later rows are not run after such a failure.
            ASSERT_TRUE(studio->serviceIssue.has_value()) << studio->problem.toStdString();
            EXPECT_TRUE(*studio->serviceIssue == *issue) << studio->problem.toStdString();
        } else {
            EXPECT_EQ(studio->problem, std::get<QString>(row.shown));
        }
        EXPECT_EQ(transport->requests.size(), row.sent ? 1 : 0);
        EXPECT_EQ(keys->reads() > 0, row.keyRead);
        EXPECT_TRUE(studio->artInput == before);
        EXPECT_EQ(studio->state.pictures.first(), guide);
        EXPECT_TRUE(studio->busy.isEmpty());
    }
}

// Each row removes one precondition from a draft that could otherwise be analysed. Such a start is
// refused silently: unlike the failures above, nothing is reported and the keyring is not read.
TEST_F(AnalysisTest, NothingStartsOutsideAnIdleWritableDraftWithAKey) {
    const struct {
        const char* name;
        std::function<void(Studio&)> arrange;
    } rows[] = {
        {"another screen", [](Studio& s) { s.show(Route::Case::settings); }},
        {"a mix", [](Studio& s) { s.artInput.mixPool = QList<QString>{QStringLiteral("guide")}; }},
        {"busy", [](Studio& s) { s.busy = QStringLiteral("Am Tapeziere …"); }},
        {"the local server",
         [](Studio& s) { s.state.preferences.selectedProvider = ImageProvider::local; }},
        {"no key recorded", [](Studio& s) { s.state.preferences.hasKey = false; }},
        {"the draft's own provider has no key",
         [](Studio& s) { s.oneTimeProvider = ImageProvider::google; }},
        {"no guide", [](Studio& s) { s.artInput.guide = std::nullopt; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.arrange(*studio);
        // Remembered because one row sets a busy text of its own, which must survive. The old
        // problem text set next shows likewise that a refused start does not clear an earlier
        // message.
        const QString busy = studio->busy;
        studio->problem = QStringLiteral("Alt.");

        runTask(studio->analyze(false));
        EXPECT_EQ(studio->busy, busy);
        EXPECT_EQ(studio->problem, QStringLiteral("Alt."));
        EXPECT_EQ(keys->reads(), 0);
        EXPECT_TRUE(transport->requests.isEmpty());
    }

    // Unreadable JSON makes the next studio open read-only. Provider and draft are then set up as
    // in SetUp, since the new studio starts without them.
    writeBytes("{kaputt");
    auto broken = open();
    ASSERT_TRUE(broken->readOnly());
    useProvider(*broken, ImageProvider::openAI);
    openDraft(*broken, guide);
    runTask(broken->analyze(false));
    EXPECT_TRUE(transport->requests.isEmpty());
}

// Checks where the category goes. \"Eigene\" gives way to it, while a real collection or one
// chosen by hand stays. The draft and the stored picture are checked separately because they can
// end up different.
TEST_F(AnalysisTest, TheProfileMovesOnlyWhatHasNoCollectionOfItsOwn) {
    struct Row {
        const char* name;
        std::function<void(Studio&)> arrange;
        QString draftGroup;
        // The stored guide afterwards; none for a pasted guide, which is not stored.
        std::optional<QString> pictureGroup;
        // Defaults to the summary because SetUp offers an unedited note; only the row with a typed
        // note overrides it.
        QString emphasis = summary;
    };
    const QString photo = QStringLiteral("Fotografie");
    const QString eigene = QStringLiteral("Eigene");
    const Row rows[] = {
        {"a pasted picture",
         [](Studio& s) { s.artInput.guide = PictureGuide::pasted(madePicture()); }, photo,
         std::nullopt},
        {"a picture without a collection", [](Studio&) {}, photo, photo},
        {"a picture of a collection",
         [this](Studio& s) {
             // The stored picture, the fixture's copy and the draft's guide are changed together,
             // so that the draft still refers to the picture as it is in the state. The next SetUp
             // builds a new guide, so the change does not leak into later rows.
             s.state.pictures[0].group = QStringLiteral("Berge");
             guide.group = QStringLiteral("Berge");
             s.artInput.guide = PictureGuide::saved(guide);
             s.artInput.group = QStringLiteral("Berge");
         },
         QStringLiteral("Berge"), QStringLiteral("Berge")},
        {"a collection chosen by hand",
         [](Studio& s) {
             s.artInput.group = QStringLiteral("Ferien");
             // The manual choice also holds back the stored picture: it gets the profile but stays
             // in \"Eigene\" and moves neither to \"Ferien\" nor to \"Fotografie\".
             s.artInput.manualGroup = true;
         },
         QStringLiteral("Ferien"), eigene},
        {"an existing collection in other letters",
         [](Studio& s) { s.state.pictures[1].group = QStringLiteral("FOTOGRAFIE"); },
         QStringLiteral("FOTOGRAFIE"), QStringLiteral("FOTOGRAFIE")},
        {"a note the user typed",
         [](Studio& s) { s.artInput.emphasis = QStringLiteral("Nur das Boot."); }, photo, photo,
         QStringLiteral("Nur das Boot.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.arrange(*studio);
        const QList<Picture> before = studio->state.pictures;
        // Queued after SetUp, which clears the transport's answers.
        transport->reply(analysisReply(ImageProvider::openAI));

        runTask(studio->analyze(false));
        EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
        EXPECT_EQ(studio->artInput.profile, analysed);
        EXPECT_EQ(studio->artInput.group, row.draftGroup);
        EXPECT_EQ(studio->artInput.suggestion, summary);
        EXPECT_EQ(studio->artInput.emphasis, row.emphasis);
        if (!row.pictureGroup) {
            EXPECT_EQ(studio->state.pictures, before);
            continue;
        }
        // Read back from disk, so the row also proves that the profile was saved and not only set
        // in memory.
        const Picture stored = files().read().pictures.first();
        EXPECT_EQ(stored.profile, analysed);
        EXPECT_EQ(stored.group, *row.pictureGroup);
    }
}

TEST_F(AnalysisTest, AProfileThatCannotBeSavedStaysWithTheDraftOnly) {
    // The store breaks while the request is under way. The estimate has to be written before
    // sending, so breaking it earlier would hit that booking and not the saving of the profile.
    studio->mockTransport = [this](const HttpRequest&) -> QCoro::Task<HttpReply> {
        breakStore();
        co_return HttpReply{analysisReply(ImageProvider::openAI), 200, std::nullopt};
    };
    runTask(studio->analyze(false));
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")))
        << studio->problem.toStdString();
    // The picture in memory is back to its old value, so the state does not claim a profile that
    // the disk lacks. The draft keeps the result, and the user does not lose the paid answer.
    EXPECT_EQ(studio->state.pictures.first(), guide);
    EXPECT_EQ(studio->artInput.profile, analysed);
    EXPECT_TRUE(studio->busy.isEmpty());
}

// Leaving for home or opening another draft drops success and failure alike. The settings keep the
// draft, so a failure is still reported there, although a successful profile is not applied.
TEST_F(AnalysisTest, ALateResultIsDroppedAndALateFailureOnlyWhenTheDraftIsGone) {
    struct Row {
        const char* name;
        std::function<void(Studio&)> meanwhile;
        int status;
        bool reported;
    };
    const QString failed = QStringLiteral(
        "Bildanalyse bei OpenAI fehlgeschlagen (HTTP 500). Der lokale Vorschlag bleibt erhalten.");
    const Row rows[] = {
        {"back home", [](Studio& s) { s.show(Route::Case::home); }, 200, false},
        {"back home, failed", [](Studio& s) { s.show(Route::Case::home); }, 500, false},
        {"the settings opened", [](Studio& s) { s.show(Route::Case::settings); }, 200, false},
        {"the settings opened, failed", [](Studio& s) { s.show(Route::Case::settings); }, 500,
         true},
        {"another draft", [this](Studio& s) { openDraft(s, other); }, 200, false},
        {"another draft, failed", [this](Studio& s) { openDraft(s, other); }, 500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        // The coroutine's captures live in the lambda object, not in the coroutine frame. Keeping
        // it in mockTransport keeps them valid while the reply is awaited.
        studio->mockTransport = [&](const HttpRequest&) -> QCoro::Task<HttpReply> {
            row.meanwhile(*studio);
            co_return HttpReply{row.status == 200 ? analysisReply(ImageProvider::openAI) : "busy",
                                row.status, std::nullopt};
        };
        runTask(studio->analyze(false));

        EXPECT_EQ(studio->problem, row.reported ? failed : QString());
        EXPECT_NE(studio->artInput.profile, analysed);
        EXPECT_EQ(files().read().pictures.first(), guide);
        ASSERT_TRUE(studio->state.charges.has_value());
        // The charge remains in each case, including a result that was dropped and a reply with
        // status 500.
        EXPECT_EQ(studio->state.charges->size(), 1) << "booked all the same";
        EXPECT_TRUE(studio->busy.isEmpty());
    }
}

TEST_F(AnalysisTest, AnAutomaticAnalysisStartsOnlyWhenEverythingHolds) {
    struct Row {
        const char* name;
        std::function<void(Studio&)> arrange;
        bool starts;
        // Done after the call, before the queued start runs.
        std::function<void(Studio&)> meanwhile = nullptr;
    };
    const Row rows[] = {
        {"everything holds", [](Studio&) {}, true},
        {"a local profile only",
         [](Studio& s) {
             s.artInput.profile =
                 Bildprofil{QStringLiteral("Notiz"), QStringLiteral("Retro"), {}, false};
         },
         true},
        {"a detailed profile already",
         [](Studio& s) {
             s.artInput.profile = analysed;
             // The summary is changed so that this profile differs from the expected one. With an
             // identical profile, the final comparison in the loop could not tell a skipped start
             // from one that ran.
             s.artInput.profile->summary = QStringLiteral("Früher");
         },
         false},
        {"automatic for Google while OpenAI is selected",
         [](Studio& s) {
             // Google gets its key recorded so that the mismatch between the automatic and the
             // selected provider is what prevents the start, not a missing key.
             s.state.preferences.hasGoogleKey = true;
             s.state.preferences.autoAnalysis = ImageProvider::google;
         },
         false},
        {"automatic analysis off",
         [](Studio& s) { s.state.preferences.autoAnalysis = std::nullopt; }, false},
        {"the local server",
         [](Studio& s) {
             s.state.preferences.selectedProvider = ImageProvider::local;
             s.state.preferences.autoAnalysis = ImageProvider::local;
         },
         false},
        {"no key recorded", [](Studio& s) { s.state.preferences.hasKey = false; }, false},
        {"offline", [](Studio& s) { s.online = false; }, false},
        {"a mix", [](Studio& s) { s.artInput.mixPool = QList<QString>{QStringLiteral("x")}; },
         false},
        {"the limit leaves less than the estimate",
         [](Studio& s) {
             s.state.preferences.monthlyCap = 1;
             s.state.charges = QList<CostEntry>{{QUuid::createUuid(), QStringLiteral("2026-03"),
                                                 9906, QStringLiteral("x"), false}};
         },
         false},
        {"the draft goes to another service",
         [](Studio& s) {
             s.state.preferences.hasGoogleKey = true;
             s.oneTimeProvider = ImageProvider::google;
         },
         false},
        {"the draft is replaced before the start", [](Studio&) {}, false,
         [this](Studio& s) { openDraft(s, other); }},
        {"automatic analysis switched off before the start", [](Studio&) {}, false,
         [](Studio& s) { s.state.preferences.autoAnalysis = std::nullopt; }},
    };
    // Declared outside the loop because the last row's transport holds a reference to it and is
    // used once more by the manual run at the end.
    int sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        // Set before arrange, so that a row can switch it off or point it at another provider.
        studio->state.preferences.autoAnalysis = ImageProvider::openAI;
        row.arrange(*studio);
        sent = 0;
        studio->mockTransport = [&sent](const HttpRequest&) -> QCoro::Task<HttpReply> {
            ++sent;
            co_return HttpReply{analysisReply(ImageProvider::openAI), 200, std::nullopt};
        };

        studio->considerAutomaticProfile();
        if (row.meanwhile)
            row.meanwhile(*studio);
        EXPECT_TRUE(studio->busy.isEmpty()) << "started before the caller finished";
        QCoreApplication::processEvents();
        if (row.starts) {
            // Only a starting row can wait for a request. For the others there is no event to wait
            // for, so the background work is settled before the count is checked.
            EXPECT_TRUE(pumpUntil([&] { return sent == 1; }));
        }
        // A start that was going to come has come and run to its end.
        settleBackground();
        EXPECT_TRUE(pumpUntil([&] { return studio->busy.isEmpty(); }));
        EXPECT_EQ(sent, row.starts ? 1 : 0);
        EXPECT_EQ(keys->gets, 0);
        // A row that must not start expects no silent read either, so the conditions are checked
        // before the keyring is touched. The limit row also leaves no problem text, whereas a
        // manual start reports a used-up limit.
        EXPECT_EQ(keys->silentGets, row.starts ? 1 : 0);
        EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
        EXPECT_EQ(studio->artInput.profile == analysed, row.starts);
    }

    // By hand it runs again over a detailed profile.
    studio->artInput.profile = analysed;
    studio->artInput.profile->summary = QStringLiteral("Früher");
    runTask(studio->analyze(false));
    EXPECT_EQ(studio->artInput.profile, analysed);
}
