// TThreadStringList: text lines shared between threads, guarded by one lock.
// lock()/unlock() let a caller make several calls as one step; the lock is
// recursive so the single calls work while it is held.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

class TThreadStringList {
public:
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

  void lock() const { FaLock.lock(); }
  void unlock() const { FaLock.unlock(); }

private:
  mutable std::recursive_mutex FaLock;
  std::vector<std::string> FslLines;
};

}  // namespace vorsa
