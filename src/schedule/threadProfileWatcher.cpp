/*
 * Keeps the list of holders, one for each automatic profile, and asks the run queue for a run when
 * a clock-scheduled one falls due. startWatchers builds the list from the profile store, and the
 * store's hooks later rebuild or remove single holders after a save or a delete. The list has no
 * lock: hooks that fire on another thread post their change to the main thread, where the timers
 * tick as well. A due time lives twice, in the watcher and as "nextrun" in the store, and the two
 * may differ during a pause or after program start. Due times are therefore moved by differences,
 * and advanceDueTime brings both together after a run.
 */
#include "schedule/threadProfileWatcher.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/_functions_load_profiles.h"
#include "run/_functions_paths.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "schedule/_functions_next_run.h"
#include "schedule/uRunQueue.h"
#include "schedule/uScheduleTexts.h"
#include "text/language.h"

namespace vorsa {

namespace {

constexpr int kTickMs = 1000;  // idle watchers wake once a second

// The watcher list: main thread only.
std::vector<std::unique_ptr<TThreads>> gHolders;

// Guards gFactory only. The TThreads constructor copies the factory under the lock and calls it
// after release, so a slow factory never holds up setChangeWatchFactory.
std::mutex gFactoryLock;
TChangeWatchFactory gFactory;

bool onMainThread() {
  // Without an application object no thread counts as the main one.
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Holders are timers of the main thread: changes from other threads are
// posted, never waited for.
void runOnMain(std::function<void()> fn) {
  if (onMainThread()) {
    fn();
    return;
  }
  // With no application object there is no event loop to post to, and fn is dropped.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// The iterator is good only until gHolders next grows or shrinks, so callers use it at once.
std::vector<std::unique_ptr<TThreads>>::iterator findHolder(const std::string& sName) {
  return std::find_if(gHolders.begin(), gHolders.end(),
                      [&](const auto& h) { return sameTextNoCase(h->FsProfileName, sName); });
}

// Keeps the store in line with a moved due time; a deleted profile is not written back.
void writeNextRun(const std::string& sName, int64_t iNextRun) {
  TProfileStore store = openStore();
  const std::string section = storedProfileName(store, sName);
  // An unchanged value is not saved again, which spares a write of the whole store.
  if (section.empty() || store.ini().readInt64(section, "nextrun", 0) == iNextRun) return;
  store.ini().writeInteger(section, "nextrun", iNextRun);
  if (auto r = store.save(); !r) writeSystemLog("Could not save the next run of profile \"" + sName + "\": " + r.sError);
}

// A run is known in two places, the application state and the queue, and either is enough. The
// inner block releases aTextLock before the queue is asked, so the two are not nested.
bool isRunningNow(const std::string& sName) {
  {
    TAppState& app = appState();
    std::lock_guard<std::mutex> g(app.aTextLock);
    if (!app.sRunningProfile.empty() && sameTextNoCase(app.sRunningProfile, sName)) return true;
  }
  const std::string queued = runningQueuedProfile();
  return !queued.empty() && sameTextNoCase(queued, sName);
}

bool isQueued(const std::string& sName) {
  for (const std::string& n : queuedProfiles())
    if (sameTextNoCase(n, sName)) return true;
  return false;
}

// Appends the last component of the source when the profile asks for it: destination "/mnt/b" and
// a source ending in "docs" give "/mnt/b/docs". With either path empty the destination stays as it
// is.
std::string holderDestination(const TProfileSettings& s) {
  if (!s.bAppendSourcePath || s.sDestinationDir.empty() || s.sSourceDir.empty()) return s.sDestinationDir;
  std::string dst = s.sDestinationDir;
  if (dst.back() != '/') dst += '/';
  return dst + lastPathComponent(s.sSourceDir);
}

void addHolder(const TProfileSettings& s, int iIndex, int64_t iDueTime) {
  if (auto it = findHolder(s.sName); it != gHolders.end()) gHolders.erase(it);  // never two for one profile
  gHolders.push_back(std::make_unique<TThreads>(s.sName, s.sSourceDir, holderDestination(s), iIndex, s.aCopyMode,
                                                s.aProfilePriority, s.aIntervalMode, iDueTime,
                                                s.aDontRunBeforeDate.value_or(0)));
  writeSystemLog("Thread for profile \"" + s.sName + "\" started");
}

void removeHolder(std::vector<std::unique_ptr<TThreads>>::iterator it) {
  // The holder leaves the list before it is destroyed, so no lookup can find one that is half
  // gone.
  std::unique_ptr<TThreads> holder = std::move(*it);
  gHolders.erase(it);
  // The stop flag makes setPausedState skip the pause accounting, so removing a paused holder
  // writes no "nextrun".
  if (holder->tProfile && holder->tProfile->isPausedState()) holder->tProfile->setPausedState(false, true);
  const std::string name = holder->FsProfileName;
  holder.reset();
  writeSystemLog("Thread for profile \"" + name + "\" stopped");
}

void applyMovedNextRuns(const std::vector<TMovedNextRun>& moved) {
  for (const TMovedNextRun& m : moved) {
    auto it = findHolder(m.sName);
    // Adds the shift instead of setting iNew, because the watcher may be off the stored time by a
    // pause or the wait at start. Stored 1000 moved to 1060 takes a watcher at 1025 to 1085.
    if (it != gHolders.end() && (*it)->tProfile) (*it)->tProfile->setNextRun((*it)->tProfile->nextRun() + m.iNew - m.iOld);
  }
}

}  // namespace

void setChangeWatchFactory(TChangeWatchFactory factory) {
  std::lock_guard<std::mutex> g(gFactoryLock);
  gFactory = std::move(factory);
}

// ---- TProfileWatcher ----

TProfileWatcher::TProfileWatcher(const std::string& sProfileName, TCopyModes aCopyMode, int iProfileID,
                                 int iProfilePriority, int64_t iNextRun)
    : FiNextRun(iNextRun),
      FaCopyMode(aCopyMode),
      FiProfileID(iProfileID),
      FiProfilePriority(iProfilePriority),
      FsProfileName(sProfileName),
      FaTimer(std::make_unique<QTimer>()) {
  FaTimer->setInterval(kTickMs);
  // The lambda holds a bare this. That is sound because the watcher owns the timer, and the
  // connection ends with it.
  QObject::connect(FaTimer.get(), &QTimer::timeout, [this] { checkNow(); });
  FaTimer->start();
}

TProfileWatcher::~TProfileWatcher() { FaTimer->stop(); }

void TProfileWatcher::setPausedState(bool bIsPaused, bool bStopThread) {
  // Set before the early return, so a stop request also reaches a watcher whose pause state does
  // not change.
  FbStopThread = bStopThread;
  if (bIsPaused == FbIsPausedState) return;
  if (bIsPaused) {
    FiPauseStart = scheduleNow();
    // Both values stay fixed for the pause; accountPause derives each new due time from them.
    FiDueAtPause = FiNextRun;
  } else if (!bStopThread) {
    accountPause(psStore);  // the seconds since the last tick count too
  }
  FbIsPausedState = bIsPaused;
}

// Example: a pause that began with due time 1000 has lasted 30 s, so FiNextRun is 1030. Setting
// 1090 is a shift of 60 and makes FiDueAtPause 1060; the tick a second later gives 1091. Without
// the shift that tick would go back to 1031.
void TProfileWatcher::setNextRun(int64_t iNextRun) {
  // A due time moved while paused (spreading equal next runs) moves the one
  // the pause counts from as well.
  if (FbIsPausedState) FiDueAtPause += iNextRun - FiNextRun;
  FiNextRun = iNextRun;
}

// Computes the due time from the start of the pause and not by adding a second per tick, so late
// or lost ticks cause no drift. Paused at 940 with due time 1000, a tick at 970 gives 1030. At
// 1000 the original due time is reached and the run is skipped.
void TProfileWatcher::accountPause(TPauseStore aStore) {
  const int64_t iNow = scheduleNow();
  if (iNow >= FiDueAtPause) {
    // The due time came while the profile was paused: that run is skipped,
    // and the next one is a step after now. A pause that goes on counts from here.
    FiNextRun = FiDueAtPause;
    // Finds this same watcher through the list, moves its due time and stores it, even for psKeep.
    // It leaves a due time in the future alone, which is why the unshifted one had to be put back
    // first.
    advanceDueTime(FsProfileName);
    FiPauseStart = iNow;
    FiDueAtPause = FiNextRun;
    return;
  }
  FiNextRun = FiDueAtPause + (iNow - FiPauseStart);
  // The ticks of a pause pass psKeep, otherwise the store would be saved every second.
  if (aStore == psStore) writeNextRun(FsProfileName, FiNextRun);
}

void TProfileWatcher::checkNow() {
  const TAppState& app = appState();
  if (FbStopThread || app.bTerminating || !app.bStartupFinished) return;
  if (FbIsPausedState) {
    // Stands before the bCancelPending test, so the pause goes on counting while a cancel is
    // pending.
    accountPause(psKeep);
    return;
  }
  if (app.bCancelPending) return;
  // The awake flag lets the profile run ahead of its due time. It is cleared only after the
  // request below, so it outlasts ticks that return early.
  if (FiNextRun > scheduleNow() && !FbAwakeProfile) return;
  // A profile running now or already waiting is not queued again; after its
  // run the queue moves the due time on.
  if (isRunningNow(FsProfileName) || isQueued(FsProfileName)) return;
  requestProfileRun(FsProfileName, rtSchedule);
  FbAwakeProfile = false;
}

// ---- TThreads ----

TThreads::TThreads(const std::string& sProfileName, const std::string& sSourcePath,
                   const std::string& sDestinationPath, int iProfileID, TCopyModes aCopyMode, int iProfilePriority,
                   TIntervalModes aIntervalMode, int64_t iDueTime, int64_t iDontRunBefore)
    : FiID(iProfileID),
      FiIntervalMode(aIntervalMode),
      FsProfileName(sProfileName),
      FaSourcePath(sSourcePath),
      FaDestinationPath(sDestinationPath),
      FiDontRunBefore(iDontRunBefore > 0 ? iDontRunBefore : 0) {
  // A holder gets a change watch or a clock watcher, never both. It has neither when no factory is
  // installed yet, so users of tProfile and tWatch must test for null.
  if (aIntervalMode == imOnChange) {
    TChangeWatchFactory factory;
    {
      std::lock_guard<std::mutex> g(gFactoryLock);
      factory = gFactory;
    }
    if (factory) tWatch = factory({FsProfileName, FaSourcePath, FaDestinationPath, FiID, FiDontRunBefore});
  } else if (hasClockSchedule(aIntervalMode)) {
    tProfile = std::make_unique<TProfileWatcher>(sProfileName, aCopyMode, iProfileID, iProfilePriority, iDueTime);
  }
}

TThreads::~TThreads() {
  tWatch.reset();
  tProfile.reset();
}

// ---- the watcher list ----

void startWatchers() {
  const int64_t iNow = scheduleNow();
  const int iWait = waitAfterStartSeconds();
  struct TPlan {
    TProfileSettings settings;
    int iIndex = -1;
    int64_t iDueTime = 0;
  };
  // Due times are settled here first, while the store is open. The holders are made after the
  // block, when rewriting and spreading can no longer change them.
  std::vector<TPlan> plans;
  {
    TProfileStore store = openStore();
    TIniFile& ini = store.ini();
    bool bChanged = false;
    const std::vector<std::string> names = listProfiles(store);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& n = names[i];
      const int iMode = ini.readInteger(n, "intervalmode", 0);
      if (iMode < imMinutes || iMode > imOnChange) continue;
      // Must come before readProfileSettings, so that the due time is computed with the corrected
      // interval of 1.
      if (ini.readInteger(n, "interval", 0) <= 0) {
        ini.writeInteger(n, "interval", 1);
        bChanged = true;
      }
      TPlan plan;
      plan.settings = readProfileSettings(store, n);
      plan.settings.sName = n;
      plan.iIndex = int(i);
      const TStartDueTime due = dueTimeAtStart(plan.settings, plan.settings.aNextRun, iNow, iWait);
      // The watcher's due time and the "nextrun" written below are separate results of
      // dueTimeAtStart and need not be equal.
      plan.iDueTime = due.iDueTime;
      if (due.bRewriteNextRun) {
        ini.writeInteger(n, "nextrun", due.iNextRun);
        bChanged = true;
      }
      plans.push_back(std::move(plan));
    }
    if (bChanged)
      if (auto r = store.save(); !r) writeSystemLog("Could not save the next runs at start: " + r.sError);
    // Works on the same open store and so sees the next runs rewritten above. The plan takes over
    // the shift, as its due time may differ from the stored one.
    for (const TMovedNextRun& m : spreadNextRuns(store))
      for (TPlan& p : plans)
        if (p.settings.sName == m.sName) p.iDueTime += m.iNew - m.iOld;
  }
  for (const TPlan& p : plans) addHolder(p.settings, p.iIndex, p.iDueTime);
}

void stopAllWatchers(TStopReason aReason) {
  TAppState& app = appState();
  if (aReason == srExit) {
    // Set first, so that checkNow queues nothing more. The queue is emptied before the cancel,
    // which leaves no waiting profile to follow the cancelled run.
    app.bTerminating = true;
    clearRunQueue();
    if (isRunInProgress()) TRunProfileFunctions::cancelRun(true);
  }
  const size_t n = gHolders.size();
  // The counter i serves the status text only; the loop ends when the list is empty.
  for (size_t i = 1; !gHolders.empty(); ++i) {
    uiObserver().setStatusText(
        substitute(tx(scheduleTexts().sStoppingProfile), {std::to_string(i), std::to_string(n)}));
    removeHolder(gHolders.end() - 1);
  }
}

bool stopWatcher(const std::string& sName) {
  auto it = findHolder(sName);
  if (it == gHolders.end()) return false;
  removeHolder(it);
  return true;
}

void recreateWatcher(const std::string& sName, const std::string& sOldName) {
  bool bWasPaused = false;
  // A renamed profile still has its holder under the old name. When both names are the same, the
  // second pass finds nothing.
  for (const std::string& n : {sOldName, sName}) {
    if (n.empty()) continue;
    auto it = findHolder(n);
    if (it == gHolders.end()) continue;
    bWasPaused = bWasPaused || ((*it)->tProfile && (*it)->tProfile->isPausedState());
    removeHolder(it);
  }
  TProfileSettings s;
  int iIndex = -1;
  {
    TProfileStore store = openStore();
    const std::string section = storedProfileName(store, sName);
    if (section.empty()) return;
    s = readProfileSettings(store, section);
    s.sName = section;
    iIndex = findProfileIndex(store, section);
  }
  // A profile switched to manual ends here, its old holder already removed.
  if (s.aIntervalMode < imMinutes || s.aIntervalMode > imOnChange) return;
  addHolder(s, iIndex, s.aNextRun);
  // The new pause counts from now and from the stored next run.
  if (bWasPaused)
    if (TThreads* h = findWatcherHolder(s.sName); h && h->tProfile) h->tProfile->setPausedState(true, false);
}

bool pauseToggle(const std::string& sName) {
  TThreads* h = findWatcherHolder(sName);
  // Change-triggered holders have no tProfile and cannot be paused.
  if (!h || !h->tProfile) return false;
  h->tProfile->setPausedState(!h->tProfile->isPausedState(), false);
  return true;
}

// Inverts each watcher by itself, so a mixed list stays mixed. Ending a pause may call
// advanceDueTime, which changes a watcher but never the list being walked.
void pauseAllToggle() {
  for (const auto& h : gHolders)
    if (h->tProfile) h->tProfile->setPausedState(!h->tProfile->isPausedState(), false);
}

void advanceDueTime(const std::string& sName) {
  TThreads* h = findWatcherHolder(sName);
  if (!h || !h->tProfile) return;
  TProfileSettings s;
  {
    // The settings are read anew, so an interval changed during the run counts. The block closes
    // this store before writeNextRun opens its own.
    TProfileStore store = openStore();
    const std::string section = storedProfileName(store, sName);
    if (section.empty()) return;
    s = readProfileSettings(store, section);
  }
  if (!hasClockSchedule(s.aIntervalMode)) return;
  const int64_t iNow = scheduleNow();
  if (h->tProfile->nextRun() > iNow) return;  // still ahead: left alone
  h->tProfile->setNextRun(nextRunAfterRun(s, iNow));
  writeNextRun(sName, h->tProfile->nextRun());
}

std::optional<int64_t> watcherDueTime(const std::string& sName) {
  TThreads* h = findWatcherHolder(sName);
  if (!h || !h->tProfile) return std::nullopt;
  return h->tProfile->nextRun();
}

std::optional<bool> isWatcherPaused(const std::string& sName) {
  TThreads* h = findWatcherHolder(sName);
  if (!h || !h->tProfile) return std::nullopt;
  return h->tProfile->isPausedState();
}

std::vector<std::string> watcherNames() {
  std::vector<std::string> r;
  for (const auto& h : gHolders) r.push_back(h->FsProfileName);
  return r;
}

// The pointer is good until the holder is removed; saving the profile replaces the holder, so do
// not keep it.
TThreads* findWatcherHolder(const std::string& sName) {
  auto it = findHolder(sName);
  return it == gHolders.end() ? nullptr : it->get();
}

void installSchedulerHooks() {
  TProfileStoreHooks hooks;
  hooks.computeNextRun = [](const TProfileSettings& s, int64_t iNow) { return firstNextRun(s, iNow); };
  hooks.deduplicateNextRuns = [] {
    std::vector<TMovedNextRun> moved = spreadNextRuns();
    // The lambdas own their data, since a posted one runs after the hook has returned.
    if (!moved.empty()) runOnMain([moved = std::move(moved)] { applyMovedNextRuns(moved); });
  };
  hooks.onProfileSaved = [](const std::string& sName, const std::string& sOldName) {
    runOnMain([sName, sOldName] { recreateWatcher(sName, sOldName); });
  };
  hooks.onProfileDeleted = [](const std::string& sName) { runOnMain([sName] { stopWatcher(sName); }); };
  setProfileStoreHooks(std::move(hooks));
}

void startScheduler() {
  installSchedulerHooks();
  startWatchers();
}

}  // namespace vorsa
