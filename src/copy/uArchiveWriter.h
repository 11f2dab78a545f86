// Archive output of the compress modes: zip or 7z archives made by the 7z
// program, built under a temporary name and renamed over the old archive
// only on success.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"
#include "run/uRunTypes.h"

namespace vorsa {

// The kind of a run-log line of the archive writer.
enum TArchiveLineKind { alAction, alInformation, alError };

struct TArchiveJob {
  TProfileSettings aSettings;   // the archive keys of the profile (password in clear text)
  std::string sSourceDir;       // ending in "/"
  std::string sDestinationDir;  // ending in "/"
  std::string sProfileName;     // fallback name when the mask leaves only the extension
  std::string sArchiveName;     // the run's archive name; empty: made here from the settings
  std::vector<TFileEntry_CopyProcess> aFiles;  // the run's actions; only paCopy ones go in
  std::function<void(int64_t iDone, int64_t iTotal)> onProgress;      // bytes, from 7z's percentage
  // Run-log lines (already HTML-safe); iErrno: the failure's own error code, or 0.
  std::function<void(const std::string& sLine, TArchiveLineKind aKind, int iErrno)> onLine;
  std::function<bool()> isCancelled;
  // Called once the new archive is complete, before it (or its parts)
  // replaces anything in the destination; false stops as a cancel does.
  std::function<bool()> beforePlacing;
  std::function<bool()> isPaused;  // 7z is stopped while true
};

// The caller adds the counts to the run counters and the statistics
// ("archived", "archivedsize", "errors"); nothing global is touched here.
struct TArchiveResult {
  bool bOk = false;          // the new archive (or its parts) is in place
  bool bCancelled = false;   // cancelled: nothing new written, the previous archive kept
  bool bCancelRun = false;   // no 7z program: the run cannot go on
  std::string sArchivePath;
  std::vector<std::string> slParts;  // volumes written instead of the whole archive
  std::string sJoinScript;
  int iArchived = 0;      // files that went in
  int iErrors = 0;        // files left out, failures
  int64_t iBytesIn = 0;   // bytes that went into the archive
  int64_t iArchiveSize = 0;
  double dRatio = 0.0;    // archive size in percent of iBytesIn, at most 100
};

TArchiveResult buildArchive(const TArchiveJob& job);

// The archive in pieces of iVolumeBytes named sFolder/<name>.partN, written
// privately first and moved in only when all are complete, plus a POSIX sh
// script <name>.sh that joins them. Nothing is written unless the file is
// larger than one volume. On failure no part is left and sError says why.
struct TSplitResult {
  bool bOk = false;
  std::vector<std::string> slParts;
  std::string sJoinScript;
  std::string sError;
};
TSplitResult splitArchive(const std::string& sArchive, const std::string& sFolder, const std::string& sName,
                          int64_t iVolumeBytes, const std::function<bool()>& isCancelled = {});

// Fault seam for tests: called before each part is written; false fails that part.
void setSplitFaultForTest(std::function<bool(int iPart)> fault);

}  // namespace vorsa
