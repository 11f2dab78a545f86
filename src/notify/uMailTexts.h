// The e-mail report's user-facing texts, German, English and French side by side.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TMailStrings {
  TText sReportSubject;     // %s date and time, %s display name
  TText sAttachmentName;    // %s date and time
  TText sTestSubject;       // %s display name
  TText sTestBody;          // %s display name
  TText sReportSent;        // followed by ": " and the recipient
  TText sReportFailed;
  TText sSendingReport;     // progress display while the report goes out
  TText sOperationCancelled;
  TText sProfileLogFor;     // heading before the profile names
  TText sLoggingNotActive;  // the log part of an empty log
  TText sAnd;               // joins the last two profile names
  TText sTestMailSent;      // followed by ": " and the recipient
  TText sTestMailFailed;
  TText sSendingTestMail;
  // Why a mail could not go out (the transport's own detail is added in English).
  TText sErrInvalidRecipient;
  TText sErrInvalidSender;
  TText sErrInvalidHost;
  TText sErrInvalidPort;    // %s port
  TText sErrCaFile;         // %s file
  TText sErrNoTlsForLogin;
  TText sErrTlsUnavailable;
  TText sErrMailBusy;
  TText sErrCancelled;
};

const TMailStrings& mailStrings();

}  // namespace vorsa
