/*
 * Checks the calendar fields, turns the date into days since 1601, adds the time of day in
 * milliseconds and scales the sum to 100-ns units.
 */
#include "platform/FileTime.h"

namespace platform {

namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar
// (the year counted from March, so that the leap day ends it).
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before that month: April gives
    // 155 / 5 = 31, May 308 / 5 = 61.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

qint64 DaysSince1601(int y, int m, int d)
{
    return DaysFromCivil(y, m, d) - DaysFromCivil(1601, 1, 1);
}

} // namespace

bool SystemTimeToFileTime(const SystemTime &f, quint64 *out)
{
    // The month is tested before the day because DaysInMonth indexes its table with it.
    if (!out || f.year < 1601 || f.year > 30827 || f.month < 1 || f.month > 12 || f.day < 1
        || f.day > DaysInMonth(f.year, f.month) || f.hour >= 24 || f.minute >= 60
        || f.second >= 60 || f.milliseconds >= 1000)
        return false;
    const qint64 days = DaysSince1601(f.year, f.month, f.day);
    const qint64 ms = ((days * 24 + f.hour) * 60 + f.minute) * 60000 + qint64(f.second) * 1000
        + f.milliseconds;
    *out = quint64(ms) * 10000;
    return true;
}

} // namespace platform
