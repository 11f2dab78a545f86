/*
 * Builds two answers of the command server from the program's present state: the profile list as
 * one line of text, and the name of the profile that keeps a new run from starting. The list is
 * read from the store on each call; the busy name comes from the shared state, then from the run
 * queue.
 */
#include "remote/_functions_server.h"

#include <exception>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "remote/uServerProtocol.h"
#include "remote/uServerTexts.h"
#include "run/_functions_paths.h"
#include "schedule/uRunQueue.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// Zero or a negative time means no run to show and gives the sNever text.
std::string runText(int64_t aWhen) { return aWhen > 0 ? formatDateTime(aWhen) : tx(serverTexts().sNever); }
}  // namespace

std::optional<std::string> buildServerProfileList() {
  // A store file that does not exist is an empty list, not a failure; nullopt is kept for an
  // exception while reading.
  if (!fileExists(dataFilePath("profiles.dat"))) return std::string();
  try {
    const TLanguage& lang = languageStrings();
    const int waitAfterStart = globalSettings().iWaitAfterStart;
    std::string list;
    TProfileStore store = openStore();
    int index = 0;
    for (const std::string& name : listProfiles(store)) {
      const TProfileSettings s = readProfileSettings(store, name);
      std::string next;
      if (s.aIntervalMode == imManual || s.aIntervalMode == imOnChange)
        next = tx(lang.aIntervalModeNames[size_t(s.aIntervalMode)]);
      else
        next = s.aNextRun > 0 ? formatDateTime(s.aNextRun + waitAfterStart) : tx(serverTexts().sNever);
      // A line break in a name or path would end the protocol line early.
      list += std::to_string(index++) + "," + lineSafe(name) + "," + runText(s.aLastRun) + "," + next + "," +
              tx(lang.aCopyModeNames[size_t(s.aCopyMode)]) + "," + lineSafe(expandPathVariables(s.sSourceDir)) + "," +
              lineSafe(expandPathVariables(s.sDestinationDir)) + ";";
    }
    return trim(list);
  } catch (const std::exception& e) {
    writeExceptionLog(e.what(), "command server profile list");
    return std::nullopt;
  }
}

std::string busyProfileName() {
  {
    // The block releases aTextLock before the run queue is asked.
    std::lock_guard<std::mutex> g(appState().aTextLock);
    if (!appState().sRunningProfile.empty()) return appState().sRunningProfile;
  }
  if (std::string running = runningQueuedProfile(); !running.empty()) return running;
  const std::vector<std::string> queued = queuedProfiles();
  return queued.empty() ? std::string() : queued.front();
}

}  // namespace vorsa
