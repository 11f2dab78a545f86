// The run log: each profile run leaves a block of HTML lines, delimited by a
// START and an END marker, in the run-log buffer; saveRunLog appends the
// buffer to the day file of the day it is saved on. All operations may be
// called from any thread; the buffer is a locked list.
//
// Callers call beginRunLog before any line of a run, endRunLog once after the
// last one, then saveRunLog, then clear the buffer. Names and paths that go
// into a line must pass through logHtml (_functions_log.h); the profile name
// given to begin/end is escaped here.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "common/uStringList.h"

namespace vorsa {

enum TLogLineKind { lkAction = 0, lkSummary = 1, lkError = 2, lkRaw = 3, lkInformation = 4, lkAdvice = 5 };

// "[Fehler]" and friends in their colour, in the current language; a tagged
// line is the tag, a blank, then the message.
std::string errorTag();
std::string informationTag();
std::string adviceTag();

// Opens a run's block: markers and the start line, at iInsertPos (-1: at the
// end). A profile with "enablelog" off switches logging off for this run.
// Sets the run's start and end times to 0.
void beginRunLog(const std::string& sProfile, TThreadStringList* pBuffer, int iInsertPos = -1);

// Adds one line (time stamp, wrapper of its kind) unless the level, a pending
// cancel (action lines) or an empty text drops it. An error line added while
// errno is set gets the system's error text, and errno is reset to 0.
// Returns whether the line was added.
bool addLogLine(std::string_view sText, TLogLineKind aKind, TThreadStringList* pBuffer, int iInsertPos = -1,
                bool bStampOnly = false);

// Closes the block: administrator hint, a line with the data volume and
// duration (when something was processed), the summary line (processed,
// errors, rate or compression ratio from the run counters), end line, END
// marker. Restores the level a disabled profile switched off.
void endRunLog(const std::string& sProfile, int iProcessed, int iErrors, TThreadStringList* pBuffer,
               double dArchiveRatio);

// The lines endRunLog would add now, added to pTarget; the block stays open
// (the e-mail report carries the run's real end block before the run ends).
void addRunLogEndPreview(const std::string& sProfile, int iProcessed, int iErrors, TThreadStringList* pTarget,
                         double dArchiveRatio);

// Appends the run-log buffer to today's day file. Does not clear the buffer.
// Returns false when writing failed (recorded in "exceptions.log", and in
// *psError when given).
bool saveRunLog(bool bQuiet = false, std::string* psError = nullptr);

// Reports a caught exception of a named program section: an error line in the
// run-log buffer, a line in "system.log" (and "exceptions.log" for a known
// message), one more run error and, unless told otherwise, statistics error.
// Never throws.
enum TStatisticsUse { suCount, suSkip };
void logSectionError(std::string_view sMessage, std::string_view sSection, std::string_view sModule,
                     TStatisticsUse aStatistics = suCount) noexcept;
void logSectionError(const std::exception& e, std::string_view sSection, std::string_view sModule,
                     TStatisticsUse aStatistics = suCount) noexcept;

// The open block's run number (kNoRunLogNumber outside a block) and run date (yyyymmdd).
inline constexpr int kNoRunLogNumber = 255;
int runLogNumber();
std::string runLogDateOfBlock();

// Seams to the profile store and the log viewer.
using TProfileLogEnabledQuery = std::function<bool(const std::string& sProfile)>;
// Default: "enablelog" of the profile's section in "profiles.dat" (missing: on).
void setProfileLogEnabledQuery(TProfileLogEnabledQuery query);
// Called after a save unless it was quiet (the viewer reloads when visible).
void setRunLogSavedHook(std::function<void()> hook);
// Tests: a fixed run number source (empty: random 0..125).
void setRunNumberSourceForTest(std::function<int()> source);

}  // namespace vorsa
