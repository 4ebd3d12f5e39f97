/*
 * Turns Unix, HFS+, FAT, FILETIME and decimal-digit stamps into calendar fields. Local-time
 * converters go through localFields and the C library; the others use integer arithmetic here and
 * ignore the time zone. Strict FAT values are first turned into a FILETIME, so that
 * FileTimePartsToSystemTime supplies their day of week. No state is kept between calls. Some
 * converters write only six of the eight fields, so a caller that reuses a record keeps its old
 * day of week and milliseconds.
 */
#include "core/TimeConverters.h"

#include <ctime>

namespace {

constexpr quint64 kTicksPerSecond = 10000000; // FILETIME counts 100 ns
constexpr quint64 kSecondsPerDay = 86400;

// The Windows C run-time (_localtime64) breaks instants down only up to this
// one; later ones are refused so that a stamp shows the same on every system.
constexpr qint64 kLastConvertibleUnixTime = 32535215999; // 3000-12-31 23:59:59 UTC

// Seconds from the HFS+ origin (1904-01-01) to the Unix origin (1970-01-01).
constexpr qint64 kHfsToUnixSeconds = 2082844800;

// The civil-date arithmetic counts days from 0000-03-01 in the proleptic
// Gregorian calendar: with years starting in March the leap day is the last
// day of a year, and 400-year eras of 146097 days repeat exactly.
// 1601-01-01, the FILETIME origin, is day 584694 of that count.
constexpr quint64 kDaysFromMarch0000To1601 = 584694;
constexpr quint64 kDaysPerEra = 146097;

bool isLeapYear(quint32 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, because it indexes the table without a check.
quint32 daysInMonth(quint32 year, quint32 month)
{
    static const quint8 kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

struct CivilDate {
    quint64 year;
    quint32 month;
    quint32 day;
};

// Day 0 shows the steps: z is 584694, era 4, dayOfEra 306, yearOfEra 0 and dayOfYear 306. That
// gives monthFromMarch 10 and day 1, so the month is 1 and the year 4 * 400 + 0 + 1 = 1601.
CivilDate civilFromDays1601(quint64 days1601)
{
    const quint64 z = days1601 + kDaysFromMarch0000To1601;
    const quint64 era = z / kDaysPerEra;
    const quint64 dayOfEra = z % kDaysPerEra;                                   // 0..146096
    // Takes the leap days out before dividing by 365: one per four years off, one per century
    // back, and one off for the era's last day. For day 146096 this is (146096 - 100 + 4 - 1) /
    // 365 = 399; without the last term it would be 400, a year outside the era.
    const quint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365; // 0..399
    const quint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 31 + 30 + 31 + 30 + 31 = 153 days, and that pattern repeats,
    // so the division finds the month without a table.
    const quint64 monthFromMarch = (5 * dayOfYear + 2) / 153;                   // 0 = March
    CivilDate date;
    date.day = static_cast<quint32>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<quint32>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = era * 400 + yearOfEra + (date.month <= 2 ? 1 : 0);
    return date;
}

// Only called with years from 1601 on.
quint64 daysFromCivil1601(quint32 year, quint32 month, quint32 day)
{
    // January and February close the year that began the March before.
    const quint32 marchYear = month <= 2 ? year - 1 : year;
    const quint64 era = marchYear / 400;
    const quint64 yearOfEra = marchYear % 400;
    const quint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const quint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1601-01-01 adds up to exactly 584694 and gives 0. An earlier date would wrap round in the
    // unsigned type.
    return era * kDaysPerEra + dayOfEra - kDaysFromMarch0000To1601;
}

void setTimeOfDay(SystemTime &st, quint64 secondOfDay)
{
    st.hour = static_cast<quint16>(secondOfDay / 3600);
    st.minute = static_cast<quint16>(secondOfDay % 3600 / 60);
    st.second = static_cast<quint16>(secondOfDay % 60);
}

// Writes the record only after the C library has succeeded, so a false result leaves it unchanged.
// Day of week and milliseconds are not touched.
bool localFields(SystemTime &st, qint64 unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    // If time_t is too narrow, the value comes back changed; refusing it prevents a wrong date
    // from being shown.
    if (static_cast<qint64>(t) != unixSeconds) // 32-bit time_t
        return false;
    std::tm tm{};
    // The caller's own tm is filled, not a buffer shared by the process, which lets several
    // threads convert at once.
    if (!localtime_r(&t, &tm))
        return false;
    st.year = static_cast<quint16>(tm.tm_year + 1900);
    st.month = static_cast<quint16>(tm.tm_mon + 1);
    st.day = static_cast<quint16>(tm.tm_mday);
    st.hour = static_cast<quint16>(tm.tm_hour);
    st.minute = static_cast<quint16>(tm.tm_min);
    st.second = static_cast<quint16>(tm.tm_sec);
    return true;
}

// A run of text read as a decimal number; anything but ASCII digits (or an
// empty run) gives 0.
quint16 digitsValue(const QString &text, int position, int length)
{
    // mid() shortens a run that passes the end of the text, so "20241" read as year and month
    // gives 2024 and 1.
    const QString part = text.mid(position, length);
    if (part.isEmpty())
        return 0;
    quint32 value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + static_cast<quint32>(c.unicode() - '0');
    }
    // The callers ask for four digits at most, so the value stays within 9999 and fits.
    return static_cast<quint16>(value);
}

} // namespace

bool ConvertUnixTime(SystemTime &st, qint64 unixSeconds)
{
    if (unixSeconds < 0 || unixSeconds > kLastConvertibleUnixTime)
        return false;
    return localFields(st, unixSeconds);
}

void HfsTimeToSystemTime(SystemTime &st, quint32 hfsSeconds)
{
    // 1904 is a leap year and no century year falls into the 32-bit range,
    // so the calendar repeats every four years, leap year first.
    constexpr quint32 kFourYears = 1461 * 86400;
    constexpr quint32 kLeapYear = 366 * 86400;
    constexpr quint32 kCommonYear = 365 * 86400;

    // The largest count, 4294967295, holds 34 whole cycles, which gives 2040. The rest of 3133695
    // seconds is 36 days and 06:28:15, hence February 6.
    quint32 year = 1904 + 4 * (hfsSeconds / kFourYears);
    quint32 rest = hfsSeconds % kFourYears;
    if (rest >= kLeapYear) {
        rest -= kLeapYear;
        ++year;
        // After the leap year less than three common years remain, so two subtractions are enough
        // to bring the rest inside its year.
        for (int i = 0; i < 2 && rest >= kCommonYear; ++i) {
            rest -= kCommonYear;
            ++year;
        }
    }
    setTimeOfDay(st, rest % kSecondsPerDay);

    quint32 dayOfYear = rest / kSecondsPerDay;
    quint32 month = 1;
    while (month < 12 && dayOfYear >= daysInMonth(year, month)) {
        dayOfYear -= daysInMonth(year, month);
        ++month;
    }
    st.year = static_cast<quint16>(year);
    st.month = static_cast<quint16>(month);
    st.day = static_cast<quint16>(dayOfYear + 1);
}

void HfsTimeToFullSystemTime(SystemTime *st, quint32 hfsSeconds)
{
    if (!st)
        return;
    HfsTimeToSystemTime(*st, hfsSeconds);
    st->dayOfWeek = 0;
    st->milliseconds = 0;
}

bool HfsTimeToLocalSystemTime(SystemTime &st, quint32 hfsSeconds)
{
    // Dates before 1970 become negative here. ConvertUnixTime would refuse them, so localFields is
    // called directly.
    return localFields(st, static_cast<qint64>(hfsSeconds) - kHfsToUnixSeconds);
}

void ParseDigitDateTime(SystemTime &st, const QString &text)
{
    st.year = digitsValue(text, 0, 4);
    st.month = digitsValue(text, 4, 2);
    st.day = digitsValue(text, 6, 2);
    st.hour = digitsValue(text, 8, 2);
    st.minute = digitsValue(text, 10, 2);
    st.second = digitsValue(text, 12, 2);
}

void DosDateTimeToFields(SystemTime &st, quint32 timeWord, quint32 dateWord)
{
    // Date word: bits 15-9 years since 1980, 8-5 month, 4-0 day.
    // Time word: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2.
    const quint32 year = 1980 + (dateWord >> 9);
    const quint32 month = (dateWord >> 5) & 15;
    const quint32 hour = timeWord >> 11;
    const quint32 minute = (timeWord >> 5) & 63;
    const quint32 second = 2 * (timeWord & 31);

    // A 16-bit date word reaches 2107 at most; only a wider value can pass 9999, and it shows as
    // year 0.
    st.year = static_cast<quint16>(year > 9999 ? 0 : year);
    st.month = static_cast<quint16>(month == 0 || month > 12 ? 12 : month);
    st.day = static_cast<quint16>(dateWord & 31);
    st.hour = static_cast<quint16>(hour > 23 ? 0 : hour);
    st.minute = static_cast<quint16>(minute > 59 ? 0 : minute);
    st.second = static_cast<quint16>(second > 60 ? 0 : second);
}

void DecimalDateTimeToFields(SystemTime &st, quint32 time, quint32 date)
{
    // 90507 becomes "090507" and reads as 09:05:07.
    QString timeText = QString::number(time);
    if (timeText.size() < 6)
        timeText.prepend(QString(6 - timeText.size(), QLatin1Char('0')));

    // A DDMMYYYY number has seven digits for days 1-9 and eight otherwise.
    QString dateText = QString::number(date);
    // 5032021 becomes "05032021", that is 5 March 2021. A six-digit number is taken as month and
    // year, so 122024 gives day 0, month 12, year 2024.
    dateText.prepend(QLatin1String(dateText.size() < 7 ? "00" : dateText.size() == 7 ? "0" : ""));

    st.hour = digitsValue(timeText, 0, 2);
    st.minute = digitsValue(timeText, 2, 2);
    st.second = digitsValue(timeText, timeText.size() - 2, 2);
    st.day = digitsValue(dateText, 0, 2);
    st.month = digitsValue(dateText, 2, 2);
    // The year is the last four digits. A date of 0 becomes "000", which is shorter than that, and
    // qMax keeps the start from going negative.
    st.year = digitsValue(dateText, qMax(0, dateText.size() - 4), 4);
}

bool DosDateTimeToSystemTime(SystemTime &st, quint32 packed)
{
    const quint32 dateWord = packed >> 16;
    const quint32 timeWord = packed & 0xFFFF;
    const quint32 year = 1980 + (dateWord >> 9);
    const quint32 month = (dateWord >> 5) & 15;
    const quint32 day = dateWord & 31;
    const quint32 hour = timeWord >> 11;
    const quint32 minute = (timeWord >> 5) & 63;
    const quint32 doubleSeconds = timeWord & 31;

    // The month range has to be tested before daysInMonth, which uses the month as an index.
    // doubleSeconds counts pairs of seconds, so 29 stands for 58, the last valid value.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
        || minute > 59 || doubleSeconds > 29) {
        st = SystemTime{};
        return false;
    }
    const quint64 seconds = daysFromCivil1601(year, month, day) * kSecondsPerDay
                            + hour * 3600 + minute * 60 + doubleSeconds * 2;
    const quint64 fileTime = seconds * kTicksPerSecond;
    // Years run from 1980 to 2107 here, far below the range the callee refuses, so this call
    // returns true. Whole seconds also make its milliseconds 0.
    return FileTimePartsToSystemTime(st, static_cast<quint32>(fileTime),
                                     static_cast<quint32>(fileTime >> 32));
}

bool FileTimePartsToSystemTime(SystemTime &st, quint32 low, quint32 high)
{
    // Tested before anything is written, so a refused value leaves the record as it was.
    if (high & 0x80000000u)
        return false;
    const quint64 fileTime = (static_cast<quint64>(high) << 32) | low;
    FileTimeToDate(st, fileTime);
    const quint64 days = fileTime / kTicksPerSecond / kSecondsPerDay;
    st.dayOfWeek = static_cast<quint16>((days + 1) % 7); // 1601-01-01 was a Monday
    // The rest below one second is in 100 ns ticks, 10000 to the millisecond; finer digits are
    // dropped.
    st.milliseconds = static_cast<quint16>(fileTime % kTicksPerSecond / 10000);
    return true;
}

void FileTimeToDate(SystemTime &st, quint64 fileTime)
{
    const quint64 seconds = fileTime / kTicksPerSecond;
    const CivilDate date = civilFromDays1601(seconds / kSecondsPerDay);
    // The highest possible year, 60056, still fits in 16 bits.
    st.year = static_cast<quint16>(date.year);
    st.month = static_cast<quint16>(date.month);
    st.day = static_cast<quint16>(date.day);
    setTimeOfDay(st, seconds % kSecondsPerDay);
}
