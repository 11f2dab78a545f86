/*
 * Keeps an INI text in memory as ordered sections and entries and saves it over the file it came
 * from. Loading parses the text and remembers the file's version. A change is applied to the
 * content at once and also noted in a list; when save finds another version on disk, it parses
 * that one and replays the list over it, unless setText has replaced the whole text. Names are
 * compared by their folded form, so lookups ignore case while the stored spelling stays.
 */
#include "common/uIniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "common/_functions_string_utils.h"

namespace vorsa {

namespace {

// Sections this long are deduplicated through a set while parsing, so a
// hostile file with one huge section still parses in linear time.
constexpr size_t kLinearKeyScan = 32;

// A line break inside a value would start a new line in the file and be parsed as another entry or
// section, so each one becomes a space.
std::string cleanValue(std::string_view value) {
  std::string v(value);
  std::replace(v.begin(), v.end(), '\n', ' ');
  std::replace(v.begin(), v.end(), '\r', ' ');
  return v;
}

// Trimmed without a copy: parsing must not allocate per line.
std::string_view trimmedView(std::string_view s) {
  // Line feeds are missing here because parse has already split the text at them.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// With iErr 0 the message ends after the path, without a system reason.
TFileResult refused(const std::string& sWhat, const std::string& sPath, int iErr) {
  TFileResult r;
  r.bOk = false;
  r.iErrno = iErr;
  r.sError = sWhat + " \"" + sPath + "\"" + (iErr ? std::string(": ") + std::strerror(iErr) : std::string());
  return r;
}

}  // namespace

// ---- Content -----------------------------------------------------------------

TIniFile::TSection* TIniFile::TContent::find(std::string_view name) {
  // The index maps folded names to positions in aSections, so the name is trimmed and folded just
  // as sectionFor does when it adds one.
  const auto it = aIndex.find(foldCase(trim(name)));
  return it == aIndex.end() ? nullptr : &aSections[it->second];
}

const TIniFile::TSection* TIniFile::TContent::find(std::string_view name) const {
  return const_cast<TContent*>(this)->find(name);
}

// Finds the section or appends an empty one. Appending may move the vector's elements, so
// references and pointers to sections do not survive a call that adds one.
TIniFile::TSection& TIniFile::TContent::sectionFor(std::string_view name) {
  std::string n = trim(name);
  std::string folded = foldCase(n);
  if (const auto it = aIndex.find(folded); it != aIndex.end()) return aSections[it->second];
  aIndex.emplace(folded, aSections.size());
  aSections.push_back({std::move(n), std::move(folded), {}});
  return aSections.back();
}

// Needed after sections are removed, since the positions behind them shift down.
void TIniFile::TContent::reindex() {
  aIndex.clear();
  for (size_t i = 0; i < aSections.size(); ++i) aIndex.emplace(aSections[i].sFoldedName, i);
}

void TIniFile::TContent::parse(std::string_view text) {
  aSections.clear();
  aIndex.clear();
  // A UTF-8 byte-order mark written by another editor is not part of the first name.
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  // Keyed by position, not by pointer, because sections can move when the vector grows.
  std::unordered_map<size_t, std::unordered_set<std::string>> bigSections;  // folded keys of long sections
  TSection* current = nullptr;
  size_t currentIndex = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view t = trimmedView(line);
    // Blank lines and lines starting with ";" or "#" are passed over and not stored, so text()
    // does not give them back.
    if (!t.empty() && t[0] != ';' && t[0] != '#') {
      if (t.front() == '[' && t.back() == ']') {
        // A repeated header leads back to the section already there, so its entries are added to
        // the first one. The pointer is fetched anew at each header, the only place in this loop
        // where aSections can grow.
        current = &sectionFor(t.substr(1, t.size() - 2));
        currentIndex = size_t(current - aSections.data());
      } else if (current) {
        // Entries before the first header belong to no section and are passed over.
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
          std::string key(trimmedView(line.substr(0, eq)));
          if (!key.empty()) {
            std::string folded = foldCase(key);
            bool bSeen;
            // The first 32 entries are compared one by one. At the next one the set is filled from
            // those 32, and from then on each key costs one lookup.
            if (current->entries.size() < kLinearKeyScan) {
              bSeen = std::any_of(current->entries.begin(), current->entries.end(),
                                  [&](const TEntry& e) { return e.sFoldedKey == folded; });
            } else {
              auto& seen = bigSections[currentIndex];
              if (seen.empty())
                for (const TEntry& e : current->entries) seen.insert(e.sFoldedKey);
              // insert() both asks and records: it reports false in second when the key was
              // already there.
              bSeen = !seen.insert(folded).second;
            }
            // The first of repeated keys counts, as readers have always seen it.
            if (!bSeen) current->entries.push_back({std::move(key), std::move(folded), std::string(line.substr(eq + 1))});
          }
        }
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// ---- Changes -----------------------------------------------------------------

void TIniFile::apply(TContent& content, const TOp& op) {
  // Used twice for the same change: on the object's own content when it is made, and on freshly
  // parsed content when save has to merge. That content may lack the section or key, so deletes
  // and renames without a target do nothing.
  switch (op.aKind) {
    case okWrite: {
      TSection& s = content.sectionFor(op.sSection);
      const std::string folded = foldCase(trim(op.sKey));
      for (TEntry& e : s.entries)
        if (e.sFoldedKey == folded) {
          // An existing entry keeps its place and the spelling of its key; only the value changes.
          e.sValue = op.sValue;
          return;
        }
      s.entries.push_back({trim(op.sKey), folded, op.sValue});
      return;
    }
    case okDeleteKey: {
      TSection* s = content.find(op.sSection);
      if (!s) return;
      const std::string folded = foldCase(op.sKey);
      std::erase_if(s->entries, [&](const TEntry& e) { return e.sFoldedKey == folded; });
      return;
    }
    case okEraseSection: {
      const std::string folded = foldCase(trim(op.sSection));
      if (std::erase_if(content.aSections, [&](const TSection& s) { return s.sFoldedName == folded; }) > 0)
        content.reindex();
      return;
    }
    case okRenameSection: {
      TSection* s = content.find(op.sSection);
      if (!s) return;
      // For a rename, sKey carries the new section name.
      const TSection* other = content.find(op.sKey);
      // A name taken by another section stops the rename, while the same section passes, so "Docs"
      // can become "DOCS".
      if (other && other != s) return;
      // The old index key has to go while sFoldedName still holds it. The section keeps its
      // position, so a full reindex is not needed.
      content.aIndex.erase(s->sFoldedName);
      s->sName = trim(op.sKey);
      s->sFoldedName = foldCase(s->sName);
      content.aIndex.emplace(s->sFoldedName, size_t(s - content.aSections.data()));
      return;
    }
  }
}

// The change is applied first because the next line moves it into the list. The list keeps the
// order, as a later change can depend on an earlier one, such as a write into a renamed section.
void TIniFile::record(TOp op) {
  apply(FaContent, op);
  FaChanges.push_back(std::move(op));
  FbModified = true;
}

// ---- File --------------------------------------------------------------------

TIniFile::TIniFile(std::string sPath) : FsPath(std::move(sPath)) { load(FsPath); }

bool TIniFile::load(const std::string& sPath) {
  // Unsaved changes are dropped here, even if the read below fails.
  FsPath = sPath;
  FaContent = {};
  FaChanges.clear();
  FbTextReplaced = false;
  FbModified = false;
  FiLoadErrno = 0;
  int err = 0;
  const auto data = readDataFile(sPath, &FaVersion, &err);
  if (!data) {
    // An absent file counts as a successful load of an empty content. Other errors set lsFailed,
    // which makes save refuse, so a file that could not be read is not overwritten with an empty
    // one.
    FaLoadState = err == ENOENT ? lsAbsent : lsFailed;
    FiLoadErrno = err == ENOENT ? 0 : err;
    return err == ENOENT;
  }
  FaContent.parse(*data);
  FaLoadState = lsRead;
  return true;
}

// The earlier change list is dropped since the new text already replaces its results. The load
// state stays, so after a failed load save still refuses.
void TIniFile::setText(std::string_view text) {
  FaContent.parse(text);
  FaChanges.clear();
  FbTextReplaced = true;
  FbModified = true;
}

// Writes the form that parse reads: the value follows "=" directly, because parse keeps blanks
// after that sign as part of the value.
std::string TIniFile::text() const {
  std::string out;
  for (const TSection& s : FaContent.aSections) {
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

TFileResult TIniFile::save() {
  if (FsPath.empty()) return refused("No file named for", FsPath, EINVAL);
  if (FaLoadState == lsFailed)
    return refused("Not saved: the file could not be read whole and is left as it is:", FsPath, FiLoadErrno);
  // A replaced text, or a content in state lsNone, is written without looking at the file on disk.
  if (!FbTextReplaced && FaLoadState != lsNone) {
    // Only over the version that was read: a newer one gets this object's changes instead.
    TFileVersion now;
    int err = 0;
    const auto data = readDataFile(FsPath, &now, &err);
    if (!data && err != ENOENT) return refused("Not saved: the file changed and cannot be read again:", FsPath, err);
    // If the file was absent at load, it must still be absent; otherwise each field of the
    // version, the content hash included, must agree.
    const bool bSame = FaLoadState == lsAbsent ? !now.bExists : now == FaVersion;
    if (!bSame) {
      TContent fresh;
      if (data) fresh.parse(*data);
      // If another writer added key B while this object wrote key A, the result has both. If both
      // wrote A, the value from this object wins.
      for (const TOp& op : FaChanges) apply(fresh, op);
      FaContent = std::move(fresh);
    }
  }
  const std::string out = text();
  TFileResult r = writeFileAtomic(FsPath, out, kDataFileMode);
  // On failure the change list and the old version remain, so a later save can merge again.
  if (!r) return r;
  // What is on disk now is this object's own version.
  FaChanges.clear();
  FbTextReplaced = false;
  FbModified = false;
  FaLoadState = lsRead;
  // The hash is taken from the text just written, so the next save finds its own version and skips
  // the merge.
  FaVersion = writtenFileVersion(FsPath, out);
  return r;
}

// ---- Reading -----------------------------------------------------------------

std::vector<std::string> TIniFile::sections() const {
  std::vector<std::string> r;
  r.reserve(FaContent.aSections.size());
  for (const TSection& s : FaContent.aSections) r.push_back(s.sName);
  return r;
}

std::vector<std::string> TIniFile::keys(std::string_view section) const {
  std::vector<std::string> r;
  if (const TSection* s = FaContent.find(section))
    for (const TEntry& e : s->entries) r.push_back(e.sKey);
  return r;
}

bool TIniFile::sectionExists(std::string_view section) const { return FaContent.find(section) != nullptr; }

// Gives the stored spelling: a search for "docs" can return "Docs", and an unknown section gives
// an empty text.
std::string TIniFile::sectionName(std::string_view section) const {
  const TSection* s = FaContent.find(section);
  return s ? s->sName : std::string();
}

bool TIniFile::valueExists(std::string_view section, std::string_view key) const {
  const TSection* s = FaContent.find(section);
  if (!s) return false;
  const std::string folded = foldCase(key);
  return std::any_of(s->entries.begin(), s->entries.end(), [&](const TEntry& e) { return e.sFoldedKey == folded; });
}

std::string TIniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
  if (const TSection* s = FaContent.find(section)) {
    const std::string folded = foldCase(key);
    for (const TEntry& e : s->entries)
      if (e.sFoldedKey == folded) return e.sValue;
  }
  return std::string(def);
}

int TIniFile::readInteger(std::string_view section, std::string_view key, int def) const {
  if (!valueExists(section, key)) return def;
  // Text that is no number, or one outside the int range, gives def too: "3000000000" reads as def
  // here, while readInt64 returns it.
  return parseInt(readString(section, key)).value_or(def);
}

int64_t TIniFile::readInt64(std::string_view section, std::string_view key, int64_t def) const {
  if (!valueExists(section, key)) return def;
  return parseInt64(readString(section, key)).value_or(def);
}

bool TIniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  if (!valueExists(section, key)) return def;
  auto v = parseInt64(readString(section, key));
  // Only numbers count: "0" is false, "2" is true, and a word such as "yes" gives def.
  return v ? *v != 0 : def;
}

// ---- Writing -----------------------------------------------------------------

void TIniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  record({okWrite, std::string(section), std::string(key), cleanValue(value)});
}

void TIniFile::writeInteger(std::string_view section, std::string_view key, int64_t value) {
  writeString(section, key, std::to_string(value));
}

void TIniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void TIniFile::eraseSection(std::string_view section) {
  // Deleting what is not there records nothing, so the object is not marked as modified.
  if (!sectionExists(section)) return;
  record({okEraseSection, std::string(section), {}, {}});
}

void TIniFile::deleteKey(std::string_view section, std::string_view key) {
  if (!valueExists(section, key)) return;
  record({okDeleteKey, std::string(section), std::string(key), {}});
}

bool TIniFile::renameSection(std::string_view oldName, std::string_view newName) {
  const TSection* s = FaContent.find(oldName);
  if (!s) return false;
  const TSection* other = FaContent.find(newName);
  // The conditions of apply are checked here first, because apply skips an impossible rename
  // silently and the caller needs the false.
  if (other && other != s) return false;
  record({okRenameSection, std::string(oldName), std::string(newName), {}});
  return true;
}

}  // namespace vorsa
