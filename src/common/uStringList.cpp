#include "common/uStringList.h"

#include <algorithm>

namespace vorsa {

using TGuard = std::lock_guard<std::recursive_mutex>;

void TThreadStringList::add(std::string line) {
  TGuard g(FaLock);
  FslLines.push_back(std::move(line));
}

void TThreadStringList::insert(int index, std::string line) {
  TGuard g(FaLock);
  index = std::clamp(index, 0, int(FslLines.size()));
  FslLines.insert(FslLines.begin() + index, std::move(line));
}

void TThreadStringList::remove(int index) {
  TGuard g(FaLock);
  if (index >= 0 && index < int(FslLines.size())) FslLines.erase(FslLines.begin() + index);
}

int TThreadStringList::count() const {
  TGuard g(FaLock);
  return int(FslLines.size());
}

std::string TThreadStringList::item(int index) const {
  TGuard g(FaLock);
  return index >= 0 && index < int(FslLines.size()) ? FslLines[size_t(index)] : std::string();
}

void TThreadStringList::setItem(int index, std::string line) {
  TGuard g(FaLock);
  if (index >= 0 && index < int(FslLines.size())) FslLines[size_t(index)] = std::move(line);
}

std::vector<std::string> TThreadStringList::lines() const {
  TGuard g(FaLock);
  return FslLines;
}

std::string TThreadStringList::text(std::string_view lineEnd) const {
  TGuard g(FaLock);
  std::string r;
  for (const auto& l : FslLines) {
    r += l;
    r += lineEnd;
  }
  return r;
}

void TThreadStringList::setText(std::string_view text) {
  TGuard g(FaLock);
  FslLines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FslLines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void TThreadStringList::clear() {
  TGuard g(FaLock);
  FslLines.clear();
}

void TThreadStringList::truncate(int newCount) {
  TGuard g(FaLock);
  if (newCount >= 0 && newCount < int(FslLines.size())) FslLines.resize(size_t(newCount));
}

}  // namespace vorsa
