/*
 * Prepares what two drive windows show and carries out what they decide, with no widget in sight.
 * For a new drive, the choices are written through changeSettingsFile or become a TEditRequest for
 * the profile editor. For moved mount points, driveLetterRows reads the drives out of the
 * profiles, isAcceptableDriveRoot checks typed text, and saveDriveLetters turns the differences
 * between old and typed drives into folder rewrites.
 */
#include "schedule/uDriveWindowRules.h"

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/uMounts.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_paths.h"
#include "schedule/uDriveWindowTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

std::string newDriveCountdownText(int iSeconds) {
  const TLanguage& l = languageStrings();
  const std::string unit = tx(iSeconds == 1 ? l.aTimeUnits[tuSecond] : l.aTimeUnits[tuSeconds]);
  return tx(driveWindowTexts().sClosesIn) + " " + std::to_string(iSeconds) + " " + unit;
}

TFileResult storeNewDriveChoices(const std::string& sDriveRoot, const TNewDriveChoice& aChoice) {
  return changeSettingsFile([&](TIniFile& ini) {
    if (aChoice.bIgnoreThisDrive) {
      const std::string old = ini.readString("settings", "ignoredrives");
      // A blank list is replaced, so it never starts with a separator; "/media/a" followed by
      // "/media/b" becomes "/media/a|/media/b".
      ini.writeString("settings", "ignoredrives", trim(old).empty() ? sDriveRoot : old + "|" + sDriveRoot);
    }
    // Written on every call, so an unticked box sets the value back to false.
    ini.writeBool("settings", "ignorenewdevices", aChoice.bDontShowAgain);
  });
}

std::string newDriveNameProposal(const std::string& sLabel, const std::string& sDriveRoot) {
  std::string root = sDriveRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // "/" has no last name, so the proposal for it is the label alone, or empty without one.
  const std::string last = root == "/" ? std::string() : fileNameOf(root);
  const std::string label = trim(sLabel);
  if (label.empty()) return last;
  // Label "Data" on "/media/sdb1/" gives "Data (sdb1)", on "/media/Data" just "Data".
  if (last.empty() || last == label) return label;
  return label + " (" + last + ")";
}

TEditRequest newDriveEditorRequest(const TNewDriveInfo& aInfo, const TNewDriveChoice& aChoice,
                                   const std::string& sCurrentGroup) {
  TEditRequest r;
  r.aEntry = eeNewForDrive;
  std::string folder = aInfo.sMountPoint;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  r.sDriveFolder = folder;
  r.sDriveLabel = aInfo.sLabel;
  r.sProfileName = newDriveNameProposal(aInfo.sLabel, aInfo.sMountPoint);
  r.bRunWithSource = aChoice.bRunWithSource;
  // The source choice wins when both are ticked, so a request never carries both flags.
  r.bRunWithDest = aChoice.bRunWithDest && !aChoice.bRunWithSource;
  r.sCurrentGroup = sCurrentGroup;
  return r;
}

std::vector<TDriveLetterRow> driveLetterRows() {
  std::vector<TDriveLetterRow> rows;
  TProfileStore store = openStore();
  for (const std::string& name : listProfiles(store)) {
    const TProfileSettings p = readProfileSettings(store, name);
    TDriveLetterRow row;
    row.sProfile = name;
    // Variables are expanded first, because the drive has to be looked up from the real path.
    auto drive = [](const std::string& sStored) { return driveRootOf(normalizeFolderPath(expandPathVariables(sStored))); };
    row.aDrives[ffSource] = drive(p.sSourceDir);
    row.aDrives[ffDestination] = drive(p.sDestinationDir);
    if (p.iBackups > 0 && !trim(p.sBackupDir).empty()) row.aDrives[ffBackup] = drive(p.sBackupDir);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string driveLetterStepText(int iPage, int iPageCount) {
  const TDriveWindowTexts& t = driveWindowTexts();
  return tx(t.sStep) + " " + std::to_string(iPage) + " " + tx(t.sOf) + " " + std::to_string(iPageCount);
}

bool isAcceptableDriveRoot(const std::string& sText) {
  const std::string t = trim(sText);
  if (t.empty()) return true;
  const std::string n = normalizeFolderPath(t);
  // Tested after normalizing: "/" fails on the length, a relative path on its first character.
  return n.size() > 1 && n[0] == '/';
}

TMountRewriteResult saveDriveLetters(const std::vector<TDriveLetterEdit>& aEdits) {
  std::vector<TFolderRewrite> rewrites;
  for (const TDriveLetterEdit& e : aEdits)
    for (int f = ffSource; f <= ffBackup; ++f) {
      // One index serves the old drives, the new drives and kFolderKeys, so TFolderField and that
      // array must keep the same order.
      const std::optional<std::string>& old = e.aOldDrives[size_t(f)];
      const std::string typed = normalizeFolderPath(trim(e.aNewDrives[size_t(f)]));
      // No field, no drive of its own, nothing typed, or the same drive: nothing to move.
      if (!old || old->empty() || typed.empty() || typed == normalizeFolderPath(*old)) continue;
      rewrites.push_back({e.sProfile, kFolderKeys[size_t(f)], *old, typed});
    }
  // No differences count as success, and rewriteProfileFolders is not called.
  if (rewrites.empty()) {
    TMountRewriteResult r;
    r.bOk = true;
    return r;
  }
  return rewriteProfileFolders(rewrites);
}

}  // namespace vorsa
