/*
 * Turns the text of an include or exclude list into parsed lines, answers from them how a tree
 * node is ticked, and writes the edited lines back as text. begin() has to run first, because
 * parsing and the tick queries depend on the root it stores. setTicked() asks tickOf() for the
 * present state before it edits the shared line list, and sets the changed flag when it did edit.
 * resultText() uses that flag to choose between the original text and a rebuilt list.
 */
#include "run/uDataSelection.h"

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_profiles.h"
#include "run/_functions_get_files_in_directory.h"

namespace vorsa {

namespace {
bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Strictly below: the folder itself does not count, and the "/" check keeps "ab/c" from passing as
// a child of "a".
bool isBelow(const std::string& sRel, const std::string& sFolder) {
  return sRel.size() > sFolder.size() && startsWith(sRel, sFolder) && sRel[sFolder.size()] == '/';
}
}  // namespace

void TDataSelection::begin(const std::string& sRoot, bool bRootIsSource, const std::string& sFieldText,
                           bool bIncludeList) {
  // Must be set before the loop below, since parseLine() strips this root from absolute lines.
  FsRoot = normalizeFolderPath(sRoot);
  FbRootIsSource = bRootIsSource;
  FbIncludeList = bIncludeList;
  FsOriginalText = sFieldText;
  FbChanged = false;
  FaLines.clear();
  for (const std::string& line : splitString(sFieldText, '\n'))
    if (!trim(line).empty()) FaLines.push_back(parseLine(line));
}

std::string TDataSelection::entryFor(const std::string& sRelPath, bool bFolder) const {
  const std::string base = FbRootIsSource ? "./" + sRelPath : (FsRoot == "/" ? "/" : FsRoot + "/") + sRelPath;
  return bFolder ? base + "/*" : base;
}

TDataSelection::TLine TDataSelection::parseLine(const std::string& sText) const {
  TLine line;
  line.sText = trim(sText);
  const std::string& t = line.sText;
  std::string body;
  const std::string prefix = FsRoot == "/" ? "/" : FsRoot + "/";
  if (startsWith(t, "./")) body = t.substr(2);
  else if (!FsRoot.empty() && startsWith(t, prefix)) body = t.substr(prefix.size());
  else return line;  // a mask, or an absolute path elsewhere
  const bool bFolderEntry = endsWith(body, "/*");
  if (bFolderEntry) body.resize(body.size() - 2);
  // "a/" stands for folders only: the listing treats it as a pattern.
  if (body.empty() || hasWildcard(body) || body.back() == '/') return line;
  line.sExactRel = normalizeFolderPath(body);
  line.bFolderEntry = bFolderEntry;
  return line;
}

bool TDataSelection::namesNode(const TLine& line, const std::string& sRelPath) const {
  return !line.sExactRel.empty() && line.sExactRel == sRelPath;
}

// Lines naming the node itself exactly are not counted here, so a result of true means that
// removing the node's own lines would not deselect it.
bool TDataSelection::coveredByOthers(const std::string& sRelPath, bool bFolder) const {
  std::vector<std::string> masks;
  for (const TLine& line : FaLines) {
    if (line.bFolderEntry && isBelow(sRelPath, line.sExactRel)) return true;
    if (line.sExactRel.empty()) masks.push_back(line.sText);
  }
  return !masks.empty() && TFilterList(masks, FsRoot).matches(sRelPath, bFolder);
}

bool TDataSelection::hasTickedBelow(const std::string& sRelPath) const {
  return std::any_of(FaLines.begin(), FaLines.end(),
                     [&](const TLine& l) { return !l.bWayLine && isBelow(l.sExactRel, sRelPath); });
}

// For a folder, a plain "./a" is the weakest evidence: it is remembered, and reported as ticked
// when neither cover nor ticked entries below decide first. With "./a" and "./a/b.txt" listed, "a"
// is therefore partial.
TTickState TDataSelection::tickOf(const std::string& sRelPath, bool bFolder) const {
  bool bNamed = false;
  for (const TLine& line : FaLines) {
    if (!namesNode(line, sRelPath)) continue;
    if (line.bFolderEntry || !bFolder) return tsTicked;
    bNamed = true;
  }
  if (coveredByOthers(sRelPath, bFolder)) return tsCovered;
  if (bFolder && hasTickedBelow(sRelPath)) return tsPartial;
  return bNamed ? tsTicked : tsNone;
}

bool TDataSelection::setTicked(const std::string& sRelPath, bool bFolder, bool bTicked) {
  // The list is split at line breaks, so such a name would come back as two entries.
  if (sRelPath.empty() || sRelPath.find_first_of("\r\n") != std::string::npos) return false;
  // A name the list cannot hold as it is (blanks at its ends are trimmed off a line).
  if (trim(entryFor(sRelPath, bFolder)) != entryFor(sRelPath, bFolder)) return false;
  const TTickState state = tickOf(sRelPath, bFolder);
  auto removeOwnLines = [&] {
    const size_t before = FaLines.size();
    FaLines.erase(std::remove_if(FaLines.begin(), FaLines.end(),
                                 [&](const TLine& l) { return namesNode(l, sRelPath); }),
                  FaLines.end());
    return FaLines.size() != before;
  };
  if (bTicked) {
    if (state == tsTicked || state == tsCovered) return false;
    removeOwnLines();  // a plain "./a" becomes "./a/*"
    FaLines.push_back(parseLine(entryFor(sRelPath, bFolder)));
    if (FbIncludeList) {
      // Each folder on the way must let the listing in.
      for (size_t pos = sRelPath.find('/'); pos != std::string::npos; pos = sRelPath.find('/', pos + 1)) {
        // For "a/b/c.txt" the loop visits "a", then "a/b".
        const std::string way = sRelPath.substr(0, pos);
        const bool bPasses = std::any_of(FaLines.begin(), FaLines.end(),
                                         [&](const TLine& l) { return namesNode(l, way); }) ||
                             coveredByOthers(way, true);
        if (bPasses) continue;
        TLine line = parseLine(entryFor(way, false));
        // Marks the line as a helper, so that it does not count as a tick and resultText() can
        // drop it once nothing ticked is left below.
        line.bWayLine = true;
        FaLines.push_back(std::move(line));
      }
    }
    FbChanged = true;
    return true;
  }
  // A node covered by a mask or folder with no line of its own has nothing to remove, so the list
  // stays as it is.
  if (state == tsNone || !removeOwnLines()) return false;
  FbChanged = true;
  return true;
}

std::string TDataSelection::resultText() const {
  // Returns the text exactly as given, including blank lines and spacing that parsing discards.
  if (!FbChanged) return FsOriginalText;
  const std::string prefix = FsRoot == "/" ? "/" : FsRoot + "/";
  std::vector<std::string> out;
  for (const TLine& line : FaLines) {
    if (FbRootIsSource && !line.sExactRel.empty() && !pathExists(prefix + line.sExactRel)) continue;
    if (line.bWayLine && !hasTickedBelow(line.sExactRel)) continue;
    std::string text = line.sText;
    // Only the leading source folder is taken off, at a "/" boundary: "/a/b" with source /a is "./b".
    if (FbRootIsSource && FsRoot != "/" && (startsWith(text, prefix) || text == FsRoot))
      text = "./" + (text == FsRoot ? std::string() : text.substr(prefix.size()));
    // Compared after the rewrite, so "/src/a" and "./a" collapse into one entry at the first one's
    // position.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  }
  return joinStrings(out, "\n");
}

}  // namespace vorsa
