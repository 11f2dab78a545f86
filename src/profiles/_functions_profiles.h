// Stateless rules of the profile model: names, intervals, weekdays, folder
// paths and the decoding of single stored values.
#pragma once

#include <QDate>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/uIniFile.h"
#include "profiles/_shared_variables.h"

namespace vorsa {

// Removes every occurrence of each ForbiddenNameChars entry.
std::string sanitizeProfileName(std::string_view sName);
// True when the name contains any ForbiddenNameChars entry.
bool isReservedSectionName(std::string_view sName);
// The name a save may use: sanitised, control characters removed (they would
// break the section header line or the side-file names), trimmed and cut to
// MaxProfileNameLength characters. Empty when nothing usable is left.
std::string cleanProfileName(std::string_view sName);
// First trimmed MaxProfileNameLength characters of a long section name.
std::string shortenProfileName(std::string_view sName);

// sName itself when free, else "sName (k)" for the smallest free k. Names
// compare without regard to case, as sections do.
std::string makeUniqueProfileName(const std::string& sName, const std::vector<std::string>& slExisting);

// The proposed name of a copy. sCopyPattern is the language's copy text with
// one %d, e.g. "(Kopie %d)". exists() answers whether a profile has the name.
// Empty when no name of at most MaxProfileNameLength characters can be formed.
std::string makeCopyName(const std::string& sName, const std::string& sCopyPattern,
                         const std::function<bool(const std::string&)>& exists);

// Step length of one interval in seconds, never below 1.
int64_t intervalSeconds(int iMode, int64_t iCount);
// Monday 0 .. Sunday 6 (the index into "excludedays"); 0 for an invalid date.
int weekdayIndex(const QDate& aDate);

// Folder path as stored: trimmed, repeated "/" collapsed, "/./" segments and a
// trailing "/." removed, trailing "/" dropped unless the path is "/". Dots
// and blanks that begin or end a name are kept.
std::string normalizeFolderPath(std::string_view sPath);
// One include/exclude entry: like a folder path, but a trailing "/*" stays.
std::string normalizeListEntry(std::string_view sEntry);
// A whole include/exclude text: every line normalised, empty lines dropped,
// lines joined by "\n", cut to MaxListFileLength characters.
std::string normalizeListText(std::string_view sText);

// Bounded integer text: only a non-negative integer is taken, else iDef. A
// value outside [iLow, iHigh] becomes iHigh; a negative bound disables the range.
int readBoundedInteger(const TIniFile& ini, std::string_view sSection, std::string_view sKey, int iDef, int iLow,
                       int iHigh);
// 64-bit size text: only a non-negative integer is taken, else iDef.
int64_t readNonNegativeInt64(const TIniFile& ini, std::string_view sSection, std::string_view sKey, int64_t iDef);

// Flag list "-1|0|...": an entry is true when it is a non-zero number or the
// word "True" (any case). Entries beyond the text are false.
std::vector<bool> parseFlagList(std::string_view sText);
std::string formatFlagList(const std::vector<bool>& aFlags);

// A dialog's size field: empty or non-numeric text gives iDef.
int64_t parseSizeField(std::string_view sText, int64_t iDef);

// Group name as entered: InvalidFileNameChars removed, trimmed, cut to
// MaxGroupNameLength characters.
std::string cleanGroupName(std::string_view sName);

// "HH:mm:ss" for "oadtime"; unreadable text gives aDef.
std::string formatTimeOfDay(const QTime& aTime);
QTime parseTimeOfDay(std::string_view sText, const QTime& aDef);

}  // namespace vorsa
