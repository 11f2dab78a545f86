// Menu shortcut captions in the current language: the key names of the
// German table for DE, of the English table for EN and FR.
#pragma once

#include <cstdint>
#include <string>

#include "text/language.h"

namespace vorsa {

// A shortcut: the virtual key code in the low byte (Windows numbering, which
// the stored shortcuts use), plus modifier bits.
constexpr int kShortCutShift = 0x2000;
constexpr int kShortCutCtrl = 0x4000;
constexpr int kShortCutAlt = 0x8000;

enum TVirtualKey : int {
  vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkEscape = 0x1B, vkSpace = 0x20,
  vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23, vkHome = 0x24,
  vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28,
  vkInsert = 0x2D, vkDelete = 0x2E,
  vk0 = 0x30, vk9 = 0x39, vkA = 0x41, vkZ = 0x5A,
  vkNumpad0 = 0x60, vkNumpad9 = 0x69,
  vkMultiply = 0x6A, vkAdd = 0x6B, vkSubtract = 0x6D, vkDivide = 0x6F,
  vkF1 = 0x70, vkF24 = 0x87,
};

// The caption of a shortcut, modifiers first in the order Shift, Ctrl, Alt
// ("Shift+STRG+L"). A key without a name gives an empty caption, and so does
// a shortcut without a key.
std::string shortCutToText(int iShortCut);
std::string shortCutToTextIn(int iShortCut, TLanguageList aLanguage);

}  // namespace vorsa
