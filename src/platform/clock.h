#pragma once

#include <QDateTime>
#include <QTimeZone>

// The current moment and the user's time zone. Rules never read the clock themselves; the
// controller asks this and passes the values on, so tests can pin both.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QTimeZone timeZone() const = 0;
};

// The system clock in the system's time zone.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QTimeZone timeZone() const override;
};
