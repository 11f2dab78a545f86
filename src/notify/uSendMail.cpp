#include "notify/uSendMail.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/_functions_run_log.h"
#include "logging/uRunLogTexts.h"
#include "notify/uCurlLoader.h"
#include "notify/uMailMessage.h"
#include "notify/uMailTexts.h"
#include "platform/_functions_files.h"
#include "profiles/uGlobalSettings.h"
#include "run/uRunEnd.h"
#include "run/uRunObserver.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {

// One mail at a time; the test mail waits a bounded time for a report.
std::timed_mutex gMailLock;
std::atomic<bool> gMailInProgress{false};

// Set by a close that must not wait: a mail being sent gives up.
std::atomic<bool> gAbort{false};

// The batch the report is about: the profiles run so far and, while the
// report is on, the closed blocks of its earlier runs. Main thread.
struct TReportBatch {
  std::vector<std::string> slProfiles;
  std::vector<std::string> slBlocks;
};
std::mutex gBatchLock;
TReportBatch gBatch;
int gListenerId = 0;

// Raised while the mail lock is held; cleared on every way out.
class TMailInProgress {
public:
  TMailInProgress() { gMailInProgress = true; }
  ~TMailInProgress() { gMailInProgress = false; }
  TMailInProgress(const TMailInProgress&) = delete;
  TMailInProgress& operator=(const TMailInProgress&) = delete;
};

// Removes the attachment file on every way out of the send.
class TFileRemover {
public:
  explicit TFileRemover(std::string sPath) : FsPath(std::move(sPath)) {}
  ~TFileRemover() {
    if (!FsPath.empty()) removeFileIfExists(FsPath);
  }
  TFileRemover(const TFileRemover&) = delete;
  TFileRemover& operator=(const TFileRemover&) = delete;

private:
  std::string FsPath;
};

// Frees what the library gave, through the library's own functions.
struct TCurlDeleter {
  const TCurlApi* pApi;
  void operator()(CURL* p) const { pApi->easyCleanup(p); }
};
struct TSlistDeleter {
  const TCurlApi* pApi;
  void operator()(curl_slist* p) const { pApi->slistFreeAll(p); }
};

struct TUpload {
  const std::string* pData = nullptr;
  size_t iPos = 0;
  int iLastPercent = -1;
  bool bShowProgress = false;
};

size_t readMessage(char* buffer, size_t size, size_t nitems, void* userdata) {
  auto* up = static_cast<TUpload*>(userdata);
  const size_t n = std::min(size * nitems, up->pData->size() - up->iPos);
  std::memcpy(buffer, up->pData->data() + up->iPos, n);
  up->iPos += n;
  return n;
}

int onTransferProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  // A program that must close at once does not wait for a slow server.
  if (appState().bTerminating || gAbort) return 1;
  auto* up = static_cast<TUpload*>(userdata);
  if (up->bShowProgress && !up->pData->empty()) {
    const int iPercent = int(std::min<curl_off_t>(ulnow * 100 / curl_off_t(up->pData->size()), 100));
    if (iPercent != up->iLastPercent) {
      up->iLastPercent = iPercent;
      TProgressInfo p;
      p.iPercent = iPercent;
      p.sCurrentItem = tx(mailStrings().sSendingReport);
      uiObserver().onProgress(p);
    }
  }
  return 0;
}

// A host name or an IP address; nothing that could change the URL around it.
bool isValidHost(std::string_view sHost) {
  if (sHost.empty() || sHost.size() > 253) return false;
  if (sHost.front() == '[' && sHost.back() == ']') sHost = sHost.substr(1, sHost.size() - 2);
  const bool bIpv6 = sHost.find(':') != std::string_view::npos;
  for (unsigned char c : sHost) {
    const bool bAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (bIpv6 ? !(bAlnum || c == ':' || c == '.') : !(bAlnum || c == '.' || c == '-' || c == '_')) return false;
  }
  return sHost.front() != '-' && sHost.front() != '.';
}

bool isValidSender(std::string_view sSender) {
  for (unsigned char c : sSender)
    if (c <= 0x20 || c >= 0x7f || c == '<' || c == '>') return false;
  return true;
}

// A password must not reach a log through a server's or library's message.
std::string withoutSecret(std::string sText, const std::string& sSecret) {
  if (sSecret.size() >= 3) sText = replaceAll(std::move(sText), sSecret, "***");
  return sText;
}

std::string curlFailure(const TCurlApi& api, CURLcode code, const char* sBuffer, long iResponse) {
  std::string s = (sBuffer && *sBuffer) ? std::string(sBuffer) : std::string(api.easyStrerror(code));
  if (iResponse > 0) s += " (SMTP " + std::to_string(iResponse) + ")";
  return s;
}

// Sends one composed message. "" on success, else why not.
std::string deliver(const TMailSettings& s, const std::string& sFrom, const std::string& sMessage,
                    bool bShowProgress) {
  const TMailStrings& t = mailStrings();
  const std::string recipient = trim(s.sRecipient);
  const std::string host = trim(s.sHost);
  if (!isValidMailAddress(recipient)) return tx(t.sErrInvalidRecipient);
  if (!isValidSender(sFrom)) return tx(t.sErrInvalidSender);
  if (!isValidHost(host)) return tx(t.sErrInvalidHost);
  if (s.iPort < 1 || s.iPort > 65535) return substitute(tx(t.sErrInvalidPort), {std::to_string(s.iPort)});
  const std::string caFile = trim(s.sCaFile);
  if (!caFile.empty() && ::access(caFile.c_str(), R_OK) != 0) return substitute(tx(t.sErrCaFile), {escapeForLog(caFile)});

  const TMailTransport aTransport = mailTransport(s.bUseSsl, s.iTlsMode);
  const bool bLogin = s.bLoginRequired;
  const std::string password = s.bLoginRequired ? s.sPassword : std::string();  // blanks can belong to a password
  long iUseSsl = CURLUSESSL_NONE;
  switch (aTransport) {
    case mtPlain: case mtImplicitTls: iUseSsl = CURLUSESSL_NONE; break;
    case mtStartTlsRequired: iUseSsl = CURLUSESSL_ALL; break;
    // With a login, "when offered" must not go on unencrypted: the password
    // would follow in the clear. Without one only the mail itself is at stake.
    case mtStartTlsWhenOffered: iUseSsl = bLogin ? CURLUSESSL_ALL : CURLUSESSL_TRY; break;
  }

  std::string loadFailure;
  const TCurlApi* api = curlLoader().api(loadFailure);
  if (!api) return loadFailure;
  std::unique_ptr<CURL, TCurlDeleter> curl(api->easyInit(), TCurlDeleter{api});
  if (!curl) return "The mail library could not be initialised.";
  CURL* c = curl.get();
  const std::string hostPart = host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
  const std::string url =
      std::string(aTransport == mtImplicitTls ? "smtps://" : "smtp://") + hostPart + ":" + std::to_string(s.iPort);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TUpload upload{&sMessage, 0, -1, bShowProgress};
  std::unique_ptr<curl_slist, TSlistDeleter> recipients(api->slistAppend(nullptr, ("<" + recipient + ">").c_str()),
                                                        TSlistDeleter{api});
  if (!recipients) return "Out of memory.";

  // An option the library refuses (an older libcurl than the one built
  // against) could drop the TLS demand or the certificate check: nothing goes out then.
  CURLcode aRefused = CURLE_OK;
  auto set = [&](CURLoption aOption, auto value) {
    const CURLcode r = api->easySetopt(c, aOption, value);
    if (r != CURLE_OK && aRefused == CURLE_OK) aRefused = r;
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  set(CURLOPT_VERBOSE, 0L);  // verbose output would carry the login
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, errorBuffer);
  set(CURLOPT_CONNECTTIMEOUT_MS, long(std::max(s.iConnectTimeoutMs, 1)));
  set(CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max((s.iConnectTimeoutMs + 999) / 1000, 1)));
  set(CURLOPT_TIMEOUT_MS, long(std::max(s.iTotalTimeoutMs, 1)));
  set(CURLOPT_USE_SSL, iUseSsl);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) {
    set(CURLOPT_CAINFO, caFile.c_str());
    set(CURLOPT_CAPATH, nullptr);  // only the named bundle
  }
  if (bLogin) {
    const std::string user = trim(s.sUsername);
    set(CURLOPT_USERNAME, user.c_str());
    set(CURLOPT_PASSWORD, password.c_str());
  }
  set(CURLOPT_MAIL_FROM, ("<" + sFrom + ">").c_str());
  set(CURLOPT_MAIL_RCPT, recipients.get());
  set(CURLOPT_UPLOAD, 1L);
  set(CURLOPT_READFUNCTION, readMessage);
  set(CURLOPT_READDATA, &upload);
  set(CURLOPT_INFILESIZE_LARGE, curl_off_t(sMessage.size()));
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, onTransferProgress);
  set(CURLOPT_XFERINFODATA, &upload);

  if (aRefused != CURLE_OK) return std::string("The mail library refused a setting: ") + api->easyStrerror(aRefused);

  const CURLcode code = api->easyPerform(c);
  if (code == CURLE_OK) return {};
  long iResponse = 0;
  api->easyGetinfo(c, CURLINFO_RESPONSE_CODE, &iResponse);
  std::string reason;
  if (code == CURLE_USE_SSL_FAILED)
    reason = tx(aTransport == mtStartTlsWhenOffered ? t.sErrNoTlsForLogin : t.sErrTlsUnavailable);
  else if (code == CURLE_ABORTED_BY_CALLBACK)
    reason = tx(t.sErrCancelled);
  else
    reason = curlFailure(*api, code, errorBuffer, iResponse);
  return withoutSecret(std::move(reason), password);
}

std::string senderOf(const TMailSettings& s) { return trim(s.sUsername); }

std::string sendLocked(const TMailSettings& settings, const TMailMessage& message, bool bShowProgress) {
  return deliver(settings, senderOf(settings), composeMailMessage(message), bShowProgress);
}

}  // namespace

TMailTransport mailTransport(bool bUseSsl, int iTlsMode) {
  if (!bUseSsl) return mtPlain;
  switch (iTlsMode) {
    case 0: return mtPlain;
    case 1: return mtImplicitTls;
    case 3: return mtStartTlsWhenOffered;
    default: return mtStartTlsRequired;
  }
}

TMailSettings mailSettingsFrom(const TGlobalSettings& s) {
  TMailSettings m;
  m.sRecipient = trim(s.sNotEmail);
  m.sHost = trim(s.sNotSmtp);
  m.iPort = s.iNotPort;
  m.bLoginRequired = s.bNotLoginRequired;
  m.sUsername = trim(s.sNotUsername);
  m.sPassword = s.sNotPassword;
  m.bUseSsl = s.bUseSsl;
  m.iTlsMode = s.iTlsMode;
  m.sCaFile = s.sNotCaFile;
  return m;
}

bool isMailInProgress() { return gMailInProgress.load(); }

std::string sendTestMail(const TMailSettings& settings) {
  std::unique_lock<std::timed_mutex> lock(gMailLock, std::defer_lock);
  if (!lock.try_lock_for(std::chrono::seconds(10))) return tx(mailStrings().sErrMailBusy);
  TMailInProgress busy;
  const TMailStrings& t = mailStrings();
  TMailMessage m;
  m.sFrom = senderOf(settings);
  m.sTo = trim(settings.sRecipient);
  m.sSubject = substitute(tx(t.sTestSubject), {kAppName});
  m.sHtmlBody = substitute(tx(t.sTestBody), {kAppName});
  return sendLocked(settings, m, false);
}

std::string sendReportMail(const TMailSettings& settings, const TReportMail& report) {
  std::unique_lock<std::timed_mutex> lock(gMailLock);
  TMailInProgress busy;
  const TMailStrings& t = mailStrings();
  const std::string when = formatDateTime(localUnixNow());

  TMailMessage m;
  m.sFrom = senderOf(settings);
  m.sTo = trim(settings.sRecipient);
  m.sSubject = substitute(tx(t.sReportSubject), {when, kAppName});
  TReportDocumentInput doc;
  doc.sLogText = report.sLogText;
  doc.sProfileList = report.sProfileList;
  doc.sTitle = m.sSubject;
  doc.iProcessed = std::max(report.iProcessed, 0);
  doc.iErrors = std::max(report.iErrors, 0);
  m.sHtmlBody = buildReportDocument(doc);

  // The attachment is the same document, kept on disk only while it is sent.
  std::string fileName = substitute(tx(t.sAttachmentName), {when});
  std::replace(fileName.begin(), fileName.end(), '/', '-');
  std::replace(fileName.begin(), fileName.end(), ':', '-');
  std::string path;
  if (!dataDirectory().empty()) path = dataFilePath(fileName);
  TFileRemover remover(path);
  if (!path.empty()) {
    const TFileResult w = writeFileAtomic(path, m.sHtmlBody, kDataFileMode);
    if (std::optional<std::string> content = w ? readWholeFile(path) : std::nullopt)
      m.aAttachments.push_back({fileName, std::move(*content)});
    else
      writeSystemLog("The e-mail report goes out without its attachment: " + escapeForLog(w.sError));
  }
  return sendLocked(settings, m, appState().bRunInProgress.load());
}

namespace {
// The report's settings when a report is due at all: on, and a valid recipient.
std::optional<TGlobalSettings> reportSettings() {
  if (dataDirectory().empty()) return std::nullopt;  // no settings to read
  TGlobalSettings gs = readSettings(TIniFile(dataFilePath("settings.dat")));
  if (!gs.bNotEnabled || !isValidMailAddress(trim(gs.sNotEmail))) return std::nullopt;
  return gs;
}

// The run's block as the mail shows it: the buffer, the cancel line when
// nothing showed it yet, and the run's end block as the run will write it.
std::string runBlockForMail(const std::string& sProfile, bool bCancelled) {
  TAppState& app = appState();
  const TRunCounters& rc = app.runCounters;
  TThreadStringList lines;
  const std::string cancelText = errorTag() + " " + tx(mailStrings().sOperationCancelled);
  bool bCancelShown = false;
  for (std::string& line : app.slRunLog.lines()) {
    bCancelShown = bCancelShown || line.find(cancelText) != std::string::npos;
    lines.add(std::move(line));
  }
  const bool bAddCancel = bCancelled && !bCancelShown;
  errno = 0;
  if (bAddCancel) addLogLine(cancelText, lkError, &lines);
  if (runLogNumber() != kNoRunLogNumber) {
    TRunCounters& counters = app.runCounters;
    if (counters.iRunEnd.load() <= 0) counters.iRunEnd = localUnixNow();
    addRunLogEndPreview(sProfile, std::max(rc.iProcessed.load(), 0),
                        std::max(rc.iErrors.load(), 0) + (bAddCancel ? 1 : 0), &lines, rc.dArchiveRatio.load());
  }
  return trim(lines.text());
}

// Sends on a thread of its own; the main thread keeps dispatching events
// (hand-overs, signals, schedules) until the server has answered or a
// time-out has passed.
std::string sendOffMainThread(const TMailSettings& settings, const TReportMail& report) {
  struct TResult {
    std::atomic<bool> bDone{false};
    std::string sFailure;
  };
  auto result = std::make_shared<TResult>();
  std::thread sender([settings, report, result] {
    result->sFailure = sendReportMail(settings, report);
    result->bDone = true;
  });
  while (!pumpUntil([&] { return result->bDone.load(); }, -1, 10)) {
    // The application ends: the transfer gives up at its next progress call.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sender.join();
  return result->sFailure;
}
}  // namespace

void installReportMail() {
  std::lock_guard<std::mutex> g(gBatchLock);
  if (gListenerId == 0) gListenerId = addRunEndListener(reportAtRunEnd);
}

void abortMailSending() { gAbort = true; }

void reportAtRunEnd(const TRunEnd& end) {
  TAppState& app = appState();
  const std::optional<TGlobalSettings> gs = reportSettings();
  TReportBatch batch;
  {
    std::lock_guard<std::mutex> g(gBatchLock);
    gBatch.slProfiles.push_back(end.sProfile);
    // Earlier blocks are kept only while a report is wanted.
    if (gs && !end.bBatchEnds) gBatch.slBlocks.push_back(runBlockForMail(end.sProfile, end.bCancelled));
    if (!end.bBatchEnds) return;
    batch = std::move(gBatch);  // the next batch starts empty
    gBatch = {};
  }
  if (!gs) return;
  const bool bCancelled = end.bCancelled || app.bCancelAll.load();
  const int iBatchErrors = std::max(app.runCounters.iBatchErrors.load(), 0);
  if (gs->bNotOnlyOnErrors && !bCancelled && iBatchErrors == 0) return;

  TProgressInfo progress;
  progress.sCurrentItem = tx(mailStrings().sSendingReport);
  uiObserver().onProgress(progress);

  batch.slBlocks.push_back(runBlockForMail(end.sProfile, bCancelled));
  TReportMail report;
  report.sLogText = trim(joinStrings(batch.slBlocks, "\r\n"));
  for (const std::string& n : batch.slProfiles) report.sProfileList += "|" + n;
  report.iProcessed = std::max(app.runCounters.iBatchProcessed.load(), 0);
  report.iErrors = iBatchErrors;
  const TMailSettings settings = mailSettingsFrom(*gs);
  const std::string failure = sendOffMainThread(settings, report);

  const std::string colon = tx(runLogStrings().sColon);
  errno = 0;  // the transport's leftovers are no error code of this line
  if (failure.empty()) {
    addLogLine(informationTag() + " " + tx(mailStrings().sReportSent) + colon + " " + logHtml(settings.sRecipient),
               lkInformation, &app.slRunLog);
    app.statistics.add(scEmailsSent, 1);
  } else {
    addLogLine(errorTag() + " " + tx(mailStrings().sReportFailed), lkError, &app.slRunLog);
    app.runCounters.iErrors.fetch_add(1);
    app.statistics.add(scErrors, 1);
    writeSystemLog("E-mail report could not be sent: " + escapeForLog(failure));
  }
}

}  // namespace vorsa
