// Whole-file INI object: read completely on open, written completely and
// atomically on save. Section and key names compare without regard to case;
// values are kept as bytes. Reads with LF or CR LF, writes LF.
//
// A save goes only over the version of the file that was read whole. When
// another program rewrote the file meanwhile, the save reads it again and
// applies this object's own changes to that version instead; a file that
// could not be read (unreadable, not a regular file, too large, or never
// holding still) is never overwritten.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/uDataFile.h"

namespace vorsa {

class TIniFile {
public:
  enum TLoadState {
    lsNone,    // no file named, or only text set
    lsAbsent,  // the file did not exist
    lsRead,    // read whole
    lsFailed,  // exists but could not be read whole: a save is refused
  };

  TIniFile() = default;
  explicit TIniFile(std::string sPath);  // loads the file when it exists

  const std::string& path() const { return FsPath; }
  // False when the file exists but could not be read whole (the object is then empty).
  bool load(const std::string& sPath);
  TLoadState loadState() const { return FaLoadState; }
  int loadErrno() const { return FiLoadErrno; }
  // Replaces the whole content; a later save writes exactly this.
  void setText(std::string_view text);
  std::string text() const;
  TFileResult save();  // atomic, mode 0600
  bool isModified() const { return FbModified; }

  std::vector<std::string> sections() const;  // in file order
  std::vector<std::string> keys(std::string_view section) const;
  bool sectionExists(std::string_view section) const;
  // The stored spelling of a section name, or empty when there is none.
  std::string sectionName(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;

  std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  int readInteger(std::string_view section, std::string_view key, int def) const;
  int64_t readInt64(std::string_view section, std::string_view key, int64_t def) const;
  bool readBool(std::string_view section, std::string_view key, bool def) const;

  // A line break in a value would split its line; it is stored as a blank.
  // Callers that must not change a value (paths) refuse such text first.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int64_t value);
  void writeBool(std::string_view section, std::string_view key, bool value);

  void eraseSection(std::string_view section);
  void deleteKey(std::string_view section, std::string_view key);
  // Renames a section in place (keys and position kept); false when the new
  // name exists as another section or the old one does not exist.
  bool renameSection(std::string_view oldName, std::string_view newName);

private:
  struct TEntry {
    std::string sKey, sFoldedKey, sValue;
  };
  struct TSection {
    std::string sName, sFoldedName;
    std::vector<TEntry> entries;
  };
  // The content of one file: sections in file order and an index by folded name.
  struct TContent {
    std::vector<TSection> aSections;
    std::unordered_map<std::string, size_t> aIndex;
    void parse(std::string_view text);
    TSection* find(std::string_view name);
    const TSection* find(std::string_view name) const;
    TSection& sectionFor(std::string_view name);
    void reindex();
  };
  // One change since the load, replayed on a newer version of the file.
  enum TOpKind { okWrite, okDeleteKey, okEraseSection, okRenameSection };
  struct TOp {
    TOpKind aKind;
    std::string sSection, sKey, sValue;
  };
  static void apply(TContent& content, const TOp& op);
  void record(TOp op);

  std::string FsPath;
  TContent FaContent;
  std::vector<TOp> FaChanges;
  bool FbTextReplaced = false;
  TLoadState FaLoadState = lsNone;
  int FiLoadErrno = 0;
  TFileVersion FaVersion;
  bool FbModified = false;
};

}  // namespace vorsa
