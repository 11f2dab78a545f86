// Byte-string helpers shared by every module. Paths and names stay std::string
// bytes (not necessarily UTF-8); only display code converts to QString.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

// Space, tab, CR, LF, VT and FF: what trim removes.
bool isBlank(char c);
std::string trim(std::string_view s);
// trim() on the string itself, without a second one; what comes before
// iFrom stays as it is.
void trimInPlace(std::string& s, size_t iFrom = 0);
std::string toLowerAscii(std::string_view s);

bool isValidUtf8(std::string_view s);

// Case-folded key: Unicode folding for valid UTF-8, ASCII folding otherwise.
// Comparing folded keys byte-wise gives one consistent order for mixed input.
std::string foldCase(std::string_view s);
bool sameTextNoCase(std::string_view a, std::string_view b);
bool lessTextNoCase(std::string_view a, std::string_view b);
bool containsTextNoCase(std::string_view haystack, std::string_view needle);

// Characters of a text: code points for valid UTF-8, else bytes.
int charCount(std::string_view s);
std::string leftChars(std::string_view s, int count);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
std::vector<std::string> splitString(std::string_view s, char sep);
std::string joinStrings(const std::vector<std::string>& parts, std::string_view sep);

// Whole-text integer parsing: surrounding blanks allowed, nothing else.
std::optional<int64_t> parseInt64(std::string_view s);
std::optional<int> parseInt(std::string_view s);

// Text for display and log lines: invalid UTF-8 bytes as \xNN and control
// characters escaped, so a file name never breaks a log line.
std::string escapeForLog(std::string_view s);

// Fills "%s" and "%d" placeholders in order with the given texts ("%%" is a
// percent sign). Never printf: patterns come from tables, values from outside.
std::string substitute(std::string_view pattern, std::initializer_list<std::string_view> args);

QString toQString(std::string_view s);
std::string fromQString(const QString& s);

}  // namespace vorsa
