// The e-mail report of a batch and the test mail, sent over SMTP with libcurl.
//
// Transport: plain, implicit TLS (smtps), STARTTLS required, or STARTTLS when
// offered. Certificates are always verified (the system's CA store, or only
// the bundle named by "notcafile"). When TLS is asked for and cannot be had,
// nothing is sent; a password never goes over a connection the server left
// unencrypted unless the user chose a plain connection. Connect, response and
// overall time-outs bound every send. Credentials never reach any log.
// One mail at a time, process-wide.
#pragma once

#include <string>

namespace vorsa {

struct TGlobalSettings;

enum TMailTransport { mtPlain, mtImplicitTls, mtStartTlsRequired, mtStartTlsWhenOffered };

// "usessl" off: plain. On: "tlsmode" 0..3 as stored (0 plain, 1 implicit,
// 2 STARTTLS required, 3 STARTTLS when offered); any other mode (the default
// -1 included) means STARTTLS required, never an unencrypted fallback.
TMailTransport mailTransport(bool bUseSsl, int iTlsMode);

struct TMailSettings {
  std::string sRecipient;
  std::string sHost;
  int iPort = 587;
  bool bLoginRequired = false;
  std::string sUsername;  // the login; also the sender address
  std::string sPassword;
  bool bUseSsl = false;
  int iTlsMode = -1;
  std::string sCaFile;  // empty: the system's CA store
  int iConnectTimeoutMs = 10000;  // also the wait for each server reply
  int iTotalTimeoutMs = 120000;   // the whole mail
};

// The mail settings of the global settings (texts already descrambled).
TMailSettings mailSettingsFrom(const TGlobalSettings& s);

// The options dialog's test mail: "" when the server accepted it, else why not.
// Waits up to 10 seconds for a report that is being sent.
std::string sendTestMail(const TMailSettings& settings);

// The report of a batch as the report sender builds it: subject with the date,
// the report document as body and as an HTML attachment (written to the data
// directory with mode 0600 and removed afterwards, whatever the outcome).
// "" on success, else the reason. Counts and logs nothing.
struct TReportMail {
  std::string sLogText;
  std::string sProfileList;  // "|"-separated
  int iProcessed = 0;
  int iErrors = 0;
};
std::string sendReportMail(const TMailSettings& settings, const TReportMail& report);

// The e-mail report listens to the end of every run (installed once at start):
// each run of a batch adds its profile name, and while the report is on
// ("notenabled", a valid recipient) the closed block of each earlier run is
// kept. At the batch's last run, unless "notonlyonerrors" is on and the batch
// had no error and was not cancelled, the report goes out with every block of
// the batch, the last one closed by the run's own end block, and the batch's
// totals (this run included). It is sent off the main thread, which keeps
// dispatching events meanwhile. The run-log buffer then gains the information
// line (success; "emailssent" +1) or the error line (failure; one more run
// error and statistics error, the reason in "system.log"). A pending cancel
// shows in the mail once but is never counted here.
struct TRunEnd;
void installReportMail();
void reportAtRunEnd(const TRunEnd& end);

// A close that must not wait: a report being sent gives up at once.
void abortMailSending();

bool isMailInProgress();

}  // namespace vorsa
