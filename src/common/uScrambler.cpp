#include "common/uScrambler.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"

namespace vorsa {

namespace {
constexpr std::string_view kCharSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

void rotateRight(std::string& k) { std::rotate(k.rbegin(), k.rbegin() + 1, k.rend()); }

std::mt19937& rng() {
  thread_local std::mt19937 gen{std::random_device{}()};
  return gen;
}

int randomBetween(int lo, int hi) {  // inclusive; lo > hi gives lo
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi)(rng());
}

// A block of distinct noise characters. The noise set has 48 characters, so a
// block is capped there: drawing more distinct ones could never finish.
std::string noiseBlock(const std::string& noise, int length) {
  std::string pool = noise;
  std::shuffle(pool.begin(), pool.end(), rng());
  return pool.substr(0, size_t(std::clamp(length, 0, int(pool.size()))));
}
}  // namespace

bool isValidScramblerKey(std::string_view sKey) {
  if (sKey.size() != 16) return false;
  for (size_t i = 0; i < sKey.size(); ++i) {
    if (kCharSet.find(sKey[i]) == std::string_view::npos) return false;
    if (sKey.find(sKey[i], i + 1) != std::string_view::npos) return false;
  }
  return true;
}

namespace {
// Scrambles one code (0..255) per entry.
TScrambleResult scrambleCodes(const std::vector<unsigned>& codes, int iMin, int iMax, std::string_view sKey) {
  TScrambleResult r;
  if (iMin > iMax) std::swap(iMin, iMax);
  // Both bounds into 0..100: an extreme value would overflow the +1/-1 below.
  iMin = std::clamp(iMin, 0, 100);
  iMax = std::clamp(iMax, 0, 100);
  std::string key(sKey), noise;
  for (char c : kCharSet)
    if (key.find(c) == std::string::npos) noise += c;

  std::string out = noiseBlock(noise, randomBetween(iMin + 1, iMax));
  for (unsigned c : codes) {
    out += key[c % 16];
    rotateRight(key);
    out += key[c / 16];
    rotateRight(key);
    out += noiseBlock(noise, randomBetween(iMin, iMax - 1));
  }
  r.bOk = true;
  r.sText = std::move(out);
  return r;
}

// The codes of a scrambled text, or nothing when it cannot be descrambled.
std::optional<std::vector<unsigned>> descrambleCodes(std::string_view sText, std::string_view sKey) {
  if (!isValidScramblerKey(sKey)) return std::nullopt;
  std::string key(sKey), kept;
  for (char c : sText)
    if (key.find(c) != std::string::npos) kept += c;
  if (kept.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned> codes;
  for (size_t i = 0; i < kept.size(); i += 2) {
    size_t a = key.find(kept[i]);
    rotateRight(key);
    size_t b = key.find(kept[i + 1]);
    rotateRight(key);
    if (a == std::string::npos || b == std::string::npos) return std::nullopt;
    codes.push_back(unsigned(a + 16 * b));
  }
  return codes;
}

// The checks both scramble forms make first; a result when they decide it.
std::optional<TScrambleResult> scrambleTrivially(std::string_view sText, std::string_view sKey) {
  TScrambleResult r;
  if (!isValidScramblerKey(sKey)) {
    r.sError = "The scrambler key is not valid (16 distinct characters of A-Z, a-z, 0-9, + and /).";
    return r;
  }
  if (trim(sText).empty()) {
    r.bOk = true;
    return r;
  }
  return std::nullopt;
}
}  // namespace

TScrambleResult scramble(std::string_view sText, int iMin, int iMax, std::string_view sKey) {
  if (auto r = scrambleTrivially(sText, sKey)) return *r;
  TScrambleResult r;
  if (!isValidUtf8(sText)) {
    r.sError = "The text is not valid UTF-8.";
    return r;
  }
  const QString text = toQString(sText);
  std::vector<unsigned> codes;
  for (char32_t cp : text.toUcs4()) {
    if (cp > 0xFF) {
      r.sError = "The text contains characters that cannot be stored (only Latin-1 characters are allowed).";
      return r;
    }
    codes.push_back(unsigned(cp));
  }
  return scrambleCodes(codes, iMin, iMax, sKey);
}

std::string descramble(std::string_view sText, std::string_view sKey) {
  const auto codes = descrambleCodes(sText, sKey);
  if (!codes) return std::string(kScrambleFailure);
  QString result;
  for (unsigned c : *codes) result += QChar(char16_t(c));
  return fromQString(result);
}

TScrambleResult scrambleUtf8Bytes(std::string_view sText, int iMin, int iMax, std::string_view sKey) {
  if (auto r = scrambleTrivially(sText, sKey)) return *r;
  std::vector<unsigned> codes;
  for (char c : sText) codes.push_back(static_cast<unsigned char>(c));
  return scrambleCodes(codes, iMin, iMax, sKey);
}

std::string descrambleUtf8Bytes(std::string_view sText, std::string_view sKey) {
  const auto codes = descrambleCodes(sText, sKey);
  if (!codes) return std::string(kScrambleFailure);
  // The format has no check of its own: a text read with another key gives
  // other codes. Control characters cannot have been typed, so they show it.
  const bool bControl = std::any_of(codes->begin(), codes->end(), [](unsigned c) { return c < 0x20 || c == 0x7F; });
  if (bControl) return std::string(kScrambleFailure);
  std::string bytes;
  for (unsigned c : *codes) bytes += char(c);
  if (isValidUtf8(bytes)) return bytes;
  // Not UTF-8: a text of the character form, whose codes are Latin-1 characters (none of them C1 controls).
  if (std::any_of(codes->begin(), codes->end(), [](unsigned c) { return c >= 0x80 && c < 0xA0; }))
    return std::string(kScrambleFailure);
  QString latin1;
  for (unsigned c : *codes) latin1 += QChar(char16_t(c));
  return fromQString(latin1);
}

std::string currentScramblerKey() {
  const std::string dir = dataDirectory();
  if (!dir.empty()) {
    TIniFile ini(joinPath(dir, "settings.dat"));
    std::string k = trim(ini.readString("settings", "scramblerkey"));
    if (!k.empty()) return k;
  }
  return std::string(kDefaultScramblerKey);
}

}  // namespace vorsa
