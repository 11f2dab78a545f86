// How large a profile's source folder is: a background walk that never
// follows links, its result in the details row and in the profile's keys
// "sourcedirsize" and "sourcedirlastcalculated". At most one measurement at a time.
#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "profiles/_shared_variables.h"

namespace vorsa {

struct TFolderSizeResult {
  int64_t iFolderSize = 0;      // bytes of the regular files
  int64_t iFileCount = 0;       // every entry that is not a folder (links included, not followed)
  int64_t iDirectoryCount = 0;  // sub-folders
  bool bExists = false;         // the root could be opened
  bool bStopped = false;
  int64_t entries() const { return iFileCount + iDirectoryCount; }
};

// Walks sRoot (hidden entries included, links not followed); ends early when
// bStop is set. A folder that cannot be listed ends the walk of that folder
// only: what was found so far counts. Any thread.
TFolderSizeResult measureFolderSize(const std::string& sRoot, const std::atomic<bool>& bStop);

// Writes "sourcedirsize" and "sourcedirlastcalculated" under the store lock.
// False, writing nothing, when the profile no longer exists (a deleted profile
// is never brought back) or its source folder is no longer sRootFolder.
bool storeFolderSize(const std::string& sProfileName, const std::string& sRootFolder, int64_t iSize, int64_t iNow);

// "1,50 MB (3 Datei(en) und 2 Verzeichnis(se))"
std::string folderSizeResultText(const TFolderSizeResult& aResult);
// "1,50 MB (zuletzt berechnet 12.12.2026 10:00:00)"
std::string folderSizeStoredText(int64_t iSize, int64_t iLastCalculated);

// The two gates of a new measurement (main window shown and list not
// reloading; no run and no measurement in progress).
struct TFolderSizeFlags {
  std::atomic<bool> bEnabled{false};
  std::atomic<bool> bFree{true};
};
TFolderSizeFlags& folderSizeFlags();

// What the "Größe" row of a profile shows (bMayMeasure: both flags hold and
// the caller's window state allows it). A size stored less than ten minutes
// ago is shown without measuring again.
enum TFolderSizeRowAction { fsShowZero, fsShowStored, fsMeasure };
struct TFolderSizeRow {
  TFolderSizeRowAction aAction = fsShowZero;
  std::string sText;         // to show now (the folder path while measuring)
  std::string sDefaultText;  // to put back when a measurement is stopped
  std::string sRootFolder;
};
TFolderSizeRow folderSizeRow(const TProfileSettings& aSettings, int64_t iNow, bool bMayMeasure);

// Receives the row's texts on the main thread, only for the measurement that
// is current (a stopped one sends nothing more).
using TFolderSizeRowSink = std::function<void(const std::string& sText)>;

class TFolderSize : public QThread {
public:
  TFolderSize(const std::string& sProfileName, const std::string& sRootFolder, const std::string& sDefaultText,
              TFolderSizeRowSink aSink, uint64_t iGeneration);
  void stopCalc() { FbStopGetFolderSize = true; }
  const TFolderSizeResult& result() const { return FaResult; }  // after the thread ended

protected:
  void run() override;

private:
  void showInRow(const std::string& sText);

  std::string FsProfileName;
  std::string FsRootFolder;
  std::string FsDefaultText;
  TFolderSizeRowSink FaSink;
  uint64_t FiGeneration = 0;
  std::atomic<bool> FbStopGetFolderSize{false};
  TFolderSizeResult FaResult;
};

// Starts a measurement in the one slot (main thread). False when one is still
// running. Clears the free flag until the measurement ends.
bool startFolderSize(const std::string& sProfileName, const std::string& sRootFolder, const std::string& sDefaultText,
                     TFolderSizeRowSink aSink);
// Stops the measurement, waits for its thread and empties the slot (main thread).
void stopFolderSize();
// A measurement thread is in the slot and has not ended.
bool isFolderSizeRunning();

}  // namespace vorsa
