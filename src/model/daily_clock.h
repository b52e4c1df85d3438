#pragma once

#include "preferences.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

// When the daily change is due and how a pause of it is computed and shown. The current moment
// and the user's time zone are always passed in.
namespace DailyClock {
// The local calendar date of `moment` as "YYYY-MM-DD"; a month key is its first seven characters.
QString key(const QDateTime& moment, const QTimeZone& zone);

bool isDue(const Preferences& prefs, const QDateTime& now, const QTimeZone& zone);

// The day on which a pause of 1, 3 or 7 days ends; nothing for any other count.
std::optional<QString> resumeKey(const Preferences& prefs, int days, const QDateTime& now,
                                 const QTimeZone& zone);

// "05.03. um 07:00 Uhr" while a pause holds back the next change, else nothing.
std::optional<QString> resumeLabel(const Preferences& prefs, const QDateTime& now,
                                   const QTimeZone& zone);
} // namespace DailyClock
