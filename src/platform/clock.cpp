/*
 * Asks Qt for the local time and zone at each call.
 */
#include "clock.h"

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

QTimeZone SystemClock::timeZone() const {
    return QTimeZone::systemTimeZone();
}
