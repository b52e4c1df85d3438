/*
 * Drives the daily picture check through a scripted calendar and asserts what each check leaves in
 * memory, on disk, at the fake image service and on the fake desktop. The tests write a stored
 * state into a folder, open a studio on it and run checks at chosen minutes. The large table test
 * shares one loop: a row prepares the state, its steps run in order on the same studio, and the
 * totals are compared at the end. The later tests cover what such a table can't express:
 * overlapping checks, settings changed in mid-check, failing saves and the choice of a profile.
 */
#include "creation/creation_fixture.h"

#include "model/daily_clock.h"
#include "model/topic.h"
#include "model/visual_hint.h"
#include "services/pricing.h"

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimeZone>

using namespace CreationFixture;

namespace {

using Reply = FakeHttpServer::Reply;

// One zone serves the fake clock, the check times and the day keys, so 07:00 means the same moment
// in all three, whatever zone the machine running the tests is in.
const QTimeZone zurich("Europe/Zurich");

// Day 0 is Monday 16 March 2026.
QDateTime at(int day, int hour, int minute) {
    // The day may run past the end of the month: at(15, 7, 0) is 31 March and at(16, 7, 0) is 1
    // April, which the month-end test relies on.
    return QDateTime(QDate(2026, 3, 16).addDays(day), QTime(hour, minute), zurich);
}

// Noon lies well inside the day, and the key comes from DailyClock itself, so expectations follow
// its format instead of repeating it.
QString dayKey(int day) {
    return DailyClock::key(at(day, 12, 0), zurich);
}

// The two notices of success: the first is expected when the day's picture was also set as
// wallpaper, the second when direct setting is off and the picture only became current.
const QString wallpapered = QStringLiteral("Früsch tapeziert.");
const QString ready = QStringLiteral("Das Bild des Tages liegt bereit.");

// Three pictures with files, "a" the AI source, the change on at 07:00 with direct setting, keys
// for both services stored.
CollectionState dailyState(const Files& files) {
    CollectionState stored = CollectionState::empty();
    // The order matters: rows reach "a", "b" and "c" as pictures[0], [1] and [2] when they take
    // one out of rotation or dislike it.
    stored.pictures = {storedPicture(files, QStringLiteral("a")),
                       storedPicture(files, QStringLiteral("b")),
                       storedPicture(files, QStringLiteral("c"))};
    // Checks are judged by whether `current` moves, so it starts at a known picture. From this
    // state the first stored-picture day goes to "b", which the save and wallpaper tests below
    // expect.
    stored.current = QStringLiteral("a");
    Preferences& prefs = stored.preferences;
    prefs.daily = true;
    // Minutes since midnight: 420 / 60 = 7, so 06:59 is too early and 07:00 is due.
    prefs.minute = 420;
    prefs.instant = true;
    prefs.collectionPlayback = false;
    // These flags have to agree with the keys that SetUp puts into the fake key store. A change to
    // one side needs the same change on the other.
    prefs.hasKey = true;
    prefs.hasGoogleKey = true;
    prefs.googleChoice = GoogleImageModel::three;
    prefs.sourceIDs = TextSet{QStringLiteral("a")};
    return stored;
}

// Switches a stored state to AI days. Passing std::nullopt leaves the provider unchosen, and
// Rotation::mix alternates AI days with stored-picture days instead of creating a picture each
// time.
void aiMode(CollectionState& stored, std::optional<ImageProvider> provider,
            Rotation mode = Rotation::generated) {
    stored.preferences.mode = mode;
    stored.preferences.selectedProvider = provider;
}

// One call of the daily check by the shell.
struct Step {
    QDateTime at;
    // The day's picture changed with this check.
    bool changes;
    // Applied to the studio before each step, so being offline lasts for one step and has to be
    // repeated in the next one if it should go on.
    bool online = true;
    // Runs just before the check.
    std::function<void(Studio&)> before = nullptr;
    // The problem shown right after this check.
    std::optional<QString> problem = std::nullopt;
};

// Rows are filled with designated initializers, which must follow the order of these members. A
// new member therefore goes where the rows can name it in sequence, and needs a default if
// existing rows are to stay as they are.
struct DayRow {
    const char* name;
    std::function<void(CollectionState&)> setup;
    QList<Step> steps;
    // What the image service answers, in order; the last answer repeats.
    QList<Reply> replies = {Reply::with(200, imageReply(ImageProvider::openAI))};
    // The path every request to the service went to.
    QByteArray path = {};
    // An omitted expectation is still checked: the defaults from here on assert that there was no
    // request, no wallpaper, no message and no problem. Only `verify` is skipped when it is not
    // given.
    int requests = 0;
    int wallpapers = 0;
    QString message = {};
    QString problem = {};
    bool unreadableStore = false;
    std::function<void(const Studio&)> verify = nullptr;
};

} // namespace

class DailyTest : public CreationTest {
protected:
    // The clock takes the zone of the check times, and both cloud providers get a key, so a row
    // that sends nothing can't owe that to a missing key.
    void SetUp() override {
        clock->setTimeZone(zurich);
        keys->keys[ImageProvider::openAI] = openAIKey;
        keys->keys[ImageProvider::google] = googleKey;
    }

    // A profile in its own folder whose requests go to `service`.
    std::unique_ptr<Studio> profile(const QString& folder, const FakeHttpServer& service,
                                    const std::function<void(CollectionState&)>& setup) {
        // The state is written before the studio opens, so the studio loads it from disk as it
        // would after a restart. `setup` runs on top of the defaults and may override any of them;
        // null keeps them all.
        const Files place = makeFiles(folder);
        CollectionState stored = dailyState(place);
        if (setup)
            setup(stored);
        place.write(stored);
        // Only the port is passed on. The caller keeps the server alive for as long as the studio
        // may send to it.
        auto studio = openWith(folder, std::make_shared<LoopbackTransport>(service.port()));
        studio->badge = [] {};
        return studio;
    }

    // Sets the clock and passes the same moment as the argument, so code that reads either one
    // agrees on the day. The task is run to its end, which lets callers assert right afterwards.
    // Tests that need a check still in progress call checkDaily themselves.
    void check(Studio& studio, const QDateTime& now) {
        clock->set(now);
        runTask(studio.checkDaily(now));
    }
};

// Days on a clock in Zurich: when a check changes the day's picture, and what it leaves behind.
TEST_F(DailyTest, EachDayChangesOnceAtTheFirstCheckFromItsMinute) {
    // The text is captured by value because the returned function runs much later, in the step
    // loop. An empty string frees the studio again. A busy check must leave the day open: blocked
    // at 07:00, the same day still changes at 07:20.
    const auto busyWith = [](const QString& text) {
        return [text](Studio& studio) { studio.busy = text; };
    };
    const DayRow rows[] = {
        {.name = "stored pictures: not before the minute, once a day, also offline",
         .setup = nullptr,
         .steps = {{at(0, 6, 59), false},
                   {at(0, 7, 0), true},
                   {at(0, 7, 20), false},
                   {at(0, 23, 59), false},
                   {at(1, 7, 0), true, false}},
         .wallpapers = 2,
         .message = wallpapered,
         .verify =
             [](const Studio& studio) {
                 // Two days changed the picture and two entries are left, so the repeated checks
                 // at 07:20 and 23:59 on day 0 added nothing.
                 EXPECT_EQ(studio.state.usedPictures,
                           (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
                 EXPECT_EQ(studio.state.lastSet, studio.state.current);
             }},
        {.name = "AI day with OpenAI",
         .setup = [](CollectionState& s) { aiMode(s, ImageProvider::openAI); },
         .steps = {{at(0, 7, 0), true}, {at(0, 7, 20), false}},
         .path = "/v1/images/edits",
         .requests = 1,
         .wallpapers = 1,
         .message = wallpapered,
         .verify =
             [](const Studio& studio) {
                 // The new picture is put at the front of the list, so first() finds it without
                 // knowing its generated id.
                 const Picture& made = studio.state.pictures.first();
                 EXPECT_EQ(made.type, Picture::Origin::created);
                 EXPECT_EQ(studio.state.current, made.id);
                 // Both this style and the used direction below derive from the source picture
                 // "a", the only one in sourceIDs.
                 EXPECT_EQ(made.styleID, QStringLiteral("picture.a"));
                 EXPECT_EQ(studio.state.usedDirections, QList<QString>{QStringLiteral("a")});
                 // Booked in the month of the check and settled from the reply's usage.
                 const Preferences& prefs = studio.state.preferences;
                 // The expected amount is calculated from the same reply body the server sends, so
                 // the row tests that the usage was booked and not a particular price. The month
                 // is that of day 0.
                 EXPECT_EQ(bookings(studio.state.charges),
                           (QList<Booking>{{QStringLiteral("2026-03"),
                                            *Pricing::usage(imageReply(ImageProvider::openAI),
                                                            ImageProvider::openAI, false, false,
                                                            prefs.googleModel()),
                                            prefs.activeModel(), false}}));
             }},
        {.name = "AI day with Google",
         .setup = [](CollectionState& s) { aiMode(s, ImageProvider::google); },
         .steps = {{at(0, 7, 0), true}},
         .replies = {Reply::with(200, imageReply(ImageProvider::google))},
         .path = "/v1beta/models/gemini-nano-banana-3:generateContent",
         .requests = 1,
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "AI day with the local server, made offline",
         .setup = [](CollectionState& s) { aiMode(s, ImageProvider::local); },
         .steps = {{at(0, 7, 0), true, false}},
         .replies = {Reply::with(200, imageReply(ImageProvider::local))},
         .path = "/sdapi/v1/img2img",
         .requests = 1,
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "pre-order on without a chosen provider: OpenAI the usual way",
         .setup =
             [](CollectionState& s) {
                 aiMode(s, std::nullopt);
                 // The single request to /v1/images/edits is what shows the usual way here: with
                 // batchEnabled set, a request to a different path would fail the comparison of
                 // targets after the steps.
                 s.preferences.batchEnabled = true;
             },
         .steps = {{at(0, 7, 0), true}},
         .path = "/v1/images/edits",
         .requests = 1,
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "offline at the minute, online later that day",
         .setup = [](CollectionState& s) { aiMode(s, ImageProvider::openAI); },
         .steps = {{at(0, 7, 0), false, false},
                   {at(0, 9, 0), false, false},
                   {at(0, 11, 0), true},
                   {at(0, 11, 20), false}},
         .path = "/v1/images/edits",
         .requests = 1,
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "offline all day, online the next: that day is not made up",
         .setup = [](CollectionState& s) { aiMode(s, ImageProvider::openAI); },
         .steps = {{at(0, 7, 0), false, false},
                   {at(0, 23, 59), false, false},
                   {at(1, 6, 0), false},
                   {at(1, 7, 0), true},
                   {at(1, 12, 0), false}},
         .path = "/v1/images/edits",
         .requests = 1,
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "slept through the minute, woken in the evening; a day without the app",
         .setup = nullptr,
         .steps = {{at(0, 6, 30), false},
                   {at(0, 21, 0), true},
                   {at(0, 21, 20), false},
                   {at(2, 9, 0), true},
                   {at(2, 9, 1), false}},
         .wallpapers = 2,
         .message = wallpapered},
        {.name = "paused until a day",
         .setup = [](CollectionState& s) { s.preferences.resumeDay = dayKey(2); },
         .steps = {{at(0, 7, 0), false}, {at(1, 7, 0), false}, {at(2, 7, 0), true}},
         .wallpapers = 1,
         .message = wallpapered,
         .verify = [](const Studio& studio) { EXPECT_FALSE(studio.state.preferences.resumeDay); }},
        {.name = "pause ended by hand before the minute",
         .setup = [](CollectionState& s) { s.preferences.resumeDay = dayKey(3); },
         .steps = {{at(0, 7, 0), false},
                   {at(1, 7, 0), true, true, [](Studio& studio) { studio.resume(at(1, 6, 0)); }}},
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "direct setting off",
         .setup = [](CollectionState& s) { s.preferences.instant = false; },
         .steps = {{at(0, 7, 0), true}},
         .message = ready},
        {.name = "AI day with direct setting off",
         .setup =
             [](CollectionState& s) {
                 aiMode(s, ImageProvider::openAI);
                 // One request is still expected, since direct setting only decides whether the
                 // finished picture goes to the desktop. The wallpaper count stays at its default
                 // of 0.
                 s.preferences.instant = false;
             },
         .steps = {{at(0, 7, 0), true}},
         .path = "/v1/images/edits",
         .requests = 1,
         .message = ready},
        {.name = "alternating: a failed AI day is followed by another",
         .setup = [](CollectionState& s) { aiMode(s, ImageProvider::openAI, Rotation::mix); },
         .steps = {{at(0, 7, 0), false, true, nullptr,
                    QStringLiteral(
                        "OpenAI meldet einen Fehler (HTTP 500). Bitte später erneut versuchen.")},
                   {at(1, 7, 0), true},
                   {at(2, 7, 0), true},
                   {at(3, 7, 0), true}},
         .replies = {Reply::with(500, "busy"), Reply::with(200, imageReply(ImageProvider::openAI))},
         .path = "/v1/images/edits",
         .requests = 3,
         .wallpapers = 3,
         .message = wallpapered,
         .verify =
             [](const Studio& studio) {
                 // Day 0 fails with HTTP 500 and keeps the AI turn, day 1 creates, day 2 takes a
                 // stored picture and day 3 creates again. That makes three requests (days 0, 1
                 // and 3), three wallpapers (days 1, 2 and 3) and one used stored picture.
                 EXPECT_EQ(studio.state.usedPictures.size(), 1) << "one stored-picture day";
                 // Day 3 was a successful AI day, so the turn has passed to the stored pictures.
                 EXPECT_FALSE(studio.state.preferences.nextIsAI);
             }},
        {.name = "a selection that can't rotate while collections play: the day waits",
         .setup =
             [](CollectionState& s) {
                 // With two of three pictures out of rotation only "a" is left, and there is
                 // nothing to change to. During collection play this leaves lastRun unset, so a
                 // later check that day may still act.
                 s.preferences.collectionPlayback = true;
                 s.pictures[1].rotate = false;
                 s.pictures[2].rotate = false;
             },
         .steps = {{at(0, 7, 0), false}},
         .verify = [](const Studio& studio) { EXPECT_FALSE(studio.state.preferences.lastRun); }},
        {.name = "the same selection without collection play: the check refuses, the day is used",
         .setup =
             [](CollectionState& s) {
                 // The difference from the row before is the mark: here the refusal uses up the
                 // day and lastRun becomes day 0. The problem stays on screen through the 08:00
                 // check.
                 s.pictures[1].rotate = false;
                 s.pictures[2].rotate = false;
             },
         .steps = {{at(0, 7, 0), false}, {at(0, 8, 0), false}},
         .problem = QStringLiteral("Nimm mindestens zwei Bilder in den Wechsel auf."),
         .verify =
             [](const Studio& studio) { EXPECT_EQ(studio.state.preferences.lastRun, dayKey(0)); }},
        {.name = "AI day without an active source: the day is used",
         .setup =
             [](CollectionState& s) {
                 aiMode(s, ImageProvider::openAI);
                 // "a" is the only AI source, so disliking it leaves none. The check stops before
                 // anything is sent, as the default of 0 requests asserts, yet the day counts as
                 // used.
                 s.pictures[0].disliked = true;
             },
         .steps = {{at(0, 7, 0), false}},
         .problem = QStringLiteral("Wähle zuerst mindestens ein Bild für die KI aus."),
         .verify =
             [](const Studio& studio) { EXPECT_EQ(studio.state.preferences.lastRun, dayKey(0)); }},
        {.name = "read-only store",
         .setup = nullptr,
         .steps = {{at(0, 7, 0), false}},
         .problem = QStringLiteral("Die Sammlung konnte nicht gelesen werden. Deine Daten "
                                   "bleiben erhalten. Bitte prüfe Brisel.json."),
         .unreadableStore = true},
        {.name = "busy, then free",
         .setup = nullptr,
         .steps = {{at(0, 7, 0), false, true, busyWith(QStringLiteral("Bild wird eingefügt …"))},
                   {at(0, 7, 20), true, true, busyWith(QString())}},
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "while the slideshow previews, and after",
         .setup = nullptr,
         .steps = {{at(0, 7, 0), false, true,
                    [](Studio& studio) { studio.previewID = QStringLiteral("c"); }},
                   {at(0, 7, 20), true, true,
                    [](Studio& studio) { studio.previewID = std::nullopt; }}},
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "no screen, then one",
         .setup = nullptr,
         .steps = {{at(0, 7, 0), false, true, [this](Studio&) { desktop->list.clear(); }},
                   {at(0, 7, 20), true, true, [this](Studio&) { *desktop = FakeDesktop(1); }}},
         .wallpapers = 1,
         .message = wallpapered},
        {.name = "daily change off",
         .setup = [](CollectionState& s) { s.preferences.daily = false; },
         .steps = {{at(0, 7, 0), false}}},
    };

    // Each row gets its own numbered folder, so no row opens what an earlier one saved.
    int index = 0;
    for (const DayRow& row : rows) {
        SCOPED_TRACE(row.name);
        *desktop = FakeDesktop(1);
        // Declared before the studio and therefore destroyed after it. A new server for each row
        // also starts the list of requests at zero.
        FakeHttpServer service;
        service.play(row.replies);
        const QString folder = temp.filePath(QString::number(index++));
        if (row.unreadableStore) {
            // profile() is not used for this row, so nothing else has created the folder yet.
            QDir().mkpath(folder);
            QFile broken(folder + QStringLiteral("/Brisel.json"));
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            // An object that is opened and not closed can't be parsed. The file is closed when
            // `broken` leaves this block, so the byte is on disk before the studio reads it.
            broken.write("{");
        }
        // The unreadable row goes round profile(), which would write a valid store over the broken
        // one. Its `setup` is therefore not called.
        auto studio = row.unreadableStore
                          ? openWith(folder, std::make_shared<LoopbackTransport>(service.port()))
                          : profile(folder, service, row.setup);
        ASSERT_EQ(studio->readOnly(), row.unreadableStore);

        // All steps use one studio, so marks, used pictures and the turn in alternating mode carry
        // over from one check to the next.
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.at.toString(Qt::ISODate).toStdString());
            studio->online = step.online;
            if (step.before)
                step.before(*studio);
            // Taken after `before` has run, so a change made by the step's own hook is not counted
            // as the work of the check.
            const QString before = studio->state.current;
            const QString busyBefore = studio->busy;
            check(*studio, step.at);
            EXPECT_EQ(studio->state.current != before, step.changes);
            // Covers both directions: a check must give back the lock it took, and must not clear
            // a lock that was already held when it started, as in the "busy, then free" row.
            EXPECT_EQ(studio->busy, busyBefore);
            // Looked at only where a step names a problem. The alternating row needs this, because
            // the error of day 0 is gone by the time the final problem is compared.
            if (step.problem) {
                EXPECT_EQ(studio->problem, *step.problem);
            }
        }

        EXPECT_EQ(service.requests().size(), row.requests);
        for (const FakeHttpServer::Request& request : service.requests())
            EXPECT_EQ(request.target, row.path);
        // Counts since the desktop was last replaced: at the start of the row, or at 07:20 in the
        // row that begins without a screen.
        EXPECT_EQ(desktop->set.size(), row.wallpapers);
        EXPECT_EQ(studio->message, row.message);
        EXPECT_EQ(studio->problem, row.problem);
        if (row.verify)
            row.verify(*studio);
        // A day that was marked was saved with all that followed.
        if (studio->state.preferences.lastRun) {
            // The store is read back from disk and compared as a whole, so a change made after the
            // last save shows up here whichever field it touches.
            EXPECT_TRUE(makeFiles(folder).read() == studio->state) << "everything saved";
        }
    }
}

TEST_F(DailyTest, AMonthEndLimitEndsAtTheFirstCheckOfTheNextMonthEvenWithTheChangeOff) {
    auto studio = profile(root(), server, [](CollectionState& s) {
        s.preferences.daily = false;
        // While the limit runs, `categories` holds the limited choice and `categoriesBeforeMonth`
        // what has to come back afterwards.
        s.preferences.categories = TextSet{QStringLiteral("Meer")};
        s.preferences.categoriesBeforeMonth = TextSet{QStringLiteral("Berge")};
        s.preferences.untilMonth = QStringLiteral("2026-03");
    });
    check(*studio, at(15, 7, 0)); // the last day of March
    EXPECT_EQ(studio->state.preferences.untilMonth, QStringLiteral("2026-03"));
    // Day 16 is 1 April, the first check outside 2026-03. The limit is cleared and the earlier
    // choice returns, although daily is false and no picture changes.
    check(*studio, at(16, 7, 0));
    EXPECT_EQ(studio->state.preferences.untilMonth, std::nullopt);
    EXPECT_EQ(studio->state.preferences.categories, TextSet{QStringLiteral("Berge")});
    // Read from disk, because the reset has to be saved even on a check that does nothing else.
    EXPECT_EQ(makeFiles(root()).read().preferences.categories, TextSet{QStringLiteral("Berge")});
    EXPECT_TRUE(desktop->set.isEmpty());
}

TEST_F(DailyTest, TwoChecksStartedTogetherMakeOneCreation) {
    server.play(Reply::with(200, imageReply(ImageProvider::openAI)));
    auto studio =
        profile(root(), server, [](CollectionState& s) { aiMode(s, ImageProvider::openAI); });
    // Set by hand because check() would finish the first task before the second could start.
    clock->set(at(0, 7, 0));
    // The call runs up to its first wait before it returns, so the lock is already taken on the
    // next line. If it were taken later, the second check could get past it and send a second
    // request.
    auto first = studio->checkDaily(at(0, 7, 0));
    EXPECT_FALSE(studio->busy.isEmpty()) << "the lock is held before the first wait";
    auto second = studio->checkDaily(at(0, 7, 0));
    // The second check has to end by itself, having found the studio busy, without the first being
    // handed to runTask yet.
    runTask(std::move(second));
    runTask(std::move(first));

    EXPECT_EQ(server.requests().size(), 1);
    // Three stored pictures and one created: 3 + 1 = 4. Two creations would give 5.
    EXPECT_EQ(studio->state.pictures.size(), 4);
    EXPECT_EQ(studio->message, wallpapered);
}

// The settings don't wait for the lock the daily check holds while it reads the source picture:
// what they change meanwhile decides whether anything is sent.
TEST_F(DailyTest, SettingsChangedWhileTheSourceIsReadSendNothingThatNoLongerHolds) {
    // `requests` is also the number of new pictures and of bookings expected, so a row with 0
    // asserts that the dropped creation left neither behind.
    const struct {
        const char* name;
        std::function<void(Studio&)> meanwhile;
        int requests;
        std::function<void(CollectionState&)> setup = nullptr;
    } rows[] = {
        {"nothing changes", [](Studio&) {}, 1},
        {"switched off", [](Studio& s) { s.enable(false, at(0, 7, 0)); }, 0},
        {"another provider whose key is stored",
         [](Studio& s) { s.configure(&Preferences::selectedProvider, ImageProvider::google); }, 0},
        // Only the provider tells this change apart.
        {"another provider under a model id alike",
         [](Studio& s) { s.configure(&Preferences::selectedProvider, ImageProvider::google); }, 0,
         [](CollectionState& s) { s.preferences.model = storedValue(GoogleImageModel::three); }},
        {"another model",
         [](Studio& s) { s.configure(&Preferences::model, QStringLiteral("gpt-image-2")); }, 0},
        {"collection pictures only",
         [](Studio& s) { s.configure(&Preferences::mode, Rotation::originals); }, 0},
        {"other source pictures",
         [](Studio& s) { s.state.preferences.sourceIDs = TextSet{QStringLiteral("b")}; }, 0},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeHttpServer service;
        service.play(Reply::with(200, imageReply(ImageProvider::openAI)));
        auto studio =
            profile(temp.filePath(QString::number(index++)), service, [&row](CollectionState& s) {
                aiMode(s, ImageProvider::openAI);
                // Runs after aiMode so that it can override it. The row with the model id alike
                // stores the id of GoogleImageModel::three as the model, the same one dailyState
                // sets as googleChoice, so changing the provider leaves the id equal.
                if (row.setup)
                    row.setup(s);
            });
        clock->set(at(0, 7, 0));
        // Every thread of the pool taken: the source picture is still being read while the
        // settings change, however fast the read would be.
        QThreadPool* pool = QThreadPool::globalInstance();
        // Shared by the blocking jobs, so the semaphore lives until the last of them has returned
        // from acquire(), even if this row has already ended.
        const auto held = std::make_shared<QSemaphore>();
        // With a maximum of 8 threads, 8 jobs block and the read of the source picture queues
        // behind them.
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([held] { held->acquire(); });
        auto checking = studio->checkDaily(at(0, 7, 0));
        // The checks up to the release must be EXPECT: an ASSERT would return from the test and
        // leave the threads of the global pool blocked.
        EXPECT_FALSE(studio->busy.isEmpty()) << "the lock is held while the picture is read";
        row.meanwhile(*studio);
        // One permit for each blocked job. With fewer, a thread would stay blocked for good and be
        // lacking in later tests of the same process.
        held->release(pool->maxThreadCount());
        runTask(std::move(checking));

        EXPECT_EQ(service.requests().size(), row.requests);
        EXPECT_EQ(studio->state.pictures.size(), 3 + row.requests);
        EXPECT_TRUE(studio->busy.isEmpty());
        // A creation dropped because the settings changed ends quietly: the lock is free and no
        // problem is shown.
        EXPECT_TRUE(studio->problem.isEmpty()) << studio->problem.toStdString();
        EXPECT_EQ(bookings(studio->state.charges).size(), row.requests);
    }
}

// While the store can't be written, every due check reports it and leaves the day open.
TEST_F(DailyTest, AMarkThatCannotBeSavedLeavesTheDayOpen) {
    auto studio = profile(root(), server, nullptr);
    // Broken only after the studio has opened, so it is not in read-only mode and the failure
    // appears when the day's mark is saved.
    breakStore();
    for (const QDateTime& now : {at(0, 7, 0), at(0, 7, 20)}) {
        check(*studio, now);
        EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
        // The mark has to be taken back in memory too. If it stayed, the 07:20 check would regard
        // the day as used and stop reporting.
        EXPECT_EQ(studio->state.preferences.lastRun, std::nullopt);
        // The mark is saved before the picture changes, so a failure at that point leaves "a"
        // current and the desktop untouched.
        EXPECT_EQ(studio->state.current, QStringLiteral("a"));
    }
    EXPECT_TRUE(desktop->set.isEmpty());
}

// The store breaks right after the day is marked: the failed final save stays on screen, with
// the wallpaper set or not, instead of a notice of success.
TEST_F(DailyTest, AFailedFinalSaveStaysOnScreen) {
    for (const bool instant : {true, false}) {
        SCOPED_TRACE(instant);
        const QString folder =
            temp.filePath(instant ? QStringLiteral("on") : QStringLiteral("off"));
        auto studio = profile(folder, server,
                              [instant](CollectionState& s) { s.preferences.instant = instant; });
        *desktop = FakeDesktop(1);
        const QString store = folder + QStringLiteral("/Brisel.json");
        QObject::connect(studio.get(), &Studio::changed, studio.get(), [&] {
            // Waits until the day is marked, then acts once. The isDir test is needed because
            // QFile::exists is also true for a folder, which is what stands at this path after the
            // first time.
            if (studio->state.preferences.lastRun && QFile::exists(store) &&
                !QFileInfo(store).isDir()) {
                QFile::remove(store);
                // A folder in place of the file makes later saves to this path fail, whatever
                // rights the user running the tests has.
                QDir().mkpath(store);
            }
        });
        check(*studio, at(0, 7, 0));
        EXPECT_EQ(studio->state.current, QStringLiteral("b")) << "the day got its picture";
        EXPECT_EQ(desktop->set.size(), instant ? 1 : 0);
        EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")))
            << studio->problem.toStdString();
        EXPECT_TRUE(studio->message.isEmpty());
    }
}

TEST_F(DailyTest, AFailedWallpaperIsReportedAndThePictureStaysCurrent) {
    auto studio = profile(root(), server, nullptr);
    // Screen 0 turns the picture down, so the failure comes after the day's picture has been
    // chosen.
    desktop->refuseScreen = 0;
    check(*studio, at(0, 7, 0));
    EXPECT_EQ(studio->problem, QStringLiteral("Der Schreibtisch lehnt das Bild ab."));
    EXPECT_TRUE(studio->message.isEmpty());
    EXPECT_EQ(studio->state.current, QStringLiteral("b"));
    EXPECT_EQ(makeFiles(root()).read().current, QStringLiteral("b"));
    // The day is used in spite of the failure, so a later check that day does not move on to
    // another picture.
    EXPECT_EQ(studio->state.preferences.lastRun, dayKey(0));
}

// Which profile the daily scene of a source picture starts from.
TEST_F(DailyTest, TheDailyFormTakesTheFirstProfileAtHand) {
    auto studio = profile(root(), server, nullptr);
    const Files place = studio->files;
    // The last member tells the two kinds apart: false for a profile made locally, true for an
    // analysed one. Only the analysed kind may be borrowed from another picture of the same style.
    const Bildprofil own{QStringLiteral("Eigenes"),
                         QStringLiteral("Berge"),
                         {QStringLiteral("Ein Gipfel im Nebel.")},
                         false};
    const Bildprofil analysed{QStringLiteral("Analysiert"),
                              QStringLiteral("Berge"),
                              {QStringLiteral("Eine Hütte im Schnee.")},
                              true};
    const Topic::World mountains = *Topic::world(QStringLiteral("berg"));
    const Topic::World records = *Topic::world(QStringLiteral("plattenladen"));
    QFile fileOfA(place.url(studio->state.pictures[0]));
    ASSERT_TRUE(fileOfA.open(QIODevice::ReadOnly));
    // Made from the bytes of the picture's own file, so the expected texts below follow the
    // picture and are not fixed strings.
    const QString hint = VisualHint::make(fileOfA.readAll());

    // The cases go down the order of preference: the picture's own profile, an analysed one of its
    // style, a topic with the colour hint, the hint alone, and finally nothing.
    const struct {
        const char* name;
        std::function<void(Picture& source, Picture& kin)> arrange;
        std::optional<Bildprofil> profile;
        QString suggestion;
    } cases[] = {
        {"its own profile, even a local one",
         [&](Picture& source, Picture& kin) {
             // Both pictures have a profile here, so the case fails if the analysed one of the
             // other picture wins over the source's own local one.
             source.profile = own;
             kin.profile = analysed;
         },
         own,
         {}},
        {"an analysed profile of its style",
         [&](Picture&, Picture& kin) { kin.profile = analysed; },
         analysed,
         {}},
        {"a local profile of its style does not count: the topic of its names",
         [&](Picture&, Picture& kin) { kin.profile = own; },
         Bildprofil{mountains.notes + QLatin1Char(' ') + hint, QStringLiteral("Berge"),
                    mountains.ideas, false},
         {}},
        {"the style key 'vinyl' leads to the record shop",
         [&](Picture& source, Picture& kin) {
             // The style key is left as the only way to the record shop, since the group leads to
             // no topic. The other picture moves to a different style because it was given the
             // source's key before.
             source.styleID = QStringLiteral("vinyl");
             source.group = QStringLiteral("Eigene");
             kin.styleID = QStringLiteral("other");
         },
         Bildprofil{records.notes + QLatin1Char(' ') + hint, QStringLiteral("Eigene"),
                    records.ideas, false},
         {}},
        {"no topic: only the colour hint",
         [&](Picture& source, Picture&) {
             source.title = QStringLiteral("Bild 7");
             source.group = QStringLiteral("Eigene");
         },
         std::nullopt, hint},
        {"no readable file: nothing",
         [&](Picture& source, Picture&) { source.file = QStringLiteral("fehlt.jpg"); },
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source = storedPicture(place, QStringLiteral("a"));
        Picture kin = storedPicture(place, QStringLiteral("kin"));
        // Puts both pictures into one style before `arrange` runs, so a case can keep that
        // relation or undo it.
        kin.styleID = source.styleKey();
        c.arrange(source, kin);
        studio->state.pictures = {kin, source};

        // Asks for the input directly, without a check, so neither the clock nor the lock nor the
        // image service plays a part.
        const ArtInput input = runTask(studio->dailyInput(source));
        EXPECT_EQ(input.guide, PictureGuide::saved(source));
        EXPECT_EQ(input.group, source.group);
        EXPECT_EQ(input.mode, Rendition::scene);
        EXPECT_EQ(input.profile, c.profile);
        EXPECT_EQ(input.suggestion, c.suggestion);
        // The emphasis follows whichever was found: the summary of the profile, otherwise the
        // suggestion. In the last case both are missing and it is empty.
        EXPECT_EQ(input.emphasis, c.profile ? c.profile->summary : c.suggestion);
        // Calculated again from the same state and profile, so this holds only while nextScene
        // gives the same answer for the same input and dailyInput leaves its basis unchanged.
        EXPECT_EQ(input.idea, studio->state.nextScene(Studio::dailyDirection(source), std::nullopt,
                                                      c.profile, QString()));
        // Even with no profile and no readable file there must be a scene to ask for.
        EXPECT_TRUE(input.idea.has_value());
    }
}
