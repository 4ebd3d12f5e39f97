// Converters from the time stamps found on disk and inside files to calendar
// fields. The result views pick the converter from the kind of stamp an entry
// carries and format the fields for display.
//
// All functions only read their arguments (ConvertUnixTime and
// HfsTimeToLocalSystemTime also read the process's time-zone rules) and may
// run in any thread. Code that changes TZ at run time must call tzset()
// afterwards: the local-time converters use localtime_r, which need not
// re-read the environment.
#pragma once

#include <QString>
#include <QtGlobal>

// Same layout as a Windows SYSTEMTIME, so records can be copied to and from
// structures that embed one. Month 1..12, day of week 0 = Sunday.
struct SystemTime {
    quint16 year = 0;
    quint16 month = 0;
    quint16 dayOfWeek = 0;
    quint16 day = 0;
    quint16 hour = 0;
    quint16 minute = 0;
    quint16 second = 0;
    quint16 milliseconds = 0;
};
static_assert(sizeof(SystemTime) == 16, "SystemTime must keep the SYSTEMTIME layout");

// Unless noted otherwise a converter writes year, month, day, hour, minute and
// second and leaves dayOfWeek and milliseconds as the caller set them.

// Signed seconds since 1970-01-01 00:00:00 UTC, shown in local time (daylight
// saving included). Negative values and instants after 3000-12-31 23:59:59 UTC
// are refused: the record is left unchanged and the result is false.
bool ConvertUnixTime(SystemTime &st, qint64 unixSeconds);

// HFS+ dates: unsigned seconds since 1904-01-01 00:00:00, which covers
// 1904-01-01 to 2040-02-06 06:28:15. The calendar fields of the count itself,
// without any time-zone shift.
void HfsTimeToSystemTime(SystemTime &st, quint32 hfsSeconds);
// As HfsTimeToSystemTime, and dayOfWeek and milliseconds set to 0. A null
// record is allowed and receives nothing.
void HfsTimeToFullSystemTime(SystemTime *st, quint32 hfsSeconds);
// HFS+ keeps its catalog dates in UTC; this shows such a date in local time.
// False (record unchanged) only if the C library cannot convert the instant.
bool HfsTimeToLocalSystemTime(SystemTime &st, quint32 hfsSeconds);

// 14 digits YYYYMMDDhhmmss. Each part is read as a decimal number; a part that
// is missing or holds anything but the digits 0-9 gives 0. No range check.
void ParseDigitDateTime(SystemTime &st, const QString &text);

// FAT directory-entry time and date words, decoded leniently for display:
// a month of 0 or above 12 shows as 12, an hour, minute or second out of range
// as 0, and the day is taken as stored.
void DosDateTimeToFields(SystemTime &st, quint32 timeWord, quint32 dateWord);

// Two numbers whose decimal digits read hhmmss and DDMMYYYY; leading zeros
// are lost in the numbers and put back before the digits are split.
void DecimalDateTimeToFields(SystemTime &st, quint32 time, quint32 date);

// FAT date (upper 16 bits) and time (lower 16 bits) in one value. All eight
// fields are written: day of week, and milliseconds 0. A value that is no real
// date and time (month 0 or 13, February 30, hour 24, ...) clears the whole
// record to zero and gives false.
bool DosDateTimeToSystemTime(SystemTime &st, quint32 packed);

// FILETIME: 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, given as
// its two 32-bit halves. All eight fields, in UTC. Values of 2^63 and above
// are refused (record unchanged, false), as the Windows conversion does.
bool FileTimePartsToSystemTime(SystemTime &st, quint32 low, quint32 high);

// FILETIME as one value, UTC, proleptic Gregorian calendar. Any 64-bit value
// converts (the largest lands in the year 60056).
void FileTimeToDate(SystemTime &st, quint64 fileTime);
