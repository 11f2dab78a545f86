// The names the test tables give their cases: GoogleTest takes only ASCII
// letters, digits and '_', and a table's rows must not collide.
#include <gtest/gtest.h>

#include <string>

#include "support/uTestSupport.h"

using namespace vorsa;

namespace {

// Compares with the ASCII ranges directly, because isalnum depends on the locale and must not be
// given a negative char.
bool isValidCaseName(const std::string& s) {
  // The loop below would accept an empty name, as it finds no bad character in it.
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
  return true;
}

// caseName drops most marks but keeps digit groups apart, so 10:00:00 becomes 10_00_00.
// spelledName writes marks and blanks out as words, so "/a/./b" and "/a/b" stay different.
// INT64_MIN is included because its positive value does not fit in int64_t.
TEST(TestCaseNames, WordsSpelledMarksAndNumbers) {
  struct TCase {
    std::string sName;
    std::string sExpected;
  } cases[] = {
      {test::caseName("daily, run before today's time"), "DailyRunBeforeTodaysTime"},
      {test::caseName("minutes 15 at 10:00:00"), "Minutes15At10_00_00"},
      {test::caseName("mask with date and computer (16 chars)"), "MaskWithDateAndComputer16Chars"},
      {test::caseName("Shift+Ctrl+F5"), "ShiftCtrlF5"},
      {test::caseName("B\xC3\xBCro"), "Buero"},
      {test::caseName(" ,; "), "Empty"},
      {test::spelledName(""), "Empty"},
      {test::spelledName("   "), "SpaceSpaceSpace"},
      {test::spelledName("/a/./b"), "SlashASlashDotSlashB"},
      {test::spelledName(" /home/u/ "), "SpaceSlashHomeSlashUSlashSpace"},
      {test::spelledName("Preis 5\xE2\x82\xAC"), "PreisSpace5Euro"},
      {test::spelledName("a\xC3\x84" "c"), "aAec"},
      {test::spelledName("Caf\xE9"), "CafxE9"},         // not UTF-8: the byte in hex
      {test::spelledName("\xE2\x82" "x"), "xE2x82X"},   // a cut sequence too
      {test::spelledName("\x01\x7F"), "x01x7F"},
      {test::spelledName("\xF0\x9F\x98\x80"), "U01F600"},
      {test::numberName(-5), "Minus5"},
      {test::numberName(INT64_MIN), "Minus9223372036854775808"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.sName, c.sExpected);
    EXPECT_TRUE(isValidCaseName(c.sName)) << c.sName;
  }
}

TEST(TestCaseNames, EveryByteGivesAValidName) {
  // The counter is an int because an unsigned char would wrap to 0 before reaching 256.
  for (int b = 0; b < 256; ++b) {
    // Built by count, so byte 0 gives a string of one character and not an empty one.
    const std::string s(1, char(b));
    EXPECT_TRUE(isValidCaseName(test::caseName(s))) << b;
    EXPECT_TRUE(isValidCaseName(test::spelledName(s))) << b;
  }
}

}  // namespace
