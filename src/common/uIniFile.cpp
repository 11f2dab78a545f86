#include "common/uIniFile.h"

#include <algorithm>

#include "common/_functions_string_utils.h"

namespace vorsa {

TIniFile::TIniFile(std::string sPath) : FsPath(std::move(sPath)) { load(FsPath); }

bool TIniFile::load(const std::string& sPath) {
  FsPath = sPath;
  FaSections.clear();
  FbModified = false;
  auto data = readWholeFile(sPath);
  if (!data) return false;
  setText(*data);
  FbModified = false;
  return true;
}

void TIniFile::setText(std::string_view text) {
  FaSections.clear();
  // A UTF-8 byte-order mark written by another editor is not part of the first name.
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  TSection* current = nullptr;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string t = trim(line);
    if (!t.empty() && t[0] != ';' && t[0] != '#') {
      if (t.front() == '[' && t.back() == ']') {
        std::string name = trim(std::string_view(t).substr(1, t.size() - 2));
        current = &sectionFor(name);
      } else if (current) {
        size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
          std::string key = trim(line.substr(0, eq));
          std::string value(line.substr(eq + 1));
          if (!key.empty()) {
            std::string folded = foldCase(key);
            auto it = std::find_if(current->entries.begin(), current->entries.end(),
                                   [&](const TEntry& e) { return e.sFoldedKey == folded; });
            if (it == current->entries.end())
              current->entries.push_back({std::move(key), std::move(folded), std::move(value)});
          }
        }
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  FbModified = true;
}

std::string TIniFile::text() const {
  std::string out;
  for (const TSection& s : FaSections) {
    out += '[';
    out += s.sName;
    out += "]\n";
    for (const TEntry& e : s.entries) {
      out += e.sKey;
      out += '=';
      out += e.sValue;
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

TFileResult TIniFile::save() const {
  auto r = writeFileAtomic(FsPath, text(), kDataFileMode);
  if (r) const_cast<TIniFile*>(this)->FbModified = false;
  return r;
}

TIniFile::TSection* TIniFile::findSection(std::string_view name) {
  const std::string folded = foldCase(trim(name));
  for (TSection& s : FaSections)
    if (s.sFoldedName == folded) return &s;
  return nullptr;
}

const TIniFile::TSection* TIniFile::findSection(std::string_view name) const {
  return const_cast<TIniFile*>(this)->findSection(name);
}

TIniFile::TSection& TIniFile::sectionFor(std::string_view name) {
  if (TSection* s = findSection(name)) return *s;
  std::string n = trim(name);
  std::string folded = foldCase(n);
  FaSections.push_back({std::move(n), std::move(folded), {}});
  return FaSections.back();
}

std::vector<std::string> TIniFile::sections() const {
  std::vector<std::string> r;
  r.reserve(FaSections.size());
  for (const TSection& s : FaSections) r.push_back(s.sName);
  return r;
}

std::vector<std::string> TIniFile::keys(std::string_view section) const {
  std::vector<std::string> r;
  if (const TSection* s = findSection(section))
    for (const TEntry& e : s->entries) r.push_back(e.sKey);
  return r;
}

bool TIniFile::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool TIniFile::valueExists(std::string_view section, std::string_view key) const {
  const TSection* s = findSection(section);
  if (!s) return false;
  const std::string folded = foldCase(key);
  return std::any_of(s->entries.begin(), s->entries.end(), [&](const TEntry& e) { return e.sFoldedKey == folded; });
}

std::string TIniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
  const TSection* s = findSection(section);
  if (s) {
    const std::string folded = foldCase(key);
    for (const TEntry& e : s->entries)
      if (e.sFoldedKey == folded) return e.sValue;
  }
  return std::string(def);
}

int TIniFile::readInteger(std::string_view section, std::string_view key, int def) const {
  if (!valueExists(section, key)) return def;
  return parseInt(readString(section, key)).value_or(def);
}

int64_t TIniFile::readInt64(std::string_view section, std::string_view key, int64_t def) const {
  if (!valueExists(section, key)) return def;
  return parseInt64(readString(section, key)).value_or(def);
}

bool TIniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  if (!valueExists(section, key)) return def;
  auto v = parseInt64(readString(section, key));
  return v ? *v != 0 : def;
}

void TIniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  // Line breaks would split the entry: a stored value stays on its line.
  std::string v(value);
  std::replace(v.begin(), v.end(), '\n', ' ');
  std::replace(v.begin(), v.end(), '\r', ' ');
  TSection& s = sectionFor(section);
  const std::string folded = foldCase(trim(key));
  for (TEntry& e : s.entries)
    if (e.sFoldedKey == folded) {
      e.sValue = std::move(v);
      FbModified = true;
      return;
    }
  s.entries.push_back({trim(key), folded, std::move(v)});
  FbModified = true;
}

void TIniFile::writeInteger(std::string_view section, std::string_view key, int64_t value) {
  writeString(section, key, std::to_string(value));
}

void TIniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void TIniFile::eraseSection(std::string_view section) {
  const std::string folded = foldCase(trim(section));
  auto it = std::remove_if(FaSections.begin(), FaSections.end(),
                           [&](const TSection& s) { return s.sFoldedName == folded; });
  if (it != FaSections.end()) {
    FaSections.erase(it, FaSections.end());
    FbModified = true;
  }
}

void TIniFile::deleteKey(std::string_view section, std::string_view key) {
  TSection* s = findSection(section);
  if (!s) return;
  const std::string folded = foldCase(key);
  auto it = std::remove_if(s->entries.begin(), s->entries.end(), [&](const TEntry& e) { return e.sFoldedKey == folded; });
  if (it != s->entries.end()) {
    s->entries.erase(it, s->entries.end());
    FbModified = true;
  }
}

bool TIniFile::renameSection(std::string_view oldName, std::string_view newName) {
  TSection* s = findSection(oldName);
  if (!s) return false;
  TSection* other = findSection(newName);
  if (other && other != s) return false;
  s->sName = trim(newName);
  s->sFoldedName = foldCase(s->sName);
  FbModified = true;
  return true;
}

}  // namespace vorsa
