#include "support/uTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/_global_vars.h"
#include "platform/_functions_files.h"

namespace vorsa::test {

namespace {
// POSIX removal: QTemporaryDir cannot remove names that are not valid UTF-8.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string hexOf(uint32_t u) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[u % 16]);
    u /= 16;
  } while (u != 0);
  return s.size() % 2 ? "0" + s : s;
}

const char* punctuationName(unsigned char c) {
  switch (c) {
    case ' ': return "Space";
    case '\t': return "Tab";
    case '\r': return "CR";
    case '\n': return "LF";
    case '!': return "Bang";
    case '"': return "Quote";
    case '#': return "Hash";
    case '$': return "Dollar";
    case '%': return "Percent";
    case '&': return "Amp";
    case '\'': return "Apostrophe";
    case '(': return "LParen";
    case ')': return "RParen";
    case '*': return "Star";
    case '+': return "Plus";
    case ',': return "Comma";
    case '-': return "Dash";
    case '.': return "Dot";
    case '/': return "Slash";
    case ':': return "Colon";
    case ';': return "Semicolon";
    case '<': return "Less";
    case '=': return "Equals";
    case '>': return "Greater";
    case '?': return "Question";
    case '@': return "At";
    case '[': return "LBracket";
    case '\\': return "Backslash";
    case ']': return "RBracket";
    case '^': return "Caret";
    case '_': return "Underscore";
    case '`': return "Backtick";
    case '{': return "LBrace";
    case '|': return "Pipe";
    case '}': return "RBrace";
    case '~': return "Tilde";
    default: return nullptr;
  }
}

// Letters the tables use, in ASCII; nullptr for anything else.
const char* letterName(char32_t u) {
  switch (u) {
    case U'\u00C4': return "Ae";
    case U'\u00D6': return "Oe";
    case U'\u00DC': return "Ue";
    case U'\u00E4': return "ae";
    case U'\u00F6': return "oe";
    case U'\u00FC': return "ue";
    case U'\u00DF': return "ss";
    case U'\u00E0': return "a";
    case U'\u00E7': return "c";
    case U'\u00C9': return "E";
    case U'\u00E8':
    case U'\u00E9':
    case U'\u00EA': return "e";
    default: return nullptr;
  }
}

std::string symbolName(char32_t u) {
  switch (u) {
    case U'\u00A0': return "Nbsp";
    case U'\u00A7': return "Section";
    case U'\u00B0': return "Degree";
    case U'\u00B5':
    case U'\u03BC': return "Micro";
    case U'\u20AC': return "Euro";
    default: return "U" + hexOf(uint32_t(u));
  }
}

// One UTF-8 sequence at s[i]: its length, or 0 when the bytes are not UTF-8.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& u) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) n = 0;
  if (n == 0 || i + n > s.size()) return 0;
  u = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    u = (u << 6) | (b(i + k) & 0x3F);
  }
  const bool bOverlong = (n == 3 && u < 0x800) || (n == 4 && u < 0x10000);
  return bOverlong || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF) ? 0 : n;
}

enum TNamePieceKind { npLetters, npPunctuation, npSymbol };
struct TNamePiece {
  TNamePieceKind aKind;
  std::string sText;
};

// Splits text into runs of letters and digits, ASCII punctuation and other signs,
// each written in ASCII. Bytes that are not UTF-8 become x<hex>.
std::vector<TNamePiece> namePieces(std::string_view sText) {
  std::vector<TNamePiece> pieces;
  const auto add = [&](TNamePieceKind aKind, const std::string& s) {
    if (aKind == npLetters && !pieces.empty() && pieces.back().aKind == npLetters)
      pieces.back().sText += s;
    else
      pieces.push_back({aKind, s});
  };
  for (size_t i = 0; i < sText.size();) {
    const unsigned char c = static_cast<unsigned char>(sText[i]);
    if (c < 0x80) {
      if (isAsciiAlnum(char(c)))
        add(npLetters, std::string(1, char(c)));
      else if (const char* sName = punctuationName(c))
        add(npPunctuation, sName);
      else
        add(npSymbol, "x" + hexOf(c));
      ++i;
      continue;
    }
    char32_t u = 0;
    const size_t n = decodeUtf8(sText, i, u);
    if (n == 0) {
      add(npSymbol, "x" + hexOf(c));
      ++i;
    } else {
      if (const char* sLetters = letterName(u))
        add(npLetters, sLetters);
      else
        add(npSymbol, symbolName(u));
      i += n;
    }
  }
  return pieces;
}
}  // namespace

std::string caseName(std::string_view sText) {
  std::string sOut;
  std::vector<TNamePiece> pieces;
  for (TNamePiece& p : namePieces(sText)) {
    // An apostrophe does not end a word: "today's" -> Todays.
    if (p.aKind == npPunctuation && p.sText == "Apostrophe") continue;
    if (p.aKind == npLetters && !pieces.empty() && pieces.back().aKind == npLetters)
      pieces.back().sText += p.sText;
    else
      pieces.push_back(std::move(p));
  }
  for (const TNamePiece& p : pieces) {
    if (p.aKind == npPunctuation) continue;
    if (!sOut.empty() && isAsciiDigit(sOut.back()) && isAsciiDigit(p.sText.front())) sOut += '_';
    sOut += upper(p.sText.front());
    sOut += p.sText.substr(1);
  }
  return sOut.empty() ? "Empty" : sOut;
}

std::string spelledName(std::string_view sText) {
  std::string sOut;
  bool bAfterMark = false;
  for (const TNamePiece& p : namePieces(sText)) {
    if (p.aKind == npLetters && bAfterMark)
      sOut += upper(p.sText.front()) + p.sText.substr(1);
    else
      sOut += p.sText;
    bAfterMark = p.aKind != npLetters;
  }
  return sOut.empty() ? "Empty" : sOut;
}

std::string numberName(int64_t i) {
  const std::string s = std::to_string(i);
  return i < 0 ? "Minus" + s.substr(1) : s;
}

TTempDir::TTempDir() : FsPath(FaDir.path().toStdString()) {}

TTempDir::~TTempDir() {
  if (!FsPath.empty()) ::nftw(FsPath.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

void TTempDir::write(const std::string& sName, const std::string& sContent) const {
  std::ofstream f(file(sName), std::ios::binary);
  f << sContent;
}

std::string TTempDir::read(const std::string& sName) const {
  std::ifstream f(file(sName), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string runUnprivileged(const std::function<std::string()>& fn) {
  if (::geteuid() != 0) return fn();
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string s = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? fn() : "setuid failed";
    ssize_t w = ::write(fds[1], s.data(), s.size());
    (void)w;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string r;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return r;
}

int64_t cpuTimeMs() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int timingAllowance() {
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
  return 15;
#else
  return 1;
#endif
}

void TDataDirTest::SetUp() {
  FsDataDir = FaTemp.path() + "/data";
  ensureDirectory(FsDataDir);
  setDataDirectory(FsDataDir);
  ensureDirectory(FaTemp.path() + "/runtime");
  setenv("XDG_RUNTIME_DIR", (FaTemp.path() + "/runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (FaTemp.path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (FaTemp.path() + "/share").c_str(), 1);
}

void TDataDirTest::TearDown() { setDataDirectory(""); }

}  // namespace vorsa::test
