/*
 * Pins the exact text of the size, count, duration, date and number formatters in German, English
 * and French, and what parseLongTime accepts. Sizes and durations are parametrised: a row sets the
 * language, the result is compared, and a lambda builds the test's name from the row; the other
 * tests loop over local tables or check single values. The language is shared state that the
 * formatters read, so a test creates its TLanguageGuard before it calls setLanguage. Times are
 * second counts read as wall-clock time.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <regex>
#include <string>

#include "support/uTestSupport.h"
#include "text/_functions_format.h"
#include "text/textTestSupport.h"

using namespace vorsa;

namespace {

// Counted as if the local clock were UTC: 20799 days * 86400 + 29405 seconds (8 h 10 min 5 s).
constexpr int64_t kSaturday = 1797063005;  // 2026-12-12 08:10:05 of the local clock

struct TSizeCase {
  TLanguageList aLang;
  int64_t n;
  int iDecimals;
  bool bLong;
  const char* sExpected;
};

class TSizeFormatTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(TSizeFormatTest, Formats) {
  const TSizeCase& c = GetParam();
  test::TLanguageGuard guard;
  setLanguage(c.aLang);
  EXPECT_EQ(formatSize(c.n, c.iDecimals, c.bLong), c.sExpected)
      << test::languageLabel(c.aLang) << " n=" << c.n << " decimals=" << c.iDecimals << " long=" << c.bLong;
}

// 1572864 is 1.5 * 1024 * 1024. Zero and negative sizes lose their decimals, while one byte keeps
// them. At 1018 the unit is already KB and the number is 1018 / 1024 = 0.994, hence 0,99; 1017 is
// the last value that stays in bytes. INT64_MAX is one less than 8 * 2^60 and rounds to 8.00.
INSTANTIATE_TEST_SUITE_P(
    Text, TSizeFormatTest,
    ::testing::Values(
        TSizeCase{DE, 1572864, 2, true, "1,50 Megabyte"}, TSizeCase{DE, 1572864, 2, false, "1,50 MB"},
        TSizeCase{DE, 0, 2, false, "0 Byte"}, TSizeCase{DE, 0, 2, true, "0 Byte"},
        TSizeCase{DE, -5, 2, true, "0 Byte"}, TSizeCase{DE, 1, 2, false, "1,00 Byte"},
        TSizeCase{DE, 1, 2, true, "1,00 Byte"}, TSizeCase{DE, 1024, 2, false, "1,00 KB"},
        // 1/1024 in the exponent moves values just below a unit up to it.
        TSizeCase{DE, 1017, 0, false, "1017 Byte"}, TSizeCase{DE, 1018, 2, false, "0,99 KB"},
        TSizeCase{DE, 1023, 2, true, "1,00 Kilobyte"}, TSizeCase{DE, int64_t(1) << 40, 1, true, "1,0 Terabyte"},
        TSizeCase{DE, 1536, -3, false, "2 KB"},  // negative decimals count as none
        TSizeCase{EN, 1536, 1, false, "1.5 KB"}, TSizeCase{EN, 1572864, 2, true, "1.50 Megabyte"},
        TSizeCase{EN, INT64_MAX, 2, true, "8.00 Exabyte"}, TSizeCase{EN, 0, 0, true, "0 Byte"},
        TSizeCase{FR, 1572864, 2, true, "1,50 Mégaoctet"}, TSizeCase{FR, 1572864, 2, false, "1,50 Mo"},
        TSizeCase{FR, 1024, 0, true, "1 Kilooctet"}, TSizeCase{FR, 1, 0, true, "1 Octet"},
        TSizeCase{FR, 0, 2, false, "0 Octet"}),
    [](const auto& info) {
      // The flag has to be part of the name, because some rows differ in nothing else and
      // GoogleTest refuses duplicates. Signs are spelled out: -3 decimals gives DecimalsMinus3.
      const TSizeCase& c = info.param;
      return std::string(test::languageLabel(c.aLang)) + "_" + test::numberName(c.n) + "_Decimals" +
             test::numberName(c.iDecimals) + (c.bLong ? "_Long" : "_Short");
    });

TEST(CountFormat, GroupsThousandsByLanguage) {
  test::TLanguageGuard guard;
  struct TCase {
    TLanguageList aLang;
    int64_t n;
    const char* sExpected;
  };
  for (const TCase& c : {TCase{DE, 0, "0"}, TCase{DE, 999, "999"}, TCase{DE, 1234, "1.234"},
                         TCase{DE, 1234567, "1.234.567"}, TCase{DE, -1234567, "-1.234.567"},
                         TCase{DE, INT64_MIN, "-9.223.372.036.854.775.808"}, TCase{EN, 1234, "1,234"},
                         TCase{EN, 100000, "100,000"}, TCase{FR, 1234, "1\u00A0234"},
                         TCase{FR, -1000000, "-1\u00A0000\u00A0000"}}) {
    setLanguage(c.aLang);
    EXPECT_EQ(formatCount(c.n), c.sExpected) << test::languageLabel(c.aLang) << " " << c.n;
  }
}

struct TDurationCase {
  TLanguageList aLang;
  int64_t iSecs;
  bool bFull;
  const char* sExpected;
};

class TDurationFormatTest : public ::testing::TestWithParam<TDurationCase> {};

TEST_P(TDurationFormatTest, Formats) {
  const TDurationCase& c = GetParam();
  test::TLanguageGuard guard;
  setLanguage(c.aLang);
  EXPECT_EQ(formatDuration(c.iSecs, c.bFull), c.sExpected)
      << test::languageLabel(c.aLang) << " secs=" << c.iSecs << " full=" << c.bFull;
}

// The full form leaves out middle units that are zero but ends with the seconds even at 0: 2 *
// 86400 + 7200 gives days, hours and "0 Sekunden" without minutes. 3725 is 3600 + 2 * 60 + 5; the
// short form keeps only the hour there, yet 86400 + 300 keeps its five minutes. Negative input
// counts as 0, and 299 is the last value whose short form still shows seconds.
INSTANTIATE_TEST_SUITE_P(
    Text, TDurationFormatTest,
    ::testing::Values(
        TDurationCase{DE, 0, false, "0 Sekunden"}, TDurationCase{DE, 1, false, "1 Sekunde"},
        TDurationCase{DE, -5, true, "0 Sekunden"}, TDurationCase{DE, 61, false, "1 Minute und 1 Sekunde"},
        TDurationCase{DE, 299, false, "4 Minuten und 59 Sekunden"},
        // From 300 seconds on the short form drops the seconds.
        TDurationCase{DE, 300, false, "5 Minuten"}, TDurationCase{DE, 301, true, "5 Minuten und 1 Sekunde"},
        TDurationCase{DE, 3725, false, "1 Stunde"},
        TDurationCase{DE, 3725, true, "1 Stunde 2 Minuten und 5 Sekunden"},
        TDurationCase{DE, 3600, true, "1 Stunde und 0 Sekunden"},
        TDurationCase{DE, 90061, true, "1 Tag 1 Stunde 1 Minute und 1 Sekunde"},
        TDurationCase{DE, 90061, false, "1 Tag"}, TDurationCase{DE, 86400 + 300, false, "1 Tag und 5 Minuten"},
        TDurationCase{DE, 2 * 86400 + 7200, true, "2 Tage 2 Stunden und 0 Sekunden"},
        TDurationCase{DE, 2 * 86400, false, "2 Tage"},
        TDurationCase{EN, 3725, true, "1 hour 2 minutes and 5 seconds"},
        TDurationCase{EN, 1, true, "1 second"}, TDurationCase{EN, 86400 + 300, false, "1 day and 5 minutes"},
        TDurationCase{FR, 61, false, "1 minute et 1 seconde"}, TDurationCase{FR, 7200, false, "2 heures"},
        TDurationCase{FR, 3 * 86400 + 1, true, "3 jours et 1 seconde"}),
    [](const auto& info) {
      // The name tells both forms of one duration apart: 3725 appears as 3725s_Short and
      // 3725s_Full.
      const TDurationCase& c = info.param;
      return std::string(test::languageLabel(c.aLang)) + "_" + test::numberName(c.iSecs) + "s" +
             (c.bFull ? "_Full" : "_Short");
    });

TEST(DateFormat, ShortLongAndTimeByLanguage) {
  test::TLanguageGuard guard;
  struct TCase {
    TLanguageList aLang;
    const char* sDateTime;
    const char* sLongDate;
  };
  for (const TCase& c : {TCase{DE, "12.12.2026 08:10:05", "Samstag, 12. Dezember 2026"},
                         TCase{EN, "12/12/2026 08:10:05", "Saturday, December 12, 2026"},
                         TCase{FR, "12/12/2026 08:10:05", "samedi 12 décembre 2026"}}) {
    setLanguage(c.aLang);
    EXPECT_EQ(formatDateTime(kSaturday), c.sDateTime) << test::languageLabel(c.aLang);
    EXPECT_EQ(formatLongDate(kSaturday), c.sLongDate) << test::languageLabel(c.aLang);
  }
  setLanguage(DE);
  EXPECT_EQ(formatShortDate(kSaturday), "12.12.2026");
  EXPECT_EQ(formatLongTime(kSaturday), "08:10:05");
  // Zero must give midnight of the first day on a machine in any zone, so no offset may be added.
  EXPECT_EQ(formatDateTime(0), "01.01.1970 00:00:00");
  // Before 1970 the time of day still counts forward from midnight.
  EXPECT_EQ(formatDateTime(-1), "31.12.1969 23:59:59");
  EXPECT_EQ(formatLongTime(12 * 3600), "12:00:00");  // a bare time of day
}

TEST(DateFormat, PatternTokens) {
  test::TLanguageGuard guard;
  setLanguage(DE);
  struct TCase {
    const char* sPattern;
    const char* sExpected;
  };
  // Letters count in either case, n stands for minutes as m is the month, and quoted text is
  // copied without its quotes. Runs of one letter choose the form: ddddd is the short date, t the
  // time without seconds, tt the time with them, c date and time. A run longer than the known hour
  // forms is split: hhh is hh and then h, so 08 and 8 give "088". Other characters such as [%]
  // pass through.
  for (const TCase& c : {TCase{"yyyy-mm-dd_hh-nn-ss", "2026-12-12_08-10-05"}, TCase{"d.m.yy h:n:s", "12.12.26 8:10:5"},
                         TCase{"ddd dddd", "Sa Samstag"}, TCase{"mmm mmmm", "Dez Dezember"},
                         TCase{"YYYY", "2026"}, TCase{"'dd mm' dd", "dd mm 12"}, TCase{"ddddd", "12.12.2026"},
                         TCase{"tt", "08:10:05"}, TCase{"t", "08:10"}, TCase{"c", "12.12.2026 08:10:05"},
                         TCase{"[%]", "[%]"}, TCase{"hhh", "088"}}) {
    EXPECT_EQ(formatDateTimePattern(c.sPattern, kSaturday), c.sExpected) << c.sPattern;
  }
  setLanguage(FR);
  // The French short month brings its own full stop, while the short weekday has none.
  EXPECT_EQ(formatDateTimePattern("ddd d mmm", kSaturday), "sam 12 déc.");
  setLanguage(EN);
  // One day later is Sunday, the 13th; the comma and blank are copied from the pattern.
  EXPECT_EQ(formatDateTimePattern("dddd, mmmm", kSaturday + 86400), "Sunday, December");
}

TEST(DateFormat, LogTimeStampIsShortDateAndLongTimeOfNow) {
  test::TLanguageGuard guard;
  setLanguage(DE);
  // The current time is not known to the test, so only the shape is checked. regex_match has to
  // cover the whole text, so extra characters before or after it fail too.
  EXPECT_TRUE(std::regex_match(formatLogTimeStamp(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")))
      << formatLogTimeStamp();
  setLanguage(EN);
  EXPECT_TRUE(std::regex_match(formatLogTimeStamp(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
      << formatLogTimeStamp();
}

TEST(TimeParse, LongTime) {
  struct TCase {
    const char* sText;
    std::optional<int> aExpected;
  };
  // 07:05:03 is 7 * 3600 + 5 * 60 + 3 = 25503. Outer blanks and single digits are accepted and the
  // seconds may be missing, but hours alone are not enough. 23:59:59 is the upper limit: 24 hours,
  // 60 minutes or 60 seconds give nullopt instead of rolling over, as do a sign, an empty field
  // and a fourth field.
  for (const TCase& c : {TCase{"12:00:00", 43200}, TCase{" 07:05:03 ", 25503}, TCase{"23:59:59", 86399},
                         TCase{"0:0:0", 0}, TCase{"1:2:3", 3723}, TCase{"12:00", 43200},
                         TCase{"24:00:00", std::nullopt}, TCase{"12:60:00", std::nullopt},
                         TCase{"12:00:60", std::nullopt}, TCase{"12:00:00:00", std::nullopt},
                         TCase{"12", std::nullopt}, TCase{"", std::nullopt}, TCase{"-1:00:00", std::nullopt},
                         TCase{"12::00", std::nullopt}, TCase{"ab:cd:ef", std::nullopt},
                         TCase{"120:00:00", std::nullopt}}) {
    EXPECT_EQ(parseLongTime(c.sText), c.aExpected) << '"' << c.sText << '"';
  }
}

// Qt sets the C locale from the environment; a German LC_NUMERIC must not
// turn English sizes into "1,50".
TEST(NumberFormat, IgnoresTheCLocale) {
  const char* aCandidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  // Copied into a string, because the buffer setlocale returns may be overwritten by the next
  // call.
  std::string sSaved = std::setlocale(LC_NUMERIC, nullptr);
  bool bSet = false;
  // The first installed locale wins. A failed setlocale changes nothing, so the skip below has
  // nothing to restore.
  for (const char* name : aCandidates)
    if (std::setlocale(LC_NUMERIC, name)) {
      bSet = true;
      break;
    }
  if (!bSet) GTEST_SKIP() << "no German or French locale installed";
  test::TLanguageGuard guard;
  setLanguage(EN);
  // Both texts are made while the foreign locale is active; it is put back before the comparisons,
  // so later tests do not inherit it.
  const std::string sSize = formatSize(1572864, 2, false), sFloat = formatFloat(2.26, 1);
  std::setlocale(LC_NUMERIC, sSaved.c_str());
  EXPECT_EQ(sSize, "1.50 MB");
  EXPECT_EQ(sFloat, "2.3");
}

TEST(NumberFormat, FloatUsesLanguageSeparatorAndNoNegativeZero) {
  test::TLanguageGuard guard;
  setLanguage(DE);
  EXPECT_EQ(formatFloat(12.346, 2), "12,35");
  // The value rounds to zero and must lose its minus sign, while -1.5 below keeps it.
  EXPECT_EQ(formatFloat(-0.001, 2), "0,00");
  EXPECT_EQ(formatFloat(-1.5, 1), "-1,5");
  EXPECT_EQ(formatFloat(1e300 * 1e300, 1), "0,0");  // infinity never reaches a display as "inf"
  setLanguage(EN);
  EXPECT_EQ(formatFloat(12.346, 2), "12.35");
}

}  // namespace
