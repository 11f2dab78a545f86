/*
 * Checks the captions that shortCutToTextIn builds from a key code and its modifier bits for a
 * given language, and that shortCutToText gives them in the current one. The captions run as one
 * parameterised test over a table of cases; only the last test switches the process-wide language,
 * under a guard.
 */
#include <gtest/gtest.h>

#include "support/uTestSupport.h"
#include "text/textTestSupport.h"
#include "text/uTranslateShortCutText.h"

using namespace vorsa;

namespace {

struct TShortCutCase {
  int iShortCut;
  TLanguageList aLang;
  const char* sExpected;
};

class TShortCutTextTest : public ::testing::TestWithParam<TShortCutCase> {};

TEST_P(TShortCutTextTest, Renders) {
  const TShortCutCase& c = GetParam();
  // The number is printed in hex on failure, so that the key in the low byte can be told from the
  // modifier bits above it.
  EXPECT_EQ(shortCutToTextIn(c.iShortCut, c.aLang), c.sExpected)
      << std::hex << c.iShortCut << " " << test::languageLabel(c.aLang);
}

constexpr int kCtrl = kShortCutCtrl, kShift = kShortCutShift, kAlt = kShortCutAlt;

// Letters and digits use their character code as the key. Function keys run on from vkF1, so vkF1
// + 3 is F4, and vkNumpad0 + 5 is the digit 5.
INSTANTIATE_TEST_SUITE_P(
    Text, TShortCutTextTest,
    ::testing::Values(
        // Modifiers always in the order Shift, Ctrl, Alt.
        TShortCutCase{kCtrl | kShift | 'L', DE, "Shift+STRG+L"}, TShortCutCase{kCtrl | kShift | 'L', EN, "Shift+Ctrl+L"},
        TShortCutCase{kCtrl | kShift | 'L', FR, "Shift+Ctrl+L"},
        TShortCutCase{kAlt | kCtrl | kShift | vkHome, EN, "Shift+Ctrl+Alt+Home"},
        TShortCutCase{kAlt | (vkF1 + 3), DE, "Alt+F4"}, TShortCutCase{vkF24, EN, "F24"},
        // French takes the English key names.
        TShortCutCase{vkDelete, DE, "Entfernen"}, TShortCutCase{vkDelete, FR, "Del"},
        TShortCutCase{kCtrl | vkDelete, FR, "Ctrl+Del"}, TShortCutCase{vkInsert, DE, "Einfügen"},
        TShortCutCase{vkSpace, DE, "Leertaste"}, TShortCutCase{vkSpace, FR, "Space"},
        TShortCutCase{vkPrior, DE, "BildAuf"}, TShortCutCase{vkNext, EN, "PgDn"},
        TShortCutCase{vkEnd, DE, "Ende"}, TShortCutCase{vkLeft, DE, "Links"}, TShortCutCase{vkDown, EN, "Down"},
        TShortCutCase{vkBack, DE, "MyBackspace"}, TShortCutCase{vkBack, EN, "MyBackspace"},
        TShortCutCase{vkReturn, DE, "Enter"}, TShortCutCase{vkEscape, FR, "Esc"}, TShortCutCase{vkTab, DE, "Tab"},
        TShortCutCase{kCtrl | '0', DE, "STRG+0"}, TShortCutCase{vkNumpad0 + 5, EN, "5"},
        TShortCutCase{kCtrl | vkAdd, EN, "Ctrl+Num +"},
        // Only the low byte is the key: higher bits other than the modifiers
        // do not leak into it.
        TShortCutCase{0x100 | 'A', DE, "A"},
        // No key, or a key without a name: no caption, not a lone prefix.
        TShortCutCase{0, DE, ""}, TShortCutCase{kCtrl, DE, ""}, TShortCutCase{kCtrl | kShift | 0xFF, EN, ""},
        TShortCutCase{kAlt | 0x07, FR, ""}),
    [](const auto& info) {
      // Names must be unique within the suite, so the language goes in front: Shift+Ctrl+L occurs
      // for both EN and FR. An empty caption is replaced by the number, which turns 0 in German
      // into DE_NoCaptionFor0.
      const TShortCutCase& c = info.param;
      return std::string(test::languageLabel(c.aLang)) + "_" +
             (*c.sExpected ? test::caseName(c.sExpected) : "NoCaptionFor" + std::to_string(c.iShortCut));
    });

TEST(ShortCutText, FollowsTheCurrentLanguage) {
  test::TLanguageGuard guard;
  setLanguage(DE);
  EXPECT_EQ(shortCutToText(kCtrl | 'S'), "STRG+S");
  setLanguage(EN);
  EXPECT_EQ(shortCutToText(kCtrl | 'S'), "Ctrl+S");
  setLanguage(FR);
  EXPECT_EQ(shortCutToText(kCtrl | vkDelete), "Ctrl+Del");
}

}  // namespace
