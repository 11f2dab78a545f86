// The run log's day files "logs/log-yyyymmdd.log" in the data directory:
// names, the START and END markers that cut a file into run blocks,
// retention, and the per-profile search and delete.
//
// Every append to a day file and every rewrite or deletion of one holds the
// same process-wide lock, so a block being saved and a per-profile delete
// never lose each other's lines.
#pragma once

#include <QDate>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/_functions_files.h"

namespace vorsa {

class TIniFile;

std::string logsDirectory();  // <data directory>/logs

// Today in the local clock; tests may pin it.
QDate logToday();
void setLogTodayForTest(std::function<QDate()> today);  // empty: the real clock

std::string runLogDate(const QDate& aDay);      // "20260131"
std::string dayLogFileName(const QDate& aDay);  // "log-20260131.log"
// The day a file name stands for; nothing for names not made by dayLogFileName.
std::optional<QDate> dayLogFileDate(std::string_view sFileName);
// Full paths of the day files in "logs", sorted by name. Other files are not ours.
std::vector<std::string> listDayLogFiles();

// The lock every day-file writer holds. Hold it only for single file steps.
std::unique_lock<std::mutex> lockDayLogs();

// Appends text to the day file of aDay (folder created when missing).
TFileResult appendToDayLog(const QDate& aDay, std::string_view sText);
// The same for a text made in pieces (a long run log): produce calls its sink
// with each piece in order; a sink that returns false could not write.
using TPieceSink = std::function<bool(std::string_view)>;
TFileResult appendToDayLog(const QDate& aDay, const std::function<bool(const TPieceSink&)>& produce);

// The marker lines; the profile name is escaped with logHtml, so a marker's
// quotes always delimit the name.
std::string startLogMarker(std::string_view sDate, std::string_view sProfile, int iRunNumber);
std::string endLogMarker(std::string_view sDate, std::string_view sProfile, int iRunNumber);

struct TLogMarker {
  bool bStart = true;
  std::string sDate;
  std::string sName;  // as written: escaped
  std::string sNumber;
};
// A whole line that is a START or END marker (surrounding blanks allowed).
std::optional<TLogMarker> parseLogMarker(std::string_view sLine);

// A day file as lines (LF or CR LF); a missing or unreadable file gives none.
std::vector<std::string> readDayLogLines(const std::string& sPath);

struct TPruneOptions {
  bool bAsk = false;        // ask before deleting (the options dialog); start-up does not
  bool bDeleteAll = false;  // every day file, whatever its age
  int iDays = -1;           // keep this many days; -1: "savelogsfordays" of the settings
  const TIniFile* pSettings = nullptr;  // the open settings file; none: "settings.dat" is read
  // Asked with the question text; without one the question's default, No, is taken.
  std::function<bool(const std::string& sQuestion)> askYesNo;
};
// Deletes day files older than the days to keep, by the date in their names
// (a rewrite by a per-profile delete does not make a file young again).
// 0 days keeps everything. Returns false only when the user declined.
bool pruneLogs(const TPruneOptions& aOptions);

// True when a day file holds a complete block (START and a later END with the
// same date and number) of exactly this profile. stillWanted is asked before
// each file; returning false abandons the search (result false).
bool profileHasLogs(const std::string& sProfile, const std::function<bool()>& stillWanted = {});

// Removes the profile's complete blocks from every day file; a file left
// empty is deleted, any other is rewritten atomically. A file whose START and
// END counts for the profile differ is left as it is. Returns the number of
// blocks removed, or -1 when another delete was running (the request is ignored).
int deleteLogForProfile(const std::string& sProfile);

}  // namespace vorsa
