#include "copy/uArchiveWriter.h"

namespace vorsa {

// Placeholder until the archive writer lands: nothing is written, and says so.
TArchiveResult buildArchive(const TArchiveJob& job) {
  TArchiveResult r;
  r.iErrors = 1;
  if (job.onLine) job.onLine("Archive output is not available yet", true);
  return r;
}

}  // namespace vorsa
