#include "run/_functions_run_profile.h"

#include <QDate>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "run/_functions_pause.h"
#include "platform/uSevenZip.h"
#include "logging/_functions_log.h"
#include "logging/_functions_run_log.h"
#include "logging/_functions_statistics.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "platform/uFileMetadata.h"
#include "platform/uMounts.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_get_files_in_directory.h"
#include "run/_functions_paths.h"
#include "run/_functions_run_apps.h"
#include "run/uFileCompare.h"
#include "run/uOwnChanges.h"
#include "run/uPreviewModel.h"
#include "run/uRunEnd.h"
#include "run/uRunObserver.h"
#include "run/uRunTexts.h"
#include "text/_functions_format.h"
#include "profiles/uNextRun.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {

namespace {

std::atomic<bool> gRunInProgress{false};
// Raised by every cancel request: the after-programs of an earlier run stop
// at a cancel that comes after they began.
std::atomic<unsigned> gCancelRequests{0};
std::atomic<TRunProfileFunctions::TExecutor> gExecutor{nullptr};

std::mutex gStageLock;
std::map<int, TRunStageListener> gStageListeners;
int gNextStageListener = 1;

void notifyStage(const std::string& sName, TRunStage aStage) {
  std::vector<TRunStageListener> listeners;
  {
    std::lock_guard<std::mutex> g(gStageLock);
    for (const auto& [id, l] : gStageListeners) listeners.push_back(l);
  }
  for (const auto& l : listeners) l(sName, aStage);
}

// Everything one runProfile call decides, handed to calcNewRun.
struct TRunState {
  std::string sName;
  TRunOptions options;
  TRefusal aRefusal = rfNone;
  bool bDeclined = false;
  bool bHandedOver = false;
  bool bAttempted = false;
  int64_t iRequestTime = 0;
  TProfileSettings settings;
  bool bSettingsRead = false;
  bool bMoveMarked = false;  // an exact move marked itself unfinished before planning
};

TThreadStringList* runLog() { return &appState().slRunLog; }

void countError() {
  appState().runCounters.iErrors.fetch_add(1);
  appState().statistics.add(scErrors, 1);
}

void logError(const std::string& sText) {
  countError();
  errno = 0;  // the text carries its own reason
  addLogLine(errorTag() + " " + sText, lkError, runLog());
}

// An error whose run count was raised where it arose (the comparison counts
// its own cancel): only the statistics still need it.
void logErrorCountedInRun(const std::string& sText) {
  appState().statistics.add(scErrors, 1);
  errno = 0;
  addLogLine(errorTag() + " " + sText, lkError, runLog());
}

void logInformation(const std::string& sText) { addLogLine(informationTag() + " " + sText, lkInformation, runLog()); }

// The run did something: an item done, a deletion, a folder made, copied,
// moved or removed, or an error.
bool runProcessedData() {
  const TAppState& app = appState();
  const TRunCounters& rc = app.runCounters;
  if (rc.iProcessed.load() > 0 || rc.iItemsDone.load() > 0 || rc.iErrors.load() > 0) return true;
  for (TStatisticsCounter c : {scDeleted, scDirsCopied, scDirsMoved, scDirsCreated, scDirsDeleted})
    if (app.statistics.get(c) > 0) return true;
  return false;
}

// The processed figure of a run is its processed count less its errors, when
// that leaves something.
void lowerProcessedByErrors() {
  TRunCounters& rc = appState().runCounters;
  const int processed = rc.iProcessed.load(), errors = rc.iErrors.load();
  if (processed > 0 && processed > errors) rc.iProcessed = processed - errors;
}

// The end every run shares, whatever came of it: statistics, the log block,
// the batch totals and the shared run state. False when the log block could
// not be written: the log is the user's only record of what happened, so
// such a run did not succeed, and standard error says why.
bool finishRun(const std::string& sName, bool bStatistics) {
  TAppState& app = appState();
  TRunCounters& rc = app.runCounters;
  if (bStatistics) {
    if (const TFileResult r = flushStatistics(); !r) writeExceptionLog(r.sError, "flushStatistics");
  } else {
    clearStatisticsCounters();
  }
  const int processed = rc.iProcessed.load(), errors = rc.iErrors.load();
  rc.iRunEnd = localUnixNow();
  endRunLog(sName, processed, errors, runLog(), rc.dArchiveRatio.load());
  std::string why;
  const bool bLogSaved = saveRunLog(false, &why);
  if (!bLogSaved)
    std::fprintf(stderr, "vorsa-backup: the log of profile \"%s\" could not be written: %s\n",
                 escapeForLog(sName).c_str(), why.c_str());
  runLog()->clear();
  ownChanges().endRun();
  {
    std::lock_guard<std::mutex> g(app.aTextLock);
    app.sRunningProfile.clear();
  }
  app.bCancelPending = false;
  app.bRunInProgress = false;
  return bLogSaved;
}

// "enablestatistics" of a run whose settings were not read.
bool storedStatisticsSwitch(const std::string& sName) {
  TProfileStore store = openStore();
  return store.ini().readBool(sName, "enablestatistics", kEnableStatisticsDefault);
}

bool balloonsOn() { return engineOptions().bShowBalloonHints && !appState().bSilentMode; }

void errorBalloon(const std::string& sText) {
  if (balloonsOn()) uiObserver().showBalloon(tx(balloonHints().sErrorTitle), sText, biError, 20);
}


// The path a run uses for a stored folder: variables expanded, cleaned; an
// empty folder stays empty (it must never turn into "/").
std::string runFolder(const std::string& sStored) {
  const std::string expanded = expandPathVariables(trim(sStored));
  return normalizePath(expanded);
}

std::vector<std::string> listLines(const std::string& sText) {
  std::vector<std::string> lines;
  for (const std::string& l : splitString(sText, '\n')) {
    std::string t = trim(l);
    if (!t.empty()) lines.push_back(std::move(t));
  }
  return lines;
}

// Local-clock seconds of the midnight that starts the given day.
int64_t dayStart(int64_t iLocalSeconds) {
  int64_t day = iLocalSeconds / 86400;
  if (iLocalSeconds < 0 && iLocalSeconds % 86400 != 0) --day;
  return day * 86400;
}

TPrepareProfileData prepareData(const TProfileSettings& s) {
  TPrepareProfileData d;
  d.bProcessAllData = s.bDataTypeAll;
  d.bDeleteEmptyFoldersFromSource = s.bDeleteEmptyFoldersFromSource;
  d.bDeleteEmptyFoldersFromDest = s.bDeleteEmptyFoldersFromDest;
  d.bCompareFileAge = s.bUseFileAgeToCompare;
  d.bCopySystemFiles = s.bCopySystemFiles;
  d.bCopyHiddenFiles = s.bCopyHiddenFiles;
  d.bCopyProtectedFiles = s.bCopyProtectedFiles;
  d.bCopyEmptyFolders = s.bCopyEmptyFolders;
  d.bIgnoreFilesOlderThan = s.bIgnoreFilesOlderThan;
  d.bIgnoreFilesNewerThan = s.bIgnoreFilesNewerThan;
  d.bCopyFileAttributes = s.bCopyFileAttributes;
  if (d.bIgnoreFilesOlderThan) d.aIgnoreOlder = dayStart(s.aIgnoreFilesOlderThanDate);
  if (d.bIgnoreFilesNewerThan) d.aIgnoreNewer = dayStart(s.aIgnoreFilesNewerThanDate);
  if (!d.bProcessAllData) {
    d.sIncludeDataList = listLines(s.sIncludeList);
    d.sExcludeDataList = listLines(s.sExcludeList);
    if (d.sIncludeDataList.empty() && d.sExcludeDataList.empty()) d.bProcessAllData = true;
  }
  return d;
}

// A throttled event pump for long loops on the main thread.
std::function<void()> throttledPump() {
  auto last = std::make_shared<QElapsedTimer>();
  last->start();
  return [last] {
    if (last->elapsed() >= 50) {
      pumpWait(0);
      last->restart();
    }
  };
}

bool sameFolderText(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

void logPlannedActions(const TRunContext& ctx) {
  const TGeneralStrings& g = generalStrings();
  for (const TFileEntry_CopyProcess& a : ctx.aActions) {
    const std::string from = logHtml(a.FsSourceDirItem), to = logHtml(a.FsDestDirItem);
    std::string line;
    switch (a.FaFileAction) {
      case paDelete: line = substitute(tx(g.sPlannedDelete), {from}); break;
      case paMove: line = substitute(tx(g.sPlannedMove), {from, to}); break;
      case paCopy:
        line = startsWith(a.FsSourceDirItem, ctx.aDestinationDir) && !ctx.aDestinationDir.empty()
                   ? substitute(tx(g.sPlannedCopyBack), {to, from})
                   : substitute(tx(g.sPlannedCopy), {from, to});
        break;
    }
    addLogLine(line, lkAction, runLog());
  }
}

// Closes every run: last and next run, error mark, balloon, log block,
// statistics, programs after, and the shared run state.
TRunOutcome calcNewRun(TRunState& st, TRunContext& ctx) {
  TAppState& app = appState();
  TRunCounters& rc = app.runCounters;
  TRunOutcome out;
  const bool previewOnly = st.options.bPreviewOnly;
  // A run never ends paused, and its paused time stays out of its duration.
  endPause();

  // Decided before a refusal counts its error: a refused run processed
  // nothing, and its after-programs start only when forced.
  const bool dataProcessed = runProcessedData();

  // A refusal is one error with its message.
  if (st.aRefusal != rfNone && !previewOnly) {
    logError(TRunProfileFunctions::refusalMessage(st.aRefusal));
    if (st.aRefusal == rfForbiddenName) logInformation(logHtml(textForbiddenNameReason(st.sName)));
  }
  lowerProcessedByErrors();
  // Those who report on runs (the e-mail report) add their lines before the block closes.
  if (!previewOnly) notifyRunEnd(st.sName, app.bCancelPending.load());
  endPause();  // a pause asked for while the report was being sent

  if (!previewOnly) {
    TProfileStore store = openStore();
    TIniFile& ini = store.ini();
    const std::string section = storedProfileName(store, st.sName);
    if (!section.empty()) {
      bool changed = false;
      if (st.bAttempted && st.bHandedOver && st.aRefusal == rfNone) {
        ini.writeInteger(section, "lastrun", st.iRequestTime);
        changed = true;
      }
      if (st.bAttempted && !app.bTerminating && st.bSettingsRead) {
        const int64_t next = nextRunAfterRun(st.settings, localUnixNow());
        if (next > 0) {
          ini.writeInteger(section, "nextrun", next);
          changed = true;
        }
      }
      const bool failed = rc.iErrors.load() > 0 || st.aRefusal != rfNone;
      if (st.bMoveMarked && !failed && !st.bDeclined && !app.bCancelPending.load()) {
        ini.deleteKey(section, kUnfinishedMoveKey);  // a clean exact move: deletions may resume
        changed = true;
      }
      if (failed) {
        ini.writeBool(section, "errorflag", true);
        changed = true;
      } else if (ini.readBool(section, "errorflag", false)) {
        ini.writeBool(section, "errorflag", false);
        changed = true;
      }
      if (changed) {
        if (auto r = store.save(); !r) writeExceptionLog(r.sError, "calcNewRun");
      }
    }
    uiObserver().setRowState(st.sName, rc.iErrors.load() > 0 || st.aRefusal != rfNone ? rsError : rsNormal);
  }

  if (!previewOnly && !st.bDeclined) {
    if (st.aRefusal >= rfIdenticalFolders) {
      errorBalloon(TRunProfileFunctions::refusalMessage(st.aRefusal));
    } else if (st.aRefusal == rfNone && !dataProcessed && balloonsOn()) {
      uiObserver().showBalloon(tx(balloonHints().sNoteTitle), tx(balloonHints().sNoDataProcessed), biInfo, 20);
    }
  }

  out.iProcessed = rc.iProcessed.load();
  out.iErrors = rc.iErrors.load();
  out.iActions = int64_t(ctx.aActions.size());

  const bool cancelled = app.bCancelPending.load();
  if (!cancelled) writeSystemLog("Profile run \"" + st.sName + "\" finished");

  if (st.aRefusal != rfNone) out.aResult = rrRefused;
  else if (st.bDeclined) out.aResult = rrDeclined;
  else if (cancelled) out.aResult = rrCancelled;
  else if (out.iErrors > 0) out.aResult = rrDoneWithErrors;
  else if (!dataProcessed && ctx.aActions.empty()) out.aResult = rrNothingToDo;
  else out.aResult = rrDone;
  out.aRefusal = st.aRefusal;

  const bool statistics =
      !previewOnly && (st.bSettingsRead ? st.settings.bEnableStatistics : storedStatisticsSwitch(st.sName));
  out.bLogNotSaved = !finishRun(st.sName, statistics);

  // Last, so that the programs find the run recorded and its log written.
  if (!previewOnly && st.bSettingsRead) {
    const unsigned cancelsBefore = gCancelRequests.load();
    startAfterPrograms(
        st.settings.aProgramsAfter, dataProcessed, [cancelsBefore] { return gCancelRequests.load() != cancelsBefore; },
        [](const std::string& text) { writeSystemLog(text); });
  }
  return out;
}

// More entries than a preview lists quickly: the user may run without it
// (No) or not at all (false: Cancel). Only while the preview is on.
constexpr size_t kLargePreviewEntries = 10000;
bool askBeforeALargePreview(TRunContext& ctx) {
  if (!ctx.bShowPreview || appState().bSilentMode || ctx.slSource.size() + ctx.slDest.size() <= kLargePreviewEntries)
    return true;
  TQuestion q;
  q.sTitle = tx(messageDialogs().sWarningTitle);
  q.sText = substitute(tx(messageDialogs().sTooManyFiles), {formatCount(int64_t(kLargePreviewEntries))});
  q.aKind = mkWarning;
  q.aButtons = {mbYes, mbNo, mbCancel};
  q.aDefault = mbYes;
  q.sDontShowAgainKey = "toomanyfilesdlg";
  const TMessageButton answer = uiObserver().ask(q);
  if (answer == mbNo) ctx.bShowPreview = false;
  return answer == mbYes || answer == mbNo;
}

// Shows the plan and applies the user's choice: false when the run ends here
// (preview-only, or not confirmed). With OK every row is looked at again and
// only the ticked actions whose items still exist stay in the list.
bool previewUserConfirms(TRunState& st, TRunContext& ctx, TPreviewRows rows, const std::string& sSourceLine,
                         const std::string& sDestinationLine) {
  const bool previewOnly = st.options.bPreviewOnly;
  if (!previewOnly && rows.size() != ctx.aActions.size()) {
    // Rows and actions always pair up; a plan that does not cannot be trimmed safely.
    writeExceptionLog("preview rows do not match the planned actions", "runProfile");
    st.bDeclined = true;
    return false;
  }
  TPreviewPlan plan(std::move(rows), ctx.aSourceDir, ctx.aDestinationDir, ctx.iCopyMode, previewOnly);
  plan.sProfileName = st.sName;
  plan.sSourceLine = sSourceLine;
  plan.sDestinationLine = sDestinationLine;
  if (!previewOnly) plan.setDiskSpace(diskSpaceFor(ctx.aDestinationDir, ctx.aResult.iBytesToProcess));
  const TPreviewAnswer answer = uiObserver().showPreview(plan);
  if (previewOnly) return false;
  if (!answer.bOk) {
    st.bDeclined = true;
    // Nothing moved: an exact move's mark set for this run is taken back.
    if (st.bMoveMarked && !st.settings.bUnfinishedMove) setUnfinishedMove(st.sName, false);
    st.bMoveMarked = false;
    return false;
  }
  if (answer.bDontShowAgain) {
    TProfileStore store = openStore();
    const std::string section = storedProfileName(store, st.sName);
    if (!section.empty()) {
      store.ini().writeBool(section, "showpreview", false);
      if (auto r = store.save(); !r) writeExceptionLog(r.sError, "runProfile");
    }
  }
  removeExcludedActions(ctx.aActions, ctx.aResult, plan.confirm());
  TRunCounters& rc = appState().runCounters;
  rc.iItemsToProcess = ctx.aResult.iItemsToProcess;
  rc.iBytesToProcess = ctx.aResult.iBytesToProcess;
  rc.iItemsToDelete = ctx.aResult.iItemsToDelete;
  return true;
}

// Folders, volumes, writability; returns the refusal (rfNone when usable).
TRefusal checkFolders(TRunState& st, TRunContext& ctx) {
  const TProfileSettings& s = st.settings;
  // Volume names (exact comparison).
  if (s.bSourceDirObligation && !trim(s.sSourceDirObligationName).empty() &&
      volumeLabelOf(ctx.aSourceDir) != trim(s.sSourceDirObligationName))
    return rfSourceVolume;
  if (s.bDestinationDirObligation && !trim(s.sDestinationDirObligationName).empty() &&
      volumeLabelOf(ctx.aDestinationDir) != trim(s.sDestinationDirObligationName))
    return rfDestVolume;
  return rfNone;
}

// An existing folder is a folder wherever it lies; a missing one is usable
// only where it may be created (never below a mount point not mounted now).
bool folderDriveReady(const std::string& sFolder) {
  struct statvfs sv;
  if (directoryExists(sFolder)) return ::statvfs(sFolder.c_str(), &sv) == 0;
  return isDriveReady(sFolder);
}

bool checkProfilePaths(const TRunContext& ctx) {
  const std::string src = ctx.aSourceDir, dst = ctx.aDestinationDir;
  // No folder may be empty; the destination may not be the bare root, where
  // the exact modes would plan deletions across the whole system.
  bool ok = !src.empty() && !dst.empty() && dst != "/";
  ok = ok && directoryExists(src) && folderDriveReady(src) && folderDriveReady(dst);
  ok = ok && ctx.iCopyMode >= _SimpleCopy && ctx.iCopyMode <= _Mirroring;
  if (!ok)
    errorBalloon(tx(balloonHints().sBadFolderReference) + " " + tx(balloonHints().sPleaseCorrectPath));
  return ok;
}

}  // namespace

bool isRunInProgress() { return gRunInProgress.load(); }

int addRunStageListener(TRunStageListener listener) {
  std::lock_guard<std::mutex> g(gStageLock);
  const int id = gNextStageListener++;
  gStageListeners[id] = std::move(listener);
  return id;
}

void removeRunStageListener(int iId) {
  std::lock_guard<std::mutex> g(gStageLock);
  gStageListeners.erase(iId);
}

void TRunProfileFunctions::setExecutor(TExecutor executor) { gExecutor = executor; }

std::string TRunProfileFunctions::refusalMessage(TRefusal aRefusal) {
  const TBalloonHints& b = balloonHints();
  switch (aRefusal) {
    case rfIdenticalFolders: return tx(b.sRefusedIdentical);
    case rfSevenZipMissing: return tx(b.sRefused7zMissing);
    case rfSevenZipOutdated: return tx(b.sRefused7zOutdated);
    case rfFolderUnusable: return tx(b.sRefusedNotWritable);
    case rfExcludedDay: {
      const int mondayFirst = weekdayIndex(QDate::currentDate());
      const std::string day = tx(languageStrings().aLongDayNames[size_t((mondayFirst + 1) % 7)]);
      return substitute(tx(b.sRefusedExcludedDay), {day});
    }
    case rfSourceVolume: return tx(b.sRefusedSourceVolume);
    case rfDestVolume: return tx(b.sRefusedDestVolume);
    case rfBackupFolder: return tx(b.sRefusedBackupFolder);
    case rfForbiddenName:
    case rfNone: break;
  }
  return tx(b.sRefusedUnknown);
}

void TRunProfileFunctions::cancelRun(bool bCancelAll) {
  TAppState& app = appState();
  gCancelRequests.fetch_add(1);
  app.bCancelPending = true;
  if (bCancelAll) {
    app.bCancelAll = true;
    writeSystemLog("All pending profiles cancelled");
    return;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> g(app.aTextLock);
    name = app.sRunningProfile;
  }
  writeSystemLog("Profile run \"" + name + "\" cancelled");
}

bool TRunProfileFunctions::isDirectoryWritable(const std::string& sFolder) {
  const std::string folder = normalizePath(sFolder);
  if (folder.empty()) return false;
  if (folder == "/") return isDriveReady(folder) && ::access("/", W_OK) == 0;

  TFileMetadata before{};
  const bool existed = directoryExists(folder);
  bool haveTimes = false;
  std::string firstCreated;
  if (existed) {
    haveTimes = readFileMetadata(folder, before) == 0;
  } else {
    // A drive that is not mounted must not get its folders on the mount point's disk.
    if (isBelowAbsentMount(folder)) return false;
    // Remember the topmost folder the test creates, to take it away again on failure.
    std::string probe = folder;
    while (!probe.empty() && probe != "/" && !pathExists(probe)) {
      firstCreated = probe;
      probe = parentPath(probe);
    }
    if (!ensureDirectory(folder, 0777 & ~0022)) return false;
  }
  bool writable = false;
  TFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) {
    writable = true;
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // File systems without unnamed temporary files: a named one, removed at once.
    std::string name = joinPath(folder, "chk.tmp.XXXXXX");
    TFd named(::mkostemp(name.data(), O_CLOEXEC));
    if (named) {
      ::unlink(name.c_str());
      writable = true;
    }
  }
  fd.reset();
  if (existed) {
    // Only times the test changed are put back: setting them, even to the
    // same values, is a change that the folder's watches see.
    TFileMetadata after{};
    if (haveTimes && (readFileMetadata(folder, after) != 0 || after.iAccessTime != before.iAccessTime ||
                      after.iModifyTime != before.iModifyTime))
      setFileTimes(folder, before.iAccessTime, before.iModifyTime);
  } else if (!writable && !firstCreated.empty()) {
    // Remove what the test created, innermost first, only while empty.
    std::string p = folder;
    while (true) {
      ::rmdir(p.c_str());
      if (p == firstCreated || p == "/" || p.empty()) break;
      p = parentPath(p);
    }
  }
  return writable;
}

TRunOutcome TRunProfileFunctions::runProfile(int iListIndex, const std::string& sName, const TRunOptions& options) {
  TAppState& app = appState();
  if (gRunInProgress.exchange(true)) {
    // Never two runs at once: the caller must queue.
    TRunOutcome busy;
    busy.aResult = rrRefused;
    return busy;
  }
  struct TRunGuard {
    ~TRunGuard() { gRunInProgress = false; }
  } guard;

  TRunState st;
  st.sName = sName;
  st.options = options;
  TRunContext ctx;
  ctx.sProfileName = sName;
  ctx.iProfileID = iListIndex;

  app.bRunInProgress = true;
  app.runCounters.resetRun();
  app.statistics.clear();
  {
    std::lock_guard<std::mutex> g(app.aTextLock);
    app.sRunningProfile = sName;
  }
  runLog()->clear();
  beginRunLog(sName, runLog());

  // 1: a name that cannot be a profile.
  if (isReservedSectionName(sName)) {
    st.aRefusal = rfForbiddenName;
    return calcNewRun(st, ctx);
  }

  // 2: the profile must exist (and be one of the listed ones).
  if (findProfileIndex(sName) < 0) {
    logError(tx(balloonHints().sProfileMissingLog) + " " + logHtml(sName));
    if (balloonsOn()) uiObserver().showBalloon(tx(balloonHints().sErrorTitle), tx(balloonHints().sProfileMissingBalloon), biError, 20);
    notifyRunEnd(sName, app.bCancelPending.load());
    TRunOutcome out;
    out.aResult = rrMissing;
    out.iErrors = app.runCounters.iErrors.load();
    finishRun(sName, kEnableStatisticsDefault);  // no profile, no switch: the default decides
    return out;
  }

  st.iRequestTime = localUnixNow();
  app.runCounters.iRunStart = st.iRequestTime;
  writeSystemLog("Profile run \"" + sName + "\" started");
  st.bAttempted = true;
  if (!options.bPreviewOnly) uiObserver().setRowState(sName, rsRunning);
  notifyStage(sName, stBegun);

  // The profile as stored now.
  {
    TProfileStore store = openStore();
    st.settings = readProfileSettings(store, sName);
    st.bSettingsRead = true;
    ctx.iProfileID = findProfileIndex(store, sName);
  }
  const TProfileSettings& s = st.settings;

  // Questions: only without silent mode and without "-nopreview".
  const bool mayAsk = !app.bSilentMode && !options.bNoPreview;
  // A preview-only run always shows its plan; others as the profile says. Without windows there is none.
  ctx.bShowPreview = uiObserver().canShowPreview() && (options.bPreviewOnly || (s.bShowPreview && mayAsk));
  if (s.bAskMeBeforeRunning && mayAsk && !options.bPreviewOnly) {
    TQuestion q;
    q.sTitle = tx(messageDialogs().sConfirmationTitle);
    q.sText = tx(messageDialogs().sReallyRunProfile) + "\r\n\r\n \xC2\xBB " + sName;
    q.aButtons = {mbYes, mbNo};
    q.aDefault = mbYes;
    // The mark is this profile's own key; the box also offers silent mode.
    q.sDontShowAgainKey = "askmebeforerunning+switchtosilentmode";
    q.sDontShowAgainProfile = sName;
    const TMessageButton answer = uiObserver().ask(q);
    if (answer == mbNoToAll) {
      st.bDeclined = true;
      cancelRun(true);
    } else if (answer != mbYes) {
      st.bDeclined = true;
    }
    if (st.bDeclined) return calcNewRun(st, ctx);
    notifyStage(sName, stConfirmed);
  }

  // Programs that ran after an earlier run must be done before this one starts its own.
  waitForAfterPrograms();

  ctx.iCopyMode = s.aCopyMode;
  ctx.bIncludeSubFolders = s.bIncludeSubfoldersInSrc;
  app.runCounters.iCopyMode = int(s.aCopyMode);
  const std::string srcFolder = runFolder(s.sSourceDir);
  const std::string dstFolder = runFolder(options.sDestinationOverride.empty() ? s.sDestinationDir
                                                                              : options.sDestinationOverride);
  ctx.aSourceDir = withSlash(srcFolder);
  ctx.aDestinationDir = withSlash(dstFolder);
  {
    std::lock_guard<std::mutex> g(app.runCounters.aTextLock);
    app.runCounters.sSourceDir = ctx.aSourceDir;
    app.runCounters.sDestinationDir = ctx.aDestinationDir;
  }
  // From the write test on, what the run changes in its folders is its own.
  ownChanges().beginRun(sName, srcFolder, dstFolder, s.iBackups > 0 ? runFolder(s.sBackupDir) : std::string());

  // Checks, each only while the run is still wanted.
  st.aRefusal = checkFolders(st, ctx);
  if (st.aRefusal == rfNone && isArchiveMode(s.aCopyMode)) {
    const std::string sevenZip = findSevenZipProgram();
    if (sevenZip.empty()) st.aRefusal = rfSevenZipMissing;
    else if (sevenZipVersion(sevenZip) < kMinSevenZipVersion) st.aRefusal = rfSevenZipOutdated;
  }
  if (st.aRefusal == rfNone) {
    // Identical folders: the same text, or one folder under two spellings.
    const bool identical = sameFolderText(ctx.aSourceDir, ctx.aDestinationDir) ||
                           (!srcFolder.empty() && !dstFolder.empty() && directoryExists(srcFolder) &&
                            directoryExists(dstFolder) && sameFolder(srcFolder, dstFolder));
    if (identical) {
      st.aRefusal = rfIdenticalFolders;
      errorBalloon(tx(balloonHints().sIdenticalFolders) + " " + tx(balloonHints().sPleaseCorrectPath));
    }
  }
  if (st.aRefusal == rfNone) {
    // Only "-1" excludes a day; anything else, a missing entry or key lets the run go on.
    TProfileStore store = openStore();
    const std::string section = storedProfileName(store, sName);
    const std::vector<std::string> days = splitString(store.ini().readString(section, "excludedays"), '|');
    const size_t today = size_t(weekdayIndex(QDate::currentDate()));
    if (today < days.size() && trim(days[today]) == "-1") st.aRefusal = rfExcludedDay;
  }
  if (st.aRefusal != rfNone) return calcNewRun(st, ctx);

  uiObserver().setStatusText(substitute(tx(generalStrings().sRunning), {sName}));
  if (s.bTransferSrcStructur && !dstFolder.empty() && !srcFolder.empty()) {
    std::string rel = srcFolder;
    while (startsWith(rel, "/")) rel.erase(0, 1);
    ctx.aDestinationDir = withSlash(normalizePath(withSlash(dstFolder) + rel));
  } else if (s.bAppendSourcePath && !dstFolder.empty() && !srcFolder.empty()) {
    ctx.aDestinationDir = withSlash(dstFolder) + lastPathComponent(srcFolder) + "/";
  }
  uiObserver().setStatusText(substitute(tx(generalStrings().sConnectingDrive), {sName}));
  if (!checkProfilePaths(ctx)) {
    st.aRefusal = rfFolderUnusable;
    return calcNewRun(st, ctx);
  }
  // Nothing inside the backup folder is ever processed: one that holds a whole folder of the run leaves nothing to do.
  if (const std::string backup = runFolder(s.sBackupDir);
      !backup.empty() && (isInsideFolder(ctx.aSourceDir, backup) || isInsideFolder(ctx.aDestinationDir, backup))) {
    st.aRefusal = rfBackupFolder;
    return calcNewRun(st, ctx);
  }
  const bool destWritable = TRunProfileFunctions::isDirectoryWritable(ctx.aDestinationDir);
  const bool srcWritable = TRunProfileFunctions::isDirectoryWritable(ctx.aSourceDir);
  if (!destWritable || (!srcWritable && changesSource(s.aCopyMode))) {
    st.aRefusal = rfFolderUnusable;
    return calcNewRun(st, ctx);
  }

  // Programs before the run.
  if (!options.bPreviewOnly) {
    TRunAppsOptions o;
    o.onError = [](const std::string& text) { logError(logHtml(text)); };
    o.onSkipped = [](const std::string& text) { logInformation(logHtml(text)); };
    o.shouldStop = [] { return appState().bCancelPending.load(); };
    runExternalPrograms(s.aProgramsBefore, raBeforeProfile, true, o);
  }

  // Listings.
  uiObserver().setStatusText(substitute(tx(generalStrings().sPreparingFileList), {sName}));
  ctx.aData = prepareData(s);
  TListOptions lo;
  lo.bIncludeSubfolders = s.bIncludeSubfoldersInSrc;
  lo.bDetails = s.bCopyFileAttributes && !options.bPreviewOnly && !isArchiveMode(s.aCopyMode);
  lo.slInclude = ctx.aData.sIncludeDataList;
  lo.slExclude = ctx.aData.sExcludeDataList;
  lo.iLanguage = int(currentLanguage());
  lo.aPumpEvents = [] { pumpWait(0); };
  lo.aOnNotice = [](const TListNotice& n) {
    if (n.isError()) logError(logHtml(n.sText));
    else logInformation(logHtml(n.sText));
  };
  auto optionsFor = [&](const std::string& root) {
    TListOptions o = lo;
    o.sRoot = root;
    // Copies of an interrupted run are left where this run writes: the destination, and the source when synchronising.
    o.bRemoveStaleTemporaries =
        !options.bPreviewOnly && (root == ctx.aDestinationDir || s.aCopyMode == _Synchronise);
    // Both listings are sorted before planning, except in the archive modes,
    // which take the source in the order found. The destination is listed
    // on a thread of its own already; the source may use a second one once
    // the destination is listed.
    o.bAnyOrder = !isArchiveMode(s.aCopyMode) && root == ctx.aSourceDir;
    return o;
  };
  auto list = [&](const TListOptions& o, TInventory& inv) {
    reserveForListing(inv);
    return ctx.aData.bProcessAllData ? listFolder(o, inv) : listFolderFiltered(o, inv);
  };
  // The destination is listed on a thread of its own while this thread lists
  // the source (and keeps the window answering); its notices follow the
  // source's in the log, as if listed one after the other.
  TListResult dstList;
  dstList.bOk = true;
  std::vector<TListNotice> destinationNotices;
  std::atomic<bool> destinationListed{true};
  std::exception_ptr destinationFailure;
  std::jthread destinationLister;  // joined also when the source listing throws
  if (!(s.aCopyMode == _Compress && !ctx.bShowPreview) && !app.bCancelPending && directoryExists(ctx.aDestinationDir)) {
    TListOptions o = optionsFor(ctx.aDestinationDir);
    o.aPumpEvents = nullptr;
    o.aOnNotice = [&destinationNotices](const TListNotice& n) { destinationNotices.push_back(n); };
    destinationListed = false;
    destinationLister = std::jthread([&, o] {
      try {
        dstList = list(o, ctx.slDest);
      } catch (...) {  // handed to this thread, as if it had listed both
        destinationFailure = std::current_exception();
      }
      destinationListed = true;
    });
  }
  TListOptions sourceOptions = optionsFor(ctx.aSourceDir);
  sourceOptions.pSecondThreadMayStart = &destinationListed;
  const TListResult srcList = list(sourceOptions, ctx.slSource);
  if (destinationLister.joinable()) {
    pumpUntil([&] { return destinationListed.load(); }, -1, 1);
    destinationLister.join();
    if (destinationFailure) std::rethrow_exception(destinationFailure);
  }
  for (const TListNotice& n : destinationNotices) lo.aOnNotice(n);
  if (!srcList.bOk && !srcList.bCancelled) {
    // An unreadable source is not an empty one: never plan from it.
    logError(logHtml(ctx.aSourceDir) + ": " + std::strerror(srcList.iErrno));
    ctx.slSource.clear();
  }
  if (!app.bCancelPending && !ctx.slSource.empty() && !askBeforeALargePreview(ctx)) cancelRun(false);

  TPreviewRows previewRows;
  std::string sourceLine, destinationLine;
  std::vector<std::string> removable;  // source folders the run may remove as empty
  if (!app.bCancelPending && !ctx.slSource.empty()) {
    // Sort both listings on a worker while the main thread stays responsive.
    if (!isArchiveMode(s.aCopyMode)) {
      uiObserver().setStatusText(substitute(tx(generalStrings().sSortingFileList), {sName}));
      // One list per thread; this one keeps the window answering.
      std::atomic<int> sorted{0};
      std::jthread sourceSorter([&] {
        sortInventory(ctx.slSource);
        ++sorted;
      });
      std::jthread destinationSorter([&] {
        sortInventory(ctx.slDest);
        ++sorted;
      });
      pumpUntil([&] { return sorted.load() == 2; }, -1, 1);
      sourceSorter.join();
      destinationSorter.join();
    }
    uiObserver().setStatusText(substitute(tx(generalStrings().sPreparing), {sName}));
    TCompareContext cc;
    cc.sSourceDir = ctx.aSourceDir;
    cc.sDestinationDir = ctx.aDestinationDir;
    cc.sProfileName = sName;
    cc.aCopyMode = s.aCopyMode;
    cc.bIncludeSubFolders = s.bIncludeSubfoldersInSrc;
    cc.bShowPreview = ctx.bShowPreview;
    cc.bPreviewOnly = options.bPreviewOnly;
    cc.slSource = ctx.slSource;
    cc.slDest = ctx.slDest;
    cc.aData = ctx.aData;
    cc.sBackupDir = runFolder(s.sBackupDir);
    cc.slSourceUnreadable = srcList.slUnreadable;
    if (s.aCopyMode == _ExactMove && !options.bPreviewOnly) {
      // Marked before anything moves; a mark that cannot be stored cannot protect the next run either.
      st.bMoveMarked = setUnfinishedMove(sName, true);
      cc.bHoldDeletions = s.bUnfinishedMove || !st.bMoveMarked;
    }
    cc.aOnNote = [](const TCompareNote& n) {
      const std::string text = logHtml(compareNoteText(n, int(currentLanguage())));
      if (!n.isError()) logInformation(text);
      else if (n.aKind == cnCancelled) logErrorCountedInRun(text);
      else logError(text);
    };
    cc.aPumpMessages = throttledPump();
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    planSourcePass(cc, ctx.aActions, ctx.aResult, shouldSplitSourcePass(cc, processors),
                   ctx.bShowPreview ? &previewRows : nullptr);
    if (!ctx.aResult.bAborted && !app.bCancelPending) {
      TRunCounters& rc = app.runCounters;
      rc.iItemsToProcess = ctx.aResult.iItemsToProcess;
      rc.iBytesTotal = ctx.aResult.iTotalBytes;
      rc.iBytesToProcess = ctx.aResult.iBytesToProcess;
      if (ctx.bShowPreview) {
        int64_t bytes = 0;
        for (const TFileListEntry_Compare& e : ctx.slSource) bytes += e.iFileSize;
        sourceLine = previewSourceLine(int64_t(ctx.slSource.size()), bytes, ctx.aResult);
      }
      compareDestinationPass(cc, ctx.aActions, ctx.aResult, ctx.bShowPreview ? &previewRows : nullptr);
      rc.iItemsToProcess = ctx.aResult.iItemsToProcess;
      rc.iItemsToDelete = ctx.aResult.iItemsToDelete;
      if (ctx.bShowPreview) {
        int64_t bytes = 0;
        for (const TFileListEntry_Compare& e : ctx.slDest) bytes += e.iFileSize;
        destinationLine = previewDestinationLine(int64_t(ctx.slDest.size()), bytes, ctx.aResult);
      }
    }
    if (ctx.aData.bDeleteEmptyFoldersFromSource)
      for (const TFileListEntry_Compare& e : ctx.slSource)
        if (!e.bIsFile) removable.push_back(ctx.aSourceDir + e.sFileName);
  }
  ctx.slSource.clear();
  ctx.slSource.shrink_to_fit();
  ctx.slDest.clear();
  ctx.slDest.shrink_to_fit();

  const bool planned = !ctx.aResult.bAborted && !app.bCancelPending;
  if (planned && ctx.bShowPreview && !previewRows.empty() && (options.bPreviewOnly || !app.bSilentMode)) {
    if (!previewUserConfirms(st, ctx, std::move(previewRows), sourceLine, destinationLine))
      return calcNewRun(st, ctx);
  }
  if (!planned || app.bCancelPending || options.bPreviewOnly || ctx.aActions.empty()) return calcNewRun(st, ctx);
  ownChanges().addPlan(ctx.aActions, removable);

  st.bHandedOver = true;
  ctx.aSettings = s;
  ctx.iCopyThreads = options.iCopyThreads;
  TRunProfileFunctions::TExecutor exec = gExecutor.load();
  if (exec) {
    exec(ctx);
  } else {
    // No worker carries out actions yet: the plan goes into the log instead.
    logPlannedActions(ctx);
  }
  return calcNewRun(st, ctx);
}

}  // namespace vorsa
