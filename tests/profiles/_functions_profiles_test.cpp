// Name rules, intervals, weekdays, paths and value decoding of the profile model.
#include <gtest/gtest.h>

#include <set>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "profiles/_functions_profiles.h"
#include "support/uTestSupport.h"

namespace vorsa {
namespace {

// In these rows bReserved is true exactly where sSanitized differs from sIn, so a name counts as
// reserved when sanitizing would change it.
struct TNameCase {
  const char* sIn;
  const char* sSanitized;
  bool bReserved;
};

// Each TNameCase runs as its own test, so a failure names the input that caused it.
class TSanitizeTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(TSanitizeTest, RemovesForbiddenCharactersAndFlagsReservedNames) {
  const TNameCase& c = GetParam();
  EXPECT_EQ(sanitizeProfileName(c.sIn), c.sSanitized) << c.sIn;
  EXPECT_EQ(isReservedSectionName(c.sIn), c.bReserved) << c.sIn;
}

// Some literals are split, as in "\xC2\xA7" "b", because a hex escape takes every hex digit that
// follows and would swallow the b. The row with a lone \xE9 is not valid UTF-8 and must still pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, TSanitizeTest,
    ::testing::Values(TNameCase{"Daily", "Daily", false}, TNameCase{"Test|1", "Test1", true},
                      TNameCase{"B\xC3\xBCro (Kopie 3)", "B\xC3\xBCro (Kopie 3)", false},  // umlaut and parentheses are fine
                      TNameCase{"Preis 5\xE2\x82\xAC", "Preis 5", true},                  // multi-byte euro sign
                      TNameCase{"a\xC2\xA7" "b\xC2\xB5" "c\xC2\xB0", "abc", true},
                      TNameCase{"x/y\\z:w", "xyzw", true}, TNameCase{"[settings]", "settings", true},
                      TNameCase{"!$#%&=~^<>'\";@*?{}", "", true}, TNameCase{"Caf\xE9", "Caf\xE9", false}),
    [](const auto& info) { return test::spelledName(info.param.sIn); });

// Runs over the table itself, so a new entry is covered without a new row here. Entries are string
// views because some are several bytes long; the result "ab" proves that no stray byte of such a
// sequence stays behind.
TEST(TProfileNameTest, EveryForbiddenEntryIsRemovedAndReserved) {
  for (std::string_view bad : ForbiddenNameChars) {
    const std::string name = "a" + std::string(bad) + "b";
    EXPECT_EQ(sanitizeProfileName(name), "ab") << name;
    EXPECT_TRUE(isReservedSectionName(name)) << name;
  }
}

TEST(TProfileNameTest, CleanNameDropsControlCharactersAndCutsTo64) {
  // Colons and blanks leave nothing, so a caller has to expect an empty name.
  EXPECT_EQ(cleanProfileName("  ::  "), "");
  EXPECT_EQ(cleanProfileName("a\nb\x01" "c\x7F"), "abc");
  EXPECT_EQ(cleanProfileName(" Daily "), "Daily");
  const std::string longName(63, 'x');
  // The input has 66 characters; the cut at 64 keeps the blank as the last one, and trimming then
  // leaves the 63 x. Trimming only before the cut would leave a name ending in a blank.
  EXPECT_EQ(cleanProfileName(longName + " yz"), longName);  // cut to 64, then trimmed
  EXPECT_EQ(charCount(cleanProfileName(std::string(40, 'a') + std::string(40, 'b'))), 64);
  // 64 umlauts are 128 bytes but 64 characters: nothing is cut.
  std::string umlauts;
  for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
  // The input is 70 characters in 140 bytes. A cut counted in bytes would keep only 32 umlauts.
  EXPECT_EQ(charCount(cleanProfileName(umlauts)), 64);
  EXPECT_TRUE(isValidUtf8(cleanProfileName(umlauts)));
}

TEST(TProfileNameTest, UniqueNameComparesWithoutCase) {
  EXPECT_EQ(makeUniqueProfileName("Weekly", {"Daily"}), "Weekly");
  EXPECT_EQ(makeUniqueProfileName("daily", {"Daily"}), "daily (1)");
  // "Daily (1)" and "Daily (2)" are both taken when case is ignored, so 3 is the first free
  // number. The spelling of the wanted name is kept, not that of the existing one.
  EXPECT_EQ(makeUniqueProfileName("Daily", {"Daily", "DAILY (1)", "daily (2)"}), "Daily (3)");
  // The number always fits into the name length, so a later cut cannot bring back the clash.
  const std::string longName(64, 'n');
  // The suffix " (1)" takes four characters, so the base is shortened from 64 to 60.
  const std::string unique = makeUniqueProfileName(longName, {longName});
  EXPECT_EQ(charCount(unique), 64);
  EXPECT_TRUE(endsWith(unique, " (1)"));
}

// slExisting holds the names already taken, which in each row include sName itself.
struct TCopyCase {
  const char* sName;
  std::vector<std::string> slExisting;
  const char* sExpected;
};

class TCopyNameTest : public ::testing::TestWithParam<TCopyCase> {};

TEST_P(TCopyNameTest, ProposesFreeName) {
  const TCopyCase& c = GetParam();
  const std::set<std::string> existing(c.slExisting.begin(), c.slExisting.end());
  // makeCopyName never sees the list of names; it asks the callback about a candidate and goes on
  // counting while the answer is true.
  const std::string r =
      makeCopyName(c.sName, "(Kopie %d)", [&](const std::string& s) { return existing.count(s) > 0; });
  EXPECT_EQ(r, c.sExpected);
}

// A copy of a copy does not pile up suffixes: from "(Kopie 3)" the count goes on with 4, which is
// taken, and ends at 5.
INSTANTIATE_TEST_SUITE_P(
    Copies, TCopyNameTest,
    ::testing::Values(
        TCopyCase{"Daten", {"Daten"}, "Daten (Kopie 1)"},
        TCopyCase{"Daten", {"Daten", "Daten (Kopie 1)"}, "Daten (Kopie 2)"},
        TCopyCase{"B\xC3\xBCro (Kopie 3)", {"B\xC3\xBCro (Kopie 3)", "B\xC3\xBCro (Kopie 4)"}, "B\xC3\xBCro (Kopie 5)"},
        // Only the first digit is read: the count starts again at 1.
        TCopyCase{"Daten (Kopie 12)", {"Daten (Kopie 12)"}, "Daten (Kopie 1)"},
        TCopyCase{"Daten (Kopie 12)", {"Daten (Kopie 12)", "Daten (Kopie 1)"}, "Daten (Kopie 2)"}),
    [](const auto& info) { return test::caseName(info.param.sName) + "_Gives_" + test::caseName(info.param.sExpected); });

TEST(TCopyNameTest, LongNamesAreShortenedWithEllipsis) {
  const std::string base(62, 'L');
  const std::string r = makeCopyName(base, "(Kopie %d)", [](const std::string&) { return false; });
  EXPECT_EQ(charCount(r), 64);
  EXPECT_TRUE(endsWith(r, "... (Kopie 1)")) << r;
  // The ending "... (Kopie 1)" has 13 characters, which leaves 51 of the 64 for the base.
  EXPECT_EQ(r, std::string(51, 'L') + "... (Kopie 1)");

  // The shortened form is what gets saved, so a clash is checked on it.
  const std::string first = r;
  // Only the shortened first result counts as taken. Had the callback been asked about the
  // unshortened name, the clash would go unnoticed and number 1 would come back again.
  const std::string second =
      makeCopyName(base, "(Kopie %d)", [&](const std::string& s) { return s == first; });
  EXPECT_EQ(second, std::string(51, 'L') + "... (Kopie 2)");

  // No room for any base at all: no name.
  EXPECT_EQ(makeCopyName("x", "(" + std::string(70, 'k') + " %d)", [](const std::string&) { return false; }), "");
}

// The mode is a plain int so that a row can hold a value outside the enumeration, such as 42.
struct TIntervalCase {
  int iMode;
  int64_t iCount;
  int64_t iSeconds;
};

TEST(TIntervalTest, StepLengthsNeverBelowOneSecond) {
  // Zero, negative counts, manual mode and unknown modes all end at one second. The last row would
  // overflow when multiplied by 86400, so the result stops at the largest int64_t instead of
  // wrapping.
  const TIntervalCase cases[] = {
      {imMinutes, 10, 600}, {imHours, 2, 7200},   {imDaily, 1, 86400}, {imDays, 7, 604800},
      {imOnChange, 1, 86400}, {imMinutes, 0, 1},  {imManual, 5, 1},    {imHours, -3, 1},
      {42, 3, 1},            {imDays, int64_t(1) << 62, std::numeric_limits<int64_t>::max()}};
  for (const TIntervalCase& c : cases)
    EXPECT_EQ(intervalSeconds(c.iMode, c.iCount), c.iSeconds) << c.iMode << " x " << c.iCount;
}

TEST(TWeekdayTest, MondayIsZeroAndSundaySix) {
  EXPECT_EQ(weekdayIndex(QDate(2024, 6, 3)), 0);  // Monday
  EXPECT_EQ(weekdayIndex(QDate(2024, 6, 8)), 5);  // Saturday
  EXPECT_EQ(weekdayIndex(QDate(2024, 6, 9)), 6);  // Sunday
  // Qt reports day 0 for an invalid date, so subtracting one would give -1. The result stays 0,
  // which a caller cannot tell from Monday.
  EXPECT_EQ(weekdayIndex(QDate()), 0);
}

// Shared by the folder path test and the list entry test below.
struct TPathCase {
  const char* sIn;
  const char* sOut;
};

class TFolderPathTest : public ::testing::TestWithParam<TPathCase> {};

TEST_P(TFolderPathTest, Normalises) {
  // The brackets make leading and trailing blanks visible in a failure message.
  EXPECT_EQ(normalizeFolderPath(GetParam().sIn), GetParam().sOut) << "[" << GetParam().sIn << "]";
}

// Empty and "." segments vanish and a trailing slash is dropped, except for the root itself. ".."
// is left unresolved, and blanks are trimmed only at the ends of the whole path, not inside a
// segment.
INSTANTIATE_TEST_SUITE_P(
    Linux, TFolderPathTest,
    ::testing::Values(TPathCase{"", ""}, TPathCase{"   ", ""}, TPathCase{"/", "/"}, TPathCase{"//", "/"},
                      TPathCase{"/.", "/"}, TPathCase{" /home/u/Daten/ ", "/home/u/Daten"},
                      TPathCase{"/home//u///x", "/home/u/x"}, TPathCase{"/a/./b/././c", "/a/b/c"},
                      TPathCase{"/a/b/.", "/a/b"}, TPathCase{"/a/b/./", "/a/b"}, TPathCase{"/a/.//b", "/a/b"},
                      TPathCase{"/home/u/.config", "/home/u/.config"}, TPathCase{"/x/name.", "/x/name."},
                      TPathCase{"/x/ name /y", "/x/ name /y"}, TPathCase{"/x/..", "/x/.."},
                      TPathCase{"E:", "E:"}, TPathCase{"rel/dir/", "rel/dir"}, TPathCase{"/m\xE9" "dia/", "/m\xE9" "dia"}),
    [](const auto& info) { return test::spelledName(info.param.sIn); });

TEST(TListEntryTest, KeepsSlashesAndTrailingStar) {
  const TPathCase cases[] = {{"./a/b.txt", "./a/b.txt"}, {"./a/*", "./a/*"},     {"./a//*", "./a/*"},
                             {"/abs//dir/", "/abs/dir"}, {"*.tmp", "*.tmp"},     {"/*", "/*"},
                             {" ./x/./y/* ", "./x/y/*"}, {"./a/b/.", "./a/b"}};
  for (const TPathCase& c : cases) EXPECT_EQ(normalizeListEntry(c.sIn), c.sOut) << c.sIn;
  // Each line is normalised by itself, blank lines are dropped, CRLF becomes LF, and the last line
  // gets no line end.
  EXPECT_EQ(normalizeListText("\r\n ./a//b \r\n\r\n*.tmp\n./c/*\n"), "./a/b\n*.tmp\n./c/*");
  EXPECT_EQ(charCount(normalizeListText(std::string(70000, 'x'))), MaxListFileLength);
}

struct TBoundedCase {
  const char* sStored;  // nullptr: key absent
  int iDef, iLow, iHigh;
  int iExpected;
};

// Text that is no whole number gives iDef. A number outside the range gives iHigh, even from
// below: 2 in 5..9 becomes 9. With iLow at -1 the 500 passes unchanged, and a stored "-1" gives
// the default.
TEST(TBoundedIntegerTest, DecodesStoredText) {
  const TBoundedCase cases[] = {
      {"15", 6, 0, 9, 9},  {"abc", 6, 0, 9, 6}, {"-1", 1, 0, 10, 1}, {"7", 6, 0, 9, 7},   {nullptr, 6, 0, 9, 6},
      {"", 6, 0, 9, 6},    {" 3 ", 6, 0, 9, 3}, {"2", 6, 5, 9, 9},   {"500", 6, -1, 9, 500}, {"4.5", 6, 0, 9, 6}};
  for (const TBoundedCase& c : cases) {
    TIniFile ini;
    // Without this write the key is absent, which must read the same as an empty value.
    if (c.sStored) ini.writeString("p", "k", c.sStored);
    EXPECT_EQ(readBoundedInteger(ini, "p", "k", c.iDef, c.iLow, c.iHigh), c.iExpected)
        << (c.sStored ? c.sStored : "(absent)");
  }
}

TEST(TFlagListTest, ParsesAndFormats) {
  EXPECT_EQ(parseFlagList("-1|0|0|0|0|0|0"), (std::vector<bool>{true, false, false, false, false, false, false}));
  // "1", "-1" and "True" in either case count as true, anything else as false; the list is as long
  // as the text has entries.
  EXPECT_EQ(parseFlagList("1|True|true|x|0|-1"), (std::vector<bool>{true, true, true, false, false, true}));
  EXPECT_TRUE(parseFlagList("").empty());
  EXPECT_EQ(formatFlagList({true, false}), "-1|0");
  EXPECT_EQ(parseFlagList(formatFlagList({false, true, true})), (std::vector<bool>{false, true, true}));
}

TEST(TGroupNameTest, CleansAndCuts) {
  EXPECT_EQ(cleanGroupName(" Ar/be:it* "), "Arbeit");
  EXPECT_EQ(cleanGroupName("<>|\"?"), "");
  // The name has 22 characters and is cut to 20.
  EXPECT_EQ(cleanGroupName("Eine sehr lange Gruppe"), "Eine sehr lange Grup");
  EXPECT_EQ(cleanGroupName("Punkt!"), "Punkt!");  // only the nine file-name characters go
}

TEST(TSizeFieldTest, EmptyFieldGivesDefault) {
  EXPECT_EQ(parseSizeField("", 16384), 16384);
  EXPECT_EQ(parseSizeField("abc", 16384), 16384);
  EXPECT_EQ(parseSizeField("2048", 16384), 2048);
}

TEST(TTimeOfDayTest, RoundTrips) {
  EXPECT_EQ(formatTimeOfDay(QTime(7, 5, 9)), "07:05:09");
  EXPECT_EQ(parseTimeOfDay("07:05:09", QTime(12, 0)), QTime(7, 5, 9));
  EXPECT_EQ(parseTimeOfDay("7:05", QTime(12, 0)), QTime(7, 5, 0));
  // Hour 25 is no valid time, so the fallback passed in comes back.
  EXPECT_EQ(parseTimeOfDay("25:00:00", QTime(12, 0)), QTime(12, 0));
}

TEST(TLocalUnixTest, LocalWallClockIsTakenAsUtc) {
  EXPECT_EQ(localUnixFromParts(1970, 1, 1, 0, 0, 0), 0);
  // 1 March 2000 is day 11017 after the epoch, leap day included: 11017 * 86400 + 45015 seconds
  // for 12:30:15.
  EXPECT_EQ(localUnixFromParts(2000, 3, 1, 12, 30, 15), 951913815);
  // A summer date, so that in a zone with daylight saving a wrong conversion would show.
  const QDateTime local(QDate(2024, 7, 15), QTime(23, 59, 58), Qt::LocalTime);
  const int64_t secs = toLocalUnix(local);
  EXPECT_EQ(secs, localUnixFromParts(2024, 7, 15, 23, 59, 58));  // no zone shift either way
  EXPECT_EQ(fromLocalUnix(secs), local);
  // An invalid time gives 0, the same value as the epoch itself.
  EXPECT_EQ(toLocalUnix(QDateTime()), 0);
  const int64_t now = localUnixNow();
  // The two clock reads happen one after the other, so a small difference is allowed.
  EXPECT_LE(std::llabs(now - toLocalUnix(QDateTime::currentDateTime())), 2);
}

}  // namespace
}  // namespace vorsa
