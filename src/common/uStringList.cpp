/*
 * Keeps the lines in two parts: the oldest FiSpilledLines as records in an unnamed file, the rest
 * in FslLines. An index below FiSpilledLines lies in the file; a higher one, less that count, is a
 * position in FslLines. With spilling on, adding moves the whole memory part to the file once it
 * is too long, while changing a spilled line first brings everything back. The list calls take the
 * recursive lock, so they can call each other.
 */
#include "common/uStringList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vorsa {

using TGuard = std::lock_guard<std::recursive_mutex>;

namespace {

// A spilled line: its length (4 bytes, host order), then its bytes.
constexpr size_t kLengthBytes = sizeof(uint32_t);
constexpr size_t kReadPiece = size_t(1) << 20;

// Goes on after a short write or a signal; a write of 0 bytes counts as failure, so the loop
// cannot spin.
bool writeAll(int iFd, const std::string& s, size_t iAt) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::pwrite(iFd, s.data() + done, s.size() - done, off_t(iAt + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

TThreadStringList::~TThreadStringList() { closeSpill(); }

// Forgets the spilled lines with the file: a caller that still needs them calls unspill first.
void TThreadStringList::closeSpill() {
  if (FiSpillFd >= 0) ::close(FiSpillFd);
  FiSpillFd = -1;
  FiSpilledLines = 0;
  FiSpilledBytes = 0;
}

void TThreadStringList::setSpillFolder(std::string sFolder, size_t iKeepLines) {
  TGuard g(FaLock);
  if (sFolder == FsSpillFolder && iKeepLines == FiKeepLines) return;
  unspill();
  closeSpill();
  FsSpillFolder = std::move(sFolder);
  FiKeepLines = std::max<size_t>(iKeepLines, 1);
  FbSpillFailed = false;
  spillIfFull();
}

// Moves all lines in memory, not just the excess, so writes come in batches: with FiKeepLines
// 4096, the 4097th line sends 4097 records to the file and leaves FslLines empty.
void TThreadStringList::spillIfFull() {
  if (FsSpillFolder.empty() || FbSpillFailed || FslLines.size() <= FiKeepLines) return;
  if (FiSpillFd < 0) {
    // Unnamed: gone with the program, whatever way it ends.
    FiSpillFd = ::open(FsSpillFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FiSpillFd < 0) {
      // Without O_TMPFILE support, a named file is unlinked at once and stays usable through its
      // descriptor.
      std::string name = FsSpillFolder + "/.spill-XXXXXX";
      FiSpillFd = ::mkostemp(name.data(), O_CLOEXEC);
      if (FiSpillFd >= 0) ::unlink(name.c_str());
    }
    if (FiSpillFd < 0) {
      FbSpillFailed = true;
      return;
    }
  }
  std::string out;
  for (const std::string& l : FslLines) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(l.size(), UINT32_MAX));
    out.append(reinterpret_cast<const char*>(&n), kLengthBytes);
    out.append(l, 0, n);
  }
  if (!writeAll(FiSpillFd, out, FiSpilledBytes)) {
    FbSpillFailed = true;  // kept in memory: nothing is lost
    return;
  }
  // Advanced only after a full write, so the next batch starts exactly where the last complete one
  // ended.
  FiSpilledBytes += out.size();
  FiSpilledLines += FslLines.size();
  FslLines.clear();
  FslLines.shrink_to_fit();
}

// Returns false only when fn stopped the walk, which tells forEachLine to skip the lines in
// memory. The view passed to fn points into buf and holds only during that call.
bool TThreadStringList::readSpilled(const std::function<bool(std::string_view)>& fn) const {
  std::string buf;
  size_t fileAt = 0;  // file offset of buf[0]
  size_t pos = 0;     // next record in buf
  size_t lines = 0;
  // At least n unread bytes in buf from pos.
  auto need = [&](size_t n) {
    if (buf.size() - pos >= n) return true;
    buf.erase(0, pos);  // once per piece, not per line
    fileAt += pos;
    pos = 0;
    while (buf.size() < n) {
      const size_t want = std::max(kReadPiece, n - buf.size());
      const size_t old = buf.size();
      buf.resize(old + want);
      ssize_t got;
      do got = ::pread(FiSpillFd, buf.data() + old, want, off_t(fileAt + old));
      while (got < 0 && errno == EINTR);
      buf.resize(old + size_t(std::max<ssize_t>(got, 0)));
      if (got <= 0) return false;
    }
    return true;
  };
  while (lines < FiSpilledLines) {
    if (!need(kLengthBytes)) return true;  // cut short: what was read stands
    uint32_t n = 0;
    std::memcpy(&n, buf.data() + pos, kLengthBytes);
    // pos still points at the length here, so a refill moves the whole record to the front of buf.
    if (!need(kLengthBytes + n)) return true;
    if (!fn(std::string_view(buf.data() + pos + kLengthBytes, n))) return false;
    pos += kLengthBytes + n;
    ++lines;
  }
  return true;
}

void TThreadStringList::unspill() {
  if (FiSpilledLines == 0) return;
  std::vector<std::string> all;
  all.reserve(FiSpilledLines + FslLines.size());
  readSpilled([&](std::string_view l) {
    all.emplace_back(l);
    return true;
  });
  for (std::string& l : FslLines) all.push_back(std::move(l));
  FslLines = std::move(all);
  FiSpilledLines = 0;
  FiSpilledBytes = 0;
  if (FiSpillFd >= 0 && ::ftruncate(FiSpillFd, 0) != 0) closeSpill();
}

// fn runs under the lock and must not change the list: an add could move FslLines while the loop
// walks it.
void TThreadStringList::forEachLine(const std::function<bool(std::string_view)>& fn) const {
  TGuard g(FaLock);
  if (!readSpilled(fn)) return;
  for (const std::string& l : FslLines)
    if (!fn(l)) return;
}

void TThreadStringList::add(std::string line) {
  TGuard g(FaLock);
  FslLines.push_back(std::move(line));
  spillIfFull();
}

void TThreadStringList::insert(int index, std::string line) {
  TGuard g(FaLock);
  // unspill sets FiSpilledLines to 0, so the subtraction below suits both cases. With 5000 spilled
  // lines, index 5003 becomes position 3 in memory; index 20 brings all lines back and stays 20.
  if (index < int(FiSpilledLines)) unspill();
  index = std::clamp(index - int(FiSpilledLines), 0, int(FslLines.size()));
  FslLines.insert(FslLines.begin() + index, std::move(line));
  spillIfFull();
}

void TThreadStringList::remove(int index) {
  TGuard g(FaLock);
  if (index < 0 || index >= count()) return;
  // The lines brought back stay in memory until a later call spills again, such as add or insert.
  if (index < int(FiSpilledLines)) unspill();
  FslLines.erase(FslLines.begin() + (index - int(FiSpilledLines)));
}

int TThreadStringList::count() const {
  TGuard g(FaLock);
  return int(FiSpilledLines + FslLines.size());
}

std::string TThreadStringList::item(int index) const {
  TGuard g(FaLock);
  if (index < 0 || index >= count()) return {};
  if (index >= int(FiSpilledLines)) return FslLines[size_t(index) - FiSpilledLines];
  // A spilled line is found by reading from the start of the file, so walking a long list by index
  // is slow; forEachLine reads it once.
  std::string r;
  int at = 0;
  readSpilled([&](std::string_view l) {
    if (at++ < index) return true;
    r = l;
    return false;
  });
  return r;
}

void TThreadStringList::setItem(int index, std::string line) {
  TGuard g(FaLock);
  if (index < 0 || index >= count()) return;
  if (index < int(FiSpilledLines)) unspill();
  FslLines[size_t(index) - FiSpilledLines] = std::move(line);
}

std::vector<std::string> TThreadStringList::lines() const {
  TGuard g(FaLock);
  std::vector<std::string> r;
  r.reserve(FiSpilledLines + FslLines.size());
  forEachLine([&](std::string_view l) {
    r.emplace_back(l);
    return true;
  });
  return r;
}

std::string TThreadStringList::text(std::string_view lineEnd) const {
  TGuard g(FaLock);
  std::string r;
  forEachLine([&](std::string_view l) {
    r += l;
    r += lineEnd;
    return true;
  });
  return r;
}

// A final LF adds no empty line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives three lines.
// Spilling waits until the whole text is split.
void TThreadStringList::setText(std::string_view text) {
  TGuard g(FaLock);
  clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FslLines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  spillIfFull();
}

void TThreadStringList::clear() {
  TGuard g(FaLock);
  FslLines.clear();
  FiSpilledLines = 0;
  FiSpilledBytes = 0;
  if (FiSpillFd >= 0 && ::ftruncate(FiSpillFd, 0) != 0) closeSpill();
}

void TThreadStringList::truncate(int newCount) {
  TGuard g(FaLock);
  if (newCount < 0 || newCount >= count()) return;
  if (newCount < int(FiSpilledLines)) unspill();
  // With 5000 spilled lines, newCount 5002 keeps two lines in memory.
  FslLines.resize(size_t(newCount) - FiSpilledLines);
}

}  // namespace vorsa
