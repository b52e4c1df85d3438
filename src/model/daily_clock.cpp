/*
 * Decides from the preferences, a moment and a time zone whether the daily change is due, when a
 * pause ends and how that is worded. It reads lastRun and resumeDay but sets neither, so storing a
 * result is up to the caller. Days are compared as text keys in the user's zone.
 */
#include "daily_clock.h"

#include <QStringList>

namespace {
QString dayKey(const QDate& date) {
    // Zero padding makes text order equal date order, which the comparisons below rely on: month
    // "09" sorts before "10", while "9" wouldn't.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

// Seconds are ignored: the change minute counts from its first second.
qint64 minuteOfDay(const QDateTime& local) {
    const QTime time = local.time();
    return time.hour() * 60 + time.minute();
}

bool ranToday(const Preferences& prefs, const QString& today) {
    return prefs.lastRun && *prefs.lastRun == today;
}
} // namespace

namespace DailyClock {

QString key(const QDateTime& moment, const QTimeZone& zone) {
    return dayKey(moment.toTimeZone(zone).date());
}

bool isDue(const Preferences& prefs, const QDateTime& now, const QTimeZone& zone) {
    if (!prefs.daily)
        return false;
    const QDateTime local = now.toTimeZone(zone);
    const QString today = dayKey(local.date());
    if (ranToday(prefs, today))
        return false;
    // A missing resume day is the empty text, earlier than every day key.
    if (today < prefs.resumeDay.value_or(QString()))
        return false;
    // With minute at 420 the change is due from 07:00 until midnight, so a start at noon still
    // catches it.
    return minuteOfDay(local) >= prefs.minute;
}

std::optional<QString> resumeKey(const Preferences& prefs, int days, const QDateTime& now,
                                 const QTimeZone& zone) {
    if (days != 1 && days != 3 && days != 7)
        return std::nullopt;
    const QDateTime local = now.toTimeZone(zone);
    const QDate today = local.date();
    // Before today's change time, with today's change still to come, the pause starts with it.
    const bool todayStillToCome =
        minuteOfDay(local) < prefs.minute && !ranToday(prefs, dayKey(today));
    // Example with the change at 07:00 and a pause of 1 day asked for on the 4th: at 06:00 it ends
    // on the 5th and skips the change of the 4th; at 08:00 it ends on the 6th and skips that of
    // the 5th.
    const QDate end = today.addDays(days + (todayStillToCome ? 0 : 1));
    if (!end.isValid())
        return std::nullopt;
    return dayKey(end);
}

std::optional<QString> resumeLabel(const Preferences& prefs, const QDateTime& now,
                                   const QTimeZone& zone) {
    if (!prefs.daily || !prefs.resumeDay)
        return std::nullopt;
    const QString& resume = *prefs.resumeDay;
    const QString today = key(now, zone);
    if (today > resume)
        return std::nullopt;
    // On the resume day the label stays up to the change time: at 06:59 it still shows, at 07:00
    // isDue ends it.
    if (today == resume && (ranToday(prefs, today) || isDue(prefs, now, zone)))
        return std::nullopt;
    // A stored text that doesn't split into three parts gives no label.
    const QStringList pieces = resume.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    // The year is dropped, and a minute value of 450 reads as 07:30.
    return pieces[2] % QLatin1Char('.') % pieces[1] % QStringLiteral(". um ") %
           QString::asprintf("%02d:%02d", static_cast<int>(prefs.minute / 60),
                             static_cast<int>(prefs.minute % 60)) %
           QStringLiteral(" Uhr");
}

} // namespace DailyClock
