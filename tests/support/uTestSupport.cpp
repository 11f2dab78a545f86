/*
 * Gives tests throwaway folders, a child process without root's rights, CPU timing and readable
 * names for test cases. A TTempDir that others must enter is probed through runAsNobody, which
 * forks, calls dropRootRights in the child and carries a text back over a pipe; a leading "!"
 * marks a failure of the helper. The two text namers share namePieces and differ in how they treat
 * punctuation. TDataDirTest ties the data directory and the XDG variables to its own TTempDir, so
 * a derived fixture must call its SetUp before using those paths.
 */
#include "support/uTestSupport.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/_global_vars.h"
#include "platform/_functions_files.h"

namespace vorsa::test {

namespace {
// POSIX removal: QTemporaryDir cannot remove names that are not valid UTF-8.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Links are skipped because chmod follows them and could change a target outside the tree.
// Sockets, pipes and devices keep their mode. A failed chmod returns -1, which stops nftw and
// makes openTreeToOthers return false.
int openEntry(const char* path, const struct stat* st, int iFlag, struct FTW*) {
  if (iFlag == FTW_SL || iFlag == FTW_SLN) return 0;
  const mode_t mode = iFlag == FTW_D || iFlag == FTW_DNR ? 0755 : 0644;
  return S_ISDIR(st->st_mode) || S_ISREG(st->st_mode) ? ::chmod(path, mode) : 0;
}

std::string errnoText(const std::string& sWhat, int iErrno) { return sWhat + ": " + std::strerror(iErrno); }

void writeAll(int fd, const std::string& s) {
  // One write may take only part of the text, so the loop goes on from iDone, and an interrupted
  // call is repeated. Another error ends it, and the reader gets what was written so far.
  for (size_t iDone = 0; iDone < s.size();) {
    const ssize_t n = ::write(fd, s.data() + iDone, s.size() - iDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    iDone += size_t(n);
  }
}

// Plain ranges, because the <cctype> functions depend on the C locale and are undefined for
// negative char values, which bytes from 0x80 up become where char is signed.
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string hexOf(uint32_t u) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  // Testing at the end lets 0 yield a digit: 0 -> "00", 10 -> "0A", 0x20AC -> "20AC".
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
    // The micro sign and the Greek mu look alike and share a name, so two cases that differ only
    // there collide.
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
  // The lead byte sets the length. 0x80 to 0xC1 give 0: they are continuation bytes or could only
  // start an overlong pair. 0xF5 and above land in the three-byte branch here and are put back to
  // 0 by the next line.
  size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) n = 0;
  if (n == 0 || i + n > s.size()) return 0;
  // Keeps the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. E2 82 AC runs through 0x2 and 0x82 to 0x20AC.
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
  // Only letters merge: "Größe" ends up as the single piece "Groesse", while "--" stays two Dash
  // pieces. No piece is empty, which both namers rely on when they call front().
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
    // Skips one byte rather than the presumed sequence, so a valid character right after a broken
    // one is still read: C3 28 gives xC3 and LParen.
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
    // Joins the halves that the dropped apostrophe left as neighbours. Other punctuation stays in
    // the list so that it still parts words, and is skipped in the loop below.
    if (p.aKind == npLetters && !pieces.empty() && pieces.back().aKind == npLetters)
      pieces.back().sText += p.sText;
    else
      pieces.push_back(std::move(p));
  }
  for (const TNamePiece& p : pieces) {
    if (p.aKind == npPunctuation) continue;
    // Without the mark "1:23" and "12:3" would both read 123.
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
    // Letters are raised only after a mark, so the start keeps its case: "a b" -> aSpaceB, "A b"
    // -> ASpaceB.
    if (p.aKind == npLetters && bAfterMark)
      sOut += upper(p.sText.front()) + p.sText.substr(1);
    else
      sOut += p.sText;
    bAfterMark = p.aKind != npLetters;
  }
  return sOut.empty() ? "Empty" : sOut;
}

std::string numberName(int64_t i) {
  // Working on the text avoids negating the number, which would overflow for INT64_MIN.
  const std::string s = std::to_string(i);
  return i < 0 ? "Minus" + s.substr(1) : s;
}

TTempDir::TTempDir(TTempDirAccess aAccess) {
  if (aAccess == taOwnerOnly) {
    FaDir = std::make_unique<QTemporaryDir>();
    if (FaDir->isValid()) FsPath = FaDir->path().toStdString();
    else FsError = "no temporary folder in " + QDir::tempPath().toStdString() + ": " + FaDir->errorString().toStdString();
    return;
  }
  // TMPDIR first, then the folders every Linux keeps open to all users. Whether
  // nobody gets in is tried, not guessed from modes: a parent may be closed, or
  // TMPDIR may be private to root.
  std::vector<std::string> slTried;
  for (const std::string& sBase : {QDir::tempPath().toStdString(), std::string("/tmp"), std::string("/var/tmp"),
                                   std::string("/dev/shm")}) {
    if (std::find(slTried.begin(), slTried.end(), sBase) != slTried.end()) continue;
    slTried.push_back(sBase);
    auto dir = std::make_unique<QTemporaryDir>(QString::fromStdString(sBase + "/vorsa-test-XXXXXX"));
    if (!dir->isValid()) {
      FsError += sBase + ": " + dir->errorString().toStdString() + "; ";
      continue;
    }
    const std::string sPath = dir->path().toStdString();
    // QTemporaryDir makes its folder for the owner only, so it has to be opened before the probe.
    if (::chmod(sPath.c_str(), 0755) != 0) {
      FsError += errnoText(sPath, errno) + "; ";
      continue;
    }
    // Only root can switch to another uid, so a plain user takes the first folder that could be
    // made and opened. access() tests the real ids, which dropRootRights changes too.
    const std::string sSeen = ::geteuid() != 0 ? "ok" : runAsNobody([&] {
      return ::access(sPath.c_str(), R_OK | X_OK) == 0 ? std::string("ok") : std::string(std::strerror(errno));
    });
    if (sSeen == "ok") {
      FaDir = std::move(dir);
      FsPath = sPath;
      FsError.clear();
      return;
    }
    // FsPath is still empty here; dir goes out of scope and QTemporaryDir removes the rejected
    // folder.
    FsError += sPath + ": uid " + std::to_string(kNobodyUid) + " cannot enter it (" + sSeen + "); ";
  }
  // The first base is tried in any case, so there is at least one entry whose final "; " can be
  // cut.
  FsError = "no temporary folder that other users can enter: " + FsError.substr(0, FsError.size() - 2);
}

TTempDir::~TTempDir() {
  // Runs before FaDir is destroyed. FTW_DEPTH delivers the contents before their folder, which
  // remove() needs empty; FTW_PHYS removes links themselves and leaves their targets alone.
  if (!FsPath.empty()) ::nftw(FsPath.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

void TTempDir::write(const std::string& sName, const std::string& sContent) const {
  std::ofstream f(file(sName), std::ios::binary);
  f << sContent;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string TTempDir::read(const std::string& sName) const {
  std::ifstream f(file(sName), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string dropRootRights() {
  // The order matters: once setuid has given up root, the process may no longer change its groups
  // or its gid. Called as root, setuid replaces the real, effective and saved id, so there is no
  // way back.
  if (::setgroups(0, nullptr) != 0) return errnoText("setgroups", errno);
  if (::setgid(kNobodyGid) != 0) return errnoText("setgid", errno);
  if (::setuid(kNobodyUid) != 0) return errnoText("setuid", errno);
  uid_t r = 0, e = 0, s = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  if (::getresuid(&r, &e, &s) != 0 || ::getresgid(&rg, &eg, &sg) != 0) return errnoText("getresuid", errno);
  // One comparison serves uids and gids because both nobody constants hold the same number.
  for (const unsigned id : {r, e, s, rg, eg, sg})
    if (id != kNobodyUid) return "an id of root is left (" + std::to_string(id) + ")";
  if (::getgroups(0, nullptr) != 0) return "supplementary groups are left";
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 spreads the capability bits over two 32-bit halves, hence two structs.
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return errnoText("capget", errno);
  if ((data[0].effective | data[1].effective | data[0].permitted | data[1].permitted) != 0)
    return "capabilities are left after setuid (securebits of the container?)";
  return "";
}

std::string runAsNobody(const std::function<std::string()>& fn, const std::function<void()>& onWait,
                        int iTimeoutMs) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "!" + errnoText("pipe", errno);
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Kept at once, since close may overwrite errno.
    const int iErr = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return "!" + errnoText("fork", iErr);
  }
  if (pid == 0) {
    ::close(fds[0]);
    const std::string sDrop = dropRootRights();
    // The child works on a copy of the parent's memory, so changes fn makes to variables are lost
    // and only its text comes back. _exit then skips the exit handlers and unflushed output
    // inherited from the parent.
    writeAll(fds[1], sDrop.empty() ? fn() : "!cannot become uid " + std::to_string(kNobodyUid) + ": " + sDrop);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string sOut;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  bool bTimedOut = false;
  while (true) {
    // poll gives up after 10 ms without data so that onWait and the deadline get their turn. The
    // end of the text shows as a read of 0 bytes, which needs the parent's own write end closed
    // above.
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 10) > 0) {
      char buf[4096];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0) sOut.append(buf, size_t(n));
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    if (onWait) onWait();
    // Checked in each round that goes on, so a child that keeps writing is stopped as well.
    if (std::chrono::steady_clock::now() > deadline) {
      bTimedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  // Reaps the child after a kill too, so no zombie stays behind.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the status, because the SIGKILL sent above would otherwise be reported as an
  // abnormal end.
  if (bTimedOut) return "!the child was still busy after " + std::to_string(iTimeoutMs) + " ms; it wrote: " + sOut;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "!the child ended abnormally (wait status " + std::to_string(status) + "); it wrote: " + sOut;
  return sOut;
}

std::string runWithoutRootRights(const std::function<std::string()>& fn) {
  return ::geteuid() == 0 ? runAsNobody(fn) : fn();
}

bool openTreeToOthers(const std::string& sRoot) { return ::nftw(sRoot.c_str(), openEntry, 32, FTW_PHYS) == 0; }

int64_t cpuTimeMs() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  // 1 s and 250000000 ns give 1250.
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
  // Unlike the runtime folder, config and share are only named here, so code that writes there has
  // to create them.
  setenv("XDG_CONFIG_HOME", (FaTemp.path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (FaTemp.path() + "/share").c_str(), 1);
}

void TDataDirTest::TearDown() { setDataDirectory(""); }

}  // namespace vorsa::test
