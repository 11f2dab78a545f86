#include <gtest/gtest.h>

#include <QString>

#include <climits>
#include <string>

#include "common/_functions_string_utils.h"
#include "common/uIniFile.h"
#include "common/uScrambler.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {

// Every character U+0000..U+00FF once, as UTF-8.
std::string allLatin1() {
  QString s;
  for (int c = 0; c < 256; ++c) s += QChar(char16_t(c));
  return fromQString(s);
}

bool onlyKeyAndNoise(const std::string& s) {
  const std::string set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
  return s.find_first_not_of(set) == std::string::npos;
}

struct TNoiseCase {
  int iMin, iMax;
};

}  // namespace

class TScramblerRoundTrip : public ::testing::TestWithParam<TNoiseCase> {};

TEST_P(TScramblerRoundTrip, EveryLatin1CharacterSurvives) {
  const TNoiseCase c = GetParam();
  const std::string text = allLatin1();
  for (std::string_view key : {kDefaultScramblerKey, std::string_view("/+zyxwvuABCD0123")}) {
    TScrambleResult r = scramble(text, c.iMin, c.iMax, key);
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_TRUE(onlyKeyAndNoise(r.sText));
    EXPECT_GE(r.sText.size(), 512u);  // two key characters per character at least
    EXPECT_EQ(descramble(r.sText, key), text) << c.iMin << ".." << c.iMax;
  }
}

// Includes the wrong way round, negative bounds and the cap of 100 (more than
// the 48 noise characters: a block must still end).
INSTANTIATE_TEST_SUITE_P(Scrambler, TScramblerRoundTrip,
                         ::testing::Values(TNoiseCase{0, 5}, TNoiseCase{0, 0}, TNoiseCase{5, 0}, TNoiseCase{-7, -2},
                                           TNoiseCase{10, 100}, TNoiseCase{100, 100}, TNoiseCase{300, 250},
                                           TNoiseCase{47, 49}, TNoiseCase{INT_MAX, INT_MAX},
                                           TNoiseCase{INT_MIN, INT_MIN}),
                         [](const auto& info) {
                           return "Noise" + test::numberName(info.param.iMin) + "To" + test::numberName(info.param.iMax);
                         });

TEST(Scrambler, ScrambledTextDiffersEachTimeAndHidesTheText) {
  const std::string text = "geheim-Passwort";
  TScrambleResult a = scramble(text, 0, 5), b = scramble(text, 0, 5);
  ASSERT_TRUE(a.bOk && b.bOk);
  EXPECT_EQ(a.sText.find("geheim"), std::string::npos);
  EXPECT_NE(a.sText, b.sText);  // leading noise is at least one character, drawn at random
  EXPECT_EQ(descramble(a.sText), text);
  EXPECT_EQ(descramble(b.sText), text);
}

TEST(Scrambler, CharacterAboveLatin1IsRefusedWithReason) {
  for (const char* text : {"Preis 5\xE2\x82\xAC", "\xF0\x9F\x98\x80", "abc\xC4\x80"}) {  // €, emoji, U+0100
    TScrambleResult r = scramble(text, 0, 5);
    EXPECT_FALSE(r.bOk) << text;
    EXPECT_TRUE(r.sText.empty());
    EXPECT_NE(r.sError.find("Latin-1"), std::string::npos) << r.sError;
  }
  // U+00FF is the last representable character.
  TScrambleResult ok = scramble("\xC3\xBF", 0, 5);
  ASSERT_TRUE(ok.bOk);
  EXPECT_EQ(descramble(ok.sText), "\xC3\xBF");
}

TEST(Scrambler, InvalidKeyFailsBothWays) {
  const TScrambleResult good = scramble("text", 0, 5);
  ASSERT_TRUE(good.bOk);
  const char* badKeys[] = {
      "Vq7Zr2Lx9Kp4Tm8",    // 15 characters
      "Vq7Zr2Lx9Kp4Tm8NX",  // 17
      "Vq7Zr2Lx9Kp4Tm8V",   // repeated V
      "Vq7Zr2Lx9Kp4Tm8-",   // "-" outside the set
      "",
  };
  for (const char* key : badKeys) {
    EXPECT_FALSE(isValidScramblerKey(key)) << key;
    TScrambleResult r = scramble("text", 0, 5, key);
    EXPECT_FALSE(r.bOk) << key;
    EXPECT_FALSE(r.sError.empty());
    EXPECT_EQ(descramble(good.sText, key), kScrambleFailure) << key;
  }
}

TEST(Scrambler, DescrambleIgnoresNoiseAndFailsOnOddPairs) {
  const std::string key(kDefaultScramblerKey);
  TScrambleResult r = scramble("AB", 0, 0, key);  // no noise between the pairs
  ASSERT_TRUE(r.bOk);
  std::string pairs;
  for (char c : r.sText)
    if (key.find(c) != std::string::npos) pairs += c;
  ASSERT_EQ(pairs.size(), 4u);
  // Characters outside the key, wherever they stand, change nothing.
  const std::string noisy = "abc" + pairs.substr(0, 1) + "-!" + pairs.substr(1, 2) + "\xC3\xA4 " + pairs.substr(3) + "...";
  EXPECT_EQ(descramble(noisy, key), "AB");
  // An odd number of key characters cannot be decoded.
  EXPECT_EQ(descramble(pairs.substr(0, 3), key), kScrambleFailure);
}

TEST(Scrambler, EmptyAndBlankTextsStayEmpty) {
  for (const char* text : {"", "   ", "\t"}) {
    TScrambleResult r = scramble(text, 0, 5);
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ(r.sText, "");
  }
  EXPECT_EQ(descramble(""), "");
  // Blanks inside a real text are kept.
  TScrambleResult r = scramble(" pass word ", 0, 5);
  ASSERT_TRUE(r.bOk);
  EXPECT_EQ(descramble(r.sText), " pass word ");
}

class TScramblerKeyFromSettings : public vorsa::test::TDataDirTest {};

TEST_F(TScramblerKeyFromSettings, SettingOverridesBuiltInKey) {
  EXPECT_EQ(currentScramblerKey(), kDefaultScramblerKey);  // no settings file yet
  TIniFile ini(FsDataDir + "/settings.dat");
  ini.writeString("settings", "scramblerkey", " abcdefghijklmnop ");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(currentScramblerKey(), "abcdefghijklmnop");
}

// The archive password is scrambled over its UTF-8 bytes: every character
// survives, and a text stored by the character form still reads back.
TEST(Scrambler, Utf8BytesFormKeepsAnyCharacterAndReadsTheCharacterForm) {
  const std::string key = "/+zyxwvuABCD0123";
  for (const char* text : {"Preis 5\xE2\x82\xAC", "\xF0\x9F\x98\x80 pw", "gr\xC3\xBC\xC3\x9F", "plain", "a,b|c"}) {
    TScrambleResult r = scrambleUtf8Bytes(text, 0, 5, key);
    ASSERT_TRUE(r.bOk) << r.sError;
    EXPECT_TRUE(onlyKeyAndNoise(r.sText));
    EXPECT_EQ(descrambleUtf8Bytes(r.sText, key), text);
    EXPECT_NE(descrambleUtf8Bytes(r.sText), text) << "another key reads something else";
  }
  // "grüß" scrambled as Latin-1 characters (the older form) is not UTF-8 as bytes: read as characters.
  TScrambleResult old = scramble("gr\xC3\xBC\xC3\x9F", 0, 5, key);
  ASSERT_TRUE(old.bOk);
  EXPECT_EQ(descrambleUtf8Bytes(old.sText, key), "gr\xC3\xBC\xC3\x9F");
  // ASCII is the same in both forms.
  EXPECT_EQ(descramble(scrambleUtf8Bytes("abc", 0, 5, key).sText, key), "abc");
  EXPECT_TRUE(scrambleUtf8Bytes("  ", 0, 5, key).sText.empty());
  EXPECT_EQ(descrambleUtf8Bytes("A", key), kScrambleFailure) << "an odd count of key characters";
  // Control characters cannot have been typed: what another key makes of a text.
  EXPECT_EQ(descrambleUtf8Bytes(scrambleUtf8Bytes("a\tb", 0, 5, key).sText, key), kScrambleFailure);
  EXPECT_EQ(descrambleUtf8Bytes(scramble("x\xC2\x85", 0, 5, key).sText, key), kScrambleFailure) << "a C1 control";
  int iRejected = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string pw = "Passwort-" + std::to_string(i);
    const std::string other = descrambleUtf8Bytes(scrambleUtf8Bytes(pw, 0, 5, key).sText, kDefaultScramblerKey);
    EXPECT_NE(other, pw);
    if (other == kScrambleFailure) ++iRejected;
  }
  EXPECT_GT(iRejected, 160) << "most texts read with another key are refused";
  EXPECT_FALSE(scrambleUtf8Bytes("x", 0, 5, "short").bOk);
}
