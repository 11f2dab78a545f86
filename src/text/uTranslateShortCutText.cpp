/*
 * Turns a stored shortcut number into the caption shown for it. shortCutToTextIn() picks one of
 * two constant name tables by language, has keyName() name the low byte, and puts the modifier
 * prefixes in front; shortCutToText() does the same for the current language. Nothing is kept
 * between calls.
 */
#include "text/uTranslateShortCutText.h"

#include <array>

namespace vorsa {

namespace {

// The named keys, then the Alt, Ctrl and Shift prefixes.
struct TShortCutNames {
  const char* sBackspace;
  const char* sTab;
  const char* sEnter;
  const char* sEscape;
  const char* sSpace;
  const char* sPageUp;
  const char* sPageDown;
  const char* sEnd;
  const char* sHome;
  const char* sLeft;
  const char* sUp;
  const char* sRight;
  const char* sDown;
  const char* sInsert;
  const char* sDelete;
  const char* sAlt;
  const char* sCtrl;
  const char* sShift;
};

// Both tables are filled by position, so a string's place decides which key it names: a field
// added or moved in TShortCutNames needs the same change here and in the English table.
constexpr TShortCutNames kGermanNames{"MyBackspace", "Tab", "Enter", "Esc", "Leertaste", "BildAuf", "BildAb",
                                      "Ende", "Home", "Links", "Oben", "Rechts", "Unten", "Einfügen",
                                      "Entfernen", "Alt+", "STRG+", "Shift+"};
constexpr TShortCutNames kEnglishNames{"MyBackspace", "Tab", "Enter", "Esc", "Space", "PgUp", "PgDn",
                                       "End", "Home", "Left", "Up", "Right", "Down", "Insert",
                                       "Del", "Alt+", "Ctrl+", "Shift+"};

std::string keyName(int iKey, const TShortCutNames& names) {
  switch (iKey) {
    case vkBack: return names.sBackspace;
    case vkTab: return names.sTab;
    case vkReturn: return names.sEnter;
    case vkEscape: return names.sEscape;
    case vkSpace: return names.sSpace;
    case vkPrior: return names.sPageUp;
    case vkNext: return names.sPageDown;
    case vkEnd: return names.sEnd;
    case vkHome: return names.sHome;
    case vkLeft: return names.sLeft;
    case vkUp: return names.sUp;
    case vkRight: return names.sRight;
    case vkDown: return names.sDown;
    case vkInsert: return names.sInsert;
    case vkDelete: return names.sDelete;
    // The keypad's operators, named as the keypad labels them.
    case vkMultiply: return "Num *";
    case vkAdd: return "Num +";
    case vkSubtract: return "Num -";
    case vkDivide: return "Num /";
  }
  // Windows gives digits and letters their ASCII codes, so the code itself is the caption: 0x41
  // becomes "A".
  if ((iKey >= vk0 && iKey <= vk9) || (iKey >= vkA && iKey <= vkZ)) return std::string(1, char(iKey));
  if (iKey >= vkNumpad0 && iKey <= vkNumpad9) return std::string(1, char('0' + iKey - vkNumpad0));
  // 0x7B - 0x70 + 1 = 12, so that code gives "F12".
  if (iKey >= vkF1 && iKey <= vkF24) return "F" + std::to_string(iKey - vkF1 + 1);
  return {};
}

}  // namespace

// 0xC070 has the Ctrl and Alt bits set and 0x70 as its key: "STRG+Alt+F1" for DE, "Ctrl+Alt+F1"
// otherwise.
std::string shortCutToTextIn(int iShortCut, TLanguageList aLanguage) {
  const TShortCutNames& names = aLanguage == DE ? kGermanNames : kEnglishNames;
  const std::string sKey = keyName(iShortCut & 0xFF, names);
  // Checked before the prefixes go on, or a key without a name would leave a caption of bare
  // modifiers such as "Ctrl+".
  if (sKey.empty()) return {};
  std::string r;
  if (iShortCut & kShortCutShift) r += names.sShift;
  if (iShortCut & kShortCutCtrl) r += names.sCtrl;
  if (iShortCut & kShortCutAlt) r += names.sAlt;
  return r + sKey;
}

std::string shortCutToText(int iShortCut) { return shortCutToTextIn(iShortCut, currentLanguage()); }

}  // namespace vorsa
