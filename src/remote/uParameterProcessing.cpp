/*
 * Turns command-line words into a TCommandLine and carries it out, either for this program's own
 * start or for the words a second start hands over. Run requests go through startRunRequest into a
 * deque, a posted drain resolves them to profile names and queues one run per name, and each
 * request waits for the tickets of its runs. Ticket reports and a polling timer settle those
 * tickets; once none is left, the finish message and a requested close follow.
 * runCommandLineProfiles bypasses all this and runs the profiles directly, one after another. The
 * request state lives in unguarded file-level variables, so the functions touching it must stay on
 * one thread; the failure flag alone is atomic.
 */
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
#include "platform/_functions_files.h"
#include "platform/uProfileShortcut.h"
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
// A word in this table also ends the value list of the keyword before it, because nextValue in
// parseParameters asks keyword(). A new keyword needs its entry here as well as its branch there;
// without the entry it would be read as a value or as unknown.
constexpr std::array<std::string_view, 31> kKeywords = {
    "runprofile", "rungroup",  "runprofilegroup", "destinationdir", "nopreview",      "tempprogress",
    "lowmemorywarning", "multithreading", "showmessageonfinish", "exit", "silent", "set", "minimize",
    "restore", "minimizetotray", "cancel", "pause", "resume", "restart", "jumplist", "startserver",
    "stopserver", "admin", "noportabledialogue", "headless", "profilelist", "version", "help", "h", "?", "updatecomplete"};

// "-runprofile" -> "runprofile"; "" for anything that is not one of ours.
std::string keyword(const std::string& arg) {
  std::string a = trim(arg);
  if (a.size() < 2) return {};
  // The double dash is tested first: with the single-dash case in front, "--exit" would become
  // "-exit" and match nothing. A bare "--" becomes empty and falls through to the empty result.
  if (startsWith(a, "--")) a.erase(0, 2);
  else if (a[0] == '-' || a[0] == '/') a.erase(0, 1);
  else return {};
  a = toLowerAscii(a);
  for (std::string_view k : kKeywords)
    if (a == k) return a;
  return {};
}

std::string lowered(const std::string& s) { return toLowerAscii(trim(s)); }

// Both hook sets may hold empty functions, as in a program without windows, so each one is tested
// before it is called.
TCommandHooks gHooks;
THandOverWindowHooks gWindowHooks;
std::deque<TCommandLine> gRequests;
// A copy of the command at the front of gPending, empty when no request waits.
std::optional<TCommandLine> gActive;
// True from the posting of a drain until it starts, so several requests in one go share a single
// drain.
bool gDrainScheduled = false;
// An "-exit" whose request is done but which may still have to wait for other requests;
// closeIfAsked acts on it.
bool gCloseAfterRuns = false;
// Goes from false to true and stays there for the life of the process: a later good run does not
// undo an earlier failure. runsExitCode reads it.
std::atomic<bool> gAnyRunFailed{false};

// Runs the function from the event loop, after the current caller has returned. Without an
// application object there is no loop to post to, so it runs at once, inside the call; callers
// must have their state in order before calling.
void later(std::function<void()> f) {
  if (QCoreApplication* app = QCoreApplication::instance()) QTimer::singleShot(0, app, std::move(f));
  else f();
}

// Without a close hook the event loop is left with the exit code of the runs so far.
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

// A window keyword: the windows carry it out, or it is said to have no effect.
void windowKeyword(const std::function<void()>& hook, const std::string& sKeyword, std::vector<std::string>& reply) {
  if (!hook) {
    noEffect(sKeyword, reply);
    return;
  }
  hook();
  reply.push_back("-" + sKeyword + ": done");
}

// "-silent" and "-set silentmode|normalmode" switch through the one switch, so every window follows.
void applySilentKeywords(const TCommandLine& cmd, std::vector<std::string>& reply) {
  // The state is read again for each reply instead of trusting the request, since the switch may
  // not take effect. "-silent" is tested first and so wins over "-set normalmode" in the same
  // command. With silent mode already on, "-silent" still gets a reply, while "-set silentmode"
  // matches neither branch and gets none.
  const bool on = appState().bSilentMode.load();
  if (cmd.bSilent || (cmd.aSetMode == smSilent && !on)) {
    if (!on) setSilentMode(true, scCommandLine);
    reply.push_back(appState().bSilentMode.load() ? "silent mode on" : "silent mode not switched on");
  } else if (cmd.aSetMode == smNormal && on) {
    setSilentMode(false, scCommandLine);
    reply.push_back(appState().bSilentMode.load() ? "silent mode not switched off" : "silent mode off");
  }
}

// Reads the settings of every stored profile, as membership is kept in the profile and not in the
// group. Names are compared trimmed and without regard to case.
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
  // The comparison ignores case, so "Docs,docs" gives one run, at the place of its first mention.
  auto add = [&](const std::string& n) {
    for (const std::string& have : names)
      if (sameTextNoCase(have, n)) return;
    names.push_back(n);
  };
  if (cmd.aRunKind == rkProfiles) {
    TProfileStore store = openStore();
    // A name that is not stored is kept as typed and bAllFound stays true: a missing profile shows
    // up later as a failed run, unlike a missing group, which has no run to fail.
    for (const std::string& target : cmd.slProfiles)
      for (const std::string& n : resolveProfileNames(target)) {
        // The run, its log block and the system log use the name as stored.
        const std::string stored = storedProfileName(store, n);
        add(stored.empty() ? n : stored);
      }
    return names;
  }
  // Groups: the first name that matches a group runs all of its profiles; a
  // whole text that names a group is one name, as for profiles.
  const std::vector<std::string> groups = readProfileGroups();
  auto findGroup = [&](const std::string& sName) -> const std::string* {
    for (const std::string& have : groups)
      if (sameTextNoCase(have, sName)) return &have;
    return nullptr;
  };
  for (const std::string& target : cmd.slProfiles) {
    // The whole text comes before its parts. For "A,B" the order is "A,B", "A", "B", and the first
    // that exists supplies all the names; with groups A and B both present, B is not run. A group
    // that exists but has no profiles returns an empty list and still counts as found.
    std::vector<std::string> candidates{trim(target)};
    for (const std::string& part : splitString(target, ','))
      if (std::string t = trim(part); !t.empty()) candidates.push_back(t);
    for (const std::string& g : candidates) {
      if (const std::string* group = findGroup(g)) {
        for (const std::string& n : groupMembers(*group)) add(n);
        return names;
      }
    }
  }
  bAllFound = false;
  writeSystemLog("Profile group \"" + escapeForLog(joinStrings(cmd.slProfiles, ",")) + "\" not found");
  return names;
}

}  // namespace

// iCopyThreads is left at its default unless the command overrides it. "-multithreading disabled"
// gives 1, "-multithreading enabled 8" gives 8.
TRunOptions runOptionsOf(const TCommandLine& cmd) {
  TRunOptions options;
  options.bNoPreview = cmd.bNoPreview;
  options.sDestinationOverride = cmd.sDestinationDir;
  if (cmd.bMultithreadingOverride) options.iCopyThreads = cmd.bMultithreadingOn ? std::max(cmd.iThreadCount, 1) : 1;
  return options;
}

namespace {

struct TBatchResult {
  int64_t iProcessed = 0;
  int64_t iErrors = 0;
  std::vector<std::string> slFailed;
};

// A launcher of a renamed or deleted profile brings its name here: the
// message offers to delete the launchers this program wrote for it.
void showMissing(const TCommandLine& cmd, const std::string& sName) {
  // Silent mode and "-nopreview" stand for unattended runs, which a question would hold up. The
  // launchers are looked up before asking because they decide whether the message has an OK button
  // or a Yes/No choice.
  if (appState().bSilentMode || cmd.bNoPreview) return;
  const bool bLaunchers = profileShortcutExists(sName, slDesktop) || profileShortcutExists(sName, slStartMenu);
  TQuestion q;
  q.sTitle = tx(messageDialogs().sErrorTitle);
  q.sText = tx(remoteTexts().sProfileMissing) + "\r\n\r\n \xC2\xBB " + sName;
  q.aKind = mkError;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  if (bLaunchers) {
    q.sText += "\r\n\r\n" + tx(remoteTexts().sDeleteShortcuts);
    q.aButtons = {mbYes, mbNo};
    q.aDefault = mbNo;  // without a window nobody was asked: nothing is deleted
  }
  if (uiObserver().ask(q) == mbYes && bLaunchers) {
    deleteProfileShortcut(sName, slDesktop);
    deleteProfileShortcut(sName, slStartMenu);
  }
}

// The direct path, without the run queue. A missing profile still goes to runProfile with its
// negative index, so it yields an outcome that can be noted like that of any other run.
TRunOutcome runOne(const TCommandLine& cmd, const std::string& sName) {
  const int index = findProfileIndex(sName);
  if (index < 0) showMissing(cmd, sName);
  const TRunOutcome out = TRunProfileFunctions::runProfile(index, sName, runOptionsOf(cmd));
  noteRunOutcome(out);
  return out;
}

// The two totals come from runs that reported an outcome. A run that was refused or dropped adds
// nothing to them and appears in the list of names alone.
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

// A request whose runs went into the run queue, until each has reported:
// it waits for the tickets of its own runs, not for any run of those names.
struct TWaitingRun {
  uint64_t iTicket = 0;
  std::string sName;
};
struct TPendingRequest {
  TCommandLine aCmd;
  // Shrinks as runs report; an empty list means the request is ready to be finished.
  std::vector<TWaitingRun> aWaiting;
  TBatchResult aBatch;
};
// In order of arrival. A request is added after all its names were offered to the queue, and only
// if at least one was accepted.
std::deque<TPendingRequest> gPending;
int gListenerId = -1;

// "-exit" is just recorded here; the caller follows with closeIfAsked, since other requests may
// still be waiting.
void finishRequest(const TPendingRequest& req) {
  if (req.aCmd.bShowMessageOnFinish) showFinishMessage(req.aBatch);
  if (req.aCmd.bExit) gCloseAfterRuns = true;
}

void closeIfAsked() {
  // If a request with "-exit" ends while a second one still waits, nothing happens until the
  // second is done too. The flag is cleared before posting so that the close is posted once.
  if (gCloseAfterRuns && gPending.empty() && gRequests.empty() && !appState().bClosing) {
    gCloseAfterRuns = false;
    later(closeNow);
  }
}

// Takes one run out of the request's waiting list; true when it was its.
bool settleTicket(TPendingRequest& req, uint64_t iTicket, const TRunOutcome* pOutcome) {
  const auto w = std::find_if(req.aWaiting.begin(), req.aWaiting.end(),
                              [&](const TWaitingRun& r) { return r.iTicket == iTicket; });
  if (w == req.aWaiting.end()) return false;
  // The name is copied first because the erase invalidates the iterator. A null outcome means that
  // the run was dropped: it is listed as failed and adds nothing to the totals.
  const std::string name = w->sName;
  req.aWaiting.erase(w);
  if (pOutcome) {
    req.aBatch.iProcessed += pOutcome->iProcessed;
    req.aBatch.iErrors += pOutcome->iErrors;
  }
  if (!pOutcome || pOutcome->failed()) req.aBatch.slFailed.push_back(name);
  return true;
}

// Finishes every request that waits for nothing any more, in their order.
void finishSettledRequests() {
  // Requests that still wait are stepped over, so a later request can finish before an earlier
  // one. Afterwards gActive is set anew from whatever is now at the front.
  for (auto it = gPending.begin(); it != gPending.end();) {
    if (!it->aWaiting.empty()) {
      ++it;
      continue;
    }
    const TPendingRequest done = std::move(*it);
    it = gPending.erase(it);
    finishRequest(done);
  }
  if (gPending.empty()) gActive.reset();
  else gActive = gPending.front().aCmd;
  closeIfAsked();
}

// Reports arrive for every run of the queue, also for those nobody here asked for; their tickets
// match no request and change nothing. A ticket belongs to one request at most, so the search ends
// at the first match.
void onRunFinished(uint64_t iTicket, const std::string&, const TRunOutcome& outcome) {
  for (TPendingRequest& req : gPending)
    if (settleTicket(req, iTicket, &outcome)) break;
  finishSettledRequests();
}

void installListener() {
  // Each drain comes through here; the id check keeps it to one registration, as a second would
  // handle every report twice.
  if (gListenerId < 0) gListenerId = addRunTicketListener(onRunFinished);
}

// Runs the run queue dropped (a cancel of all runs) never report back: such a
// run counts as failed, and its request does not wait for it.
void checkStalledRequests() {
  bool bDropped = false;
  for (TPendingRequest& req : gPending) {
    // The index moves on only past a ticket that is still pending. settleTicket erases the entry
    // at i, which brings the next one to the same place.
    for (size_t i = 0; i < req.aWaiting.size();) {
      if (isRunTicketPending(req.aWaiting[i].iTicket)) {
        ++i;
        continue;
      }
      settleTicket(req, req.aWaiting[i].iTicket, nullptr);
      bDropped = true;
    }
  }
  if (bDropped) gAnyRunFailed = true;
  finishSettledRequests();
}

// Polls every 250 ms while requests wait, because a dropped run sends no report that could end the
// wait. The timer stops itself when gPending is empty and is started again by the next request
// that queues a run.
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
  // Cleared before any work, so that a request arriving during the drain posts a new one instead
  // of relying on this pass.
  gDrainScheduled = false;
  installListener();
  if (appState().bClosing || appState().bTerminating) {
    // Refused where they came in; any left over do not run.
    gRequests.clear();
    return;
  }
  while (!gRequests.empty()) {
    TPendingRequest req{std::move(gRequests.front()), {}, {}};
    gRequests.pop_front();
    bool allFound = true;
    const std::vector<std::string> names = requestedNames(req.aCmd, allFound);
    if (!allFound) gAnyRunFailed = true;
    const TRunOptions options = runOptionsOf(req.aCmd);
    for (const std::string& name : names) {
      if (findProfileIndex(name) < 0) showMissing(req.aCmd, name);
      const uint64_t ticket = queueProfileRun(name, rtCommandLine, options);
      // Ticket 0 means that the queue did not take the run. There will be no report for it, so it
      // is booked as failed here and not waited for.
      if (ticket == 0) {
        gAnyRunFailed = true;
        req.aBatch.slFailed.push_back(name);
        continue;
      }
      req.aWaiting.push_back({ticket, name});
    }
    // Nothing was queued, for example for an unknown or empty group. No report would ever finish
    // this request, so its message and its "-exit" are dealt with now.
    if (req.aWaiting.empty()) {
      finishRequest(req);
      continue;
    }
    // An earlier request that still waits remains the active one; this one takes its place when it
    // reaches the front.
    if (gPending.empty()) gActive = req.aCmd;
    gPending.push_back(std::move(req));
    watchPending();
  }
  // Covers requests that were finished inside the loop; those that wait come to closeIfAsked
  // through finishSettledRequests.
  closeIfAsked();
}

void scheduleDrain() {
  if (gDrainScheduled) return;
  // Set before the call, not after: without an application object later() runs the drain at once,
  // and the drain resets the flag. Setting it afterwards would leave it true and block further
  // drains.
  gDrainScheduled = true;
  later(drainRequests);
}
}  // namespace

// Options that merely shape a run, such as "-destinationdir" or "-multithreading", do not count by
// themselves, while "-nopreview" does. A run keyword without a target does not count either, as it
// leaves aRunKind at rkNone.
bool TCommandLine::hasHandOverKeyword() const {
  return bExit || bSilent || bMinimize || bNoPreview || bRestart || bStartServer || bStopServer ||
         aRunKind != rkNone || bCancel || bPause || bResume || !sJumpList.empty() || bRestore || bMinimizeToTray ||
         aSetMode != smNone;
}

// One pass from left to right in which each branch moves i past the values it has used. Nothing is
// rejected: words no branch uses end up in slUnknown, and a repeated option overwrites the earlier
// one, so "-destinationdir a -destinationdir b" keeps b.
TCommandLine parseParameters(const std::vector<std::string>& items) {
  TCommandLine cmd;
  std::vector<std::string> profileTargets, groupTargets;
  bool sawProfileKeyword = false, sawGroupKeyword = false;
  const size_t n = items.size();
  // The following item, or null at the end of the list or when that item is itself a keyword. The
  // pointer goes into items and is not a copy.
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
      // The self-restart marker is not a keyword but is expected in first place, so there it is
      // not reported as unknown.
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
      // Takes the next item as it stands, even one that looks like a keyword, because a folder may
      // have any name. withAbsoluteDestination steps over the value in the same way, and the two
      // must agree.
      if (i + 1 < n) cmd.sDestinationDir = items[++i];
    } else if (k == "nopreview") {
      cmd.bNoPreview = true;
    } else if (k == "tempprogress") {
      if (const std::string* v = nextValue(i)) {
        const std::string val = lowered(*v);
        // The value is used up even if it is none of the three, so it does not appear in
        // slUnknown. "-lowmemorywarning" differs: it leaves a value it does not know to the main
        // loop.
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
          // A number is used up whether or not it is valid. "enabled 8" gives 8 threads and
          // "enabled 30" gives 2, as anything above 25 does; "enabled 0" or "enabled" without a
          // number drops the override, and the thread count is then not touched by runOptionsOf.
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
      // The words may come in any order. The first one that does not belong here ends the list and
      // is left to the main loop, which files it as unknown.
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
      // The first number is the port and a further one the mode; the reach may stand anywhere
      // among them. "-startserver 4711 1 online" gives port "4711", mode 1 and reach "online".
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
    } else if (k == "version") {
      cmd.bVersion = true;
    } else if (k == "help" || k == "h" || k == "?") {
      cmd.bHelp = true;
    }
  }
  // The first run keyword in this order wins; without a target nothing is requested.
  if (sawProfileKeyword) {
    // "-rungroup G -runprofile A" therefore runs A alone, and "-rungroup G -runprofile" runs
    // nothing, since the empty profile keyword still takes precedence over the group.
    cmd.slProfiles = profileTargets;
    if (!profileTargets.empty()) cmd.aRunKind = rkProfiles;
  } else if (sawGroupKeyword) {
    cmd.slProfiles = groupTargets;
    if (!groupTargets.empty()) cmd.aRunKind = rkGroup;
  }
  return cmd;
}

// The first argument is the program itself and is skipped.
TCommandLine parseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  return parseParameters(std::vector<std::string>(args.begin() + 1, args.end()));
}

// Needed because the running program has a different working folder from the second start that
// typed the path. Values beginning with "/", "~", "$" or "%" are left alone, as are empty ones;
// "backup" is joined to the folder.
std::vector<std::string> withAbsoluteDestination(std::vector<std::string> slItems, const std::string& sWorkingFolder) {
  for (size_t i = 0; i + 1 < slItems.size(); ++i) {
    if (keyword(slItems[i]) != "destinationdir") continue;
    const std::string value = trim(slItems[i + 1]);
    if (!value.empty() && std::string_view("/~$%").find(value[0]) == std::string_view::npos && !sWorkingFolder.empty())
      slItems[i + 1] = joinPath(sWorkingFolder, value);
    ++i;
  }
  return slItems;
}

std::vector<std::string> resolveProfileNames(const std::string& sTarget) {
  const std::string whole = trim(sTarget);
  if (whole.empty()) return {};
  // A profile whose own name contains a comma wins over splitting: "A,B" is one name if such a
  // profile exists, otherwise "A" and "B". A text without a comma is returned unchecked, so the
  // caller has to deal with a name that does not exist. A lone "," gives an empty list.
  if (whole.find(',') == std::string::npos || findProfileIndex(whole) >= 0) return {whole};
  std::vector<std::string> out;
  for (const std::string& part : splitString(whole, ','))
    if (std::string t = trim(part); !t.empty()) out.push_back(t);
  return out;
}

void setHandOverWindowHooks(THandOverWindowHooks hooks) { gWindowHooks = std::move(hooks); }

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
// Covers every stage: the drain not yet started, requests not yet drained, runs not yet reported,
// and anything else in the run queue, including runs that no command asked for.
bool runRequestsPending() { return gDrainScheduled || !gRequests.empty() || !gPending.empty() || !isRunQueueIdle(); }

void dropRunRequests() {
  gRequests.clear();
  // Read before the list is cleared, so that an "-exit" among the waiting requests outlives its
  // runs. It is only recorded; the caller has to call closeIfAsked afterwards. The run in progress
  // is not stopped here either.
  const bool exitAsked = std::any_of(gPending.begin(), gPending.end(), [](const auto& p) { return p.aCmd.bExit; });
  gPending.clear();
  gActive.reset();
  clearRunQueue();
  if (exitAsked) gCloseAfterRuns = true;
}

// True means accepted, not run: profiles and groups are looked up later, in the drain, and
// failures show in the exit code and the finish message.
bool startRunRequest(const TCommandLine& cmd) {
  if (!cmd.hasRunRequest()) return false;
  // A closing program starts nothing new: the close must end.
  if (appState().bClosing || appState().bTerminating) return false;
  gRequests.push_back(cmd);
  scheduleDrain();
  return true;
}

// Returns the lines for the second start, led by "ok" or replaced by "error" and a reason. Server,
// window and silent keywords act first and can be combined. After them one action is chosen, in
// the order run, cancel, pause or resume, exit, restart. With a run, "-exit" is not lost: it
// travels in the request and takes effect after its runs.
std::vector<std::string> processHandOver(const std::vector<std::string>& items) {
  std::vector<std::string> reply{"ok"};
  if (items.size() == 1 && items[0] == "setforeground") {
    windowKeyword(gWindowHooks.bringToFront, "setforeground", reply);
    return reply;
  }
  // Every second start brings the running program forward before its keywords act.
  if (gWindowHooks.bringToFront) gWindowHooks.bringToFront();
  const TCommandLine cmd = parseParameters(items);
  TAppState& app = appState();
  if (!kCommandServerEnabled && (cmd.bStartServer || cmd.bStopServer)) {
    writeSystemLog("Parameter \"-" + std::string(cmd.bStartServer ? "startserver" : "stopserver") +
                   "\" ignored: this build has no command server");
    reply.push_back("no command server in this build");
  } else if (cmd.bStartServer) {
    startServerFromCommandLine(cmd.sServerPort, cmd.iServerMode, cmd.sServerReach, false);
    // The reply is read from the server's state after the attempt, so it also tells of a start
    // that failed.
    reply.push_back(commandServer().isRunning() ? "server running on port " + std::to_string(commandServer().port())
                                                : "server not started");
  } else if (cmd.bStopServer) {
    stopServerFromCommandLine();
    reply.push_back("server stopped");
  }
  if (cmd.bMinimize) windowKeyword(gWindowHooks.minimize, "minimize", reply);
  else if (cmd.bRestore) windowKeyword(gWindowHooks.restore, "restore", reply);
  else if (cmd.bMinimizeToTray) windowKeyword(gWindowHooks.minimizeToTray, "minimizetotray", reply);

  applySilentKeywords(cmd, reply);

  if (cmd.hasRunRequest()) {
    if (!startRunRequest(cmd)) return {"error", "the program is closing: no run was started"};
    reply.push_back("run requested");
  } else if (cmd.bCancel) {
    // The waiting runs go before the current one is cancelled; the other way round, the queue
    // could start the next run in its place.
    dropRunRequests();
    closeIfAsked();
    if (isRunInProgress()) {
      // The pause is lifted first, so that it does not outlast the run being cancelled.
      if (app.bPaused) setPause(false);
      TRunProfileFunctions::cancelRun(false);
      reply.push_back("cancelled");
    } else {
      reply.push_back("no run in progress");
    }
  } else if (cmd.bPause || cmd.bResume) {
    const bool pause = cmd.bPause;
    if (!cmd.sScheduleProfile.empty()) {
      // Holds the schedule's state before the call, or nothing if the profile, the hook or the
      // schedule is missing. For "-pause", true gives "schedule already paused" and false
      // "schedule paused"; for "-resume", false gives "schedule not paused".
      const std::optional<bool> before = findProfileIndex(cmd.sScheduleProfile) >= 0 && gHooks.pauseProfileSchedule
                                             ? gHooks.pauseProfileSchedule(cmd.sScheduleProfile, pause)
                                             : std::nullopt;
      if (!before) reply.push_back("no schedule to change");
      else if (*before == pause) reply.push_back(pause ? "schedule already paused" : "schedule not paused");
      else reply.push_back(pause ? "schedule paused" : "schedule resumed");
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
    // A silent program restarts silently only if more than one item was handed over: a plain
    // "-restart" brings it back with windows, "-restart force" keeps it silent.
    const bool silent = cmd.bRestartSilent || cmd.bSilent || (items.size() > 1 && app.bSilentMode);
    // The restart only begins the close here, so the answer still goes out.
    const std::string why = gHooks.restartProgram ? gHooks.restartProgram(cmd.bRestartAdmin, silent)
                                                  : std::string("restart is not available");
    // An empty text means that the restart has begun; any other text is the reason why not and
    // replaces the whole reply.
    if (why.empty()) reply.push_back("restarting");
    else reply = {"error", why};
  }
  // Accepted only as the entire command, keyword plus one task.
  if (!items.empty() && keyword(items[0]) == "jumplist" && items.size() == 2) {
    if (!gWindowHooks.jumpListTask) noEffect("jumplist", reply);
    else if (gWindowHooks.jumpListTask(lowered(items[1]))) reply.push_back("-jumplist: done");
    else reply.push_back("-jumplist " + lowered(items[1]) + ": not available");
  }
  return reply;
}

void restartProgramForServer() {
  // Keeps the current silent mode and does not ask for administrator rights.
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
  // The window keywords below are passed over in silent mode, and their replies are thrown away
  // because no second start is waiting for them.
  if (!bFirstStart) {
    std::vector<std::string> ignored;
    // "-silent" itself was switched on during start-up, and the window starts in the tray then.
    if (cmd.aSetMode == smSilent && !app.bSilentMode) setSilentMode(true, scCommandLine);
    if (cmd.bMinimize && !app.bSilentMode) windowKeyword(gWindowHooks.minimize, "minimize", ignored);
    if (cmd.bMinimizeToTray && !app.bSilentMode && !app.bInTray)
      windowKeyword(gWindowHooks.minimizeToTray, "minimizetotray", ignored);
  }
  // A desktop action started the program: its task is carried out once the windows are there.
  if (!cmd.sJumpList.empty() && gWindowHooks.jumpListTask) gWindowHooks.jumpListTask(cmd.sJumpList);
  // Only the first item counts for bFirstIsRunKeyword: "-runprofile A" keeps the start profiles
  // from running, "-silent -runprofile A" does not.
  if (!cmd.bExit && !bFirstStart && !cmd.bFirstIsRunKeyword && !cmd.bStartServer && gHooks.runStartProfiles)
    gHooks.runStartProfiles();
  if (cmd.hasRunRequest()) {
    // Not carried out when a close came first: the job did not run.
    if (!startRunRequest(cmd)) gAnyRunFailed = true;
  } else if (cmd.bExit) {
    later(closeNow);
  }
}

// Blocks until the last profile is done and returns the exit code itself: 0 if all went well, 2 if
// a run failed, a group was not found or a close cut the list short. Showing the finish message
// and acting on "-exit" are left to the caller.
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
