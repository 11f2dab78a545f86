/*
 * Turns lists and program entries into line-based text files and back, one file per profile and
 * kind. Text read in passes through textLines, and program lines go on to parseProgramList, whose
 * field order formatProgramList has to mirror. writeProgramList asks programListProblem first,
 * because the format cannot escape a comma or line break. The list and program readers and writers
 * take the recursive store lock themselves, so a thread with the store open may call them, while
 * removeSideFiles and moveSideFiles rely on their caller's lock.
 */
#include "profiles/_functions_profile_files.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uProfileEditTexts.h"

namespace vorsa {

namespace {

const char* sideFileSuffix(TSideFile aKind) {
  switch (aKind) {
    case sfIncludeList: return ".ifl.dat";
    case sfExcludeList: return ".efl.dat";
    case sfProgramsBefore: return ".rbp.dat";
    case sfProgramsAfter: return ".rap.dat";
  }
  return ".dat";
}

TSideFile programFileKind(TRunAppOn aOn) { return aOn == raAfterProfile ? sfProgramsAfter : sfProgramsBefore; }

// Strips one CR from the end of a line, so CR LF and LF files give equal lines. Blank lines are
// passed on; callers that mind them filter them out.
std::vector<std::string> textLines(std::string_view sText) {
  std::vector<std::string> lines;
  for (std::string& line : splitString(sText, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// The editor's placeholder of an empty parameter row in any language: an
// older editor stored it when the row was left untouched. It is no argument.
bool isParamPlaceholder(std::string_view sField) {
  const TText& t = advancedSettingsTexts().sParamPlaceholder;
  for (TLanguageList n : {DE, EN, FR})
    if (trim(sField) == txPtr(t, n)) return true;
  return false;
}

// Any non-zero number counts as set, so "2" is true; a field that does not parse is false.
bool flagField(std::string_view sField) {
  const auto v = parseInt64(sField);
  return v && *v != 0;
}

}  // namespace

std::string sideFilePath(std::string_view sProfileName, TSideFile aKind) {
  return dataFilePath(std::string(sProfileName) + sideFileSuffix(aKind));
}

std::string readListFile(std::string_view sProfileName, TSideFile aKind) {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const auto data = readDataFile(sideFilePath(sProfileName, aKind));
  // A file that cannot be read gives the same empty text as an absent one.
  if (!data) return {};
  std::vector<std::string> lines;
  for (std::string& line : textLines(*data))
    if (!trim(line).empty()) lines.push_back(std::move(line));
  return joinStrings(lines, "\n");
}

TFileResult writeListFile(std::string_view sProfileName, TSideFile aKind, std::string_view sText) {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const std::string sPath = sideFilePath(sProfileName, aKind);
  if (trim(sText).empty()) return removeFileIfExists(sPath);
  std::string data;
  // Line ends become LF here. Blank lines between entries are written too, and readListFile skips
  // them.
  for (const std::string& line : textLines(sText)) {
    data += line;
    data += '\n';
  }
  return writeFileAtomic(sPath, data);
}

bool isOwnExecutable(std::string_view sPath) {
  const std::string path = trim(sPath);
  if (path.empty()) return false;
  // The file name alone is enough, whatever the directory; the path comparison below also catches
  // this executable under another name.
  if (sameTextNoCase(fileNameOf(path), "vorsa-backup")) return true;
  const std::string own = executablePath();
  return !own.empty() && sameTextNoCase(path, own);
}

std::vector<TRunAppBeforeAfter> parseProgramList(std::string_view sText, TRunAppOn aOn) {
  // The force field exists only in the list run after a profile. There "/bin/a,-v,5,1,0,1" gives
  // delay 5, force set, no waiting and show command 1; the same line in a before list has one
  // field too many and is skipped. The exact count also keeps the index i below within f.
  const size_t iFields = aOn == raAfterProfile ? 6 : 5;
  std::vector<TRunAppBeforeAfter> r;
  for (const std::string& line : textLines(sText)) {
    if (trim(line).empty()) continue;
    const std::vector<std::string> f = splitString(line, ',');
    if (f.size() != iFields) continue;
    TRunAppBeforeAfter e;
    e.aRunAppOnType = aOn;
    e.sFilePath = f[0];
    e.sParam = isParamPlaceholder(f[1]) ? std::string() : f[1];
    // A negative or unreadable delay becomes 0.
    e.iDelay = std::max(0, parseInt(f[2]).value_or(0));
    size_t i = 3;
    if (aOn == raAfterProfile) e.bForceExecution = flagField(f[i++]);
    e.bWaitForCompletion = flagField(f[i++]);
    e.iShowCommand = parseInt(f[i]).value_or(scNormal);
    if (isOwnExecutable(e.sFilePath)) continue;
    r.push_back(std::move(e));
  }
  return r;
}

std::string formatProgramList(const std::vector<TRunAppBeforeAfter>& aPrograms, TRunAppOn aOn) {
  std::string r;
  for (const TRunAppBeforeAfter& e : aPrograms) {
    // Entries without a path are left out, so a list of nothing else gives empty text and
    // writeProgramList removes the file.
    if (trim(e.sFilePath).empty()) continue;
    r += e.sFilePath + ',' + e.sParam + ',' + std::to_string(e.iDelay) + ',';
    if (aOn == raAfterProfile) r += e.bForceExecution ? "1," : "0,";
    r += e.bWaitForCompletion ? "1," : "0,";
    r += std::to_string(e.iShowCommand);
    r += '\n';
  }
  return r;
}

// Reports the first offending field. A parameter "a,b" in an after list would make seven fields
// instead of six, and parseProgramList would drop the whole entry on the next read.
std::optional<std::string> programListProblem(const std::vector<TRunAppBeforeAfter>& aPrograms) {
  for (const TRunAppBeforeAfter& e : aPrograms)
    for (const std::string* pField : {&e.sFilePath, &e.sParam}) {
      if (pField->find(',') != std::string::npos)
        return "the program entry \"" + escapeForLog(*pField) + "\" contains a comma, which the list file cannot hold";
      if (pField->find_first_of("\r\n") != std::string::npos)
        return "the program entry \"" + escapeForLog(*pField) + "\" contains a line break";
    }
  return std::nullopt;
}

std::vector<TRunAppBeforeAfter> readProgramList(std::string_view sProfileName, TRunAppOn aOn) {
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const auto data = readDataFile(sideFilePath(sProfileName, programFileKind(aOn)));
  return data ? parseProgramList(*data, aOn) : std::vector<TRunAppBeforeAfter>{};
}

TFileResult writeProgramList(std::string_view sProfileName, TRunAppOn aOn,
                             const std::vector<TRunAppBeforeAfter>& aPrograms) {
  // Checked before any file is touched, so a refused list leaves the stored one as it was.
  if (auto problem = programListProblem(aPrograms)) {
    TFileResult r;
    r.bOk = false;
    r.iErrno = EINVAL;
    r.sError = "Could not store the programs of \"" + escapeForLog(sProfileName) + "\": " + *problem;
    return r;
  }
  std::lock_guard<std::recursive_mutex> g(profileStoreLock());
  const std::string sPath = sideFilePath(sProfileName, programFileKind(aOn));
  const std::string text = formatProgramList(aPrograms, aOn);
  if (text.empty()) return removeFileIfExists(sPath);
  return writeFileAtomic(sPath, text);
}

TFileResult removeSideFiles(std::string_view sProfileName) {
  TFileResult result;
  // A failure does not stop the loop: the remaining kinds are still tried, and the first error is
  // the one returned.
  for (TSideFile k : AllSideFiles)
    if (auto r = removeFileIfExists(sideFilePath(sProfileName, k)); !r && result) result = r;
  return result;
}

TFileResult moveSideFiles(std::string_view sFrom, std::string_view sTo) {
  TFileResult result;
  if (sFrom == sTo) return result;
  for (TSideFile k : AllSideFiles) {
    const std::string from = sideFilePath(sFrom, k), to = sideFilePath(sTo, k);
    // A kind that sFrom lacks is no error. As in removeSideFiles, a failed rename does not stop
    // the others, so after an error the files may be divided between both names.
    if (!fileExists(from)) continue;
    if (auto r = renamePath(from, to); !r && result) result = r;
  }
  return result;
}

}  // namespace vorsa
