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

struct TArchiveJob {
  TProfileSettings aSettings;   // the archive keys of the profile (password in clear text)
  std::string sSourceDir;       // ending in "/"
  std::string sDestinationDir;  // ending in "/"
  std::vector<TFileEntry_CopyProcess> aFiles;  // paCopy files and folders only
  std::function<void(int64_t iDone, int64_t iTotal)> onProgress;
  std::function<void(const std::string& sLine, bool bError)> onLine;  // run-log lines (already HTML-safe)
  std::function<bool()> isCancelled;
};

struct TArchiveResult {
  bool bOk = false;
  std::string sArchivePath;
  int iArchived = 0;      // files that went in
  int iErrors = 0;        // files left out, failures
  int64_t iBytesIn = 0;   // bytes that went into the archive
  int64_t iArchiveSize = 0;
  double dRatio = 0.0;    // percent, at most 100
};

TArchiveResult buildArchive(const TArchiveJob& job);

}  // namespace vorsa
