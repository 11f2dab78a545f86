/*
 * Builds the names of temporary copies and recognises them, and those of archive build folders, by
 * shape alone, without looking at the disk. The builder and its test must agree on marker and
 * random length, or leftovers go unrecognised.
 */
#include "common/uTemporaryNames.h"

#include <algorithm>
#include <climits>

namespace vorsa {

namespace {

bool isRandomPart(std::string_view s) {
  return s.size() == kTemporaryRandomLength && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

std::string copyTemporaryName(std::string_view sName, std::string_view sRandom) {
  constexpr size_t kSuffix = kCopyTemporaryMarker.size() + kTemporaryRandomLength;
  std::string s = ".";
  // The suffix takes 7 + 6 = 13 bytes and the dot one, so with NAME_MAX 255 at most 241 bytes of
  // the name remain.
  s += sName.substr(0, std::min<size_t>(sName.size(), NAME_MAX - 1 - kSuffix));
  s += kCopyTemporaryMarker;
  s += sRandom;
  return s;
}

// The shortest match has 15 bytes, such as ".a.vorsa-Ab12Cd".
bool isCopyTemporaryName(std::string_view sName) {
  constexpr size_t kSuffix = kCopyTemporaryMarker.size() + kTemporaryRandomLength;
  // "." + at least one character of the name + the suffix.
  if (sName.size() < 2 + kSuffix || sName.front() != '.') return false;
  const std::string_view suffix = sName.substr(sName.size() - kSuffix);
  return suffix.substr(0, kCopyTemporaryMarker.size()) == kCopyTemporaryMarker &&
         isRandomPart(suffix.substr(kCopyTemporaryMarker.size()));
}

bool isArchiveBuildFolderName(std::string_view sName) {
  return sName.size() == kArchiveBuildFolderPrefix.size() + kTemporaryRandomLength &&
         sName.substr(0, kArchiveBuildFolderPrefix.size()) == kArchiveBuildFolderPrefix &&
         isRandomPart(sName.substr(kArchiveBuildFolderPrefix.size()));
}

}  // namespace vorsa
