/*
 * Serves a held moment and a held time zone in place of the system's; the two change
 * independently, so setTimeZone leaves the moment as it is.
 */
#pragma once

#include "platform/clock.h"

// A clock that stands still until the test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime moment = QDateTime(QDate(2026, 3, 14), QTime(9, 0),
                                                    QTimeZone::utc()),
                       QTimeZone zone = QTimeZone::utc())
        : moment_(std::move(moment)), zone_(std::move(zone)) {}

    QDateTime now() const override { return moment_; }
    QTimeZone timeZone() const override { return zone_; }

    void set(QDateTime moment) { moment_ = std::move(moment); }
    // From the default start, advance(3600) gives 10:00 UTC; a negative count goes back.
    void advance(qint64 seconds) { moment_ = moment_.addSecs(seconds); }
    void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }

private:
    QDateTime moment_;
    QTimeZone zone_;
};
