// The copy worker: carries out a run's planned actions on one to
// "mtmaxthreadnr" copy threads, keeps the items a run deletes in the run's
// version folder first, cleans up emptied folders, gives folders their times
// once their content is in place, and closes the run's copying (e-mail report
// at the batch's end, error balloon); the run's end writes the statistics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/_global_vars.h"
#include "common/uStringList.h"
#include "copy/uArchiveWriter.h"
#include "copy/uFastFileCopy.h"
#include "platform/_functions_files.h"
#include "run/_functions_run_profile.h"
#include "text/language.h"

namespace vorsa {

// Installs executePlannedActions as the run driver's executor. The shell calls
// it once at start; tests call it in their set-up.
void installCopyWorker();

// Carries out ctx.aActions (the run driver's executor). Returns the run's
// processed count. Runs on the main thread and keeps it responsive.
int executePlannedActions(TRunContext& ctx);

// How many copy threads a run uses: the global thread count when
// multithreading is on, but one thread below iMinCopyVolume MiB to process, in
// the archive modes, and for fewer than two actions.
int copyThreadCount(bool bUseMultithreading, int iMaxThreads, int iMinCopyVolumeMiB, int64_t iBytesToProcess,
                    TCopyModes aMode, size_t iActions);

// One thread's share of the action list: contiguous, in list order.
struct TActionSlice {
  size_t iFirst = 0;
  size_t iCount = 0;
  int iThreadNr = -1;  // -1 when the run has one thread, else 0, 1, 2, ...
  bool bIsLast = false;
};
// Share := actions div threads (actions div 2 when that is 1 or less); each
// thread takes one share (one more when exactly one action would be left);
// what is left after all threads goes to one more thread. Exactly one slice,
// the one holding the list's final action, is the last.
std::vector<TActionSlice> sliceActionList(size_t iActions, int iThreadCount);

// Deleting inside a root only: the path must lie below sRoot (sRoot itself
// only with bMayBeRoot) with no symbolic link on the way, so a deletion can
// never reach outside the folder it is meant for. Files and links: trash or
// unlink; folders: trash or removal of the whole tree without following links.
enum TDeleteWay { dwPermanently, dwToTrash };
TFileResult deleteFileInside(const std::string& sPath, const std::string& sRoot, TDeleteWay aWay);
TFileResult deleteFolderInside(const std::string& sPath, const std::string& sRoot, TDeleteWay aWay,
                               bool bMayBeRoot = false);
// Every real folder below sRoot that is empty when visited, parents before
// children; folders inside sSkip (the backup folder) and trash folders are left out.
std::vector<std::string> listEmptyFolders(const std::string& sRoot, const std::string& sSkip = {});

// Test seam: the copy primitive's two calls. Empty members restore the real ones.
struct TCopyPrimitives {
  TCopyItemResult (*copyAction)(const TFileEntry_CopyProcess&, const TCopyItemOptions&) = nullptr;
  TCopyItemResult (*copyFile)(const std::string&, const std::string&, const TCopyItemOptions&) = nullptr;
};
void setCopyPrimitivesForTest(TCopyPrimitives aPrimitives);
// Test seam: the archive builder of the archive modes (empty: the real one).
void setArchiveBuilderForTest(std::function<TArchiveResult(const TArchiveJob&)> aBuilder);
TCopyItemResult callCopyAction(const TFileEntry_CopyProcess& action, const TCopyItemOptions& options);
TCopyItemResult callCopyFile(const std::string& sFrom, const std::string& sTo, const TCopyItemOptions& options);

// Run-log lines of the worker, each added to the run-log buffer.
// A detail line: text + ": " + path (+ "  =>  " + target).
void logDetailLine(const TText& aText, const std::string& sPath, const std::string& sTarget = {});
// An error line with the system's error text for iErrno; counts one error of
// the run and in the statistics.
void logErrorLine(const TText& aText, const std::string& sPath, int iErrno);
// The same for a whole text (HTML-safe already).
void logErrorText(const std::string& sHtml, int iErrno);
void logInformationLine(const std::string& sText);

struct TCopyRun;

// One copy thread. Owns its std::thread and joins it when destroyed; nothing
// thrown inside leaves the thread.
class TCopyThread {
public:
  TCopyThread(std::shared_ptr<TCopyRun> aRun, TActionSlice aSlice, int iProcessor);
  ~TCopyThread();
  TCopyThread(const TCopyThread&) = delete;
  TCopyThread& operator=(const TCopyThread&) = delete;

  void start();
  bool finished() const { return FbFinished.load(); }
  int threadNumber() const { return FiThreadNr; }

private:
  void execute() noexcept;
  void processAction(size_t iIndex) noexcept;
  void runActions();
  void holdSource(const TFileEntry_CopyProcess& a);
  void releaseHeldSources();
  void deferCopy(const TFileEntry_CopyProcess& a, const TCopyItemResult& r);
  void placeDeferredCopies();
  void copyOrMoveFile(const TFileEntry_CopyProcess& a, const TCopyItemOptions& co, const TText& aDone,
                      const TText& aFailed, TStatisticsCounter aCount, TStatisticsCounter aSize);
  bool buildThreadArchive();
  void endOfRunWork();

  std::shared_ptr<TCopyRun> FaRun;
  size_t FiFirst = 0;
  size_t FiCount = 0;
  int FiThreadNr = -1;
  bool FbIsLastThread = false;
  int FiProcessor = 0;  // 0: no binding
  std::atomic<bool> FbFinished{false};
  std::thread FaThread;
};

}  // namespace vorsa
