/*
 * Turns names, paths, lists, numbers and times from dialogs or the settings store into the form
 * the profile model keeps, and proposes free names for new and copied profiles. The functions
 * share no state: each works on its arguments alone, and unusable input ends as an empty text, a
 * default given by the caller or a limit. Cleaning runs in layers: a profile name loses its
 * forbidden characters before it is trimmed and cut, and a list text passes line by line through
 * the folder path rules.
 */
#include "profiles/_functions_profiles.h"

#include <algorithm>
#include <limits>

#include "common/_functions_string_utils.h"

namespace vorsa {

namespace {

std::string dropLastChars(std::string_view s, int iCount) {
  return leftChars(s, std::max(0, charCount(s) - iCount));
}

// Replaces the first %d only. A pattern without one comes back unchanged, so it yields the same
// text for every number.
std::string formatCopyPattern(const std::string& sPattern, int iNumber) {
  std::string r = sPattern;
  const size_t pos = r.find("%d");
  if (pos != std::string::npos) r.replace(pos, 2, std::to_string(iNumber));
  return r;
}

// Fits a copy candidate into MaxProfileNameLength by shortening the part
// before the copy suffix; empty when that does not succeed.
std::string shortenCopyCandidate(const std::string& sCandidate) {
  if (charCount(sCandidate) <= MaxProfileNameLength) return sCandidate;
  // The last "(" is taken as the start of the copy suffix, so brackets in the profile's own name
  // stay in the part that may shrink. The blank before it moves to the suffix, and without a
  // bracket the whole text is the base.
  size_t cut = sCandidate.rfind('(');
  if (cut == std::string::npos) cut = sCandidate.size();
  if (cut > 0 && sCandidate[cut - 1] == ' ') --cut;
  std::string base = sCandidate.substr(0, cut);
  const std::string suffix = sCandidate.substr(cut);
  // This first pass swaps three characters for three dots and gains nothing; each pass of the loop
  // drops the dots and one more character. A base of 60 with the 10 characters of " (Kopie 1)"
  // makes 70, so six passes leave 51 characters plus dots, 64 in all.
  base = dropLastChars(base, 3) + "...";
  for (int iStep = 0; charCount(base) + charCount(suffix) > MaxProfileNameLength; ++iStep) {
    // A base that is down to its dots shrinks no further, so a suffix too long by itself would
    // otherwise loop forever.
    if (iStep >= 100) return {};
    base = dropLastChars(base, 4) + "...";
  }
  return base + suffix;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string sanitizeProfileName(std::string_view sName) {
  std::string r(sName);
  for (std::string_view bad : ForbiddenNameChars) r = replaceAll(std::move(r), bad, "");
  return r;
}

bool isReservedSectionName(std::string_view sName) {
  return std::any_of(ForbiddenNameChars.begin(), ForbiddenNameChars.end(),
                     [&](std::string_view bad) { return sName.find(bad) != std::string_view::npos; });
}

std::string shortenProfileName(std::string_view sName) {
  if (charCount(sName) <= MaxProfileNameLength) return trim(sName);
  return trim(leftChars(sName, MaxProfileNameLength));
}

std::string cleanProfileName(std::string_view sName) {
  std::string r = sanitizeProfileName(sName);
  // Control characters go before the trim and the cut, so neither they nor outer blanks use up
  // part of the length limit.
  r.erase(std::remove_if(r.begin(), r.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
          r.end());
  return shortenProfileName(trim(r));
}

// With "Docs" and "Docs (1)" taken, the result is "Docs (2)". A base of 64 characters is cut to 60
// to make room for " (1)".
std::string makeUniqueProfileName(const std::string& sName, const std::vector<std::string>& slExisting) {
  auto taken = [&](const std::string& sCandidate) {
    return std::any_of(slExisting.begin(), slExisting.end(),
                       [&](const std::string& s) { return sameTextNoCase(s, sCandidate); });
  };
  if (!taken(sName)) return sName;
  // One more than the number of names always finds a free one.
  for (size_t k = 1; k <= slExisting.size() + 1; ++k) {
    // The number must survive the cut of long names, so the base gives way.
    const std::string suffix = " (" + std::to_string(k) + ")";
    std::string base = sName;
    if (charCount(base) + charCount(suffix) > MaxProfileNameLength)
      base = trim(leftChars(base, std::max(0, MaxProfileNameLength - charCount(suffix))));
    std::string candidate = base + suffix;
    if (!taken(candidate)) return candidate;
  }
  return sName;  // not reached
}

// With the pattern "(Kopie %d)" the marker is "(Kopie ". "Docs (Kopie 3)" contains it, so the stem
// is "Docs" and counting starts at 3; that name is normally taken, which makes "Docs (Kopie 4)"
// the next candidate. A name without the marker is its own stem and starts at 1.
std::string makeCopyName(const std::string& sName, const std::string& sCopyPattern,
                         const std::function<bool(const std::string&)>& exists) {
  const size_t blank = sCopyPattern.find(' ');
  const std::string marker = blank == std::string::npos ? sCopyPattern : sCopyPattern.substr(0, blank + 1);
  const bool bIsCopy = !marker.empty() && sName.find(marker) != std::string::npos;

  int iNumber = 1;
  std::string stem = sName;
  if (bIsCopy) {
    // Only the first digit after the last blank is read: "(Kopie 12)" counts from 1.
    const size_t lastBlank = sName.rfind(' ');
    if (lastBlank != std::string::npos && lastBlank + 1 < sName.size() && isDigit(sName[lastBlank + 1]))
      iNumber = sName[lastBlank + 1] - '0';
    const size_t paren = sName.rfind('(');
    if (paren != std::string::npos) {
      stem = sName.substr(0, paren);
      if (!stem.empty() && stem.back() == ' ') stem.pop_back();
    }
  }
  // The shortened form is what gets saved, so that is the one checked for a clash.
  for (int iTries = 0; iTries < 100000; ++iTries, ++iNumber) {
    const std::string candidate = shortenCopyCandidate(stem + " " + formatCopyPattern(sCopyPattern, iNumber));
    if (candidate.empty()) return {};
    // Without a callback the first candidate counts as free.
    if (!exists || !exists(candidate)) return candidate;
  }
  return {};
}

// Two hours give 7200. On-change intervals count in days, and manual or unknown modes have factor
// 0, which the lower bound turns into 1.
int64_t intervalSeconds(int iMode, int64_t iCount) {
  int64_t iFactor = 0;
  switch (iMode) {
    case imMinutes: iFactor = 60; break;
    case imHours: iFactor = 3600; break;
    case imDaily:
    case imDays:
    case imOnChange: iFactor = 86400; break;
    default: iFactor = 0;
  }
  int64_t r = 0;
  // The factor is never negative, so the sign of the count tells which way the product overflowed.
  if (__builtin_mul_overflow(iCount, iFactor, &r)) r = iCount < 0 ? 1 : std::numeric_limits<int64_t>::max();
  return r < 1 ? 1 : r;
}

int weekdayIndex(const QDate& aDate) {
  if (!aDate.isValid()) return 0;
  return aDate.dayOfWeek() - 1;
}

// "//a/./b/." becomes "/a/./b/." after collapsing, then "/a/b/." and finally "/a/b".
std::string normalizeFolderPath(std::string_view sPath) {
  const std::string s = trim(sPath);
  if (s.empty()) return s;
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (!(c == '/' && !r.empty() && r.back() == '/')) r += c;
  // Erasing two of the three characters leaves one slash in place, so a following "./" is found by
  // the next search.
  for (size_t pos; (pos = r.find("/./")) != std::string::npos;) r.erase(pos, 2);
  // Read before the loop below, which can empty the text: "/." has to end as "/".
  const bool bAbsolute = r.front() == '/';
  while (endsWith(r, "/.")) r.resize(r.size() - 2);
  if (r.empty()) return bAbsolute ? "/" : r;
  if (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string normalizeListEntry(std::string_view sEntry) {
  const std::string s = trim(sEntry);
  if (s.size() >= 2 && endsWith(s, "/*")) {
    const std::string base = normalizeFolderPath(std::string_view(s).substr(0, s.size() - 1));
    return base == "/" ? "/*" : base + "/*";
  }
  return normalizeFolderPath(s);
}

std::string normalizeListText(std::string_view sText) {
  std::vector<std::string> lines;
  for (const std::string& line : splitString(sText, '\n')) {
    std::string entry = normalizeListEntry(line);
    if (!entry.empty()) lines.push_back(std::move(entry));
  }
  // The limit applies to the joined text, so dropped empty lines and removed path parts do not
  // count towards it.
  return trim(leftChars(joinStrings(lines, "\n"), MaxListFileLength));
}

int readBoundedInteger(const TIniFile& ini, std::string_view sSection, std::string_view sKey, int iDef, int iLow,
                       int iHigh) {
  if (!ini.valueExists(sSection, sKey)) return iDef;
  const auto v = parseInt64(ini.readString(sSection, sKey));
  // Negative numbers are sorted out before the range check, so they give the default and not
  // iHigh.
  if (!v || *v < 0) return iDef;
  // With bounds 1 and 9, both 0 and 12 become 9. The clamp to the int range below matters only
  // when the range is disabled.
  if (iLow >= 0 && iHigh >= 0 && (*v < iLow || *v > iHigh)) return iHigh;
  return int(std::min<int64_t>(*v, std::numeric_limits<int>::max()));
}

int64_t readNonNegativeInt64(const TIniFile& ini, std::string_view sSection, std::string_view sKey, int64_t iDef) {
  if (!ini.valueExists(sSection, sKey)) return iDef;
  const auto v = parseInt64(ini.readString(sSection, sKey));
  return v && *v >= 0 ? *v : iDef;
}

// "-1|0|True" gives true, false, true. An empty entry between bars counts as false but keeps its
// place, so later flags do not shift; blank text gives no flags at all.
std::vector<bool> parseFlagList(std::string_view sText) {
  std::vector<bool> r;
  if (trim(sText).empty()) return r;
  for (const std::string& entry : splitString(sText, '|')) {
    const auto v = parseInt64(entry);
    r.push_back((v && *v != 0) || sameTextNoCase(trim(entry), "true"));
  }
  return r;
}

// Writes -1 for true, which parseFlagList reads back as a non-zero number.
std::string formatFlagList(const std::vector<bool>& aFlags) {
  std::string r;
  for (size_t i = 0; i < aFlags.size(); ++i) {
    if (i) r += '|';
    r += aFlags[i] ? "-1" : "0";
  }
  return r;
}

int64_t parseSizeField(std::string_view sText, int64_t iDef) {
  const auto v = parseInt64(sText);
  return v && *v >= 0 ? *v : iDef;
}

std::string cleanGroupName(std::string_view sName) {
  std::string r(sName);
  // The removed characters are ASCII and never occur inside a multi-byte UTF-8 character, so
  // erasing single bytes cannot split one.
  r.erase(std::remove_if(r.begin(), r.end(),
                         [](char c) {
                           return std::find(InvalidFileNameChars.begin(), InvalidFileNameChars.end(), c) !=
                                  InvalidFileNameChars.end();
                         }),
          r.end());
  // The inner trim keeps outer blanks from using up the limit; the outer one removes a blank on
  // which the cut may end.
  return trim(leftChars(trim(r), MaxGroupNameLength));
}

std::string formatTimeOfDay(const QTime& aTime) {
  // An invalid time is written as midnight, "00:00:00".
  const QTime t = aTime.isValid() ? aTime : QTime(0, 0, 0);
  return t.toString(QStringLiteral("HH:mm:ss")).toStdString();
}

// A single H accepts hours with or without a leading zero, so "7:05" and "07:05:00" give the same
// time.
QTime parseTimeOfDay(std::string_view sText, const QTime& aDef) {
  const QString s = QString::fromUtf8(trim(sText));
  for (const char* pFormat : {"H:mm:ss", "H:mm"}) {
    const QTime t = QTime::fromString(s, QString::fromLatin1(pFormat));
    if (t.isValid()) return t;
  }
  return aDef;
}

}  // namespace vorsa
