// The profile preview's rules without a window: the rows a run planned,
// what each cell shows, which rows are ticked, what "OK" may do, the
// disk-space warning and the header lines. The window only draws what this
// class says and passes the user's clicks on.
//
// Rows are read from disk only when first asked for (a list of 100,000 rows
// reads only what is shown); "OK" (confirm) reads every row again, so an item
// that vanished after planning is never processed, whether it was ever shown
// or not.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/uFileCompare.h"
#include "profiles/uGlobalSettings.h"
#include "run/uRunTypes.h"

namespace vorsa {



enum TPreviewColour { pcNone, pcDelete, pcNewer, pcIgnored, pcSystem, pcInUse };
struct TRgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const TRgb&) const = default;
};
TRgb previewColourRgb(TPreviewColour aColour);  // row background; pcNone: none (white)

enum TPreviewAction { paCopyOut, paCopyBack, paDeleteItem };
TPreviewAction previewActionOf(const TTreeData& row);
TRgb previewActionTextRgb(TPreviewAction aAction);  // text of a ticked row: blue, green, blue

enum TPreviewColumn { pcoSource, pcoSize, pcoChange, pcoAction, pcoDestination, pcoSizeDest, pcoChangeDest };
inline constexpr int kPreviewColumns = 7;
inline constexpr std::array<int, kPreviewColumns> kPreviewColumnPercent = {18, 9, 16, 11, 18, 9, 16};

struct TPreviewCells {
  std::array<std::string, kPreviewColumns> aText;
  std::array<std::string, kPreviewColumns> aHint;
  TPreviewColour aColour = pcNone;
};

// Free and total space of the destination's drive; the warning is shown when
// the free space is smaller than what the run writes.
struct TPreviewDiskSpace {
  std::string sDrive;  // mount point
  std::string sLabel;  // volume label, may be empty
  int64_t iTotal = 0;
  int64_t iFree = 0;
  int64_t iNeeded = 0;
  bool tooLittle() const { return iTotal > 0 && iFree < iNeeded; }
  int percentBefore() const;
  int percentAfter() const;  // capped at 100
  static bool isRed(int iPercent) { return iPercent >= 76; }
  std::string caption(bool bAfter) const;  // drive, "vorher:"/"nachher:", used of total, free
};
TPreviewDiskSpace diskSpaceFor(const std::string& sDestinationDir, int64_t iNeeded);

// "Dateien und Verzeichnisse: n (size)  -  zu verarbeitende Daten: ..." lines.
std::string previewSourceLine(int64_t iItems, int64_t iBytes, const TCompareResult& result);
std::string previewDestinationLine(int64_t iItems, int64_t iBytes, const TCompareResult& result);

class TPreviewPlan {
public:
  // bPreviewOnly: rows without check boxes; "OK" only closes. Otherwise row i
  // is the run's planned action i.
  TPreviewPlan(TPreviewRows rows, std::string sSourceDir, std::string sDestinationDir, TCopyModes aMode,
               bool bPreviewOnly);

  int rowCount() const { return int(FaRows.size()); }
  bool previewOnly() const { return FbPreviewOnly; }
  const TTreeData& row(int i) const { return FaRows[size_t(i)]; }
  const std::string& sourceDir() const { return FsSourceDir; }
  const std::string& destinationDir() const { return FsDestinationDir; }

  // The row's cells; the first call reads its items and deselects a row
  // whose item is gone.
  const TPreviewCells& cells(int i);
  bool isTicked(int i) const { return FaState[size_t(i)].bTicked; }
  bool isSelected(int i) const { return FaState[size_t(i)].bTicked && !FaState[size_t(i)].bMissing; }
  void setTicked(int i, bool bTicked);
  int selectedCount() const { return FiSelected; }
  bool showsNewerNote() const { return FbNewerNote; }

  void setDiskSpace(const TPreviewDiskSpace& aSpace);
  const TPreviewDiskSpace& diskSpace() const { return FaDisk; }
  bool diskWarningShown() const { return FbDiskWarning; }
  void closeDiskWarning() { FbDiskWarning = false; }
  bool okEnabled() const { return !FbDiskWarning && (FbPreviewOnly || FiSelected > 0); }

  std::string sProfileName;
  std::string sSourceLine, sDestinationLine;  // header lines

  // "OK": reads every row again and returns the indexes of the actions not
  // to carry out (unticked or vanished), ascending. Empty in preview-only mode.
  std::vector<int> confirm();

  // The folder a double-click opens: the row's item when it is an existing
  // folder, else the existing folder that holds it; empty when neither exists.
  // A file is never opened itself.
  std::string folderToOpen(int i) const;

  // Whether a file is held open by another program (the copy layer's test).
  void setInUseCheck(std::function<bool(const std::string&)> check) { FaInUse = std::move(check); }

private:
  struct TItem {
    bool bExists = false;
    bool bIsFile = false;
    int64_t iSize = 0;
    int64_t iTime = 0;  // ns since 1970
    uint32_t aAttr = 0;
  };
  struct TRowState {
    bool bTicked = true;
    bool bMissing = false;
  };
  std::string sourcePath(const TTreeData& r) const { return FsSourceDir + r.sSource; }
  std::string destinationPath(const TTreeData& r) const { return FsDestinationDir + r.sDestination; }
  std::string actedOnPath(const TTreeData& r) const;
  void setMissing(int i, bool bMissing);
  void countSelection(bool bWas, bool bIs);

  TPreviewRows FaRows;
  std::vector<TRowState> FaState;
  std::vector<std::optional<TPreviewCells>> FaCells;
  std::string FsSourceDir, FsDestinationDir;
  TCopyModes FaMode;
  bool FbPreviewOnly;
  int FiSelected = 0;
  bool FbNewerNote = false;
  TPreviewDiskSpace FaDisk;
  bool FbDiskWarning = false;
  std::function<bool(const std::string&)> FaInUse;
};

// Takes the actions confirm() named out of the list and their sizes off the
// result's counts. False (and nothing changed) when an index is out of range.
bool removeExcludedActions(TActionList& actions, TCompareResult& result, const std::vector<int>& excluded);

// The preview window's last size and position, kept while the program runs
// and written to "previewform" at exit.
void rememberPreviewPlacement(const TWindowPlacement& aPlacement);
std::optional<TWindowPlacement> rememberedPreviewPlacement();

}  // namespace vorsa
