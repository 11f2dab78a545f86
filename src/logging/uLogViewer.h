// The log viewer's rules without a window: reading a day file, cutting it into
// run blocks, the two filters, the empty-log line, the calendar's days, the
// plain-text form of a shown log, which buttons are usable, and deleting or
// exporting. Everything here may run off the main thread.
#pragma once

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/_functions_files.h"

namespace vorsa {

struct TLogFilter {
  bool bOnlyErrors = false;       // "Nur Fehler anzeigen"
  bool bOnlyInformation = false;  // "Nur Informationen anzeigen"
  bool active() const { return bOnlyErrors || bOnlyInformation; }
};

// The processed and error counts of a block's summary line: the first two
// bold numbers. Digits only are read, so a count grouped with the separator of
// any language ("1.234", "1,234", "1 234") reads as 1234.
struct TLogSummaryCounts {
  int64_t iProcessed = 0;
  int64_t iErrors = 0;
};
std::optional<TLogSummaryCounts> readSummaryCounts(std::string_view sLine);

// One run's block, START marker at iStart, END marker at iEnd. Blocks are
// found by position: an END closes the START just above it when both carry the
// same date, name and number, so two runs of one profile with the same run
// number on one day are two blocks. A block without its END, with a foreign
// END, too short for its frame or with an unreadable summary is not readable.
struct TLogBlock {
  size_t iStart = 0;
  size_t iEnd = 0;
  bool bReadable = false;
  TLogSummaryCounts aCounts;
};
std::vector<TLogBlock> findLogBlocks(const std::vector<std::string>& slLines);

// The shown lines under the filter: each readable block that has lines of the
// kept classes ("error", "information"), framed by its first three and last
// four lines; under "only errors" alone a run without errors is left out.
// Unreadable blocks are left out and never change how the rest is filtered.
std::vector<std::string> filterLogLines(const std::vector<std::string>& slLines, const TLogFilter& aFilter);

// "[Information] Das aktuelle Log ist leer" with its tag, in the current language.
std::string emptyLogLine();

std::string dayLogPath(const QDate& aDay);  // <data>/logs/log-yyyymmdd.log

// A day file as lines: the whole text trimmed, split at line ends (LF or CR LF).
// A missing or unreadable file gives no lines.
std::vector<std::string> readDayLogText(const std::string& sPath);

struct TLogDay {
  QDate aDay;
  std::string sPath;
  std::vector<std::string> slLines;  // what the view shows; the empty-log line when there is nothing
  bool bEmpty = true;                // nothing of the day (after the filter) to show
};
TLogDay loadLogDay(const QDate& aDay, const TLogFilter& aFilter);

// A shown text has something to export, print or delete when it has more than one line.
struct TLogViewButtons {
  bool bSaveAs = false;
  bool bSaveHtml = false;
  bool bPrint = false;
  bool bDelete = false;
};
TLogViewButtons logViewButtons(size_t iShownLines, bool bTextExportRunning, bool bHtmlExportRunning);

// The dates that have a day file, read from the names in "logs".
std::set<QDate> dayLogDates();

// The plain-text export: tags removed (an unclosed "<" drops the rest), the
// stamp separator as "|", "&raquo;" dropped, "&nbsp;" as a blank and the
// entities names are escaped with made plain again.
std::string logPlainText(std::string_view sShown);

// The export's suggested file name without extension: "Vorsa Backup - Log-Export".
std::string logExportFileName();

// Writes an export whole (UTF-8, as built) to the chosen file.
TFileResult writeLogExport(const std::string& sPath, std::string_view sContent);

// Deletes the day file shown: only an existing regular file, under the day
// files' lock. False when there was none or it could not be deleted.
bool deleteDayLogFile(const std::string& sPath);

}  // namespace vorsa
