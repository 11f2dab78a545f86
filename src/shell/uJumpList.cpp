/*
 * Builds the text of the program's own desktop entry and keeps the user's copy in step with the
 * profiles. rebuildJumpList drives the pass: profile names and the web address become tasks, the
 * tasks become actions in the entry text, and the text goes to the writer together with the
 * marker. A flag shared by all callers lets one rebuild run at a time. TJumpListNames holds the
 * last set of names, from which a caller can tell whether the list has changed.
 */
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

// Stands in the entry as a key of its own and is also passed to writeOwnDesktopEntry, so both uses
// must keep the same text.
constexpr std::string_view kJumpListMarker = "X-Vorsa-JumpList";
constexpr unsigned kMenuEntryMode = 0644;

std::atomic<bool> gRebuilding{false};

}  // namespace

const TJumpListTexts& jumpListTexts() { return kTexts; }

std::vector<TJumpTask> jumpListTasks(const std::vector<std::string>& slProfiles, bool bFull,
                                     const std::string& sWebAddress) {
  std::vector<TJumpTask> tasks;
  int i = 0;
  for (const std::string& name : slProfiles) {
    // Skipped names count too, so an identifier follows the place in the list: with the second of
    // three names invalid, the result is profile-1 and profile-3.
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

std::string programWebAddress() {
  const std::string address = trim(TIniFile(dataFilePath("settings.dat")).readString("settings", "webaddress"));
  const std::string lower = toLowerAscii(address);
  const bool web = (startsWith(lower, "https://") && lower.size() > 8) || (startsWith(lower, "http://") && lower.size() > 7);
  return web && address.find_first_of(" \t\r\n") == std::string::npos ? address : std::string();
}

std::string programDesktopEntry(const std::string& sExecutable, const std::vector<TJumpTask>& tasks) {
  std::string text = desktopEntryHead(kAppName, desktopExecArgument(sExecutable));
  text += "GenericName=" + desktopStringValue(tx(kTexts.sGenericName)) + "\n";
  text += "Comment=" + desktopStringValue(tx(kTexts.sComment)) + "\n";
  text += std::string("StartupWMClass=") + kExecutableName + "\n";
  std::string actions;
  for (const TJumpTask& t : tasks) actions += t.sId + ";";
  // Keys belong to the group header above them, so Actions and the marker must come before the
  // first action group.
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
  return joinPath(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString(),
                  std::string(kExecutableName) + ".desktop");
}

TFileResult rebuildJumpList(bool bFull) {
  // A second caller gets a default result at once; the guard below clears the flag on each way
  // out, exceptions included.
  if (gRebuilding.exchange(true)) return {};
  struct TDone {
    ~TDone() { gRebuilding = false; }
  } done;
  const std::string exe = executablePath();
  if (exe.empty() || !isValidUtf8(exe)) {
    TFileResult r;
    r.bOk = false;
    r.sError = "The program's path cannot be written into a desktop entry";
    return r;
  }
  const std::string text = programDesktopEntry(exe, jumpListTasks(listProfiles(), bFull, programWebAddress()));
  return writeOwnDesktopEntry(programDesktopFilePath(), kJumpListMarker, text, kMenuEntryMode);
}

bool TJumpListNames::changed(const std::vector<std::string>& slNames) {
  std::set<std::string> folded;
  for (const std::string& n : slNames) folded.insert(foldCase(n));
  // Worked out before the new set replaces the old one. FbLoaded makes a first, empty list count
  // as a change; {Docs, Music} followed by {music, DOCS} does not.
  const bool differs = !FbLoaded || folded != FaLast;
  FaLast = std::move(folded);
  FbLoaded = true;
  return differs;
}

}  // namespace vorsa
