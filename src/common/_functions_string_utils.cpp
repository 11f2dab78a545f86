/*
 * Works on byte strings that may or may not be valid UTF-8. The validity check decides the path:
 * valid text is folded, counted and cut by code point, while other text falls back to ASCII
 * folding and single bytes. The caseless comparisons all go through the folded key, and the
 * integer parsers trim first and then demand that the whole rest is a number. The functions share
 * no state.
 */
#include "common/_functions_string_utils.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vorsa {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

void trimInPlace(std::string& s, size_t iFrom) {
  iFrom = std::min(iFrom, s.size());
  size_t e = s.size();
  while (e > iFrom && isBlank(s[e - 1])) --e;
  // The tail is cut first, so the erase at the front has fewer bytes to move.
  s.resize(e);
  size_t b = iFrom;
  while (b < s.size() && isBlank(s[b])) ++b;
  if (b > iFrom) s.erase(iFrom, b - iFrom);
}

std::string toLowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

bool isValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) { ++i; continue; }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut off by the end of the text is invalid; this check also keeps p[i + k] in
    // bounds.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Each code point must use its shortest form, so C0 80, which decodes to 0 in two bytes, is
    // refused. Surrogates such as ED A0 80 (0xD800) and values above 0x10FFFF are refused too.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string foldCase(std::string_view s) {
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Invalid UTF-8 must not reach QString, which would turn different bad bytes into the same
  // replacement character and make different names equal.
  if (ascii || !isValidUtf8(s)) return toLowerAscii(s);
  return QString::fromUtf8(s.data(), qsizetype(s.size())).toCaseFolded().toUtf8().toStdString();
}

bool sameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && a == b) return true;
  return foldCase(a) == foldCase(b);
}

bool lessTextNoCase(std::string_view a, std::string_view b) {
  const std::string fa = foldCase(a), fb = foldCase(b);
  if (fa != fb) return fa < fb;
  return a < b;  // a stable tie-break keeps the order total
}

bool containsTextNoCase(std::string_view haystack, std::string_view needle) {
  return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
}

int charCount(std::string_view s) {
  if (!isValidUtf8(s)) return int(s.size());
  int n = 0;
  // Continuation bytes have the form 10xxxxxx; counting the others counts one byte per code point.
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string leftChars(std::string_view s, int count) {
  if (count <= 0) return {};
  if (!isValidUtf8(s)) return std::string(s.substr(0, std::min<size_t>(s.size(), size_t(count))));
  int seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // The cut falls just before the first byte of character count + 1, so no character is split.
      // In "aéb" with count 2, "b" starts at byte 3 and the first 3 bytes are returned.
      if (seen == count) return std::string(s.substr(0, i));
      ++seen;
    }
  }
  return std::string(s);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty search text matches at every position, so the loop would not end.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Continuing behind the inserted text keeps it from being searched again: replacing "a" with
    // "aa" ends after one pass.
    pos += to.size();
  }
  return s;
}

std::vector<std::string> splitString(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      // The rest after the last separator is a part even when empty: "a," gives "a" and "", and an
      // empty text gives one empty part.
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string joinStrings(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

std::optional<int64_t> parseInt64(std::string_view s) {
  const std::string t = trim(s);
  if (t.empty()) return std::nullopt;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (*b == '+') ++b;
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(b, e, v);
  // An overflow sets ec, and a leftover such as the "x" of "12x" leaves ptr before e; both give no
  // value.
  if (ec != std::errc() || ptr != e) return std::nullopt;
  return v;
}

std::optional<int> parseInt(std::string_view s) {
  auto v = parseInt64(s);
  // The range is checked before the cast, so 3000000000 gives no value instead of a wrapped one.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return int(*v);
}

std::string escapeForLog(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0, n = s.size();
  char buf[8];
  while (i < n) {
    // Printable ASCII goes over in one piece: nearly every log line is only that.
    size_t j = i;
    while (j < n && p[j] >= 0x20 && p[j] < 0x7F) ++j;
    if (j > i) {
      r.append(s.substr(i, j - i));
      i = j;
      if (i == n) break;
    }
    unsigned char c = p[i];
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
      ++i;
      continue;
    }
    if (c < 0x80) { r += char(c); ++i; continue; }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Just this one sequence is checked, so a bad byte costs only itself: C3 followed by "("
    // becomes "\xC3(".
    if (len && i + len <= n && isValidUtf8(s.substr(i, len))) {
      r.append(s.substr(i, len));
      i += len;
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      r += buf;
      ++i;
    }
  }
  return r;
}

std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string r;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char c = pattern[i + 1];
      if (c == '%') {
        r += '%';
        ++i;
        continue;
      }
      // A placeholder without an argument left stays as written: "%s of %d" with the single
      // argument "3" gives "3 of %d". Inserted arguments are not scanned for placeholders.
      if ((c == 's' || c == 'd') && next != args.end()) {
        r += *next++;
        ++i;
        continue;
      }
    }
    r += pattern[i];
  }
  return r;
}

QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string fromQString(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace vorsa
