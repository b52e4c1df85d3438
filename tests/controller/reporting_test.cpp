/*
 * Checks how the studio tells the user what happened: notice() shows a message that a timer
 * clears, report() turns a failure into a problem text, and clearIssue() empties them all. Each of
 * these redraws the icon, which the fixture counts in badges, and so does a change of the busy
 * text. No test waits out a real duration: one that should run off is cut to 10 ms, and one that
 * must not is stretched to an hour. The last test counts timer events to show that a pending
 * notice ends with its studio.
 */
#include "model/errors.h"
#include "studio_fixture.h"
#include "support/fake_credentials.h"
#include "support/pump_until.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Timers never fire early, so a notice is surely still shown well within its duration; the
// clearing is waited for, not timed, so a loaded machine can't fail either direction.
constexpr auto forever = std::chrono::milliseconds(std::chrono::hours(1));

class ReportingTest : public OpenedStudioTest {};

TEST_F(ReportingTest, ANoticeStaysThreeSecondsAndOneWithUndoSeven) {
    // The untouched defaults; tests below overwrite both fields on their own studio.
    EXPECT_EQ(studio->noticeDuration, 3000ms);
    EXPECT_EQ(studio->undoNoticeDuration, 7000ms);
}

TEST_F(ReportingTest, NoticeClearsItselfAfterItsDuration) {
    struct Case {
        const char* name;
        std::optional<QString> undo;
    };
    const Case cases[] = {{"plain notice", std::nullopt},
                          {"notice with undo", QStringLiteral("p1")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts up an older problem that the notice must remove. Reporting redraws the icon too, so
        // the count restarts after it.
        studio->report(NoteError(QStringLiteral("Alter Fehler.")));
        badges = 0;
        QSignalSpy changes(studio.get(), &Studio::changed);

        // Each kind of notice gets its own duration, never the other's.
        studio->noticeDuration = c.undo ? forever : 10ms;
        // With the two mixed up, the notice would stay for an hour and the wait below would fail.
        studio->undoNoticeDuration = c.undo ? 10ms : forever;
        studio->notice(QStringLiteral("Gemacht."), c.undo);
        EXPECT_EQ(studio->message, QStringLiteral("Gemacht."));
        EXPECT_EQ(studio->undoID, c.undo);
        EXPECT_TRUE(studio->problem.isEmpty());
        EXPECT_EQ(badges, 1);

        EXPECT_TRUE(pumpUntil([&] { return studio->message.isEmpty(); }));
        EXPECT_EQ(studio->undoID, std::nullopt);
        EXPECT_EQ(badges, 1) << "the timer does not redraw the icon";
        // At least one change for showing the notice and one for clearing it, while the icon was
        // redrawn only for the first.
        EXPECT_GE(changes.count(), 2);
    }
}

TEST_F(ReportingTest, SecondNoticeGetsItsOwnFullDuration) {
    studio->noticeDuration = forever;
    studio->notice(QStringLiteral("Erste."));
    // After this wait about 3,599,950 of the 3,600,000 ms remain. The last check asks for more
    // than 3,599,960, which only a timer started anew can still have.
    QTest::qWait(50);
    ASSERT_LT(studio->noticeRemaining(), forever);
    studio->notice(QStringLiteral("Zweite."));
    EXPECT_EQ(studio->message, QStringLiteral("Zweite."));
    EXPECT_GT(studio->noticeRemaining(), forever - 40ms) << "the timer started again";
}

TEST_F(ReportingTest, ReportCancelsTheNoticeTimerAndKeepsItsUndo) {
    studio->notice(QStringLiteral("Gelöscht."), QStringLiteral("p1"));
    studio->report(NoteError(QStringLiteral("Das ging schief.")));

    EXPECT_TRUE(studio->message.isEmpty());
    EXPECT_EQ(studio->problem, QStringLiteral("Das ging schief."));
    EXPECT_FALSE(studio->noticePending());
    EXPECT_EQ(studio->problem, QStringLiteral("Das ging schief."));
    // The message is gone but the undo id is not, so the deletion can still be taken back after a
    // failure.
    EXPECT_EQ(studio->undoID, QStringLiteral("p1"));
}

TEST_F(ReportingTest, ClearIssueEmptiesEveryTextAndRedrawsTheIcon) {
    studio->report(ServiceIssue{ImageProvider::google, ServiceIssue::Step::generation,
                                ServiceIssue::Reason::credit, std::nullopt});
    studio->notice(QStringLiteral("Wiederhergestellt."), QStringLiteral("p1"));
    // notice() empties the problem, so the text is written into the field afterwards; otherwise
    // clearIssue() would find it empty already.
    studio->problem = QStringLiteral("Noch ein Fehler.");
    badges = 0;

    studio->clearIssue();
    EXPECT_EQ(studio->serviceIssue, std::nullopt);
    EXPECT_TRUE(studio->problem.isEmpty());
    EXPECT_TRUE(studio->message.isEmpty());
    EXPECT_EQ(studio->undoID, std::nullopt);
    EXPECT_EQ(badges, 1);
}

TEST_F(ReportingTest, ReportShowsTheTextOfEachKindOfFailure) {
    // The 20 is the waiting time in seconds and comes back in the expected text as "Warte 20
    // Sekunden".
    const ServiceIssue rate{ImageProvider::google, ServiceIssue::Step::generation,
                            ServiceIssue::Reason::rate, 20};
    struct Case {
        const char* name;
        // Held as an exception pointer so that one table can carry unrelated error types.
        std::exception_ptr error;
        QString text;
        bool keepsIssue;
    };
    // Only the two service issues stay available as an issue; the other failures leave just their
    // text. A time-out and a missing connection have sentences of their own, while a refused
    // connection gets a general opening followed by the error's own description.
    const Case cases[] = {
        {"note", std::make_exception_ptr(NoteError(QStringLiteral("Bitte wähle Bilder aus."))),
         QStringLiteral("Bitte wähle Bilder aus."), false},
        {"file-system fault",
         std::make_exception_ptr(SystemError(QStringLiteral("Kein Platz auf dem Gerät"))),
         QStringLiteral("Kein Platz auf dem Gerät"), false},
        {"service issue", std::make_exception_ptr(rate),
         QStringLiteral("Bildgenerierung bei Google · Zu viele Anfragen. Warte 20 Sekunden."),
         true},
        {"time-out", std::make_exception_ptr(TransportError(TransportError::Kind::timedOut)),
         QStringLiteral("Zeitüberschreitung. Eine gesendete KI-Anfrage kann trotzdem Kosten "
                        "verursachen."),
         false},
        {"locked keyring, in Linux words",
         std::make_exception_ptr(ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::key,
                                              ServiceIssue::Reason::locked)),
         QStringLiteral("Der Schlüsselbund benötigt deine Freigabe für den OpenAI-Schlüssel. Der "
                        "Eintrag kann noch «Brisel» heissen. Es wurde nichts gesendet."),
         true},
        {"no connection", std::make_exception_ptr(TransportError(TransportError::Kind::offline)),
         QStringLiteral("Keine Internetverbindung."), false},
        {"other connection failure",
         std::make_exception_ptr(TransportError(TransportError::Kind::refused)),
         QStringLiteral("Verbindung fehlgeschlagen. ") +
             TransportError(TransportError::Kind::refused).description,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio->report(rate); // a service notice that the next report replaces
        // The count restarts after the first report, so exactly one redraw belongs to the report
        // under test.
        badges = 0;
        studio->report(c.error);
        EXPECT_EQ(studio->problem, c.text);
        EXPECT_EQ(studio->serviceIssue.has_value(), c.keepsIssue);
        // The full error text puts a fixed heading on its own line above the problem. Without a
        // problem even the heading is left out, as the check after the loop shows.
        EXPECT_EQ(studio->errorText(),
                  QStringLiteral("Hoppla. Da isch öppis schiefgange.\n") + c.text);
        EXPECT_EQ(badges, 1);
    }
    studio->clearIssue();
    EXPECT_TRUE(studio->errorText().isEmpty());
}

TEST_F(ReportingTest, OnlyARejectedKeyEmptiesTheKeyCache) {
    keys->keys[ImageProvider::openAI] = QStringLiteral("sk-test-0123456789abcdef");

    struct Case {
        ServiceIssue::Reason reason;
        bool clears;
    };
    const Case cases[] = {
        {ServiceIssue::Reason::invalid, true},
        {ServiceIssue::Reason::rate, false},
        {ServiceIssue::Reason::locked, false},
        {ServiceIssue::Reason::permission, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        // The cache is emptied and filled again for each row, because the row with the rejected
        // key leaves it empty.
        studio->keySession->clear();
        runTask(studio->keySession->read(ImageProvider::openAI, *keys, false, clock->now()));
        // Without a key in the cache the row could not tell keeping from clearing, so the test
        // stops here if the read did not fill it.
        ASSERT_TRUE(studio->keySession->active());

        studio->report(
            ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::generation, c.reason));
        EXPECT_EQ(studio->keySession->active().has_value(), !c.clears);
    }
}

TEST_F(ReportingTest, BusyChangesRedrawTheIcon) {
    {
        // The guard sets the busy text for this block and empties it at the closing brace, which
        // is what the checks after the block rely on.
        BusyGuard guard(*studio, QStringLiteral("Am Tapeziere …"));
        EXPECT_EQ(studio->busy, QStringLiteral("Am Tapeziere …"));
        EXPECT_EQ(badges, 1);
        studio->report(NoteError(QStringLiteral("Fehler.")));
        EXPECT_EQ(studio->busy, QStringLiteral("Am Tapeziere …")) << "a report leaves busy alone";
    }
    EXPECT_TRUE(studio->busy.isEmpty());
    // One redraw for becoming busy, one for the report and one for the guard's end.
    EXPECT_EQ(badges, 3);
}

namespace {

// Counts the timer events the application delivers, to any receiver.
class TimerEvents final : public QObject {
public:
    TimerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    // Only counts and passes the event on. Returning true would swallow it, and the notice would
    // then never clear itself.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            ++count;
        return QObject::eventFilter(receiver, event);
    }
};

} // namespace

TEST_F(ReportingTest, PendingNoticeDoesNotOutliveItsController) {
    // The run that keeps the controller is the control: it proves that the counter sees the
    // notice's timer, which gives a count of zero in the other run its meaning.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "controller gone" : "controller kept");
        // A studio of its own, since one of the two runs destroys it midway.
        auto other = open();
        other->undoNoticeDuration = 10ms;
        // Counts every timer in the application, so nothing else may start one during the wait.
        TimerEvents fired;
        other->notice(QStringLiteral("Tschou."), QStringLiteral("p1"));
        if (gone)
            other.reset();
        // Ten times the duration: a timer that outlived its controller would fire in here.
        // (qWait starts no timer of its own.)
        QTest::qWait(100);
        EXPECT_EQ(fired.count > 0, !gone);
        if (!gone) {
            EXPECT_TRUE(other->message.isEmpty()) << "the timer seen was the notice's";
        }
    }
}
