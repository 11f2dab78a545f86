// The credential scrambler that protects stored mail settings and archive
// passwords. It hides text from a casual look at the data files; it is not
// encryption. Texts are UTF-8; only characters U+0000..U+00FF are representable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorsa {

// The built-in key; the setting "scramblerkey" in section "settings" overrides it.
inline constexpr std::string_view kDefaultScramblerKey = "Vq7Zr2Lx9Kp4Tm8N";
// What a text that cannot be descrambled turns into.
inline constexpr std::string_view kScrambleFailure = "\x01";

bool isValidScramblerKey(std::string_view sKey);

struct TScrambleResult {
  bool bOk = false;
  std::string sText;   // the scrambled text when bOk
  std::string sError;  // why not, otherwise
};

// iMin/iMax: noise block lengths (the options dialog uses 0 and 5).
TScrambleResult scramble(std::string_view sText, int iMin, int iMax, std::string_view sKey = kDefaultScramblerKey);
// Returns kScrambleFailure when the text cannot be descrambled.
std::string descramble(std::string_view sText, std::string_view sKey = kDefaultScramblerKey);

// The same algorithm over the bytes of a UTF-8 text, so that any character
// can be kept (the archive password). An empty or blank text gives an empty
// result. Reading gives the bytes when they are UTF-8, else the codes taken as
// Latin-1 characters (a text stored by the character form); kScrambleFailure
// when the text cannot be descrambled or the result holds control characters
// (what another key makes of it, as far as it shows).
TScrambleResult scrambleUtf8Bytes(std::string_view sText, int iMin, int iMax,
                                  std::string_view sKey = kDefaultScramblerKey);
std::string descrambleUtf8Bytes(std::string_view sText, std::string_view sKey = kDefaultScramblerKey);

// The key in force: the "scramblerkey" setting of the data directory, else the built-in one.
std::string currentScramblerKey();

}  // namespace vorsa
