#include "logging/_functions_run_log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "logging/uRunLogTexts.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {

constexpr int kNoRunNumber = kNoRunLogNumber;
constexpr const char* kStampSeparator = "&nbsp;&nbsp;&nbsp;|&nbsp;&nbsp;&nbsp;";
constexpr const char* kLabelColour = "FFDD81";
constexpr const char* kSummaryColour = "FAEFA1";

std::atomic<int> gRunNumber{kNoRunNumber};
// Set when beginRunLog switched logging off for a profile with "enablelog"
// off; only then does endRunLog restore the saved level.
std::atomic<bool> gSwitchedOff{false};

std::mutex gStateLock;  // guards the values below
std::string gRunDate;
TProfileLogEnabledQuery gLogEnabledQuery;
std::function<void()> gSavedHook;
std::function<int()> gRunNumberSource;

TEventLogging loggingLevel() { return TEventLogging(appState().aEventLogging.load()); }

bool profileLogEnabled(const std::string& sProfile) {
  TProfileLogEnabledQuery query;
  {
    std::lock_guard<std::mutex> g(gStateLock);
    query = gLogEnabledQuery;
  }
  if (query) return query(sProfile);
  const TIniFile profiles(dataFilePath("profiles.dat"));
  return profiles.readBool(sProfile, "enablelog", true);
}

int drawRunNumber() {
  {
    std::lock_guard<std::mutex> g(gStateLock);
    if (gRunNumberSource) return std::clamp(gRunNumberSource(), 0, 125);
  }
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 125)(engine);
}

std::string tag(const char* sColour, const TText& label) {
  return std::string("<span style=\"color:#") + sColour + ";\"><b>[" + tx(label) + "]</b></span>";
}

std::string label(const char* sColour, const std::string& sLabel, const std::string& sValue) {
  return std::string("<span style=\"background-color:#") + sColour + ";\"><b>" + sLabel + "</b></span>: " + sValue;
}

// The class of a line's span; none for raw lines.
const char* spanClass(TLogLineKind aKind) {
  switch (aKind) {
    case lkAction: return "action";
    case lkSummary: return "summary";
    case lkError: return "error";
    case lkInformation: return "information";
    case lkAdvice: return "advice";
    case lkRaw: return nullptr;
  }
  return nullptr;
}

// printf on a text of the tables; the arguments are data, never patterns.
std::string formatText(const std::string& sPattern, const std::string& a, const std::string& b = {}) {
  const int n = std::snprintf(nullptr, 0, sPattern.c_str(), a.c_str(), b.c_str());
  if (n < 0) return sPattern;
  std::string r(size_t(n) + 1, '\0');
  std::snprintf(r.data(), r.size(), sPattern.c_str(), a.c_str(), b.c_str());
  r.resize(size_t(n));
  return r;
}

std::string systemErrorText(int iErr) {
  char buf[256];
  const char* s = strerror_r(iErr, buf, sizeof buf);  // GNU: may return a static text
  return s ? s : "";
}

// A ratio in percent without trailing zeros: "37,5", "100".
std::string plainNumber(double d) {
  std::string s = formatFloat(d, 2);
  const std::string sep = decimalSeparator();
  if (s.find(sep) != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (endsWith(s, sep)) s.resize(s.size() - sep.size());
  }
  return s;
}

struct TRunTiming {
  int64_t iSeconds = 1;  // never 0: it divides
  bool bKnown = false;   // the run driver stored a start time
};

TRunTiming runTiming() {
  const TRunCounters& rc = appState().runCounters;
  const int64_t iStart = rc.iRunStart.load();
  int64_t iEnd = rc.iRunEnd.load();
  if (iEnd <= 0) iEnd = localUnixNow();
  const int64_t iPause = std::max<int64_t>(rc.iPauseTicks.load(), 0) / 40;
  TRunTiming t;
  // Without a start time the difference would be the whole epoch.
  t.bKnown = iStart > 0;
  if (t.bKnown) t.iSeconds = std::max<int64_t>(iEnd - iStart - iPause, 1);
  return t;
}

// The summary line's figures: processed, errors and the rate part, nothing
// more: the log viewer and mail readers take the counts from this line.
std::string summaryFigures(int iProcessed, int iErrors, double dArchiveRatio) {
  const TRunLogStrings& t = runLogStrings();
  const std::string colon = tx(t.sColon);
  std::string s = tx(t.sProcessedData) + colon + " <b>" + formatCount(iProcessed) + "</b>" + ", " + tx(t.sErrors) +
                  colon + " <b>" + std::to_string(iErrors) + "</b>";
  if (dArchiveRatio > 0) {
    const char* sPercent = currentLanguage() == FR ? " %" : "%";
    s += ", " + tx(t.sCompressionRate) + colon + " <b>" + plainNumber(std::min(dArchiveRatio, 100.0)) + sPercent +
         "</b>";
  } else if (iProcessed > 0) {
    const int64_t iSeconds = runTiming().iSeconds;
    const int64_t iBytesPerSecond = appState().runCounters.iBytesProcessed.load() / iSeconds;
    s += ", ~ <b>" + formatSize(iBytesPerSecond, 2, false) + "</b> / " + tx(t.sPerSecond);
    const double dItems = std::round(double(iProcessed) / double(iSeconds) * 100.0) / 100.0;
    if (dItems > 0) s += " [~ <b>" + formatFloat(dItems, 2) + "</b> " + tx(t.sFiles) + "]";
  }
  return s;
}

// The amount of data and the time a run took, on a line of their own above
// the summary; empty when nothing was processed.
std::string volumeAndDuration(int iProcessed) {
  if (iProcessed <= 0) return {};
  const TRunLogStrings& t = runLogStrings();
  const std::string colon = tx(t.sColon);
  std::string s = tx(t.sDataVolume) + colon + " <b>" +
                  formatSize(appState().runCounters.iBytesProcessed.load(), 2, false) + "</b>";
  const TRunTiming timing = runTiming();
  if (timing.bKnown) s += ", " + tx(t.sDuration) + colon + " <b>" + formatDuration(timing.iSeconds, false) + "</b>";
  return s;
}

}  // namespace

std::string errorTag() { return tag("FF0000", runLogStrings().sErrorTag); }
std::string informationTag() { return tag("008000", runLogStrings().sInformationTag); }
std::string adviceTag() { return tag("FF8000", runLogStrings().sAdviceTag); }

void beginRunLog(const std::string& sProfile, TThreadStringList* pBuffer, int iInsertPos) {
  TAppState& app = appState();
  if (!profileLogEnabled(sProfile) && !gSwitchedOff.exchange(true)) {
    app.aSavedEventLogging = app.aEventLogging.load();
    app.aEventLogging = elLogNothing;
  }
  app.runCounters.iRunStart = 0;
  app.runCounters.iRunEnd = 0;
  if (loggingLevel() == elLogNothing) return;

  const int iNumber = drawRunNumber();
  const std::string date = runLogDate(logToday());
  gRunNumber = iNumber;
  {
    std::lock_guard<std::mutex> g(gStateLock);
    gRunDate = date;
  }
  if (!pBuffer) return;
  // The run's own buffer keeps only its latest lines in memory.
  if (pBuffer == &app.slRunLog && !dataDirectory().empty()) pBuffer->setSpillFolder(dataDirectory());

  // The three lines stay together even while copy threads add lines.
  std::lock_guard<TThreadStringList> g(*pBuffer);
  int iPos = iInsertPos;
  auto add = [&](const std::string& sText, TLogLineKind aKind) {
    if (addLogLine(sText, aKind, pBuffer, iPos) && iPos >= 0) ++iPos;
  };
  add(startLogMarker(date, sProfile, iNumber), lkRaw);
  add("<div style=\"white-space:nowrap;\">", lkRaw);
  add("<span class=\"logstart\">" + label(kLabelColour, tx(runLogStrings().sStart), logHtml(sProfile)) + "</span>",
      lkSummary);
}

bool addLogLine(std::string_view sText, TLogLineKind aKind, TThreadStringList* pBuffer, int iInsertPos,
                bool bStampOnly) {
  const int iSystemError = errno;  // first: any call below may change it
  const TAppState& app = appState();
  const TEventLogging aLevel = loggingLevel();
  if (aLevel == elLogNothing) return false;
  if (aKind == lkAction && app.bCancelPending) return false;
  if (!pBuffer || std::all_of(sText.begin(), sText.end(), isBlank)) return false;
  if (aLevel == elLogOnlyErrorsAndSummary && (aKind == lkAction || aKind == lkRaw)) return false;

  // A run writes a line per item: the line is made in one buffer, span included.
  std::string line;
  const char* sClass = spanClass(aKind);
  if (!sClass) {
    line = std::string(sText);
  } else {
    const std::string& stamp = logTimeStamp();
    line.reserve(stamp.size() + std::string_view(kStampSeparator).size() + sText.size() + 96);
    line.append("<span class=\"").append(sClass).append("\">");
    const size_t body = line.size();
    if (bStampOnly) {
      line.append(trim(stamp)).append(kStampSeparator).append(sText);
    } else {
      line.append(stamp).append(kStampSeparator).append(sText);
      trimInPlace(line, body);
    }
    if (aKind == lkError && iSystemError != 0) {
      if (!app.bCancelPending)
        line += " (<b>" + tx(runLogStrings().sErrorCode) + " #" + std::to_string(iSystemError) + ": " +
                logHtml(systemErrorText(iSystemError)) + ".</b>)";
      errno = 0;
    }
    line.append("</span><br />");
  }

  // A line break or invalid byte in a caller's text must not split the line.
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };  // bytes from 0x7F fail, signed or not
  if (!std::all_of(line.begin(), line.end(), printable)) line = escapeForLog(line);
  if (iInsertPos >= 0)
    pBuffer->insert(iInsertPos, std::move(line));
  else
    pBuffer->add(std::move(line));
  return true;
}

namespace {
// The end block's lines: administrator hint, summary, end line and, for an
// open block (iNumber), "</div>" and the END marker.
void addEndBlock(const std::string& sProfile, int iProcessed, int iErrors, TThreadStringList* pBuffer,
                 double dArchiveRatio, int iNumber) {
  const TRunLogStrings& t = runLogStrings();
  if (iErrors > 0 && ::geteuid() != 0)
    addLogLine(informationTag() + " " + formatText(tx(t.sAdminHint), kAppName), lkInformation, pBuffer);

  if (const std::string figures = volumeAndDuration(iProcessed); !figures.empty())
    addLogLine(informationTag() + " " + figures, lkInformation, pBuffer);
  addLogLine(label(kSummaryColour, "&raquo; " + tx(t.sSummary), summaryFigures(iProcessed, iErrors, dArchiveRatio)),
             lkSummary, pBuffer);
  addLogLine("<span class=\"logend\">" + label(kLabelColour, tx(t.sEnd), logHtml(sProfile)) + "</span><br />",
             lkSummary, pBuffer, -1, true);
  if (iNumber == kNoRunNumber) return;  // no open block: an END alone would pair with nothing
  addLogLine("</div>", lkRaw, pBuffer);
  addLogLine(endLogMarker(runLogDateOfBlock(), sProfile, iNumber), lkRaw, pBuffer);
}
}  // namespace

void endRunLog(const std::string& sProfile, int iProcessed, int iErrors, TThreadStringList* pBuffer,
               double dArchiveRatio) {
  TAppState& app = appState();
  if (gSwitchedOff.exchange(false)) {
    app.aEventLogging = app.aSavedEventLogging.load();
    gRunNumber = kNoRunNumber;
    return;
  }
  if (loggingLevel() == elLogNothing) return;
  addEndBlock(sProfile, iProcessed, iErrors, pBuffer, dArchiveRatio, gRunNumber.exchange(kNoRunNumber));
}

void addRunLogEndPreview(const std::string& sProfile, int iProcessed, int iErrors, TThreadStringList* pTarget,
                         double dArchiveRatio) {
  if (gSwitchedOff.load() || loggingLevel() == elLogNothing) return;
  addEndBlock(sProfile, iProcessed, iErrors, pTarget, dArchiveRatio, gRunNumber.load());
}

bool saveRunLog(bool bQuiet, std::string* psError) {
  const TThreadStringList& buffer = appState().slRunLog;
  // Written line by line: a run of a million files must not need its whole
  // log in memory at once.
  bool bBlank = true;
  buffer.forEachLine([&](std::string_view l) {
    bBlank = trim(escapeForLog(l)).empty();
    return bBlank;
  });
  if (bBlank) return true;
  // The file is the day of the save: a run over midnight lands in the later day.
  const TFileResult r = appendToDayLog(logToday(), [&](const TPieceSink& sink) {
    bool bOk = true, bFirst = true;
    buffer.forEachLine([&](std::string_view l) {
      bOk = (bFirst || sink("\r\n")) && sink(escapeForLog(l));
      bFirst = false;
      return bOk;
    });
    return bOk;
  });
  if (!r) {
    const std::string why = r.sError + (r.iErrno ? std::string(": ") + systemErrorText(r.iErrno) : std::string());
    writeExceptionLog(why);
    if (psError) *psError = why;
    return false;
  }
  if (!bQuiet) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> g(gStateLock);
      hook = gSavedHook;
    }
    if (hook) hook();
  }
  return true;
}

void logSectionError(std::string_view sMessage, std::string_view sSection, std::string_view sModule,
                     TStatisticsUse aStatistics) noexcept {
  const int iSystemError = errno;  // the failure's own code, before the writes below change it
  try {
    const std::string message = trim(sMessage);
    std::string text;
    if (!message.empty()) {
      text = "Error in section " + std::string(sSection) + ": " + message + " (file: " + std::string(sModule) + ")";
      writeExceptionLog(message);
    } else {
      text = formatText(tx(runLogStrings().sUnknownSectionError), std::string(sSection), std::string(sModule));
    }
    TAppState& app = appState();
    errno = iSystemError;
    addLogLine(errorTag() + " " + logHtml(text), lkError, &app.slRunLog);
    writeSystemLog(text);
    app.runCounters.iErrors.fetch_add(1);
    if (aStatistics == suCount) app.statistics.add(scErrors, 1);
  } catch (...) {
    // Reporting an error must never raise one.
  }
}

void logSectionError(const std::exception& e, std::string_view sSection, std::string_view sModule,
                     TStatisticsUse aStatistics) noexcept {
  logSectionError(std::string_view(e.what()), sSection, sModule, aStatistics);
}

int runLogNumber() { return gRunNumber.load(); }

std::string runLogDateOfBlock() {
  std::lock_guard<std::mutex> g(gStateLock);
  return gRunDate;
}

void setProfileLogEnabledQuery(TProfileLogEnabledQuery query) {
  std::lock_guard<std::mutex> g(gStateLock);
  gLogEnabledQuery = std::move(query);
}

void setRunLogSavedHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> g(gStateLock);
  gSavedHook = std::move(hook);
}

void setRunNumberSourceForTest(std::function<int()> source) {
  std::lock_guard<std::mutex> g(gStateLock);
  gRunNumberSource = std::move(source);
}

}  // namespace vorsa
