// Numbers, sizes, durations, dates and times in the current language's own
// rules. Nothing here reads the C locale or QLocale: German and French write
// "1,50", English "1.50", whatever LC_NUMERIC says.
// Date-times are Unix seconds of the local clock (local time taken as UTC).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/language.h"

namespace vorsa {

std::string decimalSeparator();    // "," (DE, FR) or "." (EN)
std::string thousandsSeparator();  // "." (DE), "," (EN), U+00A0 no-break space (FR)

// A fixed-point number with the language's decimal separator, no grouping.
std::string formatFloat(double d, int iDecimals);

// n / 1024^e with e = trunc(log2(n) / 10 + 1/1024), then the short unit
// ("1,50 MB") or the long one ("1,50 Megabyte"). 0 or less is "0 Byte".
std::string formatSize(int64_t n, int iDecimals, bool bLongForm);

// A whole number with the language's thousands separator: "1.234.567".
std::string formatCount(int64_t n);

// "1 Tag und 2 Stunden", "3 Minuten und 5 Sekunden"; the short form leaves
// out what is small against a larger part (see the .cpp). Negative counts as 0.
std::string formatDuration(int64_t iSecs, bool bFull);

// Short date (DE "dd.mm.yyyy", EN and FR "dd/mm/yyyy"), long date (with the
// language's day and month names), long time "hh:nn:ss", and both joined.
std::string formatShortDate(int64_t aLocalUnix);
std::string formatLongDate(int64_t aLocalUnix);
std::string formatLongTime(int64_t aLocalUnix);
std::string formatDateTime(int64_t aLocalUnix);  // short date + " " + long time

// The date-time pattern language of the program's settings: d dd ddd dddd
// (day, short and long day name), ddddd (short date), dddddd (long date),
// m mm mmm mmmm (month), yy yyyy, h hh, n nn (minutes), s ss, t (hh:nn),
// tt (long time), c (short date + long time); letters are case-insensitive;
// text in '...' or "..." is taken as it is; any other character as well.
std::string formatDateTimePattern(std::string_view sPattern, int64_t aLocalUnix);

// Now, in the local clock: short date + " " + long time.
// Valid until the next call on the same thread.
const std::string& formatLogTimeStamp();

// "12:00:00" (also "7:5:3" and "12:00") as seconds of the day; nothing for
// anything else, hours above 23 or minutes and seconds above 59 included.
std::optional<int> parseLongTime(std::string_view s);

}  // namespace vorsa
