// TThreadStringList: text lines shared between threads, guarded by one lock.
// lock()/unlock() let a caller make several calls as one step; the lock is
// recursive so the single calls work while it is held.
//
// A list may spill: once it holds many lines, the older ones move to an
// unnamed file, so a run that logs a million lines does not keep them in
// memory. Every call still sees all lines; forEachLine reads them without
// gathering them.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

class TThreadStringList {
public:
  TThreadStringList() = default;
  ~TThreadStringList();
  TThreadStringList(const TThreadStringList&) = delete;
  TThreadStringList& operator=(const TThreadStringList&) = delete;

  void add(std::string line);
  void insert(int index, std::string line);  // index clamped to 0..count
  void remove(int index);                    // out of range: nothing happens
  int count() const;
  std::string item(int index) const;  // out of range: empty
  void setItem(int index, std::string line);
  std::vector<std::string> lines() const;
  std::string text(std::string_view lineEnd = "\r\n") const;  // each line followed by lineEnd
  void setText(std::string_view text);                        // split at LF, CR before LF dropped
  void clear();
  void truncate(int newCount);  // keeps the first newCount lines
  // Each line in order until fn returns false; lines that spilled are read
  // back piece by piece.
  void forEachLine(const std::function<bool(std::string_view)>& fn) const;

  // Lines beyond iKeepLines in memory go to an unnamed file in sFolder (a
  // file system, not memory). When the file cannot be made or written the
  // lines simply stay in memory. An empty folder switches spilling off.
  void setSpillFolder(std::string sFolder, size_t iKeepLines = 4096);

  void lock() const { FaLock.lock(); }
  void unlock() const { FaLock.unlock(); }

private:
  void spillIfFull();          // lock held
  void unspill();              // lock held: every line back in memory
  bool readSpilled(const std::function<bool(std::string_view)>& fn) const;  // lock held
  void closeSpill();

  mutable std::recursive_mutex FaLock;
  std::vector<std::string> FslLines;  // the lines after the spilled ones
  std::string FsSpillFolder;
  size_t FiKeepLines = 0;
  int FiSpillFd = -1;
  bool FbSpillFailed = false;
  size_t FiSpilledLines = 0;
  size_t FiSpilledBytes = 0;
};

}  // namespace vorsa
