/*
 * Tests the Google pre-order of Studio: a batch order is placed ahead of the daily change, polled,
 * collected into the collection and shown when its day comes. The helpers at the top build the
 * stored state, which is written to a folder and loaded by a Studio whose requests go to a fake
 * local HTTP server. The tests then move time by hand, one tick at a time, and compare requests,
 * bookings, messages and the store on disk. Setup has to be written before the Studio opens, and
 * the clock and the time passed to a tick must agree.
 */
#include "creation_fixture.h"

#include "model/daily_clock.h"
#include "services/pricing.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

using namespace CreationFixture;
using namespace std::chrono_literals;

namespace {

using Reply = FakeHttpServer::Reply;

// Times, day keys and the fixture's clock share this zone. Summer time starts on 29 March 2026,
// which is day 13, so days 14 and 15 lie behind the switch; building them from local wall time
// keeps 20:00 at 20:00.
const QTimeZone zurich("Europe/Zurich");
const QString model = QStringLiteral("gemini-nano-banana-3");
// The JSON literals below repeat this name, and the poll's path is checked against it, so a change
// here must be made in them too.
const QString orderName = QStringLiteral("batches/abc-123");

// Day 0 is Monday 16 March 2026.
QDateTime at(int day, int hour, int minute) {
    // Offsets may be negative or cross a month's end: day -1 is 15 March, day 15 is 31 March and
    // day 16 is 1 April.
    return QDateTime(QDate(2026, 3, 16).addDays(day), QTime(hour, minute), zurich);
}

// Noon stands for the whole day, well away from midnight on either side, so the key cannot slip to
// a neighbouring date.
QString dayKey(int day) {
    return DailyClock::key(at(day, 12, 0), zurich);
}

// These texts are compared for equality with what Studio shows, so a change of wording in the
// application has to be repeated here.
const QString wallpapered = QStringLiteral("Früsch tapeziert.");
const QString dropped =
    QStringLiteral("Vorlage geändert. Das vorbereitete Bild wird nicht gesetzt.");
const QString noPicture = QStringLiteral(
    "Google hat kein Bild für den Sparauftrag geliefert. Es wird kein Ersatzbild bestellt.");

QByteArray operation(const QByteArray& state) {
    // The state is pasted in without escaping, so it must hold no quotes or backslashes.
    return R"({"name":"batches/abc-123","metadata":{"state":")" + state + R"("}})";
}

const QByteArray placed = operation("BATCH_STATE_PENDING");
const QByteArray running = operation("BATCH_STATE_RUNNING");

// `inner` is pasted in as a JSON value and must be a complete object. The tail closes, in turn,
// the array's item, the array, the two nested objects and the root.
QByteArray finishedWith(const QByteArray& inner) {
    return R"({"name":"batches/abc-123","done":true,"response":{"inlinedResponses":{"inlinedResponses":[{"response":)" +
           inner + "}]}}}";
}

// Carries the same imageReply() from which the tests compute the measured cost, so the expected
// booking follows the delivered reply.
const QByteArray finished = finishedWith(imageReply(ImageProvider::google));

// Pictures "a" (the AI source) and "b" with files; the change on at 07:00 with direct setting,
// Google with the pre-order, today's change already made.
CollectionState batchState(const Files& files) {
    CollectionState stored = CollectionState::empty();
    stored.pictures = {storedPicture(files, QStringLiteral("a")),
                       storedPicture(files, QStringLiteral("b"))};
    // "b" is on show while the orders are made from "a", so a test can tell a change of picture
    // from none.
    stored.current = QStringLiteral("b");
    Preferences& prefs = stored.preferences;
    prefs.daily = true;
    // Minutes since midnight: 420 / 60 = 7, hence the ticks at 06:59 and 07:00 on either side of
    // the change.
    prefs.minute = 420;
    prefs.instant = true;
    prefs.collectionPlayback = false;
    prefs.mode = Rotation::generated;
    prefs.selectedProvider = ImageProvider::google;
    prefs.batchEnabled = true;
    // This is the recorded flag, apart from the key in the keyring that SetUp() stores. One case
    // clears the flag alone and expects no order.
    prefs.hasGoogleKey = true;
    prefs.googleChoice = GoogleImageModel::three;
    prefs.sourceIDs = TextSet{QStringLiteral("a")};
    // With the change of day 0 done, the next one is on day 1, the target of most orders here.
    prefs.lastRun = dayKey(0);
    return stored;
}

// An order for day 1 as placed, with its estimate booked.
void pending(CollectionState& stored) {
    // The order below holds this entry's id, which ties the estimate to it. The fixed amount of
    // 250 lets a test see whether the entry was kept or replaced by the measured cost.
    const CostEntry booked{QUuid::createUuid(), QStringLiteral("2026-03"), 250,
                           model + QStringLiteral(" Batch"), true};
    stored.charges = QList<CostEntry>{booked};
    stored.pendingBatch = BatchOrder{orderName,    QStringLiteral("a"), dayKey(1),    model,
                                     std::nullopt, booked.id,           std::nullopt, std::nullopt};
    // Marks day 1 as tried. Without it, a tick after the order is dropped could place a second one
    // for the same day.
    stored.batchAttempt = dayKey(1);
}

// The same order, collected: its picture "made" stands at the front.
void collected(CollectionState& stored) {
    // Has to come first: pending() assigns the whole order, and the result id is then added to it.
    pending(stored);
    Picture made = picture(QStringLiteral("made"));
    // No file is written for this picture; it borrows the name "b.jpg".
    made.file = QStringLiteral("b.jpg");
    made.type = Picture::Origin::created;
    made.rotate = false;
    // Tests reach this picture through first(), while the source keeps its place relative to "b"
    // behind it.
    stored.pictures.prepend(made);
    stored.pendingBatch->resultID = made.id;
}

} // namespace

// Gives the tests a Zurich clock, a stored Google key and helpers to open a profile and to run one
// tick. Tests with a single profile use the fixture's shared server; those with a table of cases
// mostly start a server for each case, so that request counts begin at zero.
class BatchTest : public CreationTest {
protected:
    void SetUp() override {
        clock->setTimeZone(zurich);
        keys->keys[ImageProvider::google] = googleKey;
    }

    // A profile in its own folder whose requests go through `sender`.
    std::unique_ptr<Studio> profile(const QString& folder,
                                    const std::shared_ptr<LoopbackTransport>& sender,
                                    const std::function<void(CollectionState&)>& setup = {}) {
        // Tests with several cases pass a new folder each time, so no case loads what another one
        // stored.
        const Files place = makeFiles(folder);
        CollectionState stored = batchState(place);
        // Setup works on the complete default state and may therefore change or remove anything in
        // it, including the pictures.
        if (setup)
            setup(stored);
        // The setup reaches Studio by way of the store, so this must happen before opening.
        // Studio's state then already shows it, and tests take their "before" values from there.
        place.write(stored);
        auto studio = openWith(folder, sender);
        studio->badge = [] {};
        return studio;
    }

    // One tick of the shell.
    void tick(Studio& studio, const QDateTime& now) {
        // The clock and the argument get the same time, as code may read either. runTask()
        // finishes the check, so requests and bookings can be compared right after a tick.
        clock->set(now);
        runTask(studio.checkDaily(now));
    }

    qint64 estimate(const Studio& studio) const {
        // Uses the studio's present preferences, so the result follows the chosen model. It
        // applies to orders placed during a test; pending() books a fixed 250 instead.
        return Pricing::cost(studio.state.preferences, 1.6, true, 0);
    }
};

// Placed on the evening before, polled 120 s later and then every 300 s, collected into the
// collection at once and shown at the change time of its day. No store on disk ever holds the
// picture without the order knowing it.
TEST_F(BatchTest, AnOrderIsPlacedPolledCollectedAndShownOnItsDay) {
    // The replies are used up in this order: the POST that places the order, three polls, and the
    // POST for the following day.
    server.play({Reply::with(200, placed), Reply::with(200, running), Reply::with(200, running),
                 Reply::with(200, finished), Reply::with(200, R"({"name":"batches/next-456"})")});
    auto studio = profile(root(), network);
    int halfCollected = 0;
    QObject::connect(studio.get(), &Studio::changed, studio.get(), [&] {
        // Reads the store afresh at each change signal, so states that exist on disk just between
        // two steps are seen too.
        const CollectionState onDisk = makeFiles(root()).read();
        const bool holdsNew = onDisk.pictures.size() > 2;
        const bool knowsIt = onDisk.pendingBatch && onDisk.pendingBatch->resultID;
        // The picture and the order's result id must appear in the same save. The check ends once
        // lastRun moves on, because after the change the order is rightly gone while its picture
        // stays.
        if (holdsNew != knowsIt && onDisk.preferences.lastRun == dayKey(0))
            ++halfCollected;
    });

    // While an order is placed or polled, no creation or analysis may start: each would book
    // against the same limit.
    openDraft(*studio, studio->state.pictures[1]);
    // The draft opened above fills `planned`, which the create() call below dereferences.
    QList<QString> busyWhileSending;
    // Runs in the middle of Studio's own request, which is the moment when a second operation
    // could slip in.
    network->beforeSending = [&](const HttpRequest&) {
        const QString busy = studio->busy;
        busyWhileSending.append(busy);
        // With nothing marked as busy, create() would really start. The empty entry is already in
        // the list, so the comparison further down still fails.
        if (busy.isEmpty())
            return;
        EXPECT_EQ(Studio::describe(
                      thrownBy(studio->create(*studio->planned, studio->artInput,
                                              studio->state.preferences, false, clock->now()))),
                  QStringLiteral("Eine Erstellung läuft bereits."));
        // The analysis gives no error to catch, so the unchanged busy text has to show that it did
        // not start.
        runTask(studio->analyze(false));
        EXPECT_EQ(studio->busy, busy) << "an analysis started";
    };

    const QDateTime evening = at(0, 20, 0);
    tick(*studio, evening);
    ASSERT_TRUE(studio->state.pendingBatch) << studio->problem.toStdString();
    // A copy, because the order is cleared on its day and its scene is compared with the collected
    // picture later on.
    const BatchOrder order = *studio->state.pendingBatch;
    EXPECT_EQ(order.name, orderName);
    EXPECT_EQ(order.sourceID, QStringLiteral("a"));
    EXPECT_EQ(order.target, dayKey(1));
    EXPECT_EQ(order.model, model);
    EXPECT_TRUE(order.scene);
    EXPECT_EQ(studio->state.batchAttempt, dayKey(1));
    // The estimate is booked when the order is placed, with the flag true; collecting replaces it
    // by the measured cost with the flag false.
    EXPECT_EQ(bookings(studio->state.charges),
              (QList<Booking>{{QStringLiteral("2026-03"), estimate(*studio),
                               model + QStringLiteral(" Batch"), true}}));
    EXPECT_EQ(studio->batchMessage(), QStringLiteral("Google bereitet das nächste Bild vor."));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].target,
              "/v1beta/models/" + model.toUtf8() + ":batchGenerateContent");
    EXPECT_EQ(server.requests()[0].header("x-goog-api-key"), googleKey.toUtf8());

    QList<int> polls;
    // Steps of 20 s hit both waits exactly: 120, then 120 + 300 = 420, then 420 + 300 = 720. The
    // other 33 of the 36 ticks must send nothing.
    for (int seconds = 20; seconds <= 720; seconds += 20) {
        const qsizetype before = server.requests().size();
        tick(*studio, evening.addSecs(seconds));
        if (server.requests().size() > before)
            polls.append(seconds);
    }
    EXPECT_EQ(polls, (QList<int>{120, 420, 720}));
    // One entry for the placement and three for the polls.
    EXPECT_EQ(busyWhileSending, (QList<QString>{QStringLiteral("Sparauftrag wird vorbereitet …"),
                                                QStringLiteral("Sparauftrag wird geprüft …"),
                                                QStringLiteral("Sparauftrag wird geprüft …"),
                                                QStringLiteral("Sparauftrag wird geprüft …")}));
    // The order placed at the end of the test would otherwise run the probe again.
    network->beforeSending = nullptr;
    // Starts at 1 because request 0 is the POST.
    for (qsizetype i = 1; i < server.requests().size(); ++i) {
        EXPECT_EQ(server.requests()[i].method, "GET");
        EXPECT_EQ(server.requests()[i].target, "/v1beta/" + orderName.toUtf8());
    }

    ASSERT_EQ(studio->state.pictures.size(), 3);
    const Picture made = studio->state.pictures.first();
    // Collecting does not end the order: it stays, now with a result, until the picture's day
    // comes.
    EXPECT_EQ(studio->state.pendingBatch->resultID, made.id);
    EXPECT_EQ(made.type, Picture::Origin::created);
    EXPECT_EQ(made.styleID, QStringLiteral("picture.a"));
    EXPECT_EQ(made.sceneID, order.scene->id);
    EXPECT_EQ(made.generatedWith, model);
    EXPECT_EQ(studio->state.usedDirections, QList<QString>{QStringLiteral("a")});
    // Computed from the picture reply that `finished` wraps. The result is dereferenced, so that
    // reply must carry usage figures.
    const qint64 measured =
        *Pricing::usage(imageReply(ImageProvider::google), ImageProvider::google, false, true,
                        GoogleImageModel::three);
    // Still one entry: the measured cost takes the place of the estimate and is not added to it.
    EXPECT_EQ(bookings(studio->state.charges),
              (QList<Booking>{
                  {QStringLiteral("2026-03"), measured, model + QStringLiteral(" Batch"), false}}));
    EXPECT_EQ(studio->batchMessage(), QStringLiteral("Das nächste Bild liegt bereit."));
    EXPECT_EQ(studio->state.current, QStringLiteral("b")) << "shown only on its day";
    EXPECT_TRUE(desktop->set.isEmpty());
    EXPECT_EQ(halfCollected, 0);

    // One minute early, so the comparison with minute 420 is tested at its edge.
    tick(*studio, at(1, 6, 59));
    EXPECT_EQ(studio->state.current, QStringLiteral("b"));
    tick(*studio, at(1, 7, 0));
    EXPECT_EQ(studio->state.current, made.id);
    ASSERT_EQ(desktop->set.size(), 1);
    EXPECT_TRUE(desktop->set.first().second.endsWith(made.file));
    EXPECT_EQ(studio->message, wallpapered);
    EXPECT_EQ(studio->state.preferences.lastRun, dayKey(1));
    EXPECT_EQ(studio->state.pendingBatch, std::nullopt);
    EXPECT_EQ(studio->batchMessage(), std::nullopt);
    // One placement and three polls. Showing the picture needs no request, and the tick that shows
    // it does not yet order the next one.
    EXPECT_EQ(server.requests().size(), 4);

    // The next tick orders the day after.
    tick(*studio, at(1, 7, 1));
    // Day 1's change is now made, so the target moves on to day 2. A reply with nothing but a name
    // is enough to place an order.
    ASSERT_TRUE(studio->state.pendingBatch);
    EXPECT_EQ(studio->state.pendingBatch->target, dayKey(2));
    EXPECT_EQ(studio->state.pendingBatch->name, QStringLiteral("batches/next-456"));
    EXPECT_TRUE(makeFiles(root()).read() == studio->state);
}

TEST_F(BatchTest, TwoTicksTogetherPlaceOneOrder) {
    server.play(Reply::with(200, placed));
    auto studio = profile(root(), network);
    // The clock is set by hand because tick() would finish the first check before the second
    // began.
    clock->set(at(0, 20, 0));
    auto first = studio->checkDaily(at(0, 20, 0));
    auto second = studio->checkDaily(at(0, 20, 0));
    // Both checks exist before either is finished, and they are finished in reverse order, so the
    // result may not rest on which one is awaited first.
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(server.requests().size(), 1);
    // A double order would also show up as a second estimate.
    EXPECT_EQ(studio->state.charges->size(), 1);
    EXPECT_TRUE(studio->state.pendingBatch);
}

// For which day a tick places an order, if any.
TEST_F(BatchTest, AnOrderIsPlacedOncePerDayForTheNextChange) {
    // `target` is a day offset, and empty means that no order may be placed. A change that is due
    // but not made keeps its own day as target, even at 07:30. A pause until day 2 covers day 1
    // and prevents the order, whereas a pause until day 1 leaves that day free.
    const struct {
        const char* name;
        QDateTime now;
        std::function<void(CollectionState&)> setup;
        std::optional<int> target;
        bool online = true;
    } cases[] = {
        {"before today's change", at(0, 6, 30),
         [](CollectionState& s) { s.preferences.lastRun = dayKey(-1); }, 0},
        {"today's change due and not made", at(0, 7, 30),
         [](CollectionState& s) { s.preferences.lastRun = std::nullopt; }, 0},
        {"after today's change", at(0, 7, 30), nullptr, 1},
        {"paused until the day after tomorrow", at(0, 7, 30),
         [](CollectionState& s) { s.preferences.resumeDay = dayKey(2); }, std::nullopt},
        {"paused until tomorrow", at(0, 7, 30),
         [](CollectionState& s) { s.preferences.resumeDay = dayKey(1); }, 1},
        {"offline", at(0, 20, 0), nullptr, std::nullopt, false},
        {"no Google key recorded", at(0, 20, 0),
         [](CollectionState& s) { s.preferences.hasGoogleKey = false; }, std::nullopt},
        {"already tried for that day", at(0, 20, 0),
         [](CollectionState& s) { s.batchAttempt = dayKey(1); }, std::nullopt},
        {"no active source", at(0, 20, 0),
         [](CollectionState& s) { s.pictures[0].disliked = true; }, std::nullopt},
        {"the day after a month-end limit", at(15, 20, 0),
         [](CollectionState& s) {
             // Day 15 is 31 March. With its change made, the next one falls on 1 April, outside
             // the month, so nothing is ordered.
             s.preferences.lastRun = dayKey(15);
             s.preferences.untilMonth = QStringLiteral("2026-03");
         },
         std::nullopt},
        {"the last day of a month-end limit", at(14, 20, 0),
         [](CollectionState& s) {
             // Day 14 is 30 March, and the next change on 31 March still lies within the month.
             s.preferences.lastRun = dayKey(14);
             s.preferences.untilMonth = QStringLiteral("2026-03");
         },
         15},
        {"the pre-order off", at(0, 20, 0),
         [](CollectionState& s) { s.preferences.batchEnabled = false; }, std::nullopt},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer service;
        service.play(Reply::with(200, placed));
        auto studio = profile(temp.filePath(QString::number(index++)),
                              std::make_shared<LoopbackTransport>(service.port()), c.setup);
        // Taken before the tick, since one case starts with day 1 already tried. A tick that
        // places nothing must leave the mark as it was.
        const std::optional<QString> attempt = studio->state.batchAttempt;
        studio->online = c.online;
        tick(*studio, c.now);
        if (c.target) {
            ASSERT_TRUE(studio->state.pendingBatch) << studio->problem.toStdString();
            EXPECT_EQ(studio->state.pendingBatch->target, dayKey(*c.target));
            EXPECT_EQ(studio->state.batchAttempt, dayKey(*c.target));
        } else {
            EXPECT_FALSE(studio->state.pendingBatch);
            EXPECT_EQ(studio->state.batchAttempt, attempt);
            // A reason not to order is no error, so nothing may be reported.
            EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
        }
        EXPECT_EQ(service.requests().size(), c.target ? 1 : 0);
    }
}

// What a placement that goes wrong books and shows; none is tried again for that day.
TEST_F(BatchTest, AFailedPlacementUsesItsDayAndBooksOnlyWhatMayBeCharged) {
    const QString refusedText = QStringLiteral("Verbindung fehlgeschlagen. ") +
                                TransportError(TransportError::Kind::refused).description;
    const QString noName = QStringLiteral("Google hat keine gültige Auftragsnummer geliefert.");
    // `nothing` means no entry because no request is made, `estimate` that the estimate stays
    // since the service may have received the order, and `zero` that the entry remains with an
    // amount of 0.
    enum class Booked { nothing, estimate, zero };
    const struct {
        const char* name;
        std::optional<Reply> reply; // none: nothing listens
        Booked booked;
        QString problem;
        std::optional<qint64> cap = std::nullopt;
    } cases[] = {
        {"nothing listens: never reached the service", std::nullopt, Booked::zero, refusedText},
        {"time-out", Reply::silent(), Booked::estimate,
         QStringLiteral("Zeitüberschreitung. Eine gesendete KI-Anfrage kann trotzdem Kosten "
                        "verursachen.")},
        {"refused (429)", Reply::with(429, R"({"error":{}})"), Booked::zero,
         QStringLiteral("Google-Sparauftrag konnte nicht abgerufen werden (HTTP 429).")},
        {"server error (500)", Reply::with(500, "busy"), Booked::estimate,
         QStringLiteral("Google-Sparauftrag konnte nicht abgerufen werden (HTTP 500).")},
        {"no operation name", Reply::with(200, R"({"metadata":{}})"), Booked::estimate, noName},
        {"an operation name that leaves its place", Reply::with(200, R"({"name":"batches/../x"})"),
         Booked::estimate, noName},
        {"the monthly limit", Reply::with(200, placed), Booked::nothing,
         QStringLiteral(
             "Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit in den Einstellungen."),
         0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer service;
        quint16 port = service.port();
        if (c.reply) {
            service.play(*c.reply);
        } else {
            // This server ends with the block and gives up its port, so the number kept in `port`
            // leads to a refused connection.
            FakeHttpServer gone;
            port = gone.port();
        }
        auto sender = std::make_shared<LoopbackTransport>(port);
        // Cuts the wait for a reply that will not come to 300 ms.
        if (c.reply && c.reply->mode == Reply::Mode::silent)
            sender->idleLimit = 300ms;
        auto studio =
            profile(temp.filePath(QString::number(index++)), sender, [&](CollectionState& s) {
                if (c.cap) {
                    // The 10000 already booked in the order's own month far exceed this cap, so
                    // the limit stops the order before a request is built.
                    s.preferences.monthlyCap = 1;
                    s.charges = QList<CostEntry>{CostEntry{
                        QUuid::createUuid(), QStringLiteral("2026-03"), 10000, model, false}};
                }
            });
        const QList<Booking> before = bookings(studio->state.charges);

        tick(*studio, at(0, 20, 0));
        EXPECT_EQ(studio->problem, c.problem);
        EXPECT_FALSE(studio->state.pendingBatch);
        // The day counts as used even when the monthly limit kept the request from being built.
        EXPECT_EQ(studio->state.batchAttempt, dayKey(1));
        // Earlier entries must survive in front of the new one. Its flag is true just for an
        // estimate; an amount of 0 is final.
        QList<Booking> expected = before;
        if (c.booked != Booked::nothing)
            expected.append({QStringLiteral("2026-03"),
                             c.booked == Booked::zero ? 0 : estimate(*studio),
                             model + QStringLiteral(" Batch"), c.booked == Booked::estimate});
        EXPECT_EQ(bookings(studio->state.charges), expected);
        // `index` was raised when the profile was opened, so index - 1 names this case's folder.
        // The booking must be on disk as well as in memory.
        EXPECT_EQ(bookings(makeFiles(temp.filePath(QString::number(index - 1))).read().charges),
                  expected);
        // Counts the requests built by the sender, so the attempt to reach a port where nothing
        // listens is included. A server's own list would miss it.
        EXPECT_EQ(sender->built.size(), c.booked == Booked::nothing ? 0 : 1);

        tick(*studio, at(0, 20, 20));
        EXPECT_EQ(sender->built.size(), c.booked == Booked::nothing ? 0 : 1) << "tried again";
        EXPECT_TRUE(studio->busy.isEmpty());
    }
}

// A poll that goes wrong: the order stays when the failure may pass, else it ends without a
// picture and its day passes at the change time without one.
TEST_F(BatchTest, APollThatGoesWrongFailsTheOrderOnlyWhenItCannotRecover) {
    const QString httpError =
        QStringLiteral("Google-Sparauftrag konnte nicht abgerufen werden (HTTP 500).");
    // An HTTP error is final only once the target day has passed: on day 1 the order stays, on day
    // 2 it fails. A lost connection or a locked keyring leaves it waiting even on day 2. An empty
    // `problem` asks for some message without fixing its text.
    const struct {
        const char* name;
        Reply reply;
        int day; // of the poll; the order is for day 1
        bool fails;
        QString problem;
        bool keyLocked = false;
    } cases[] = {
        {"the order failed", Reply::with(200, operation("BATCH_STATE_FAILED")), 0, true, noPicture},
        {"the order expired", Reply::with(200, operation("BATCH_STATE_EXPIRED")), 0, true,
         noPicture},
        {"finished without a result",
         Reply::with(200,
                     R"({"done":true,"response":{"inlinedResponses":{"inlinedResponses":[]}}})"),
         0, true, noPicture},
        {"a result without a picture",
         Reply::with(200,
                     finishedWith(R"({"candidates":[{"content":{"parts":[{"text":"no"}]}}]})")),
         0, true, QString()},
        {"an HTTP error on the target day", Reply::with(500, "busy"), 1, false, httpError},
        {"an HTTP error a day late", Reply::with(500, "busy"), 2, true, httpError},
        {"a lost connection a day late", Reply::closeBeforeHeaders(), 2, false, QString()},
        {"the keyring locked a day late", Reply::with(200, running), 2, false, QString(), true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer service;
        service.play(c.reply);
        auto sender = std::make_shared<LoopbackTransport>(service.port());
        auto studio = profile(temp.filePath(QString::number(index++)), sender, pending);
        const QList<Booking> booked = bookings(studio->state.charges);
        keys->locked = c.keyLocked;
        // Without the key no request can be built, so a locked keyring means zero sends.
        const qsizetype sends = c.keyLocked ? 0 : 1;

        // The first online tick after a start polls at once.
        tick(*studio, at(c.day, 6, 0));
        ASSERT_EQ(sender->built.size(), sends);
        ASSERT_TRUE(studio->state.pendingBatch);
        EXPECT_EQ(studio->state.pendingBatch->failed == true, c.fails);
        EXPECT_FALSE(studio->state.pendingBatch->resultID);
        if (!c.problem.isEmpty())
            EXPECT_EQ(studio->problem, c.problem);
        else
            EXPECT_FALSE(studio->problem.isEmpty());
        // The entry of 250 is kept even for a failed order; it is not set to 0 as it is for a
        // refused placement.
        EXPECT_EQ(bookings(studio->state.charges), booked) << "the estimate stays";
        EXPECT_EQ(studio->state.pictures.size(), 2);
        if (c.fails) {
            EXPECT_EQ(
                studio->batchMessage(),
                QStringLiteral("Sparauftrag ohne Bild. Keine automatische Ersatzbestellung."));
        }

        // At the change time of its day, or the first after it.
        const int day = std::max(c.day, 1);
        // Polls on day 0 or 1 lead to 07:00 on day 1, a poll on day 2 to 07:00 on day 2. The hour
        // since the last poll exceeds the 300 s interval, so a waiting order is polled again.
        tick(*studio, at(day, 7, 0));
        if (c.fails) {
            EXPECT_FALSE(studio->state.pendingBatch);
            // The day is used up with "b" still on show, so no later tick makes this change again.
            EXPECT_EQ(studio->state.preferences.lastRun, dayKey(day));
            EXPECT_EQ(studio->state.current, QStringLiteral("b"));
            EXPECT_TRUE(desktop->set.isEmpty());
        } else {
            EXPECT_TRUE(studio->state.pendingBatch);
            EXPECT_EQ(studio->state.preferences.lastRun, dayKey(0)) << "the day waits";
        }
        EXPECT_EQ(sender->built.size(), c.fails ? sends : 2 * sends)
            << "a failed order is not polled";
    }
    // The last case locks the keyring, which belongs to the fixture and not to a single profile.
    keys->locked = false;
}

// The order may be dropped or replaced while its poll waits for the reply: the reply then
// belongs to no order and adds nothing.
TEST_F(BatchTest, APollReplyForAnOrderThatIsGoneIsIgnored) {
    // The replacement differs from the first order in its name alone. Source, day and booking are
    // equal, so the reply has to be matched by name.
    const struct {
        const char* name;
        std::function<void(CollectionState&)> meanwhile;
    } cases[] = {
        {"dropped", [](CollectionState& s) { s.pendingBatch = std::nullopt; }},
        {"replaced by another order",
         [](CollectionState& s) { s.pendingBatch->name = QStringLiteral("batches/other-789"); }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer service;
        service.play(Reply::with(200, finished));
        auto sender = std::make_shared<LoopbackTransport>(service.port());
        auto studio = profile(temp.filePath(QString::number(index++)), sender, pending);
        // Changes the state after the poll has begun and before its reply is handled.
        sender->beforeSending = [&](const HttpRequest&) { c.meanwhile(studio->state); };
        // The expected order comes from making the same change on a copy, so a result or failure
        // mark added by the late reply would show as a difference.
        CollectionState changed = studio->state;
        c.meanwhile(changed);

        tick(*studio, at(0, 6, 0));
        ASSERT_EQ(service.requests().size(), 1);
        EXPECT_EQ(studio->state.pictures.size(), 2);
        EXPECT_EQ(studio->state.pendingBatch, changed.pendingBatch);
        EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
    }
}

// A delivered picture that can't be kept leaves the order pending; the next poll collects it.
TEST_F(BatchTest, ADeliveredPictureThatCannotBeKeptIsCollectedAgain) {
    const struct {
        const char* name;
        bool folderBroken; // else the store
        int day;
    } cases[] = {
        {"the pictures folder takes no file", true, 0},
        {"the store can't be saved", false, 0},
        {"the pictures folder takes no file, a day late", true, 2},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = temp.filePath(QString::number(index++));
        FakeHttpServer service;
        service.play(Reply::with(200, finished));
        auto studio = profile(
            folder, std::make_shared<LoopbackTransport>(service.port()), [](CollectionState& s) {
                pending(s);
                s.pictures[0].profile = Bildprofil{QStringLiteral("Berge"),
                                                   QStringLiteral("Berge"),
                                                   {QStringLiteral("Ein Gipfel.")},
                                                   true};
            });
        const QString pictures = studio->files.picturesFolder();
        const QString store = studio->files.storeFile();
        // Counted before the folder is moved away, as the baseline for both later counts.
        const qsizetype filesBefore = QDir(pictures).entryList(QDir::Files).size();
        if (c.folderBroken) {
            // The folder is moved aside and a plain file takes its name, so no picture can be
            // created beneath that path.
            ASSERT_TRUE(QDir().rename(pictures, pictures + QStringLiteral("-weg")));
            QFile blocker(pictures);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            // A directory in the store's place makes the save fail while the pictures folder still
            // works.
            ASSERT_TRUE(QFile::remove(store));
            ASSERT_TRUE(QDir().mkpath(store));
        }

        const QDateTime first = at(c.day, 6, 0);
        tick(*studio, first);
        ASSERT_TRUE(studio->state.pendingBatch);
        // Even a day late, trouble in keeping the picture is not held against the order, unlike an
        // HTTP error on that day.
        EXPECT_FALSE(studio->state.pendingBatch->failed);
        EXPECT_FALSE(studio->state.pendingBatch->resultID);
        EXPECT_EQ(studio->state.pictures.size(), 2);
        EXPECT_FALSE(studio->problem.isEmpty());

        if (c.folderBroken) {
            // The blocking file has to go first, as it occupies the name the folder returns to.
            ASSERT_TRUE(QFile::remove(pictures));
            ASSERT_TRUE(QDir().rename(pictures + QStringLiteral("-weg"), pictures));
        } else {
            ASSERT_TRUE(QDir(store).removeRecursively());
        }
        // Matters most for the broken store: a picture file written before the failed save must
        // have been removed again.
        EXPECT_EQ(QDir(pictures).entryList(QDir::Files).size(), filesBefore) << "no stray file";

        // The earliest time at which the next poll is due.
        tick(*studio, first.addSecs(Studio::batchPollInterval));
        EXPECT_EQ(service.requests().size(), 2);
        ASSERT_EQ(studio->state.pictures.size(), 3);
        EXPECT_EQ(studio->state.pendingBatch->resultID, studio->state.pictures.first().id);
        EXPECT_EQ(QDir(pictures).entryList(QDir::Files).size(), filesBefore + 1);
        EXPECT_TRUE(makeFiles(folder).read() == studio->state);
        const qint64 measured =
            *Pricing::usage(imageReply(ImageProvider::google), ImageProvider::google, false, true,
                            GoogleImageModel::three);
        EXPECT_EQ(bookings(studio->state.charges),
                  (QList<Booking>{{QStringLiteral("2026-03"), measured,
                                   model + QStringLiteral(" Batch"), false}}))
            << "one booking, settled once";
    }
}

// A change of what the order was made from drops it at the next tick, running or collected;
// no second order is placed for its day.
TEST_F(BatchTest, AnOrderWhoseSourceOrModelChangedIsDropped) {
    const struct {
        const char* name;
        std::function<void(CollectionState&)> change;
    } cases[] = {
        {"the source disliked", [](CollectionState& s) { s.pictures.last().disliked = true; }},
        {"the source's collection deselected",
         [](CollectionState& s) { s.preferences.categories = TextSet{QStringLiteral("Meer")}; }},
        {"no longer an AI source",
         [](CollectionState& s) { s.preferences.sourceIDs = TextSet{QStringLiteral("b")}; }},
        {"the source removed", [](CollectionState& s) { s.pictures.removeLast(); }},
        {"another Google model",
         [](CollectionState& s) { s.preferences.setGoogleModel(GoogleImageModel::pro); }},
    };
    int index = 0;
    // Each of the five changes is tried on a running and on a collected order, which makes ten
    // profiles.
    for (const bool gathered : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(gathered ? "collected" : "running");
            FakeHttpServer service;
            // A wrongly placed second order would get a good reply here and so show up in the
            // request list.
            service.play(Reply::with(200, placed));
            auto studio = profile(temp.filePath(QString::number(index++)),
                                  std::make_shared<LoopbackTransport>(service.port()),
                                  [&](CollectionState& s) {
                                      // The source last, so that removing it keeps the rest.
                                      s.pictures.move(0, 1);
                                      // After the move the list is b, a; collected() makes it
                                      // made, b, a. last() is the source either way. The change
                                      // comes last so that it meets a finished order.
                                      gathered ? collected(s) : pending(s);
                                      c.change(s);
                                  });
            const QList<Booking> booked = bookings(studio->state.charges);
            tick(*studio, at(0, 20, 0));
            EXPECT_FALSE(studio->state.pendingBatch);
            EXPECT_EQ(studio->batchMessage(), std::nullopt);
            EXPECT_EQ(studio->message, dropped);
            EXPECT_EQ(bookings(studio->state.charges), booked) << "the estimate stays";
            EXPECT_FALSE(makeFiles(temp.filePath(QString::number(index - 1))).read().pendingBatch);
            tick(*studio, at(0, 20, 20));
            // Covers both ticks: the order is dropped before it would be polled, and the day
            // already marked as tried prevents a new one.
            EXPECT_TRUE(service.requests().isEmpty());
        }
    }
}

// At the change time of its day a collected picture is shown, set, or passed over.
TEST_F(BatchTest, ACollectedPictureIsShownAtTheChangeTimeOfItsDay) {
    // `shown` says whether the picture becomes the current one, `wallpapers` how often the desktop
    // is set. With direct setting off, the picture becomes current without touching the desktop.
    const struct {
        const char* name;
        std::function<void(CollectionState&)> change;
        bool shown;
        int wallpapers;
        QString message;
        bool brokenStore = false;
    } cases[] = {
        {"set directly", nullptr, true, 1, wallpapered},
        {"the store can't be saved", nullptr, false, 0, QString(), true},
        {"direct setting off", [](CollectionState& s) { s.preferences.instant = false; }, true, 0,
         QStringLiteral("Das Bild des Tages liegt bereit.")},
        {"its collection deselected",
         [](CollectionState& s) {
             // The collected picture is moved to a collection that is not among the selected ones.
             s.pictures.first().group = QStringLiteral("Meer");
             s.preferences.categories = TextSet{QStringLiteral("Berge")};
         },
         false, 0, QString()},
        {"disliked", [](CollectionState& s) { s.pictures.first().disliked = true; }, false, 0,
         QString()},
        {"removed meanwhile", [](CollectionState& s) { s.pictures.removeFirst(); }, false, 0,
         QString()},
        {"paused over its day", [](CollectionState& s) { s.preferences.resumeDay = dayKey(2); },
         false, 0, QString()},
    };
    // The fake desktop belongs to the fixture, so the loop replaces it for each case; otherwise
    // wallpapers from earlier cases would be counted.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *desktop = FakeDesktop(1);
        auto studio =
            profile(temp.filePath(QString::number(index++)), network, [&](CollectionState& s) {
                collected(s);
                if (c.change)
                    c.change(s);
            });
        // A pause or a failed save leaves the order waiting as it was.
        const bool waits = studio->state.preferences.resumeDay.has_value() || c.brokenStore;
        // Done after opening, because profile() itself has to write and load a working store.
        if (c.brokenStore) {
            ASSERT_TRUE(QFile::remove(studio->files.storeFile()));
            ASSERT_TRUE(QDir().mkpath(studio->files.storeFile()));
        }
        tick(*studio, at(1, 6, 59));
        EXPECT_TRUE(studio->state.pendingBatch) << "not before its minute";
        tick(*studio, at(1, 7, 0));
        EXPECT_EQ(studio->state.pendingBatch.has_value(), waits);
        // A picture that is passed over still uses up its day, whereas a waiting order leaves
        // lastRun at day 0.
        EXPECT_EQ(studio->state.preferences.lastRun, waits ? dayKey(0) : dayKey(1));
        EXPECT_EQ(studio->state.current, c.shown ? QStringLiteral("made") : QStringLiteral("b"));
        // With the broken store this is 0, so the desktop must not be set when the new state could
        // not be saved.
        EXPECT_EQ(desktop->set.size(), c.wallpapers);
        EXPECT_EQ(studio->message, c.message);
        EXPECT_EQ(studio->problem.isEmpty(), !c.brokenStore) << studio->problem.toStdString();
        // Left out for waiting orders, one of which has a directory where its store should be.
        if (!waits) {
            EXPECT_TRUE(makeFiles(temp.filePath(QString::number(index - 1))).read() ==
                        studio->state);
        }
    }
    // A collected order is not polled again, and no case places a new one in the tick of the
    // change.
    EXPECT_TRUE(server.requests().isEmpty());
}
