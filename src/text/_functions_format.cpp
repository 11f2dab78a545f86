#include "text/_functions_format.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

#include "common/_functions_string_utils.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {

struct TDateTimeParts {
  int iYear, iMonth, iDay;  // month and day 1-based
  int iHour, iMinute, iSecond;
  int iWeekday;  // 0 = Sunday, the order of the day-name lists
};

TDateTimeParts partsOf(int64_t aLocalUnix) {
  using namespace std::chrono;
  // Years 1 to 9999 are all the calendar types carry; nothing stored is outside.
  aLocalUnix = std::clamp<int64_t>(aLocalUnix, -62135596800, 253402300799);
  int64_t iDays = aLocalUnix / 86400, iRest = aLocalUnix % 86400;
  if (iRest < 0) {  // floor, so times before 1970 keep their time of day
    iRest += 86400;
    --iDays;
  }
  const sys_days day{days{iDays}};
  const year_month_day ymd{day};
  return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
          int(iRest / 3600), int(iRest / 60 % 60), int(iRest % 60), int(weekday{day}.c_encoding())};
}

std::string twoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string fourDigits(int n) {
  std::string s = std::to_string(n < 0 ? -n : n);
  while (s.size() < 4) s.insert(s.begin(), '0');
  return n < 0 ? "-" + s : s;
}

const char* shortDatePattern() { return currentLanguage() == DE ? "dd.mm.yyyy" : "dd/mm/yyyy"; }

const char* longDatePattern() {
  switch (currentLanguage()) {
    case EN: return "dddd, mmmm d, yyyy";
    case FR: return "dddd d mmmm yyyy";
    default: return "dddd, d. mmmm yyyy";
  }
}

constexpr const char* kLongTimePattern = "hh:nn:ss";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string formatParts(std::string_view sPattern, const TDateTimeParts& p);

std::string formatToken(char c, size_t iRun, const TDateTimeParts& p) {
  const TLanguage& names = languageStrings();
  switch (c) {
    case 'd':
      if (iRun == 1) return std::to_string(p.iDay);
      if (iRun == 2) return twoDigits(p.iDay);
      if (iRun == 3) return tx(names.aShortDayNames[size_t(p.iWeekday)]);
      if (iRun == 4) return tx(names.aLongDayNames[size_t(p.iWeekday)]);
      if (iRun == 5) return formatParts(shortDatePattern(), p);
      return formatParts(longDatePattern(), p);
    case 'm':
      if (iRun == 1) return std::to_string(p.iMonth);
      if (iRun == 2) return twoDigits(p.iMonth);
      if (iRun == 3) return tx(names.aShortMonthNames[size_t(p.iMonth - 1)]);
      return tx(names.aLongMonthNames[size_t(p.iMonth - 1)]);
    case 'y':
      return iRun <= 2 ? twoDigits(((p.iYear % 100) + 100) % 100) : fourDigits(p.iYear);
    case 'h': return iRun == 1 ? std::to_string(p.iHour) : twoDigits(p.iHour);
    case 'n': return iRun == 1 ? std::to_string(p.iMinute) : twoDigits(p.iMinute);
    case 's': return iRun == 1 ? std::to_string(p.iSecond) : twoDigits(p.iSecond);
    case 't': return iRun == 1 ? formatParts("hh:nn", p) : formatParts(kLongTimePattern, p);
    case 'c': return formatParts(shortDatePattern(), p) + " " + formatParts(kLongTimePattern, p);
  }
  return {};
}

std::string formatParts(std::string_view sPattern, const TDateTimeParts& p) {
  std::string r;
  size_t i = 0;
  while (i < sPattern.size()) {
    const char c = sPattern[i];
    if (c == '\'' || c == '"') {  // quoted text
      const size_t end = sPattern.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? sPattern.size() : end;
      r.append(sPattern.substr(i + 1, stop - i - 1));
      i = stop == sPattern.size() ? stop : stop + 1;
      continue;
    }
    const char lc = lowerAscii(c);
    if (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 'n' || lc == 's' || lc == 't' || lc == 'c') {
      size_t j = i + 1;
      while (j < sPattern.size() && lowerAscii(sPattern[j]) == lc) ++j;
      size_t iRun = j - i;
      // Runs longer than the longest token of a letter are read as that token
      // followed by the rest, as "ddddddd" = long date + "d".
      const size_t iMaxRun = lc == 'd' ? 6 : lc == 'm' || lc == 'y' ? 4 : lc == 'c' ? 1 : 2;
      while (iRun > iMaxRun) {
        r += formatToken(lc, iMaxRun, p);
        iRun -= iMaxRun;
      }
      r += formatToken(lc, iRun, p);
      i = j;
      continue;
    }
    r += c;
    ++i;
  }
  return r;
}

// The value of the local clock, taken as if it were UTC.
int64_t localClockAt(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  using namespace std::chrono;
  const sys_days day{year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} / unsigned(local.tm_mday)};
  return int64_t(day.time_since_epoch().count()) * 86400 + local.tm_hour * 3600 + local.tm_min * 60 +
         std::min(local.tm_sec, 59);  // a leap second reads as :59
}

std::string groupThousands(uint64_t v, const std::string& sSep) {
  std::string digits = std::to_string(v), r;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r += sSep;
    r += digits[i];
  }
  return r;
}

}  // namespace

std::string decimalSeparator() { return currentLanguage() == EN ? "." : ","; }

std::string thousandsSeparator() {
  switch (currentLanguage()) {
    case EN: return ",";
    case FR: return "\u00A0";  // no-break space: a number is never split across lines
    default: return ".";
  }
}

std::string formatFloat(double d, int iDecimals) {
  iDecimals = std::clamp(iDecimals, 0, 17);
  if (!std::isfinite(d)) d = 0;
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof(buf), d, std::chars_format::fixed, iDecimals);
  std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
  if (s == "-0" || (startsWith(s, "-") && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
  if (const size_t dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, decimalSeparator());
  return s;
}

std::string formatSize(int64_t n, int iDecimals, bool bLongForm) {
  const TLanguage& names = languageStrings();
  const std::string sByte = tx(names.aSizeUnitsShort[0]);
  if (n <= 0) return "0 " + sByte;
  int e = int(std::trunc(std::log2(double(n)) / 10.0 + 1.0 / 1024.0));
  e = std::clamp(e, 0, int(names.aSizeUnitsShort.size()) - 1);
  const std::string sValue = formatFloat(double(n) / std::pow(1024.0, e), iDecimals);
  if (!bLongForm) return sValue + " " + tx(names.aSizeUnitsShort[size_t(e)]);
  // The long name is the prefix plus the short byte name without its first
  // letter: "Megab" + "yte". The letter may be more than one byte in UTF-8.
  const std::string sTail = sByte.substr(leftChars(sByte, 1).size());
  return sValue + " " + tx(names.aSizeUnitsLong[size_t(e)]) + sTail;
}

std::string formatCount(int64_t n) {
  const uint64_t magnitude = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);  // INT64_MIN too
  return (n < 0 ? "-" : "") + groupThousands(magnitude, thousandsSeparator());
}

// Parts: days when above 0; hours when above 0 and there are no days or the
// form is full; minutes when above 0 and there are no hours or the form is
// full; seconds when the total is below 300 or the form is full (0 included).
// The last two parts are joined with "und".
std::string formatDuration(int64_t iSecs, bool bFull) {
  if (iSecs < 0) iSecs = 0;
  const int64_t iDays = iSecs / 86400, iHours = iSecs / 3600 % 24, iMinutes = iSecs / 60 % 60,
                iSeconds = iSecs % 60;
  const auto& units = languageStrings().aTimeUnits;
  const auto part = [&](int64_t v, TTimeUnit singular, TTimeUnit plural) {
    return std::to_string(v) + " " + tx(units[v == 1 ? singular : plural]);
  };
  std::vector<std::string> parts;
  if (iDays > 0) parts.push_back(part(iDays, tuDay, tuDays));
  if (iHours > 0 && (iDays == 0 || bFull)) parts.push_back(part(iHours, tuHour, tuHours));
  if (iMinutes > 0 && (iHours == 0 || bFull)) parts.push_back(part(iMinutes, tuMinute, tuMinutes));
  if (iSecs < 300 || bFull) parts.push_back(part(iSeconds, tuSecond, tuSeconds));
  if (parts.empty()) return {};
  std::string r;
  for (size_t i = 0; i + 1 < parts.size(); ++i) r += (i > 0 ? " " : "") + parts[i];
  if (!r.empty()) r += " " + tx(generalStrings().sAnd) + " ";
  return r + parts.back();
}

std::string formatShortDate(int64_t aLocalUnix) { return formatParts(shortDatePattern(), partsOf(aLocalUnix)); }
std::string formatLongDate(int64_t aLocalUnix) { return formatParts(longDatePattern(), partsOf(aLocalUnix)); }
std::string formatLongTime(int64_t aLocalUnix) { return formatParts(kLongTimePattern, partsOf(aLocalUnix)); }
std::string formatDateTime(int64_t aLocalUnix) { return formatShortDate(aLocalUnix) + " " + formatLongTime(aLocalUnix); }

std::string formatDateTimePattern(std::string_view sPattern, int64_t aLocalUnix) {
  return formatParts(sPattern, partsOf(aLocalUnix));
}

const std::string& formatLogTimeStamp() {
  // A run writes a line per item: the stamp is made once a second per thread
  // (the local-time conversion takes the time zone lock every time).
  struct TStamp {
    std::time_t iSecond = -1;
    const char* sPattern = nullptr;
    std::string sText;
  };
  thread_local TStamp last;
  const std::time_t now = std::time(nullptr);
  const char* pattern = shortDatePattern();
  if (now != last.iSecond || pattern != last.sPattern) {
    last.sText = formatDateTime(localClockAt(now));
    last.iSecond = now;
    last.sPattern = pattern;
  }
  return last.sText;
}

std::optional<int> parseLongTime(std::string_view s) {
  const std::vector<std::string> fields = splitString(trim(s), ':');
  if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
  int values[3] = {0, 0, 0};
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (f.empty() || f.size() > 2 || f.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    values[i] = std::stoi(f);
  }
  if (values[0] > 23 || values[1] > 59 || values[2] > 59) return std::nullopt;
  return values[0] * 3600 + values[1] * 60 + values[2];
}

}  // namespace vorsa
