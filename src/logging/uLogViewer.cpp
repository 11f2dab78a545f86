/*
 * Turns a day's HTML log into the lines a view shows, and a shown log into plain text for export.
 * loadLogDay drives the reading: readDayLogText fetches the file under the day logs' lock,
 * filterLogLines thins the lines, and an empty result gives way to a placeholder line. The filter
 * rests on findLogBlocks, which pairs START and END markers and finds each summary by its distance
 * from the END. No state is kept between calls; reading and deletion meet at the files and their
 * lock.
 */
#include "logging/uLogViewer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log_files.h"
#include "logging/uLogViewerTexts.h"
#include "logging/_functions_run_log.h"

namespace vorsa {

namespace {

constexpr std::string_view kStampSeparator = "&nbsp;&nbsp;&nbsp;|&nbsp;&nbsp;&nbsp;";

// Group separators a count may carry in any language, as characters or entities.
constexpr std::string_view kGroupSeparators[] = {".", ",", " ", "'", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89",
                                                 "&nbsp;", "&#160;"};

// The digits of a bold text that holds a count and nothing else.
std::optional<int64_t> boldCount(std::string_view s) {
  std::string digits;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] >= '0' && s[i] <= '9') {
      digits += s[i++];
      continue;
    }
    bool bSeparator = false;
    for (std::string_view sep : kGroupSeparators) {
      if (s.substr(i).starts_with(sep)) {
        i += sep.size();
        bSeparator = true;
        break;
      }
    }
    if (!bSeparator) return std::nullopt;
  }
  // Eighteen digits fit int64_t whatever they are, so std::stoll cannot throw out_of_range. A text
  // of separators alone has no digits and is no count.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  return std::stoll(digits);
}

bool sameBlock(const TLogMarker& a, const TLogMarker& b) {
  return a.sDate == b.sDate && a.sName == b.sName && a.sNumber == b.sNumber;
}

std::optional<TLogMarker> markerOf(const std::string& sLine) {
  if (sLine.find("<!-- ") == std::string::npos) return std::nullopt;  // most lines are no marker
  return parseLogMarker(sLine);
}

bool hasClass(const std::string& sLowerLine, std::string_view sClass) {
  // The whole attribute value must match: class="error" hits, class="error big" does not. The line
  // has to be in lower case already.
  return sLowerLine.find("class=\"" + std::string(sClass) + "\"") != std::string::npos;
}

// One pass, so a day file of many megabytes is converted in linear time.
std::string replaceEvery(std::string_view s, std::string_view sFrom, std::string_view sTo) {
  // sFrom must not be empty: find would hit at iPos again and again, and the loop would not end.
  std::string r;
  r.reserve(s.size());
  size_t iPos = 0;
  for (size_t iHit; (iHit = s.find(sFrom, iPos)) != std::string_view::npos; iPos = iHit + sFrom.size()) {
    r.append(s.substr(iPos, iHit - iPos));
    r.append(sTo);
  }
  r.append(s.substr(iPos));
  return r;
}

}  // namespace

std::optional<TLogSummaryCounts> readSummaryCounts(std::string_view sLine) {
  std::vector<int64_t> counts;
  size_t iPos = 0;
  while (counts.size() < 2) {
    const size_t iOpen = sLine.find("<b>", iPos);
    if (iOpen == std::string_view::npos) break;
    const size_t iClose = sLine.find("</b>", iOpen + 3);
    if (iClose == std::string_view::npos) break;
    // A bold text that is no count is passed over: "<b>Total</b> <b>1.234</b> <b>2</b>" gives 1234
    // processed and 2 errors.
    if (std::optional<int64_t> n = boldCount(sLine.substr(iOpen + 3, iClose - iOpen - 3))) counts.push_back(*n);
    iPos = iClose + 4;
  }
  if (counts.size() < 2) return std::nullopt;
  return TLogSummaryCounts{counts[0], counts[1]};
}

std::vector<TLogBlock> findLogBlocks(const std::vector<std::string>& slLines) {
  std::vector<TLogBlock> blocks;
  std::optional<TLogMarker> open;
  size_t iOpen = 0;
  // iEnd is the line where the block was given up, which need not be its own END. With a START at
  // 0, another at 4 and the latter's END at 12, the first block is {0, 4}, unreadable, and the
  // second {4, 12}. For a block still open at the end of the text it is one past the last line.
  auto closeUnreadable = [&](size_t iEnd) {
    blocks.push_back({iOpen, iEnd, false, {}});
    open.reset();
  };
  for (size_t i = 0; i < slLines.size(); ++i) {
    std::optional<TLogMarker> m = markerOf(slLines[i]);
    if (!m) continue;
    if (m->bStart) {
      if (open) closeUnreadable(i);  // the block above never got its END
      open = std::move(m);
      iOpen = i;
      continue;
    }
    if (!open) continue;  // an END without its START frames nothing
    if (!sameBlock(*open, *m)) {
      closeUnreadable(i);
      continue;
    }
    TLogBlock b{iOpen, i, false, {}};
    // START, div, start line ... summary, end line, "</div>", END.
    if (i >= iOpen + 6) {
      if (std::optional<TLogSummaryCounts> c = readSummaryCounts(slLines[i - 3])) {
        b.aCounts = *c;
        b.bReadable = true;
      }
    }
    blocks.push_back(b);
    open.reset();
  }
  if (open) closeUnreadable(slLines.size());
  return blocks;
}

std::vector<std::string> filterLogLines(const std::vector<std::string>& slLines, const TLogFilter& aFilter) {
  if (!aFilter.active()) return slLines;
  std::vector<std::string_view> classes;
  if (aFilter.bOnlyErrors) classes.push_back("error");
  if (aFilter.bOnlyInformation) classes.push_back("information");

  std::vector<std::string> result;
  for (const TLogBlock& b : findLogBlocks(slLines)) {
    if (!b.bReadable) continue;
    // The summary's count decides here, not the lines. With both filters on the test is skipped,
    // so a run without errors can still show its information lines.
    if (aFilter.bOnlyErrors && !aFilter.bOnlyInformation && b.aCounts.iErrors < 1) continue;
    std::vector<size_t> kept;
    // Neither this bound nor iEnd - 3 below can wrap around, because a readable block has iEnd at
    // least six lines after iStart.
    for (size_t k = b.iStart + 2; k <= b.iEnd - 2; ++k) {
      const std::string lower = toLowerAscii(slLines[k]);
      for (std::string_view c : classes) {
        if (hasClass(lower, c)) {
          kept.push_back(k);
          break;
        }
      }
    }
    if (kept.empty()) continue;
    for (size_t k = b.iStart; k <= b.iStart + 2; ++k) result.push_back(slLines[k]);
    for (size_t k : kept) result.push_back(slLines[k]);
    for (size_t k = b.iEnd - 3; k <= b.iEnd; ++k) result.push_back(slLines[k]);
  }
  return result;
}

std::string emptyLogLine() { return informationTag() + " " + tx(logViewerStrings().sLogIsEmpty); }

std::string dayLogPath(const QDate& aDay) { return joinPath(logsDirectory(), dayLogFileName(aDay)); }

std::vector<std::string> readDayLogText(const std::string& sPath) {
  std::optional<std::string> data;
  {
    auto g = lockDayLogs();  // never half of an append
    data = readWholeFile(sPath);
  }
  if (!data) return {};
  const std::string text = trim(*data);
  if (text.empty()) return {};
  std::vector<std::string> lines = splitString(text, '\n');
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return lines;
}

TLogDay loadLogDay(const QDate& aDay, const TLogFilter& aFilter) {
  TLogDay d;
  d.aDay = aDay;
  d.sPath = dayLogPath(aDay);
  d.slLines = filterLogLines(readDayLogText(d.sPath), aFilter);
  // Has to be settled before the placeholder goes in, since slLines holds one line from then on.
  d.bEmpty = d.slLines.empty();
  if (d.bEmpty) d.slLines = {emptyLogLine()};
  return d;
}

TLogViewButtons logViewButtons(size_t iShownLines, bool bTextExportRunning, bool bHtmlExportRunning) {
  // The placeholder of an empty day is a single line, so it leaves all four buttons off. A running
  // export blocks its own button and not the other's.
  const bool bSomething = iShownLines > 1;
  return {bSomething && !bTextExportRunning, bSomething && !bHtmlExportRunning, bSomething, bSomething};
}

std::set<QDate> dayLogDates() {
  std::set<QDate> dates;
  for (const std::string& path : listDayLogFiles())
    if (std::optional<QDate> d = dayLogFileDate(fileNameOf(path))) dates.insert(*d);
  return dates;
}

std::string logPlainText(std::string_view sShown) {
  // Tags are removed while names are still escaped; decoded first, "&lt;a&gt;" in a file name
  // would become "<a>" and vanish as a tag.
  const std::string text = trim(sShown);
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      plain += text[i];
      continue;
    }
    const size_t iClose = text.find('>', i + 1);
    if (iClose == std::string::npos) break;  // an unclosed tag takes the rest with it
    i = iClose;
  }
  // Comes before "&nbsp;" turns into blanks, or the separator would no longer be found. By the
  // same logic "&amp;" waits until the end: "&amp;lt;" must read "&lt;", not "<".
  plain = replaceEvery(plain, kStampSeparator, "|");
  plain = replaceEvery(plain, "&raquo;", "");
  plain = replaceEvery(plain, "&nbsp;", " ");
  // What logHtml escaped in names and paths reads as written; "&amp;" last.
  for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
    plain = replaceEvery(plain, from, to);
  return plain;
}

std::string logExportFileName() { return std::string(kAppName) + " - " + tx(logViewerStrings().sExportName); }

TFileResult writeLogExport(const std::string& sPath, std::string_view sContent) {
  return writeFileAtomic(sPath, sContent, 0644);
}

bool deleteDayLogFile(const std::string& sPath) {
  auto g = lockDayLogs();
  if (!fileExists(sPath)) return false;  // a folder or link of that name is not ours to delete
  // Success needs both: the removal reported no failure, and nothing is left at the path.
  return removeFileIfExists(sPath).bOk && !pathExists(sPath);
}

}  // namespace vorsa
