// The archive options dialog without widgets: archive type, threads, level,
// dictionary and volume sizes, the zip method and encryption, the 7z
// switches, the password typed twice and the archive name with its example.
// It edits the editor's profile in place and can put back what it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"

namespace vorsa {

class TArchiveOptionsEdit {
public:
  explicit TArchiveOptionsEdit(TProfileSettings& aSettings);
  // The dialog opens: a snapshot to restore and the password fields filled.
  void open();
  // "Abbrechen": everything as open() found it.
  void cancel();
  // "OK": the password fields become the profile's password when they were edited.
  bool accept();

  TProfileSettings& settings() { return FaSettings; }

  bool is7z() const;
  void set7z(bool b7z);

  // Threads 0 ("automatisch", 7z chooses) to 10; level 0 to 9. The stored
  // value is shown as the store reads it, so an untouched value is written back unchanged.
  static constexpr int kMaxThreads = 10;
  static std::string threadsText(int iThreads);
  void setThreads(int iThreads);
  void setLevel(int iLevel);
  // Size fields in KiB: an empty or unreadable field is the default (16384, 0).
  std::string dictionaryText() const;
  std::string volumeText() const;
  void setDictionaryText(const std::string& sText);
  void setVolumeText(const std::string& sText);

  // Zip methods: the six list entries; a stored "cmLZMA2" shows as "cmLZMA",
  // an unknown name as "cmDeflate". The stored name changes only by a choice.
  static std::vector<std::string> methodEntries();
  int methodIndex() const;
  void setMethodIndex(int i);
  std::string methodDescription() const;
  // Encryption: none, AES-128, AES-192, AES-256, and ZipCrypto when stored.
  std::vector<std::string> encryptionEntries() const;
  int encryptionIndex() const;
  void setEncryptionIndex(int i);
  std::string encryptionDescription() const;

  // Passwords: enabled for 7z always, for zip with an encryption chosen.
  bool passwordEnabled() const;
  std::string sPassword, sRepeat;  // the two fields
  void passwordsEdited();          // the user typed in either field
  bool passwordsDiffer() const;    // either filled and the two differ: "Passwörter nicht identisch"
  bool okEnabled() const { return !passwordsDiffer(); }
  // A note below the fields (stored password unreadable, zip password not ASCII); empty for none.
  std::string passwordNote() const;

  // Archive name.
  bool maskEnabled() const { return FaSettings.aArchiveFileNameType == anCustomMask; }
  std::string example(const std::string& sProfileName, int64_t iNow) const;

private:
  TProfileSettings& FaSettings;
  std::optional<TProfileSettings> FaSnapshot;
  bool FbPasswordsEdited = false;
};

}  // namespace vorsa
