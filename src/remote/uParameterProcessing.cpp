#include "remote/uParameterProcessing.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profile_groups.h"
#include "remote/uCommandServer.h"
#include "remote/uRemoteTexts.h"
#include "remote/uServerConsole.h"
#include "run/uRunObserver.h"
#include "run/uSilentMode.h"
#include "schedule/uRunQueue.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
constexpr std::array<std::string_view, 29> kKeywords = {
    "runprofile", "rungroup",  "runprofilegroup", "destinationdir", "nopreview",      "tempprogress",
    "lowmemorywarning", "multithreading", "showmessageonfinish", "exit", "silent", "set", "minimize",
    "restore", "minimizetotray", "cancel", "pause", "resume", "restart", "jumplist", "startserver",
    "stopserver", "admin", "noportabledialogue", "headless", "profilelist", "version", "help", "updatecomplete"};

// "-runprofile" -> "runprofile"; "" for anything that is not one of ours.
std::string keyword(const std::string& arg) {
  std::string a = trim(arg);
  if (a.size() < 2) return {};
  if (startsWith(a, "--")) a.erase(0, 2);
  else if (a[0] == '-' || a[0] == '/') a.erase(0, 1);
  else return {};
  a = toLowerAscii(a);
  for (std::string_view k : kKeywords)
    if (a == k) return a;
  return {};
}

std::string lowered(const std::string& s) { return toLowerAscii(trim(s)); }

TCommandHooks gHooks;
std::deque<TCommandLine> gRequests;
std::optional<TCommandLine> gActive;
bool gDrainScheduled = false;
bool gCloseAfterRuns = false;
std::atomic<bool> gAnyRunFailed{false};

void later(std::function<void()> f) {
  if (QCoreApplication* app = QCoreApplication::instance()) QTimer::singleShot(0, app, std::move(f));
  else f();
}

void closeNow() {
  if (gHooks.closeProgram) gHooks.closeProgram();
  else QCoreApplication::exit(runsExitCode());
}

void setPause(bool bPause) {
  if (gHooks.pauseRun) gHooks.pauseRun(bPause);
  else appState().bPaused = bPause;
}

void noEffect(const std::string& sKeyword, std::vector<std::string>& reply) {
  writeSystemLog("Parameter \"-" + sKeyword + "\" has no effect without windows");
  reply.push_back("-" + sKeyword + ": no effect without windows");
}

std::vector<std::string> groupMembers(const std::string& sGroup) {
  std::vector<std::string> names;
  TProfileStore store = openStore();
  for (const std::string& n : listProfiles(store))
    if (sameTextNoCase(trim(readProfileSettings(store, n).sGroup), sGroup)) names.push_back(n);
  return names;
}

// The profile names of a request in order, each once; false when a named
// group does not exist.
std::vector<std::string> requestedNames(const TCommandLine& cmd, bool& bAllFound) {
  bAllFound = true;
  std::vector<std::string> names;
  if (!cmd.hasRunRequest()) return names;
  auto add = [&](const std::string& n) {
    for (const std::string& have : names)
      if (sameTextNoCase(have, n)) return;
    names.push_back(n);
  };
  if (cmd.aRunKind == rkProfiles) {
    for (const std::string& target : cmd.slProfiles)
      for (const std::string& n : resolveProfileNames(target)) add(n);
    return names;
  }
  // Groups: the first name that matches a group runs all of its profiles.
  const std::vector<std::string> groups = readProfileGroups();
  for (const std::string& target : cmd.slProfiles) {
    for (const std::string& g : resolveProfileNames(target)) {
      for (const std::string& have : groups) {
        if (!sameTextNoCase(have, g)) continue;
        for (const std::string& n : groupMembers(have)) add(n);
        return names;
      }
    }
  }
  bAllFound = false;
  writeSystemLog("Profile group \"" + escapeForLog(joinStrings(cmd.slProfiles, ",")) + "\" not found");
  return names;
}

struct TBatchResult {
  int64_t iProcessed = 0;
  int64_t iErrors = 0;
  std::vector<std::string> slFailed;
};

void showMissing(const TCommandLine& cmd, const std::string& sName) {
  if (appState().bSilentMode || cmd.bNoPreview) return;
  TQuestion q;
  q.sTitle = tx(messageDialogs().sErrorTitle);
  q.sText = tx(remoteTexts().sProfileMissing) + "\r\n\r\n \xC2\xBB " + sName;
  q.aKind = mkError;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  uiObserver().ask(q);
}

TRunOutcome runOne(const TCommandLine& cmd, const std::string& sName) {
  const int index = findProfileIndex(sName);
  if (index < 0) showMissing(cmd, sName);
  TRunOptions options;
  options.bNoPreview = cmd.bNoPreview;
  options.sDestinationOverride = cmd.sDestinationDir;
  const TRunOutcome out = TRunProfileFunctions::runProfile(index, sName, options);
  noteRunOutcome(out);
  return out;
}

void showFinishMessage(const TBatchResult& r) {
  std::string text = tx(remoteTexts().sAllProfilesRun) + ":\r\n\r\n\xC2\xBB " + tx(remoteTexts().sProcessedData) +
                     ": " + formatCount(r.iProcessed) + "\r\n\xC2\xBB " + tx(remoteTexts().sErrors) + ": " +
                     formatCount(r.iErrors);
  if (!r.slFailed.empty()) {
    text += "\r\n\r\n" + tx(r.slFailed.size() == 1 ? remoteTexts().sErrorInProfile : remoteTexts().sErrorInProfiles) +
            ":\r\n";
    for (const std::string& n : r.slFailed) text += "\xC2\xBB " + n + "\r\n";
  }
  TQuestion q;
  q.sTitle = tx(messageDialogs().sInformationTitle);
  q.sText = text;
  q.aKind = mkInformation;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  uiObserver().ask(q);
}

// A request whose runs went into the run queue, until each has reported.
struct TPendingRequest {
  TCommandLine aCmd;
  std::vector<std::string> slWaiting;
  TBatchResult aBatch;
};
std::deque<TPendingRequest> gPending;
int gListenerId = -1;

void finishRequest(const TPendingRequest& req) {
  if (req.aCmd.bShowMessageOnFinish) showFinishMessage(req.aBatch);
  if (req.aCmd.bExit) gCloseAfterRuns = true;
}

void closeIfAsked() {
  if (gCloseAfterRuns && gPending.empty() && gRequests.empty() && !appState().bClosing) {
    gCloseAfterRuns = false;
    later(closeNow);
  }
}

void onRunFinished(const std::string& sName, const TRunOutcome& outcome) {
  noteRunOutcome(outcome);
  for (auto it = gPending.begin(); it != gPending.end(); ++it) {
    auto w = std::find_if(it->slWaiting.begin(), it->slWaiting.end(),
                          [&](const std::string& n) { return sameTextNoCase(n, sName); });
    if (w == it->slWaiting.end()) continue;
    it->slWaiting.erase(w);
    it->aBatch.iProcessed += outcome.iProcessed;
    it->aBatch.iErrors += outcome.iErrors;
    if (outcome.failed()) it->aBatch.slFailed.push_back(sName);
    if (it->slWaiting.empty()) {
      const TPendingRequest done = std::move(*it);
      gPending.erase(it);
      if (gPending.empty()) gActive.reset();
      else gActive = gPending.front().aCmd;
      finishRequest(done);
    }
    break;
  }
  closeIfAsked();
}

void installListener() {
  if (gListenerId < 0) gListenerId = addRunFinishedListener(onRunFinished);
}

// Names the run queue dropped (a cancel of all runs) never report back; once
// the queue is idle such a request ends as failed instead of waiting forever.
void checkStalledRequests() {
  if (gPending.empty() || !isRunQueueIdle() || isRunInProgress()) return;
  gAnyRunFailed = true;
  for (const TPendingRequest& req : gPending) finishRequest(req);
  gPending.clear();
  gActive.reset();
  closeIfAsked();
}

void watchPending() {
  static QTimer* timer = nullptr;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (!timer) {
    timer = new QTimer(app);  // owned by the application
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
      checkStalledRequests();
      if (gPending.empty()) timer->stop();
    });
  }
  if (!timer->isActive()) timer->start();
}

// Hands the names of each request to the run queue (runs never overlap with
// a watcher's); the request is finished when every name has reported back.
void drainRequests() {
  gDrainScheduled = false;
  installListener();
  while (!gRequests.empty() && !appState().bClosing && !appState().bTerminating) {
    TPendingRequest req{std::move(gRequests.front()), {}, {}};
    gRequests.pop_front();
    bool allFound = true;
    const std::vector<std::string> names = requestedNames(req.aCmd, allFound);
    if (!allFound) gAnyRunFailed = true;
    TRunOptions options;
    options.bNoPreview = req.aCmd.bNoPreview;
    options.sDestinationOverride = req.aCmd.sDestinationDir;
    for (const std::string& name : names) {
      if (findProfileIndex(name) < 0) showMissing(req.aCmd, name);
      req.slWaiting.push_back(name);
    }
    if (req.slWaiting.empty()) {
      finishRequest(req);
      continue;
    }
    if (gPending.empty()) gActive = req.aCmd;
    gPending.push_back(req);
    for (const std::string& name : names) requestProfileRun(name, rtCommandLine, options);
    watchPending();
  }
  closeIfAsked();
}

void scheduleDrain() {
  if (gDrainScheduled) return;
  gDrainScheduled = true;
  later(drainRequests);
}
}  // namespace

bool TCommandLine::hasHandOverKeyword() const {
  return bExit || bSilent || bMinimize || bNoPreview || bRestart || bStartServer || bStopServer ||
         aRunKind != rkNone || bCancel || bPause || bResume || !sJumpList.empty() || bRestore || bMinimizeToTray ||
         aSetMode != smNone;
}

TCommandLine parseParameters(const std::vector<std::string>& items) {
  TCommandLine cmd;
  std::vector<std::string> profileTargets, groupTargets;
  bool sawProfileKeyword = false, sawGroupKeyword = false;
  const size_t n = items.size();
  auto nextValue = [&](size_t i) -> const std::string* {
    return i + 1 < n && keyword(items[i + 1]).empty() ? &items[i + 1] : nullptr;
  };
  if (n > 0) {
    cmd.bSelfRestart = lowered(items[0]) == kSelfRestartMarker;
    const std::string first = keyword(items[0]);
    cmd.bFirstIsRunKeyword = first == "runprofile" || first == "rungroup" || first == "runprofilegroup";
  }
  for (size_t i = 0; i < n; ++i) {
    if (items[i] == "setforeground") {
      cmd.bSetForeground = true;
      continue;
    }
    const std::string k = keyword(items[i]);
    if (k.empty()) {
      if (!(i == 0 && cmd.bSelfRestart)) cmd.slUnknown.push_back(items[i]);
      continue;
    }
    if (k == "runprofile" || k == "rungroup" || k == "runprofilegroup") {
      std::vector<std::string>& targets = k == "runprofile" ? profileTargets : groupTargets;
      (k == "runprofile" ? sawProfileKeyword : sawGroupKeyword) = true;
      while (const std::string* v = nextValue(i)) {
        if (!trim(*v).empty()) targets.push_back(trim(*v));
        ++i;
      }
    } else if (k == "destinationdir") {
      if (i + 1 < n) cmd.sDestinationDir = items[++i];
    } else if (k == "nopreview") {
      cmd.bNoPreview = true;
    } else if (k == "tempprogress") {
      if (const std::string* v = nextValue(i)) {
        const std::string val = lowered(*v);
        ++i;
        if (val == "mainform" || val == "progressdetails" || val == "traywindow") cmd.sTempProgress = val;
      }
    } else if (k == "lowmemorywarning") {
      if (const std::string* v = nextValue(i); v && (lowered(*v) == "enabled" || lowered(*v) == "disabled")) {
        cmd.aLowMemoryWarning = lowered(*v) == "enabled";
        ++i;
      }
    } else if (k == "multithreading") {
      const std::string* v = nextValue(i);
      if (v && (lowered(*v) == "enabled" || lowered(*v) == "disabled")) {
        ++i;
        cmd.bMultithreadingOverride = true;
        cmd.bMultithreadingOn = lowered(*v) == "enabled";
        if (cmd.bMultithreadingOn) {
          const std::string* c = nextValue(i);
          const std::optional<int> count = c ? parseInt(*c) : std::nullopt;
          if (count) ++i;
          if (!count || *count <= 0) {
            cmd.iThreadCount = 1;
            cmd.bMultithreadingOverride = false;
          } else {
            cmd.iThreadCount = *count > 25 ? 2 : *count;
          }
        }
      }
    } else if (k == "showmessageonfinish") {
      cmd.bShowMessageOnFinish = true;
    } else if (k == "exit") {
      cmd.bExit = true;
      if (const std::string* v = nextValue(i); v && lowered(*v) == "force") {
        cmd.bExitForce = true;
        ++i;
      }
    } else if (k == "silent") {
      cmd.bSilent = true;
    } else if (k == "set") {
      if (const std::string* v = nextValue(i)) {
        if (lowered(*v) == "silentmode") cmd.aSetMode = smSilent;
        else if (lowered(*v) == "normalmode") cmd.aSetMode = smNormal;
        if (cmd.aSetMode != smNone) ++i;
      }
    } else if (k == "minimize") {
      cmd.bMinimize = true;
    } else if (k == "restore") {
      cmd.bRestore = true;
    } else if (k == "minimizetotray") {
      cmd.bMinimizeToTray = true;
    } else if (k == "cancel") {
      cmd.bCancel = true;
    } else if (k == "pause" || k == "resume") {
      (k == "pause" ? cmd.bPause : cmd.bResume) = true;
      if (const std::string* v = nextValue(i); v && !trim(*v).empty()) {
        cmd.sScheduleProfile = trim(*v);
        ++i;
      }
    } else if (k == "restart") {
      cmd.bRestart = true;
      while (const std::string* v = nextValue(i)) {
        const std::string val = lowered(*v);
        if (val == "force") cmd.bRestartForce = true;
        else if (val == "silent") cmd.bRestartSilent = true;
        else if (val == "admin") cmd.bRestartAdmin = true;
        else break;
        ++i;
      }
    } else if (k == "jumplist") {
      if (const std::string* v = nextValue(i)) {
        cmd.sJumpList = lowered(*v);
        ++i;
      }
    } else if (k == "admin") {
      cmd.bAdmin = true;
    } else if (k == "noportabledialogue") {
      cmd.bNoPortableDialogue = true;
    } else if (k == "headless") {
      cmd.bHeadless = true;
    } else if (k == "startserver") {
      cmd.bStartServer = true;
      while (const std::string* v = nextValue(i)) {
        const std::string val = lowered(*v);
        if (val == "local" || val == "online") cmd.sServerReach = val;
        else if (!parseInt(val)) break;
        else if (cmd.sServerPort.empty()) cmd.sServerPort = val;
        else cmd.iServerMode = *parseInt(val);
        ++i;
      }
    } else if (k == "stopserver") {
      cmd.bStopServer = true;
    }
  }
  // The first run keyword in this order wins; without a target nothing is requested.
  if (sawProfileKeyword) {
    cmd.slProfiles = profileTargets;
    if (!profileTargets.empty()) cmd.aRunKind = rkProfiles;
  } else if (sawGroupKeyword) {
    cmd.slProfiles = groupTargets;
    if (!groupTargets.empty()) cmd.aRunKind = rkGroup;
  }
  return cmd;
}

TCommandLine parseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  return parseParameters(std::vector<std::string>(args.begin() + 1, args.end()));
}

std::vector<std::string> resolveProfileNames(const std::string& sTarget) {
  const std::string whole = trim(sTarget);
  if (whole.empty()) return {};
  if (whole.find(',') == std::string::npos || findProfileIndex(whole) >= 0) return {whole};
  std::vector<std::string> out;
  for (const std::string& part : splitString(whole, ','))
    if (std::string t = trim(part); !t.empty()) out.push_back(t);
  return out;
}

void setCommandHooks(TCommandHooks hooks) { gHooks = std::move(hooks); }

void noteRunOutcome(const TRunOutcome& outcome) {
  if (outcome.failed()) gAnyRunFailed = true;
}

int runsExitCode() { return gAnyRunFailed ? 2 : 0; }

void resetRunsExitCodeForTest() {
  gAnyRunFailed = false;
  gRequests.clear();
  gPending.clear();
  gCloseAfterRuns = false;
}

std::optional<TCommandLine> activeRunRequest() { return gActive; }
bool runRequestsPending() { return gDrainScheduled || !gRequests.empty() || !gPending.empty() || !isRunQueueIdle(); }

void dropRunRequests() {
  gRequests.clear();
  const bool exitAsked = std::any_of(gPending.begin(), gPending.end(), [](const auto& p) { return p.aCmd.bExit; });
  gPending.clear();
  gActive.reset();
  clearRunQueue();
  if (exitAsked) gCloseAfterRuns = true;
}

void startRunRequest(const TCommandLine& cmd) {
  if (!cmd.hasRunRequest()) return;
  gRequests.push_back(cmd);
  scheduleDrain();
}

std::vector<std::string> processHandOver(const std::vector<std::string>& items) {
  std::vector<std::string> reply{"ok"};
  if (items.size() == 1 && items[0] == "setforeground") {
    noEffect("setforeground", reply);
    return reply;
  }
  const TCommandLine cmd = parseParameters(items);
  TAppState& app = appState();
  if (!kCommandServerEnabled && (cmd.bStartServer || cmd.bStopServer)) {
    writeSystemLog("Parameter \"-" + std::string(cmd.bStartServer ? "startserver" : "stopserver") +
                   "\" ignored: this build has no command server");
    reply.push_back("no command server in this build");
  } else if (cmd.bStartServer) {
    startServerFromCommandLine(cmd.sServerPort, cmd.iServerMode, cmd.sServerReach, false);
    reply.push_back(commandServer().isRunning() ? "server running on port " + std::to_string(commandServer().port())
                                                : "server not started");
  } else if (cmd.bStopServer) {
    stopServerFromCommandLine();
    reply.push_back("server stopped");
  }
  if (cmd.bMinimize) noEffect("minimize", reply);
  else if (cmd.bRestore) noEffect("restore", reply);
  else if (cmd.bMinimizeToTray) noEffect("minimizetotray", reply);

  // Through setSilentMode, so the windows follow (dialogs close through their own close path).
  if (cmd.bSilent) {
    setSilentMode(true, scCommandLine);
    if (app.bSilentMode) reply.push_back("silent mode on");
  } else if (cmd.aSetMode == smNormal && app.bSilentMode) {
    setSilentMode(false, scCommandLine);
    if (!app.bSilentMode) reply.push_back("silent mode off");
  } else if (cmd.aSetMode == smSilent && !app.bSilentMode) {
    setSilentMode(true, scCommandLine);
    if (app.bSilentMode) reply.push_back("silent mode on");
  }

  if (cmd.hasRunRequest()) {
    startRunRequest(cmd);
    reply.push_back("run requested");
  } else if (cmd.bCancel) {
    dropRunRequests();
    closeIfAsked();
    if (isRunInProgress()) {
      if (app.bPaused) setPause(false);
      TRunProfileFunctions::cancelRun(false);
      reply.push_back("cancelled");
    } else {
      reply.push_back("no run in progress");
    }
  } else if (cmd.bPause || cmd.bResume) {
    const bool pause = cmd.bPause;
    if (!cmd.sScheduleProfile.empty()) {
      const bool done = findProfileIndex(cmd.sScheduleProfile) >= 0 && gHooks.pauseProfileSchedule &&
                        gHooks.pauseProfileSchedule(cmd.sScheduleProfile, pause);
      reply.push_back(done ? (pause ? "schedule paused" : "schedule resumed") : "no schedule to change");
    } else if (pause == app.bPaused.load()) {
      reply.push_back(pause ? "already paused" : "not paused");
    } else if (isRunInProgress()) {
      setPause(pause);
      reply.push_back(pause ? "paused" : "resumed");
    } else {
      reply.push_back("no run in progress");
    }
  } else if (cmd.bExit) {
    // Answer first; the close waits for the running profile to end.
    later(closeNow);
    reply.push_back("closing");
  } else if (cmd.bRestart) {
    const bool silent = cmd.bRestartSilent || cmd.bSilent || (items.size() > 1 && app.bSilentMode);
    if (gHooks.restartProgram) {
      const bool elevated = cmd.bRestartAdmin;
      later([elevated, silent] { gHooks.restartProgram(elevated, silent); });
      reply.push_back("restarting");
    } else {
      reply = {"error", "restart is not available"};
    }
  }
  if (!items.empty() && keyword(items[0]) == "jumplist" && items.size() == 2) noEffect("jumplist", reply);
  return reply;
}

void restartProgramForServer() {
  if (gHooks.restartProgram) gHooks.restartProgram(false, appState().bSilentMode);
}

void processOwnCommandLine(const TCommandLine& cmd, bool bFirstStart) {
  TAppState& app = appState();
  if (cmd.bStartServer) {
    if (kCommandServerEnabled)
      startServerFromCommandLine(cmd.sServerPort, cmd.iServerMode, cmd.sServerReach, cmd.bSelfRestart);
    else
      writeSystemLog("Parameter \"-startserver\" ignored: this build has no command server");
  }
  if (!bFirstStart) {
    if (cmd.aSetMode == smSilent && !app.bSilentMode) setSilentMode(true, scCommandLine);
    std::vector<std::string> ignored;
    if (cmd.bMinimize) noEffect("minimize", ignored);
    if (cmd.bMinimizeToTray) noEffect("minimizetotray", ignored);
  }
  if (!cmd.bExit && !bFirstStart && !cmd.bFirstIsRunKeyword && !cmd.bStartServer && gHooks.runStartProfiles)
    gHooks.runStartProfiles();
  if (cmd.hasRunRequest()) {
    startRunRequest(cmd);
  } else if (cmd.bExit) {
    later(closeNow);
  }
}

int runCommandLineProfiles(const TCommandLine& cmd) {
  bool anyFailed = false;
  bool allFound = true;
  for (const std::string& name : requestedNames(cmd, allFound)) {
    if (appState().bTerminating || appState().bClosing) {
      anyFailed = true;
      break;
    }
    if (runOne(cmd, name).failed()) anyFailed = true;
  }
  return anyFailed || !allFound ? 2 : 0;
}

}  // namespace vorsa
