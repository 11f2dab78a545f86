/*
 * Keeps one log file per day and manages the blocks that runs write into it between a start and an
 * end marker. Appending, pruning and deleting a profile's blocks take the same day log lock, so a
 * rewrite cannot lose an append made by another thread. Markers carry date, escaped profile name
 * and run number; marker() writes them and parseLogMarker() reads them, so their formats must
 * change together. The profile functions find their blocks by these markers alone.
 */
#include "logging/_functions_log_files.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "logging/_functions_log.h"
#include "logging/uRunLogTexts.h"

namespace vorsa {

namespace {

std::mutex gDayLogLock;
// Marks a running deleteLogForProfile(), so that a second call can return instead of waiting.
std::atomic<bool> gDeleteRunning{false};

std::mutex gTodayLock;
std::function<QDate()> gToday;

constexpr std::string_view kStartPrefix = "<!-- START LOG ";
constexpr std::string_view kEndPrefix = "<!-- END LOG ";
constexpr std::string_view kMarkerSuffix = " -->";

// An empty text is not a number, so a marker without a run number is rejected.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string marker(std::string_view sPrefix, std::string_view sDate, std::string_view sProfile, int iRunNumber) {
  std::string r(sPrefix);
  r += sDate;
  r += " \"";
  // Escaping turns a quote in the name into an entity, so the name cannot end its own quotes.
  r += logHtml(sProfile);
  r += "\" #";
  r += std::to_string(iRunNumber);
  r += kMarkerSuffix;
  return r;
}

// The caller's value wins if it is 0 or more, then the settings already loaded, then the settings
// file, with 7 as the default.
int daysToKeep(const TPruneOptions& o) {
  if (o.iDays >= 0) return o.iDays;
  int iDays = 7;
  if (o.pSettings) {
    iDays = o.pSettings->readInteger("settings", "savelogsfordays", 7);
  } else {
    const TIniFile settings(dataFilePath("settings.dat"));
    iDays = settings.readInteger("settings", "savelogsfordays", 7);
  }
  // A negative setting would otherwise delete every file.
  return iDays < 0 ? 7 : iDays;
}

struct TProfileMarker {
  size_t iLine;
  TLogMarker aMarker;
};

}  // namespace

std::string logsDirectory() { return dataFilePath("logs"); }

QDate logToday() {
  {
    std::lock_guard<std::mutex> g(gTodayLock);
    // The function runs while the lock is held, so it must not call logToday() or
    // setLogTodayForTest().
    if (gToday) return gToday();
  }
  return QDate::currentDate();
}

void setLogTodayForTest(std::function<QDate()> today) {
  std::lock_guard<std::mutex> g(gTodayLock);
  gToday = std::move(today);
}

std::string runLogDate(const QDate& aDay) { return aDay.toString("yyyyMMdd").toStdString(); }

std::string dayLogFileName(const QDate& aDay) { return "log-" + runLogDate(aDay) + ".log"; }

std::optional<QDate> dayLogFileDate(std::string_view sFileName) {
  // 16 is "log-" (4), eight digits and ".log" (4). The fixed length makes the cut below exact.
  if (sFileName.size() != 16 || !startsWith(sFileName, "log-") || !endsWith(sFileName, ".log")) return std::nullopt;
  const std::string_view digits = sFileName.substr(4, 8);
  if (!allDigits(digits)) return std::nullopt;
  const QDate d = QDate::fromString(QString::fromLatin1(digits.data(), 8), "yyyyMMdd");
  // Eight digits need not be a date: month 13 ends here.
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::vector<std::string> listDayLogFiles() {
  std::vector<std::string> result;
  const std::string dir = logsDirectory();
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return result;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name(e->d_name);
    if (!dayLogFileDate(name)) continue;
    const std::string path = joinPath(dir, name);
    if (fileExists(path)) result.push_back(path);
  }
  // Names of equal length with year, month and day in that order sort by date, oldest first.
  std::sort(result.begin(), result.end());
  return result;
}

// The caller owns the lock until the returned object goes. The mutex is not recursive, so a holder
// must not call appendToDayLog() or another function that locks it.
std::unique_lock<std::mutex> lockDayLogs() { return std::unique_lock<std::mutex>(gDayLogLock); }

TFileResult appendToDayLog(const QDate& aDay, const std::function<bool(const TPieceSink&)>& produce) {
  const std::string dir = logsDirectory();
  // Held until the last piece is written, so blocks from parallel runs do not mix. As produce runs
  // under it, produce must not use the day logs itself.
  auto g = lockDayLogs();
  if (TFileResult r = ensureDirectory(dir); !r) return r;
  const std::string path = joinPath(dir, dayLogFileName(aDay));
  // Cleared so that a failure does not report an error number left over from earlier calls.
  errno = 0;
  bool bFirst = true;
  std::string piece;
  bool bOk = true;
  auto flush = [&] {
    // The first piece goes like a whole text would: on a line of its own.
    bOk = bOk && (bFirst ? appendToLogFile(path, piece) : appendRawToLogFile(path, piece));
    bFirst = false;
    piece.clear();
    return bOk;
  };
  const bool bProduced = produce([&](std::string_view s) {
    piece.append(s);
    // Pieces are collected up to 1 MiB (1 << 20 bytes) before a write. The result tells the
    // producer whether to go on: false means that a write failed.
    return piece.size() < (size_t(1) << 20) || flush();
  });
  // Writes the remainder. The test of bFirst makes an empty text go through one append too, as in
  // the overload for a whole text. Pieces already written stay in the file if a later one fails.
  if (bProduced && bOk && (!piece.empty() || bFirst)) flush();
  if (!bProduced || !bOk) {
    TFileResult r;
    r.bOk = false;
    r.iErrno = errno;
    r.sError = "Could not append to \"" + path + "\"";
    return r;
  }
  return {};
}

TFileResult appendToDayLog(const QDate& aDay, std::string_view sText) {
  const std::string dir = logsDirectory();
  auto g = lockDayLogs();
  if (TFileResult r = ensureDirectory(dir); !r) return r;
  const std::string path = joinPath(dir, dayLogFileName(aDay));
  errno = 0;
  if (!appendToLogFile(path, sText)) {
    TFileResult r;
    r.bOk = false;
    r.iErrno = errno;
    r.sError = "Could not append to \"" + path + "\"";
    return r;
  }
  return {};
}

std::string startLogMarker(std::string_view sDate, std::string_view sProfile, int iRunNumber) {
  return marker(kStartPrefix, sDate, sProfile, iRunNumber);
}

std::string endLogMarker(std::string_view sDate, std::string_view sProfile, int iRunNumber) {
  return marker(kEndPrefix, sDate, sProfile, iRunNumber);
}

// The name stays escaped in the result, so compare it with logHtml(name) and not with the plain
// name.
std::optional<TLogMarker> parseLogMarker(std::string_view sLine) {
  const std::string line = trim(sLine);
  std::string_view s(line);
  TLogMarker m;
  if (startsWith(s, kStartPrefix)) {
    s.remove_prefix(kStartPrefix.size());
  } else if (startsWith(s, kEndPrefix)) {
    m.bStart = false;
    s.remove_prefix(kEndPrefix.size());
  } else {
    return std::nullopt;
  }
  if (!endsWith(s, kMarkerSuffix)) return std::nullopt;
  s.remove_suffix(kMarkerSuffix.size());
  // A written name holds no quote (logHtml), so the first ' "' ends the date
  // and the last '" #' ends the name.
  const size_t iOpen = s.find(" \"");
  const size_t iClose = s.rfind("\" #");
  // The name starts two characters after iOpen. In 'D " #3' the only quote would serve as both
  // opening and closing one: iOpen is 1 and iClose 2, below 3, so the line is refused.
  if (iOpen == std::string_view::npos || iClose == std::string_view::npos || iClose < iOpen + 2) return std::nullopt;
  m.sDate = std::string(s.substr(0, iOpen));
  m.sName = std::string(s.substr(iOpen + 2, iClose - iOpen - 2));
  m.sNumber = std::string(s.substr(iClose + 3));
  if (m.sName.find('"') != std::string::npos || !allDigits(m.sNumber)) return std::nullopt;
  return m;
}

std::vector<std::string> readDayLogLines(const std::string& sPath) {
  std::vector<std::string> lines;
  const std::optional<std::string> data = readWholeFile(sPath);
  if (!data) return lines;
  lines = splitString(*data, '\n');
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return lines;
}

bool pruneLogs(const TPruneOptions& aOptions) {
  const std::vector<std::string> files = listDayLogFiles();
  if (files.empty()) return true;
  if (aOptions.bAsk) {
    // Without a way to ask, the answer counts as no. False means that nothing was deleted because
    // of this answer.
    if (!aOptions.askYesNo || !aOptions.askYesNo(tx(runLogStrings().sDeleteOldLogsQuestion))) return false;
  }
  const int iDays = aOptions.bDeleteAll ? 0 : daysToKeep(aOptions);
  if (!aOptions.bDeleteAll && iDays == 0) return true;  // 0 keeps everything
  const QDate today = logToday();
  for (const std::string& path : files) {
    const std::optional<QDate> day = dayLogFileDate(fileNameOf(path));
    if (!day) continue;
    // With 7 days, a file exactly 7 days old stays and one of 8 days goes. A file dated in the
    // future has a negative age and stays unless everything is to be deleted.
    if (aOptions.bDeleteAll || day->daysTo(today) > iDays) {
      // Locked per file, so a run can append between two deletions.
      auto g = lockDayLogs();
      removeFileIfExists(path);  // a file that cannot be deleted stays
    }
  }
  return true;
}

namespace {

std::vector<TProfileMarker> profileMarkers(const std::vector<std::string>& lines, const std::string& sEscapedName) {
  std::vector<TProfileMarker> result;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Cheap filter first: most lines are no marker.
    if (lines[i].find("<!-- ") == std::string::npos) continue;
    std::optional<TLogMarker> m = parseLogMarker(lines[i]);
    if (m && m->sName == sEscapedName) result.push_back({i, std::move(*m)});
  }
  return result;
}

bool isAnyMarker(const std::string& sLine) {
  return sLine.find("<!-- ") != std::string::npos && parseLogMarker(sLine).has_value();
}

}  // namespace

bool profileHasLogs(const std::string& sProfile, const std::function<bool()>& stillWanted) {
  const std::string name = logHtml(sProfile);
  for (const std::string& path : listDayLogFiles()) {
    // Asked once per file, so a caller that lost interest waits for one file at most; its answer
    // is then false.
    if (stillWanted && !stillWanted()) return false;
    std::vector<std::string> lines;
    {
      // Held only while reading; the search below works on the copy.
      auto g = lockDayLogs();
      lines = readDayLogLines(path);
    }
    const std::vector<TProfileMarker> marks = profileMarkers(lines, name);
    for (size_t i = 0; i < marks.size(); ++i) {
      if (!marks[i].aMarker.bStart) continue;
      for (size_t j = i + 1; j < marks.size(); ++j) {
        const TLogMarker& e = marks[j].aMarker;
        // A block counts only when a later end marker has the same date and run number, so a run
        // that has not finished yet is not found.
        if (!e.bStart && e.sDate == marks[i].aMarker.sDate && e.sNumber == marks[i].aMarker.sNumber) return true;
      }
    }
  }
  return false;
}

int deleteLogForProfile(const std::string& sProfile) {
  bool bExpected = false;
  if (!gDeleteRunning.compare_exchange_strong(bExpected, true)) return -1;
  struct TReset {
    // Clears the flag on every way out, an exception included; otherwise each later call would
    // return -1.
    ~TReset() { gDeleteRunning = false; }
  } reset;

  const std::string name = logHtml(sProfile);
  int iRemoved = 0;
  for (const std::string& path : listDayLogFiles()) {
    // Read, cut and rewrite as one step: an append in between would be lost.
    auto g = lockDayLogs();
    std::vector<std::string> lines = readDayLogLines(path);
    if (lines.empty()) continue;
    const std::vector<TProfileMarker> marks = profileMarkers(lines, name);
    std::vector<const TProfileMarker*> starts, ends;
    for (const TProfileMarker& m : marks) (m.aMarker.bStart ? starts : ends).push_back(&m);
    // Starts and ends are paired by position below. Unequal numbers would shift the pairs, so such
    // a file is left as it is.
    if (starts.empty() || starts.size() != ends.size()) continue;

    std::vector<bool> drop(lines.size(), false);
    int iBlocks = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
      const TProfileMarker& s = *starts[i];
      const TProfileMarker& e = *ends[i];
      if (e.iLine <= s.iLine || s.aMarker.sDate != e.aMarker.sDate || s.aMarker.sNumber != e.aMarker.sNumber) continue;
      // Another profile's marker inside the range means the file is not in
      // the shape runs write it; cutting there could take foreign lines.
      bool bForeign = false;
      // The profile's own markers count here as well, so nested or overlapping blocks are left
      // alone.
      for (size_t k = s.iLine + 1; k < e.iLine && !bForeign; ++k) bForeign = isAnyMarker(lines[k]);
      if (bForeign) continue;
      for (size_t k = s.iLine; k <= e.iLine; ++k) drop[k] = true;
      ++iBlocks;
    }
    if (iBlocks == 0) continue;

    std::string text;
    bool bFirst = true;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (drop[k]) continue;
      // The break goes between lines and not after the last one, because the next append brings
      // its own in front.
      if (!bFirst) text += "\r\n";
      text += lines[k];
      bFirst = false;
    }
    // If only blank text remains, the file is removed instead of being kept empty.
    const TFileResult r = trim(text).empty() ? removeFileIfExists(path) : writeFileAtomic(path, text);
    // Blocks count only once the file has really changed. A failure is logged and the loop goes on
    // with the next file.
    if (r)
      iRemoved += iBlocks;
    else
      writeExceptionLog(r.sError);
  }
  return iRemoved;
}

}  // namespace vorsa
