// The profile store "profiles.dat": one section per profile. Every reader and
// writer works in one open-change-save cycle under THE store lock, so cycles
// of different threads never overlap and none overwrites another's change.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/uIniFile.h"
#include "profiles/_shared_variables.h"

namespace vorsa {

// The one process-wide store lock. Recursive: a thread that holds the store
// open may open it again (each open is its own whole-file copy, so an inner
// cycle must not save while an outer one has unsaved changes).
std::recursive_mutex& profileStoreLock();

// An open store: holds the store lock from open to destruction.
class TProfileStore {
public:
  TProfileStore();
  TProfileStore(TProfileStore&&) = default;
  TProfileStore& operator=(TProfileStore&&) = default;

  TIniFile& ini() { return FaIni; }
  const TIniFile& ini() const { return FaIni; }
  const std::string& path() const { return FaIni.path(); }
  // Creates the data directory (0700) when missing; atomic write, mode 0600.
  TFileResult save();
  void reload();

private:
  std::unique_lock<std::recursive_mutex> FaLock;  // declared first: taken before the load, freed last
  TIniFile FaIni;
};

TProfileStore openStore();

// Profile names in case-insensitive order, reserved names skipped, at most
// MaxProfiles. A name longer than MaxProfileNameLength is cut in the file
// (section and side files) when the cut name is free; else it stays long.
std::vector<std::string> listProfiles(TProfileStore& store);
std::vector<std::string> listProfiles();
// Store index of a profile (case-insensitive), -1 when absent or past MaxProfiles.
int findProfileIndex(TProfileStore& store, std::string_view sName);
int findProfileIndex(std::string_view sName);
// The stored spelling of a listed profile's name, or empty.
std::string storedProfileName(TProfileStore& store, std::string_view sName);

// Every field with the absent-key values, the side files included. An absent
// profile gives the absent-key values with sName as given.
TProfileSettings readProfileSettings(TProfileStore& store, std::string_view sName);
TProfileSettings readProfileSettings(std::string_view sName);

enum TSaveOutcome { soSaved, soRefused, soFailedRestored, soFailedNotRestored };

// aSettings.sName is the name to save under. For an edit, sOldName names the
// profile being replaced (a different name renames it) and aSettings carries
// the preserved aLastRun, bErrorFlag, aSourceDirLastCalculated and
// iSourceDirSize, or, with bKeepStoredRunState, those four keep the values
// stored at the moment of the save (a run may have ended while the editor was
// open). An edited section keeps its place in the file and the keys the save
// does not write. An add (sOldName empty, copies included) never replaces an
// existing profile: its name is made unique.
struct TSaveProfileRequest {
  TProfileSettings aSettings;
  std::string sOldName;
  bool bKeepStoredRunState = false;
};

struct TSaveProfileResult {
  TSaveOutcome aOutcome = soRefused;
  std::string sName;     // the name saved under (or asked for)
  std::string sReason;   // English, for logs
  std::string sMessage;  // for the user; empty when saved
  bool ok() const { return aOutcome == soSaved; }
};

TSaveProfileResult saveProfile(const TSaveProfileRequest& request);

// Removes the section and all four side files. False when there is no such profile.
bool deleteProfile(std::string_view sName);
// True writes 1; false writes 0 only over a stored true. True when something was written.
bool setErrorFlag(std::string_view sName, bool bValue);
// Clears the flag of every listed profile; the number of flags cleared.
int resetAllErrorFlags();

// The key an exact move sets before it moves anything and that only a run
// ending without errors or cancel removes: while it is set, what an earlier
// run moved may exist only in the destination, so exact moves delete nothing.
inline constexpr const char* kUnfinishedMoveKey = "exactmoveunfinished";
// Writes or removes the key; false when the profile is gone or the store cannot be saved.
bool setUnfinishedMove(std::string_view sName, bool bValue);

// The safety copy "profiles.dat.bak".
bool backupStore();   // true also when there is no store to copy
bool restoreStore();  // puts the copy back; false when there is none or it fails
bool discardBackup();
std::string storeBackupPath();

// Next run at save in its simple form: modes 1, 2, 4 now + one step; 3 the
// next "oadtime" today or tomorrow; others 0 (none).
int64_t simpleNextRun(const TProfileSettings& aSettings, int64_t iNow);

// Seams for the scheduler and the main list, set once at start. Unset members
// use the defaults: simpleNextRun, and nothing for the others. The store calls
// them after it has released the store lock (computeNextRun before taking it).
struct TProfileStoreHooks {
  std::function<int64_t(const TProfileSettings&, int64_t iNow)> computeNextRun;
  // sOldName: the replaced profile of an edit (may differ from sName), empty for an add.
  std::function<void(const std::string& sName, const std::string& sOldName)> onProfileSaved;
  std::function<void(const std::string& sName)> onProfileDeleted;
  std::function<void()> deduplicateNextRuns;
};
void setProfileStoreHooks(TProfileStoreHooks hooks);

// User-facing texts of the save: the current language's unless replaced here.
struct TProfileStoreTexts {
  std::string sSaveError = "Es ist ein Fehler beim Speichern des folgenden Profils aufgetreten:";
  std::string sAllRecovered = "Alle Profile wurden wiederhergestellt!";
  std::string sNotRecovered = "Die Profile konnten nicht wiederhergestellt werden. Die Sicherungskopie liegt hier:";
  std::string sNameEmpty = "Der Profilname ist leer oder besteht nur aus unzulässigen Zeichen.";
  std::string sNameExists = "Es gibt bereits ein Profil mit diesem Namen:";
  std::string sProgramComma = "Pfade und Parameter auszuführender Programme dürfen kein Komma enthalten:";
  std::string sPasswordInvalid = "Das Archivpasswort enthält Zeichen, die nicht gespeichert werden können.";
  std::string sNoSafetyCopy = "Die Sicherungskopie der Profile konnte nicht angelegt werden. Es wurde nichts geändert.";
  std::string sStoreUnreadable = "Die Profildatei kann nicht gelesen werden und wird daher nicht überschrieben:";
  std::string sPathLineBreak = "Ein Pfad enthält einen Zeilenumbruch und kann nicht gespeichert werden:";
};
void setProfileStoreTexts(TProfileStoreTexts texts);

}  // namespace vorsa
