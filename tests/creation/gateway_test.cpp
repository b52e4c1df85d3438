/*
 * Tests the money side of sending: how Studio::paidRequest checks waits and the monthly limit,
 * books an estimate, hands the request to the sender and settles the booking by the outcome. The
 * requests go through a loopback sender to a fake HTTP server, so status codes, cut replies and
 * closed ports are met as real network events. The big table follows one request per row and
 * compares the ledger in memory, on disk and in the middle of sending. The smaller tests take up
 * waits, the limit, a clock set back, a ledger that can't be saved and the screen aspect. Time is
 * passed in as an argument, so no test has to wait for a delay or a month to pass.
 */
#include "creation_fixture.h"

#include "model/daily_clock.h"
#include "services/gemini_images.h"
#include "services/local_images.h"
#include "services/pricing.h"
#include "services/profile_api.h"
#include "support/note_failure.h"

#include <variant>

using namespace CreationFixture;
using namespace std::chrono_literals;

namespace {

using Reply = FakeHttpServer::Reply;
using Reason = ServiceIssue::Reason;
using Step = ServiceIssue::Step;

const QDateTime noon(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());
const QString march = QStringLiteral("2026-03");

// The analysis flag is looked at first, since an analysis has its own address for the provider;
// among pictures, OpenAI is what remains after Google and the local server.
HttpRequest requestTo(ImageProvider provider, bool analysis) {
    HttpRequest request;
    request.method = "POST";
    request.body = R"({"prompt":"a lighthouse"})";
    if (analysis)
        request.url = ProfileAPI::address(provider);
    else if (provider == ImageProvider::google)
        request.url = endpoint(GoogleImageModel::three);
    else if (provider == ImageProvider::local)
        request.url = LocalImages::gateway();
    else
        request.url = QUrl(QStringLiteral("https://api.openai.com/v1/images/edits"));
    return request;
}

// Sets the Google model in every case, so that prices and model names in the table don't hang on a
// default. The monthly cap isn't set here: the tests put it in the studio's own preferences.
Preferences prefsFor(ImageProvider provider) {
    Preferences prefs;
    prefs.selectedProvider = provider;
    prefs.googleChoice = GoogleImageModel::three;
    return prefs;
}

// The name under which a request is booked and under which its wait is stored. An analysis uses a
// fixed model per provider, whatever picture model the preferences choose.
QString modelFor(ImageProvider provider, bool analysis) {
    if (analysis)
        return QString::fromLatin1(provider == ImageProvider::google ? ProfileAPI::googleModel
                                                                     : ProfileAPI::openAIModel);
    return prefsFor(provider).activeModel();
}

// Carries usage figures, so an analysis answered with it settles as measured.
QByteArray analysisReply() {
    return R"({"candidates":[{"content":{"parts":[{"text":"{}"}]}}],"usageMetadata":{"promptTokenCount":1200,"candidatesTokenCount":300}})";
}

// How the booking of the request ends up.
enum class Settled { nothingBooked, estimate, zero, measured };

// A struct of its own, so that expected bytes are a distinct alternative beside the expected note
// text in Outcome.
struct Returns {
    QByteArray bytes;
};
// Expects a TransportError; just its kind is compared, the description is printed on a mismatch.
struct Refused {
    TransportError::Kind kind;
};
using Outcome = std::variant<Returns, QString, ServiceIssue, Refused>;

// Rows are filled by position, so a new field belongs at the end; one put in between would shift
// the values of the longer rows. The defaults let a row stop after its outcome.
struct Row {
    const char* name;
    ImageProvider provider;
    bool analysis;
    // None: nothing listens on the port.
    std::optional<Reply> reply;
    // Decides both the amount and the estimated flag expected in the ledger after the request.
    Settled settled;
    Outcome outcome;
    // A rate-limit wait stored for the request's model.
    std::optional<int> delay = std::nullopt;
    // In whole francs, while `spentBefore` counts 10000 units to the franc: a cap of 5 stands
    // against 50000.
    std::optional<qint64> cap = std::nullopt;
    // Booked before, this month or the month before.
    qint64 spentBefore = 0;
    // Books `spentBefore` in February, where it must neither count against March nor survive the
    // first booking of March.
    bool previousMonth = false;
    // Whether the request is handed to the sender at all. It stays true for a closed port or a
    // failure thrown by the sender, since the booking is made by then.
    bool sent = true;
    int extraReferences = 0;
    // Thrown by the sender as the request is handed over, before a byte leaves.
    std::optional<TransportError::Kind> failure = std::nullopt;
};

// Finds which kind of result the row expects and compares it. A failed ASSERT leaves just this
// function, so the caller goes on to check the ledger as well. An exception of a type not caught
// here passes through to the test.
void expectOutcome(const Row& row, const std::exception_ptr& thrown, const QByteArray& result) {
    if (const auto* returns = std::get_if<Returns>(&row.outcome)) {
        // Not fatal, so the comparison of the bytes below still runs; after a throw the result is
        // empty.
        if (thrown)
            ADD_FAILURE() << "threw: " << Studio::describe(thrown).toStdString();
        EXPECT_EQ(result, returns->bytes);
        return;
    }
    ASSERT_TRUE(thrown) << "nothing was thrown";
    try {
        std::rethrow_exception(thrown);
    } catch (const ServiceIssue& issue) {
        // Null when the row expects another kind of outcome; the ASSERT then names what was thrown
        // instead of dereferencing it.
        const auto* expected = std::get_if<ServiceIssue>(&row.outcome);
        ASSERT_TRUE(expected) << "a service issue: " << issue.errorDescription().toStdString();
        EXPECT_TRUE(issue == *expected) << issue.errorDescription().toStdString();
    } catch (const TransportError& failure) {
        const auto* expected = std::get_if<Refused>(&row.outcome);
        ASSERT_TRUE(expected) << "a transport failure: " << failure.description.toStdString();
        EXPECT_EQ(failure.kind, expected->kind) << failure.description.toStdString();
    } catch (const NoteError& note) {
        const auto* expected = std::get_if<QString>(&row.outcome);
        ASSERT_TRUE(expected) << "a note: " << note.message.toStdString();
        EXPECT_EQ(note.message, *expected);
    }
}

} // namespace

// Every outcome of one paid request, sent through the application's sender: what the ledger
// holds on disk while the request travels, what it holds afterwards, and what is thrown.
TEST_F(CreationTest, PaidRequestsBookBeforeSendingAndSettleByTheOutcome) {
    // Picture requests return the decoded image, not the JSON around it; the analysis rows expect
    // the reply's body as it came.
    const QByteArray picture = madePicture();
    const QString limitText = QStringLiteral(
        "Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit in den Einstellungen.");
    const QByteArray invalidKey =
        R"({"error":{"code":"invalid_api_key","message":"Incorrect API key provided."}})";
    const QByteArray tooMany = R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}})";
    // Unlike the body above it carries a message, and its row sends no Retry-After: the issue then
    // has no seconds and no wait is stored.
    const QByteArray rateLimited =
        R"({"error":{"code":429,"message":"Too many requests","status":"RESOURCE_EXHAUSTED"}})";
    constexpr ImageProvider openAI = ImageProvider::openAI;
    constexpr ImageProvider google = ImageProvider::google;
    constexpr ImageProvider local = ImageProvider::local;

    // Replies that turn the request down with a 4xx settle to zero, as do failures before the
    // service was reached. After a 500, a time-out or a cut reply the service may have done the
    // work, so the estimate stands. The limit is inclusive: with a cap of 5 and an analysis
    // estimate of 32, 49968 booked gives 50000 and passes, while 49969 gives 50001 and is refused.
    const Row rows[] = {
        {"OpenAI picture with its usage", openAI, false,
         Reply::with(200, imageReply(openAI)), Settled::measured, Returns{picture}},
        {"Google picture without usage", google, false,
         Reply::with(200, imageReply(google, false)), Settled::estimate, Returns{picture}},
        {"request refused (400)", openAI, false, Reply::with(400, R"({"error":{}})"),
         Settled::zero,
         QStringLiteral("OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder eine "
                        "kleinere Auflösung.")},
        {"key rejected (401)", openAI, false, Reply::with(401, invalidKey), Settled::zero,
         ServiceIssue(openAI, Step::generation, Reason::invalid)},
        {"429 with Retry-After 30", google, false,
         Reply::with(429, tooMany, {{"Retry-After", "30"}}), Settled::zero,
         ServiceIssue(google, Step::generation, Reason::rate, 30), 30},
        {"429 without Retry-After", google, false, Reply::with(429, rateLimited), Settled::zero,
         ServiceIssue(google, Step::generation, Reason::rate)},
        {"server error (500)", openAI, false, Reply::with(500, "busy"), Settled::estimate,
         QStringLiteral("OpenAI meldet einen Fehler (HTTP 500). Bitte später erneut versuchen.")},
        {"time-out", openAI, false, Reply::silent(), Settled::estimate,
         Refused{TransportError::Kind::timedOut}},
        {"refused port: never reached the service", openAI, false, std::nullopt, Settled::zero,
         Refused{TransportError::Kind::refused}},
        {"offline before sending", openAI, false, std::nullopt, Settled::zero,
         Refused{TransportError::Kind::offline}, std::nullopt, std::nullopt, 0, false, true, 0,
         TransportError::Kind::offline},
        {"connection cut in the middle of the reply", openAI, false,
         Reply::cutBody(200, imageReply(openAI), 40), Settled::estimate,
         Refused{TransportError::Kind::cutOff}},
        {"no credit (402)", openAI, false, Reply::with(402, R"({"error":{}})"), Settled::zero,
         ServiceIssue(openAI, Step::generation, Reason::quota)},
        {"no access (403)", google, false, Reply::with(403, R"({"error":{}})"), Settled::zero,
         ServiceIssue(google, Step::generation, Reason::permission)},
        {"no such model (404)", openAI, false, Reply::with(404, R"({"error":{}})"), Settled::zero,
         ServiceIssue(openAI, Step::generation, Reason::permission)},
        {"request too large (413)", openAI, false, Reply::with(413, R"({"error":{}})"),
         Settled::zero,
         QStringLiteral("OpenAI meldet einen Fehler (HTTP 413). Bitte später erneut versuchen.")},
        {"request not processable (422)", openAI, false, Reply::with(422, R"({"error":{}})"),
         Settled::zero,
         QStringLiteral("OpenAI hat die Anfrage abgelehnt. Versuche ein anderes Motiv oder eine "
                        "kleinere Auflösung.")},
        {"extra reference pictures raise the estimate", google, false,
         Reply::with(200, imageReply(google, false)), Settled::estimate, Returns{picture},
         std::nullopt, std::nullopt, 0, false, true, 2},
        // The local server costs nothing: a used-up limit never stops it.
        {"local server answers 401", local, false, Reply::with(401, "no"),
         Settled::nothingBooked,
         QStringLiteral(
             "Draw Things hat kein Bild geliefert. Prüfe das lokale Modell und den HTTP-Server."),
         std::nullopt, 1, 10000},
        {"analysis refused by Google (500)", google, true, Reply::with(500, "busy"),
         Settled::estimate,
         QStringLiteral("Bildanalyse bei Google fehlgeschlagen (HTTP 500). Der lokale Vorschlag "
                        "bleibt erhalten.")},
        {"analysis landing exactly on the limit", google, true,
         Reply::with(200, analysisReply()), Settled::measured, Returns{analysisReply()},
         std::nullopt, 5, 50000 - 32},
        {"analysis passing the limit by one unit", google, true, std::nullopt,
         Settled::nothingBooked, limitText, std::nullopt, 5, 50000 - 31, false, false},
        {"first booking of a month drops the last month", openAI, true,
         Reply::with(200, R"({"usage":{"completion_tokens":300,"prompt_tokens":1200}})"),
         Settled::measured,
         Returns{R"({"usage":{"completion_tokens":300,"prompt_tokens":1200}})"}, std::nullopt, 5,
         70000, true},
    };

    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a profile of its own, so no ledger or wait carries over to the next.
        const QString folder = temp.filePath(QString::number(index++));
        // Runs even for rows without a reply, where it isn't the target; its request count must
        // then stay at 0.
        FakeHttpServer service;
        if (row.reply)
            service.play(*row.reply);
        quint16 port = service.port();
        if (!row.reply) {
            // Lends its port number and is gone at the end of the block, so a connection to that
            // port is refused.
            FakeHttpServer gone;
            port = gone.port();
        }
        auto sender = std::make_shared<LoopbackTransport>(port);
        // A silent server would hold the row up until the sender's usual idle limit; 300 ms brings
        // the time-out on quickly.
        if (row.reply && row.reply->mode == Reply::Mode::silent)
            sender->idleLimit = 300ms;
        auto studio = openWith(folder, sender);

        const Preferences prefs = prefsFor(row.provider);
        // The cap goes into the studio's state and not into `prefs`: the limit is read from there,
        // while `prefs` picks provider and model.
        studio->state.preferences.monthlyCap = row.cap;
        const QString model = modelFor(row.provider, row.analysis);
        QList<Booking> before;
        if (row.spentBefore > 0)
            before.append({row.previousMonth ? QStringLiteral("2026-02") : march, row.spentBefore,
                           model, false});
        // An empty list rather than none, so that the appends below have a list to work on.
        studio->state.charges = QList<CostEntry>();
        for (const Booking& b : before)
            studio->state.charges->append(
                CostEntry{QUuid::createUuid(), b.month, b.amount, b.model, b.estimated});
        // Puts the earlier bookings on disk first, so the ledger read during sending can be
        // compared in full.
        ASSERT_TRUE(studio->save());

        // Stays empty if the request is never handed to the sender.
        std::optional<QList<Booking>> onDisk;
        // Runs as the request is handed over and reads the store afresh from disk. It proves that
        // the estimate is saved before a byte leaves, so a crash while sending would not lose the
        // booking.
        sender->beforeSending = [&](const HttpRequest&) {
            onDisk = bookings(makeFiles(folder).read().charges);
            if (row.failure)
                throw TransportError(*row.failure);
        };

        QByteArray result;
        // Passes the bytes out through `result`, as thrownBy() reports just the exception. The
        // lambda is a named object because its coroutine reaches the captures through it, and it
        // has to live until the task is done.
        const auto send = [&]() -> QCoro::Task<void> {
            // Kept apart from the co_await on purpose of lifetime: the temporary request is
            // destroyed at the end of this statement, so paidRequest can't rely on a reference to
            // it once it has suspended.
            auto sending = studio->paidRequest(requestTo(row.provider, row.analysis), prefs,
                                               row.analysis, row.extraReferences, noon);
            result = co_await std::move(sending);
        };
        const std::exception_ptr thrown = thrownBy(send());
        expectOutcome(row, thrown, result);

        // An analysis has a fixed estimate, 32 units at Google and 95 at OpenAI. A picture's
        // depends on model, aspect and extra references; the 1.6 has to match the mockAspect set
        // by openWith().
        const qint64 estimate = row.analysis
                                    ? (row.provider == ImageProvider::google ? 32 : 95)
                                    : Pricing::cost(prefs, 1.6, false, row.extraReferences);
        // Bookings of the month before are left out: the first booking in March drops them from
        // the ledger.
        QList<Booking> expected;
        for (const Booking& b : before)
            if (!row.previousMonth)
                expected.append(b);
        // Copied before the outcome is known: while the request travels, the new entry holds the
        // full estimate and is marked as estimated.
        QList<Booking> whileSending = expected;
        if (row.settled != Settled::nothingBooked) {
            whileSending.append({march, estimate, model, true});
            qint64 amount = estimate;
            // A request that cost nothing keeps its entry, with amount 0 and no longer marked as
            // an estimate.
            if (row.settled == Settled::zero)
                amount = 0;
            // Needs a reply with usage figures, since the result is dereferenced; a measured row
            // without them would be a mistake in the table.
            if (row.settled == Settled::measured)
                amount = *Pricing::usage(row.reply->body, row.provider, row.analysis, false,
                                         GoogleImageModel::three);
            expected.append({march, amount, model, row.settled == Settled::estimate});
        }

        EXPECT_EQ(bookings(studio->state.charges), expected);
        // The settled amount has to reach the disk too, not just the booking made before sending.
        EXPECT_EQ(bookings(makeFiles(folder).read().charges), expected) << "as saved";
        qint64 sum = 0;
        for (const Booking& b : expected)
            sum += b.month == march ? b.amount : 0;
        EXPECT_EQ(studio->spent(noon), sum);

        // Counts the handover, not the arrival: a closed port or an offline sender still gives 1
        // here and 0 at the service.
        EXPECT_EQ(sender->built.size(), row.sent ? 1 : 0) << "handed to the sender";
        if (row.sent) {
            ASSERT_TRUE(onDisk.has_value());
            EXPECT_EQ(*onDisk, whileSending) << "on disk while the request travels";
        }
        EXPECT_EQ(service.requests().size(), row.reply && row.sent ? 1 : 0)
            << "reached the service";

        // A wait is stored under the model's name and counted from the `noon` passed in; other
        // outcomes, including a 429 without Retry-After, must store none.
        if (row.delay)
            EXPECT_EQ(studio->delayedUntil.value(model), noon.addSecs(*row.delay));
        else
            EXPECT_TRUE(studio->delayedUntil.isEmpty());
    }
}

// A wait announced by the service holds back every request for that model, and only that one,
// without booking or sending it.
TEST_F(CreationTest, AWaitAnnouncedByTheServiceHoldsBackThatModel) {
    auto studio = openWith(root(), network);
    // Two replies for three attempts: the 429 sets the wait, the attempt during it must not use up
    // a reply, and the other model gets the picture.
    server.play({Reply::with(429, R"({"error":{}})", {{"Retry-After", "30"}}),
                 Reply::with(200, imageReply(ImageProvider::google))});
    Preferences three = prefsFor(ImageProvider::google);
    Preferences pro = three;
    pro.googleChoice = GoogleImageModel::pro;

    const auto at = [&](const Preferences& prefs, const QDateTime& when) {
        return thrownBy(studio->paidRequest(requestTo(ImageProvider::google, false), prefs, false,
                                            0, when));
    };
    // Leaves a wait until noon plus 30 seconds for this model.
    EXPECT_TRUE(at(three, noon));
    // Taken after the refused request, whose settled entry stays in the ledger; the held one must
    // add nothing to it.
    const qsizetype booked = studio->state.charges->size();

    const std::exception_ptr held = at(three, noon.addSecs(10));
    ASSERT_TRUE(held);
    try {
        std::rethrow_exception(held);
    } catch (const ServiceIssue& issue) {
        // Ten of the 30 seconds have passed, so the issue reports the 20 that remain and not the
        // original wait.
        EXPECT_TRUE(issue == ServiceIssue(ImageProvider::google, Step::generation, Reason::rate, 20));
    }
    EXPECT_EQ(server.requests().size(), 1) << "the held request was sent";
    EXPECT_EQ(studio->state.charges->size(), booked) << "the held request was booked";

    // Same provider and same moment as the held request; the wait belongs to the model and not to
    // the service.
    EXPECT_FALSE(at(pro, noon.addSecs(10))) << "another model waits too";
    EXPECT_EQ(server.requests().size(), 2);

    // Half a second left still counts as a whole one; the end itself lets requests through.
    try {
        // At 29.5 seconds half a second remains, which is rounded up to 1, so that a pending wait
        // isn't reported as 0 seconds.
        studio->checkDelay(three, false, noon.addMSecs(29500));
        ADD_FAILURE() << "no wait half a second before the end";
    } catch (const ServiceIssue& issue) {
        EXPECT_EQ(issue.seconds, 1);
    }
    EXPECT_NO_THROW(studio->checkDelay(three, false, noon.addSecs(30)));
    Preferences local = three;
    local.selectedProvider = ImageProvider::local;
    // Stores a wait under the local model's own name, so the check passes because of the provider
    // and not because no entry is found.
    studio->delayedUntil.insert(local.activeModel(), noon.addSecs(60));
    EXPECT_NO_THROW(studio->checkDelay(local, false, noon)) << "the local server never waits";
}

TEST_F(CreationTest, TheLimitAdmitsFreeRequestsAndEverythingWithoutALimit) {
    auto studio = openWith(root(), network);
    // With 49990 booked and a cap of 5, which is 50000 units, 10 more land exactly on the limit
    // and pass; 11 don't.
    studio->state.charges = QList<CostEntry>{
        CostEntry{QUuid::createUuid(), march, 49990, QStringLiteral("m"), false}};
    const struct {
        // None, zero and negative values all mean that there is no limit.
        std::optional<qint64> cap;
        qint64 amount;
        bool allowed;
    } cases[] = {
        {5, 10, true},  {5, 11, false},         {5, 0, true},           {std::nullopt, 90000, true},
        {0, 90000, true}, {-3, 90000, true},
    };
    for (const auto& c : cases) {
        studio->state.preferences.monthlyCap = c.cap;
        // Shows -99 for a missing cap in the failure message; it isn't a value under test.
        EXPECT_EQ(studio->allowed(c.amount, noon), c.allowed)
            << c.cap.value_or(-99) << " / " << c.amount;
    }
    studio->state.preferences.monthlyCap = 5;
    // A free request gets no id back and leaves no entry, so there is nothing to settle later.
    EXPECT_EQ(studio->reserve(0, QStringLiteral("m"), noon), std::nullopt);
    EXPECT_EQ(studio->state.charges->size(), 1) << "nothing booked below one unit";
}

// The clock set back a month, then forward again: the bookings of the later month are still
// there when it returns, so the limit can't be passed by moving the clock.
TEST_F(CreationTest, TheLedgerKeepsLaterMonthsWhenTheClockGoesBack) {
    auto studio = openWith(root(), network);
    studio->state.preferences.monthlyCap = 5;
    const QString model = QStringLiteral("m");
    studio->state.charges = QList<CostEntry>{
        CostEntry{QUuid::createUuid(), QStringLiteral("2026-01"), 300, model, false},
        CostEntry{QUuid::createUuid(), march, 49000, model, false}};
    // The same day and time in February: later than the January entry, earlier than the March one.
    const QDateTime february = noon.addMonths(-1);

    // Booking in February drops January but keeps March, although March lies ahead of the clock.
    ASSERT_TRUE(studio->reserve(700, model, february));
    EXPECT_EQ(bookings(studio->state.charges),
              (QList<Booking>{{march, 49000, model, false},
                              {QStringLiteral("2026-02"), 700, model, true}}))
        << "only months before the booking's go";
    EXPECT_EQ(studio->spent(february), 700) << "each month counts its own";

    EXPECT_EQ(studio->spent(noon), 49000);
    // March still holds its 49000, so 1001 more would make 50001, one unit over the cap of 5.
    EXPECT_EQ(
        failureOf([&] { studio->reserve(1001, model, noon); }),
        QStringLiteral(
            "Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit in den Einstellungen."));
    // Lands on exactly 50000 and is admitted. As a booking in March it also drops the February
    // entry.
    ASSERT_TRUE(studio->reserve(1000, model, noon));
    // Read from disk without a save() in the test: reserve() writes the ledger itself.
    EXPECT_EQ(bookings(makeFiles(root()).read().charges),
              (QList<Booking>{{march, 49000, model, false}, {march, 1000, model, true}}))
        << "back in March, February is the past";
}

TEST_F(CreationTest, ABookingThatCannotBeSavedStopsTheRequest) {
    auto studio = openWith(root(), network);
    // Creates the store file, so that it can be removed and replaced by a folder, which makes the
    // save of the booking fail.
    ASSERT_TRUE(studio->save());
    ASSERT_TRUE(QFile::remove(storePath()));
    ASSERT_TRUE(QDir().mkpath(storePath()));

    const std::exception_ptr thrown = thrownBy(studio->paidRequest(
        requestTo(ImageProvider::openAI, false), prefsFor(ImageProvider::openAI), false, 0, noon));
    ASSERT_TRUE(thrown);
    EXPECT_EQ(Studio::describe(thrown),
              QStringLiteral("Kosten konnten nicht vorgemerkt werden. Auftrag gestoppt."));
    // No ledger was set in this test, so the state goes back to none and not to an empty list.
    EXPECT_EQ(studio->state.charges, std::nullopt) << "the old ledger is put back";
    // The request is stopped before the handover: without a saved booking nothing may be sent.
    EXPECT_TRUE(network->built.isEmpty());
}

TEST_F(CreationTest, TheAspectIsTheFirstScreensUnlessThereIsNone) {
    // Uses open() and not openWith(), which sets mockAspect and would hide the screen's own ratio.
    auto studio = open();
    EXPECT_DOUBLE_EQ(studio->aspect(), 2880.0 / 1620.0);
    // Without a screen the aspect falls back to 1.6, so prices and picture sizes still have a
    // ratio to work with.
    desktop->list.clear();
    EXPECT_DOUBLE_EQ(studio->aspect(), 1.6);
    // A set mockAspect comes before the fallback, here with no screen in the list.
    studio->mockAspect = 0.75;
    EXPECT_DOUBLE_EQ(studio->aspect(), 0.75);
}
