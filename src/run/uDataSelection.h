// The data-selection dialog without widgets: which files and folders of the
// tree are ticked by the include or exclude list being edited, what a tick
// or a clear does to the list, and the list the dialog hands back. Entries are
// in the form the listing understands: "./a/b.txt" for a file and "./a/*" for
// a folder below the listed root, "/abs/path" absolute, anything else a mask
// matched anywhere below the root (TFilterList).
#pragma once

#include <string>
#include <vector>

namespace vorsa {

enum TTickState {
  tsNone,     // not selected
  tsTicked,   // a line of the list names it
  tsCovered,  // selected by a mask or by a ticked folder above it; cannot be cleared here
  tsPartial,  // a folder with ticked entries below it
};

class TDataSelection {
public:
  // sRoot: the folder the tree shows; bRootIsSource: it is the profile's
  // source folder (else entries are absolute paths). sFieldText: the list
  // field's lines. bIncludeList: the listing walks only into folders an
  // include entry lets pass, so ticking something inside a folder also
  // names each folder on the way ("./a" lets "a" pass without its content).
  void begin(const std::string& sRoot, bool bRootIsSource, const std::string& sFieldText, bool bIncludeList);

  const std::string& root() const { return FsRoot; }
  // The entry of a node; sRelPath is relative to the root without a leading "/".
  std::string entryFor(const std::string& sRelPath, bool bFolder) const;
  TTickState tickOf(const std::string& sRelPath, bool bFolder) const;
  // Ticks or clears a node; false when nothing changed (already so, covered by
  // a mask or a folder, or a name a list line cannot hold).
  bool setTicked(const std::string& sRelPath, bool bFolder, bool bTicked);
  bool userChanged() const { return FbChanged; }

  // The list for the field. Unchanged text when the user changed nothing.
  // Otherwise the lines in their order with the new entries after them; an
  // absolute line at or below the source becomes "./..." (only that leading
  // part is taken off, and only at a "/" boundary); a plain "./" line naming
  // something that no longer exists under the source is dropped.
  std::string resultText() const;

private:
  struct TLine {
    std::string sText;      // as typed (trimmed)
    std::string sExactRel;  // the node it names exactly ("a/b"), empty for a mask
    bool bFolderEntry = false;  // "./a/*": the folder with everything below it
    bool bWayLine = false;      // added here only so the listing walks into the folder
  };
  TLine parseLine(const std::string& sText) const;
  bool coveredByOthers(const std::string& sRelPath, bool bFolder) const;
  bool hasTickedBelow(const std::string& sRelPath) const;
  bool namesNode(const TLine& line, const std::string& sRelPath) const;

  std::string FsRoot;  // normalised, no trailing "/" (except "/")
  bool FbRootIsSource = true;
  bool FbIncludeList = true;
  std::string FsOriginalText;
  std::vector<TLine> FaLines;
  bool FbChanged = false;
};

}  // namespace vorsa
