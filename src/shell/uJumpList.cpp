#include "shell/uJumpList.h"

#include <QStandardPaths>

#include <algorithm>
#include <atomic>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/uDesktopEntry.h"
#include "profiles/_functions_load_profiles.h"
#include "shell/_startup_procs.h"

namespace vorsa {

namespace {
constexpr TJumpListTexts kTexts{
    .sCheckUpdates{"Nach Updates suchen", "Check for updates", "Rechercher des mises à jours"},
    .sComment{"Sichert und synchronisiert Ordner nach Profilen", "Backs up and synchronises folders by profile",
              "Sauvegarde et synchronise des dossiers par profil"},
    .sGenericName{"Datensicherung", "Backup", "Sauvegarde"},
    .sNotCreated{"Die Verknüpfung konnte nicht erstellt werden.", "The shortcut could not be created.",
                 "Le raccourci n'a pas pu être créé."},
};

constexpr std::string_view kShortcutPrefix = "vorsa-profile-";
// Marks a launcher or an entry as written by this program; others are never overwritten.
constexpr std::string_view kProfileMarker = "X-Vorsa-Profile";
constexpr std::string_view kJumpListMarker = "X-Vorsa-JumpList";
// A launcher on the desktop must be executable before a desktop trusts it.
constexpr unsigned kDesktopLauncherMode = 0755;
constexpr unsigned kMenuEntryMode = 0644;

std::atomic<bool> gRebuilding{false};

TFileResult failure(std::string sError) {
  TFileResult r;
  r.bOk = false;
  r.sError = std::move(sError);
  return r;
}

std::string qPath(QStandardPaths::StandardLocation aWhere) {
  return QStandardPaths::writableLocation(aWhere).toStdString();
}

// Writes an entry unless another program (or the user) owns the file there.
TFileResult writeOwnEntry(const std::string& sPath, std::string_view sMarker, const std::string& sText, unsigned iMode) {
  if (pathExists(sPath) && !isDesktopEntryMarked(sPath, sMarker))
    return failure("\"" + escapeForLog(sPath) + "\" exists and was not written by " + kAppName + "; it is left as it is");
  if (const std::optional<std::string> now = readWholeFile(sPath); now && *now == sText) return {};
  if (TFileResult dir = ensureDirectory(parentPath(sPath), 0755); !dir) return dir;
  return writeFileAtomic(sPath, sText, iMode);
}

std::string desktopEntryHead(const std::string& sName, const std::string& sExec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + desktopStringValue(sName) + "\n"
         "Exec=" + sExec + "\n"
         "Icon=" + kExecutableName + "\n"
         "Terminal=false\n"
         "Categories=Utility;Archiving;\n";
}
}  // namespace

const TJumpListTexts& jumpListTexts() { return kTexts; }

std::string shortcutFolder(TShortcutLocation aLocation) {
  return aLocation == slDesktop ? qPath(QStandardPaths::DesktopLocation) : qPath(QStandardPaths::ApplicationsLocation);
}

std::string shortcutFileName(const std::string& sProfile) {
  return std::string(kShortcutPrefix) + sProfile + ".desktop";
}

std::string shortcutPath(const std::string& sProfile, TShortcutLocation aLocation) {
  return joinPath(shortcutFolder(aLocation), shortcutFileName(sProfile));
}

std::vector<std::string> runProfileArguments(const std::string& sProfile) { return {"-runprofile", sProfile}; }

std::string profileShortcutText(const std::string& sTarget, const std::string& sProfile,
                                const std::vector<std::string>& slArgs) {
  std::vector<std::string> exec{sTarget};
  exec.insert(exec.end(), slArgs.begin(), slArgs.end());
  return desktopEntryHead(sProfile, desktopExecLine(exec)) + "Comment=" + desktopStringValue(kAppName) + "\n" +
         std::string(kProfileMarker) + "=" + desktopStringValue(sProfile) + "\n";
}

TFileResult createProfileShortcut(const std::string& sTarget, const std::string& sProfile,
                                  const std::vector<std::string>& slArgs, TShortcutLocation aLocation) {
  const std::string folder = shortcutFolder(aLocation);
  if (folder.empty()) return failure("No folder for launchers");
  for (const std::string& part : slArgs)
    if (!isValidUtf8(part)) return failure("\"" + escapeForLog(part) + "\" cannot be written into a launcher");
  if (!isValidUtf8(sTarget) || !isValidUtf8(sProfile) || sProfile.empty())
    return failure("\"" + escapeForLog(sProfile) + "\" cannot be written into a launcher");
  return writeOwnEntry(joinPath(folder, shortcutFileName(sProfile)), kProfileMarker,
                       profileShortcutText(sTarget, sProfile, slArgs),
                       aLocation == slDesktop ? kDesktopLauncherMode : kMenuEntryMode);
}

void deleteProfileShortcut(const std::string& sProfile, TShortcutLocation aLocation) {
  const std::string path = shortcutPath(sProfile, aLocation);
  if (isDesktopEntryMarked(path, kProfileMarker)) removeFileIfExists(path);
}

bool profileShortcutExists(const std::string& sProfile, TShortcutLocation aLocation) {
  return isDesktopEntryMarked(shortcutPath(sProfile, aLocation), kProfileMarker);
}

std::vector<TJumpTask> jumpListTasks(const std::vector<std::string>& slProfiles, bool bFull,
                                     const std::string& sWebAddress) {
  std::vector<TJumpTask> tasks;
  int i = 0;
  for (const std::string& name : slProfiles) {
    ++i;
    if (!isValidUtf8(name)) continue;  // cannot stand in a desktop entry
    tasks.push_back({"profile-" + std::to_string(i), name, runProfileArguments(name)});
  }
  if (bFull) {
    if (!trim(sWebAddress).empty()) tasks.push_back({"web", trim(sWebAddress), {"-jumplist", "web"}});
    tasks.push_back({"checkupdate", tx(kTexts.sCheckUpdates), {"-jumplist", "checkupdate"}});
  }
  return tasks;
}

std::string programDesktopEntry(const std::string& sExecutable, const std::vector<TJumpTask>& tasks) {
  std::string text = desktopEntryHead(kAppName, desktopExecArgument(sExecutable));
  text += "GenericName=" + desktopStringValue(tx(kTexts.sGenericName)) + "\n";
  text += "Comment=" + desktopStringValue(tx(kTexts.sComment)) + "\n";
  text += std::string("StartupWMClass=") + kExecutableName + "\n";
  std::string actions;
  for (const TJumpTask& t : tasks) actions += t.sId + ";";
  if (!actions.empty()) text += "Actions=" + actions + "\n";
  text += std::string(kJumpListMarker) + "=true\n";
  for (const TJumpTask& t : tasks) {
    std::vector<std::string> exec{sExecutable};
    exec.insert(exec.end(), t.slArgs.begin(), t.slArgs.end());
    text += "\n[Desktop Action " + t.sId + "]\n";
    text += "Name=" + desktopStringValue(t.sTitle) + "\n";
    text += "Exec=" + desktopExecLine(exec) + "\n";
  }
  return text;
}

std::string programDesktopFilePath() {
  return joinPath(qPath(QStandardPaths::ApplicationsLocation), std::string(kExecutableName) + ".desktop");
}

TFileResult rebuildJumpList(bool bFull) {
  if (gRebuilding.exchange(true)) return {};
  struct TDone {
    ~TDone() { gRebuilding = false; }
  } done;
  const std::string exe = executablePath();
  if (exe.empty() || !isValidUtf8(exe)) return failure("The program's path cannot be written into a desktop entry");
  const std::string web = TIniFile(dataFilePath("settings.dat")).readString("settings", "webaddress");
  const std::string text = programDesktopEntry(exe, jumpListTasks(listProfiles(), bFull, web));
  return writeOwnEntry(programDesktopFilePath(), kJumpListMarker, text, kMenuEntryMode);
}

bool TJumpListNames::changed(const std::vector<std::string>& slNames) {
  std::set<std::string> folded;
  for (const std::string& n : slNames) folded.insert(foldCase(n));
  const bool differs = !FbLoaded || folded != FaLast;
  FaLast = std::move(folded);
  FbLoaded = true;
  return differs;
}

}  // namespace vorsa
