/*
 * Checks the daily schedule in Zurich time: which calendar day a moment belongs to, whether a run
 * is due, when a pause ends and how that end is worded. The tables build a Preferences value from
 * plain row data, pass it to DailyClock with an explicit moment and zone, and compare the results,
 * so nothing here depends on the current time. Null pointers in a row stand for absent optional
 * values. The last test feeds the key from resumeKey back into the preferences and checks that
 * isDue and resumeLabel agree with it.
 */
#include "model/daily_clock.h"
#include "support/print_qt.h"

#include <gtest/gtest.h>

namespace {
const QTimeZone& zurich() {
    // Built on the first call and then shared, so the returned reference stays valid for the whole
    // run.
    static const QTimeZone zone("Europe/Zurich");
    return zone;
}

// A wall-clock moment in Zurich; only for times that exist exactly once.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zurich());
}

// Names the instants local() cannot: on 2026-03-29 the local time 02:30 does not exist, and on
// 2026-10-25 it exists twice, at 00:30 and at 01:30 UTC.
QDateTime utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

std::optional<QString> text(const char* value) {
    // A null pointer becomes nullopt, but "" would become a present, empty string.
    return value ? std::optional(QString::fromUtf8(value)) : std::nullopt;
}

Preferences prefs(bool daily, qint64 minute, const char* lastRun, const char* resumeDay) {
    Preferences p;
    p.daily = daily;
    // Minutes after midnight on the wall clock: 420 is 07:00, 150 is 02:30 and 1439 is 23:59.
    p.minute = minute;
    p.lastRun = text(lastRun);
    p.resumeDay = text(resumeDay);
    return p;
}

TEST(DailyClock, ZurichTable) {
    // An invalid zone, for instance where the time zone data lacks the name, would make the rows
    // below meaningless, so the test stops here.
    ASSERT_TRUE(zurich().isValid());
    const struct {
        const char* what;
        QDateTime now;
        bool daily;
        qint64 minute;
        const char* lastRun;
        const char* resumeDay;
        // The local calendar day as yyyy-MM-dd. It can differ from the UTC day: 23:00 UTC on
        // 2026-12-31 is already 00:00 on 2027-01-01 in Zurich. The year is padded to four digits,
        // so 999 gives 0999.
        const char* key;
        // True when the schedule is on, today's key is not the last run, the clock has reached the
        // minute and no resume day lies ahead. It goes by the clock face, not by time elapsed
        // since midnight: on the spring day 01:00 UTC shows 03:00, which is past 02:30, although
        // only 120 minutes have gone by. In autumn the last run keeps the second 02:30 from
        // counting again.
        bool due;
        // Present only while a pause still holds back the next run. It goes away once the resume
        // day's minute is reached, once that day has run, on later days, and when the schedule is
        // off. The date comes from the pieces of the resume day and the time from the minute, so
        // 2026-06-11 with 420 reads "11.06. um 07:00 Uhr". A key without three non-empty pieces
        // gives no label.
        const char* label;
    } cases[] = {
        {"a second before the minute", local(2026, 6, 10, 6, 59, 59), true, 420, nullptr, nullptr,
         "2026-06-10", false, nullptr},
        {"first second of the minute", local(2026, 6, 10, 7, 0), true, 420, nullptr, nullptr,
         "2026-06-10", true, nullptr},
        {"late the same day", local(2026, 6, 10, 23, 59, 59), true, 420, nullptr, nullptr,
         "2026-06-10", true, nullptr},
        {"already ran today", local(2026, 6, 10, 23, 59), true, 420, "2026-06-10", nullptr,
         "2026-06-10", false, nullptr},
        {"ran yesterday", local(2026, 6, 10, 7, 0), true, 420, "2026-06-09", nullptr, "2026-06-10",
         true, nullptr},
        {"missed days are not made up", local(2026, 6, 10, 8, 0), true, 420, "2026-06-07", nullptr,
         "2026-06-10", true, nullptr},
        {"switched off", local(2026, 6, 10, 8, 0), false, 420, nullptr, nullptr, "2026-06-10",
         false, nullptr},
        {"midnight minute", local(2026, 6, 10, 0, 0), true, 0, "2026-06-09", nullptr, "2026-06-10",
         true, nullptr},
        {"last minute of the day", local(2026, 6, 10, 23, 58), true, 1439, nullptr, nullptr,
         "2026-06-10", false, nullptr},

        // 2026-03-29: 02:00 CET jumps to 03:00 CEST, so 02:30 never shows on the clock.
        {"spring: before the skipped hour", utc(2026, 3, 29, 0, 59), true, 150, "2026-03-28",
         nullptr, "2026-03-29", false, nullptr},
        {"spring: first minute after the jump", utc(2026, 3, 29, 1, 0), true, 150, "2026-03-28",
         nullptr, "2026-03-29", true, nullptr},
        {"spring: pause ends on the jump day", utc(2026, 3, 29, 0, 59), true, 150, "2026-03-27",
         "2026-03-29", "2026-03-29", false, "29.03. um 02:30 Uhr"},
        {"spring: pause over once due", utc(2026, 3, 29, 1, 0), true, 150, "2026-03-27",
         "2026-03-29", "2026-03-29", true, nullptr},

        // 2026-10-25: 03:00 CEST falls back to 02:00 CET, so 02:30 shows twice.
        {"autumn: first 02:29", utc(2026, 10, 25, 0, 29), true, 150, "2026-10-24", nullptr,
         "2026-10-25", false, nullptr},
        {"autumn: first 02:30", utc(2026, 10, 25, 0, 30), true, 150, "2026-10-24", nullptr,
         "2026-10-25", true, nullptr},
        {"autumn: second 02:30 after the run", utc(2026, 10, 25, 1, 30), true, 150, "2026-10-25",
         nullptr, "2026-10-25", false, nullptr},
        {"autumn: second 02:45 missed the first", utc(2026, 10, 25, 1, 45), true, 150, "2026-10-24",
         nullptr, "2026-10-25", true, nullptr},

        // The day key follows the zone, not UTC.
        {"year turn: last minute", local(2026, 12, 31, 23, 59), true, 420, "2026-12-31", nullptr,
         "2026-12-31", false, nullptr},
        {"year turn: new year in Zurich, not yet in UTC", utc(2026, 12, 31, 23, 0), true, 0,
         "2026-12-31", nullptr, "2027-01-01", true, nullptr},
        {"year turn: pause into the new year", local(2026, 12, 31, 12, 0), true, 420, "2026-12-31",
         "2027-01-02", "2026-12-31", false, "02.01. um 07:00 Uhr"},

        // Pauses.
        {"paused until tomorrow", local(2026, 6, 10, 23, 59), true, 420, "2026-06-09", "2026-06-11",
         "2026-06-10", false, "11.06. um 07:00 Uhr"},
        {"resume day before the minute", local(2026, 6, 11, 6, 59), true, 420, "2026-06-09",
         "2026-06-11", "2026-06-11", false, "11.06. um 07:00 Uhr"},
        {"resume day at the minute", local(2026, 6, 11, 7, 0), true, 420, "2026-06-09",
         "2026-06-11", "2026-06-11", true, nullptr},
        {"resume day after its run", local(2026, 6, 11, 6, 0), true, 420, "2026-06-11",
         "2026-06-11", "2026-06-11", false, nullptr},
        {"later than the resume day", local(2026, 6, 12, 7, 0), true, 420, "2026-06-09",
         "2026-06-11", "2026-06-12", true, nullptr},
        {"left-over pause", local(2026, 6, 12, 6, 0), true, 420, "2026-06-09", "2026-06-11",
         "2026-06-12", false, nullptr},
        {"pause while switched off", local(2026, 6, 10, 8, 0), false, 420, nullptr, "2026-06-11",
         "2026-06-10", false, nullptr},
        {"no pause", local(2026, 6, 10, 6, 0), true, 420, nullptr, nullptr, "2026-06-10", false,
         nullptr},
        {"odd minute in the label", local(2026, 6, 10, 6, 0), true, 1439, nullptr, "2026-06-20",
         "2026-06-10", false, "20.06. um 23:59 Uhr"},
        {"empty pieces dropped", local(2026, 6, 10, 6, 0), true, 420, nullptr, "2027--06-20",
         "2026-06-10", false, "20.06. um 07:00 Uhr"},
        {"resume day not three pieces", local(2026, 6, 10, 6, 0), true, 420, nullptr, "2099-12",
         "2026-06-10", false, nullptr},

        {"year below 1000 is padded", local(999, 1, 2, 12, 0), true, 420, nullptr, nullptr,
         "0999-01-02", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One const value serves both queries, so neither result can depend on the other having
        // run first.
        const Preferences p = prefs(c.daily, c.minute, c.lastRun, c.resumeDay);
        EXPECT_EQ(DailyClock::key(c.now, zurich()), QString::fromUtf8(c.key));
        EXPECT_EQ(DailyClock::isDue(p, c.now, zurich()), c.due);
        EXPECT_EQ(DailyClock::resumeLabel(p, c.now, zurich()), text(c.label));
    }
}

TEST(DailyClock, ResumeKeyCountsCalendarDays) {
    const struct {
        const char* what;
        QDateTime now;
        qint64 minute;
        const char* lastRun;
        // Only 1, 3 and 7 give a key; the other values tried, including zero and a negative one,
        // give none.
        int days;
        // The day of the next regular change plus the number of days. That change is today's if
        // the minute is still ahead and today has not run, otherwise tomorrow's. On 2025-03-05
        // with one day, 06:00 before the run gives 03-05 + 1 = 03-06, while 09:00 gives 03-06 + 1
        // = 03-07. Whole calendar days are added, so the 23-hour spring day counts as one.
        const char* expected;
    } cases[] = {
        {"after today's change, 1", local(2025, 3, 5, 9, 0), 420, "2025-03-05", 1, "2025-03-07"},
        {"after today's change, 3", local(2025, 3, 5, 9, 0), 420, "2025-03-05", 3, "2025-03-09"},
        {"after today's change, 7", local(2025, 3, 5, 9, 0), 420, "2025-03-05", 7, "2025-03-13"},
        {"before today's change", local(2025, 3, 5, 6, 0), 420, "2025-03-04", 1, "2025-03-06"},
        {"before the minute, never ran", local(2025, 3, 5, 6, 0), 420, nullptr, 1, "2025-03-06"},
        {"before the minute, already ran", local(2025, 3, 5, 6, 0), 420, "2025-03-05", 1,
         "2025-03-07"},
        {"past the minute, not yet ran", local(2025, 3, 5, 9, 0), 420, "2025-03-04", 1,
         "2025-03-07"},
        {"2 days", local(2025, 3, 5, 9, 0), 420, "2025-03-05", 2, nullptr},
        {"5 days", local(2025, 3, 5, 9, 0), 420, "2025-03-05", 5, nullptr},
        {"0 days", local(2025, 3, 5, 9, 0), 420, "2025-03-05", 0, nullptr},
        {"-1 days", local(2025, 3, 5, 9, 0), 420, "2025-03-05", -1, nullptr},
        {"year turn", local(2025, 12, 30, 12, 0), 420, "2025-12-30", 3, "2026-01-03"},
        {"over the spring jump", local(2026, 3, 28, 12, 0), 420, "2026-03-28", 1, "2026-03-30"},
        {"on the spring jump, before", utc(2026, 3, 29, 0, 30), 150, "2026-03-28", 1, "2026-03-30"},
        {"on the spring jump, after", utc(2026, 3, 29, 1, 0), 150, "2026-03-28", 1, "2026-03-31"},
        {"in the repeated hour", utc(2026, 10, 25, 1, 15), 150, "2026-10-25", 7, "2026-11-02"},
        {"leap day", local(2028, 2, 27, 12, 0), 420, "2028-02-27", 1, "2028-02-29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No earlier pause is set, so the key depends on the minute, the last run, the days and
        // the moment alone.
        const Preferences p = prefs(true, c.minute, c.lastRun, nullptr);
        EXPECT_EQ(DailyClock::resumeKey(p, c.days, c.now, zurich()), text(c.expected));
    }
}

// A pause taken before and after the change minute, followed day by day.
TEST(DailyClock, PauseTakenAroundTheChangeMinute) {
    Preferences p = prefs(true, 420, "2026-06-09", nullptr);

    // At 06:30 today's change is still ahead, so a one-day pause skips just that one and resumes
    // on the 11th.
    p.resumeDay = DailyClock::resumeKey(p, 1, local(2026, 6, 10, 6, 30), zurich());
    // Fatal, because the checks that follow use this stored key.
    ASSERT_EQ(p.resumeDay, text("2026-06-11"));
    EXPECT_FALSE(DailyClock::isDue(p, local(2026, 6, 10, 7, 0), zurich()));
    EXPECT_EQ(DailyClock::resumeLabel(p, local(2026, 6, 10, 7, 0), zurich()),
              text("11.06. um 07:00 Uhr"));
    EXPECT_TRUE(DailyClock::isDue(p, local(2026, 6, 11, 7, 0), zurich()));

    // Goes back to the 10th for the other course, in which that day's change has already run. The
    // last run is set by hand, since asking isDue does not record one.
    p.lastRun = QStringLiteral("2026-06-10");
    // The next change would now be on the 11th, so skipping one day leads to the 12th.
    p.resumeDay = DailyClock::resumeKey(p, 1, local(2026, 6, 10, 7, 30), zurich());
    ASSERT_EQ(p.resumeDay, text("2026-06-12"));
    // The whole of the 11th is skipped, even long after its minute has passed.
    EXPECT_FALSE(DailyClock::isDue(p, local(2026, 6, 11, 23, 0), zurich()));
    // On the resume day itself the label stays until the minute arrives, and one minute later the
    // run is due.
    EXPECT_EQ(DailyClock::resumeLabel(p, local(2026, 6, 12, 6, 59), zurich()),
              text("12.06. um 07:00 Uhr"));
    EXPECT_TRUE(DailyClock::isDue(p, local(2026, 6, 12, 7, 0), zurich()));
}
} // namespace
