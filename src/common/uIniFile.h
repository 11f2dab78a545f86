// Whole-file INI object: read completely on open, written completely and
// atomically on save. Section and key names compare without regard to case;
// values are kept as bytes. Reads with LF or CR LF, writes LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/_functions_files.h"

namespace vorsa {

class TIniFile {
public:
  TIniFile() = default;
  explicit TIniFile(std::string sPath);  // loads the file when it exists

  const std::string& path() const { return FsPath; }
  bool load(const std::string& sPath);  // false when unreadable (the object is then empty)
  void setText(std::string_view text);
  std::string text() const;
  TFileResult save() const;  // atomic, mode 0600
  bool isModified() const { return FbModified; }

  std::vector<std::string> sections() const;  // in file order
  std::vector<std::string> keys(std::string_view section) const;
  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;

  std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  int readInteger(std::string_view section, std::string_view key, int def) const;
  int64_t readInt64(std::string_view section, std::string_view key, int64_t def) const;
  bool readBool(std::string_view section, std::string_view key, bool def) const;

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
  TSection* findSection(std::string_view name);
  const TSection* findSection(std::string_view name) const;
  TSection& sectionFor(std::string_view name);

  std::string FsPath;
  std::vector<TSection> FaSections;
  bool FbModified = false;
};

}  // namespace vorsa
