// Calendar fields to a Windows file time (100-ns units since 1601-01-01
// 00:00:00 UTC), with the range checks of the Windows conversion, so that
// dates read from inside files are refused exactly where Windows refuses them.
#pragma once

#include "core/TimeConverters.h"

#include <QtGlobal>

namespace platform {

// False (out unchanged) unless year is 1601-30827, month 1-12, day within the
// month (leap years of the Gregorian calendar), hour < 24, minute < 60,
// second < 60 and milliseconds < 1000. dayOfWeek is not read.
bool SystemTimeToFileTime(const SystemTime &fields, quint64 *out);

} // namespace platform
