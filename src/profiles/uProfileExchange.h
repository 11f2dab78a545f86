// Moving profiles between installations: the export of chosen store sections
// into a text file, and the import of such a file through a working copy in
// the data folder ("profiles.dat.~tmp") that the user trims and renames
// before it replaces the store or is added to it. Only the store's sections
// travel: side files and global settings stay where they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorsa {

// ---- Export ----------------------------------------------------------------------

// The store's sections that can be exported: trimmed, sorted without regard to
// case, names with forbidden characters left out.
std::vector<std::string> exportableProfiles();
// The export file's text: per profile "[" + name (cut to 64 characters) + "]"
// and its key lines in store order, all joined with CR LF, no line end after
// the last. The bytes are the store's own. The archive password (scrambled in
// the store) is left out unless bWithArchivePassword.
std::string profilesExportText(const std::vector<std::string>& slNames, bool bWithArchivePassword);
// The proposed file name (without extension): "<display name> Profile
// 2026-12-12_08-30-05" or the names as a list, "A, B und C".
std::string proposedExportName(const std::vector<std::string>& slNames, bool bByProfileNames, int64_t aLocalUnix);
// The file dialogs' filter: all files, and the program's profile files (*.dat).
std::string profilesFileFilter();
// Writes the text (atomically) when it is not empty. False when it could not be written.
bool writeProfilesExport(const std::string& sPath, const std::string& sText, std::string* psError = nullptr);

// ---- Import ----------------------------------------------------------------------

// True when a listed profile of the store has this name, compared without
// regard to case (sections compare that way: [daily] and [Daily] are one).
bool profileNameExists(const std::string& sName);

struct TImportRow {
  std::string sName;       // cut to 64 characters
  std::string sSource;     // its sourcedir
  bool bExists = false;    // a profile of this name is in the store
};

// What a name typed on the rename page would become, and why.
struct TImportNameCheck {
  std::string sCleaned;    // trimmed, forbidden characters removed
  bool bForbidden = false; // forbidden characters were found
  bool bInUse = false;     // the cleaned name is already a profile
  std::string sProposal;   // makeUniqueProfileName of the cleaned name
  bool bApplicable = false;  // "Übernehmen" may be pressed
  bool isError() const { return bForbidden || bInUse; }
  std::string balloonText() const;  // the error balloon's text, empty without an error
};
TImportNameCheck checkImportName(const std::string& sTyped);

enum TImportKind { ikReplace, ikAdd };
struct TImportResult {
  bool bOk = false;
  int iAdded = 0;       // profiles added (ikAdd) or now in the store (ikReplace)
  int iSkippedExisting = 0;
  int iSkippedFull = 0; // not added: the store holds its maximum of profiles
  std::string sError;
};

inline constexpr int kMaxImportSections = 128;

class TProfileImport {
public:
  TProfileImport();
  ~TProfileImport();  // deletes the working copy
  TProfileImport(const TProfileImport&) = delete;
  TProfileImport& operator=(const TProfileImport&) = delete;

  static std::string workingCopyPath();

  // Copies the chosen file over the working copy; false (and the copy as it
  // was) when the file cannot be read or the copy not written.
  bool load(const std::string& sPath);
  // The working copy's entries: names trimmed and sorted, forbidden names left
  // out, at most kMaxImportSections.
  std::vector<TImportRow> rows() const;
  // Erases these entries from the working copy.
  bool remove(const std::vector<std::string>& slNames);
  // Renames an entry of the working copy to the typed name without its
  // forbidden characters. Nothing happens when the names are equal, the old
  // entry is missing, another entry has the new name (letter case aside) or
  // nothing is left of the typed name. True when renamed.
  bool rename(const std::string& sOld, const std::string& sTyped);
  // Replaces the store with the working copy (atomically, under the store
  // lock: the store is whole before and after) or adds the copy's profiles
  // whose names are not yet profiles. The working copy is gone afterwards.
  TImportResult apply(TImportKind aKind);
  // Deletes the working copy when it exists.
  void discard();
};

}  // namespace vorsa
