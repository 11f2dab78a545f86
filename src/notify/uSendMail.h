// The e-mail report of a batch of runs and the test mail.
#pragma once

#include <string>

namespace vorsa {

// After the last run of a batch: sends the run log when the settings ask for
// it, writes its success or failure lines into the run log, counts "emailssent".
void sendReportAfterBatch();

}  // namespace vorsa
