/*
 * Turns the rows a run planned into what the preview shows, and the user's ticks into a list of
 * actions to leave out. Cells are built on first request from the state of both items on disk and
 * then cached; a changed tick or the final confirm drops the cached entry. A row, its state, its
 * cells and, outside preview-only mode, its planned action share one index, so the indexes from
 * confirm must be applied before the action list changes. The selected count is kept step by step,
 * which is why the tick and missing flags change only through their setters.
 */
#include "run/uPreviewModel.h"

#include <QDateTime>

#include <algorithm>
#include <mutex>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "platform/_functions_files.h"
#include "platform/uMounts.h"
#include "run/uPreviewTexts.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;

// Times before 1970 (and unknown ones) are not shown.
std::string timeText(int64_t iNs) {
  if (iNs <= 0) return {};
  return formatDateTime(toLocalUnix(QDateTime::fromSecsSinceEpoch(iNs / kNsPerSecond)));
}

std::string fullTimeText(int64_t iNs) {
  if (iNs <= 0) return {};
  const int64_t local = toLocalUnix(QDateTime::fromSecsSinceEpoch(iNs / kNsPerSecond));
  return formatLongDate(local) + " " + formatLongTime(local);
}

std::string sizeText(int64_t n) { return formatSize(n, 2, false); }

std::mutex gPlacementLock;
std::optional<TWindowPlacement> gPlacement;

}  // namespace

TRgb previewColourRgb(TPreviewColour aColour) {
  switch (aColour) {
    case pcDelete: return {255, 159, 128};
    case pcNewer: return {255, 223, 128};
    case pcIgnored: return {128, 128, 128};
    case pcSystem: return {66, 208, 255};
    case pcInUse: return {159, 128, 255};
    case pcNone: break;
  }
  return {255, 255, 255};
}

// The action text carries padding blanks, hence the trim. Text that is neither "<=" nor "X", even
// an empty one, counts as a copy out.
TPreviewAction previewActionOf(const TTreeData& row) {
  const std::string a = trim(row.sAction);
  if (a == "<=") return paCopyBack;
  if (a == "X") return paDeleteItem;
  return paCopyOut;
}

TRgb previewActionTextRgb(TPreviewAction aAction) {
  return aAction == paCopyBack ? TRgb{0, 128, 0} : TRgb{0, 0, 255};
}

int TPreviewDiskSpace::percentBefore() const {
  if (iTotal <= 0) return 0;
  return int(std::clamp<int64_t>((iTotal - iFree) * 100 / iTotal, 0, 100));
}

int TPreviewDiskSpace::percentAfter() const {
  if (iTotal <= 0) return 0;
  // Summed in long double so that a huge need cannot overflow. With total 1000, free 250 and
  // needed 400, used is 1150, or 115 percent, shown as 100. A negative need counts as zero.
  const long double used = (long double)(iTotal - iFree) + (long double)std::max<int64_t>(iNeeded, 0);
  return int(std::clamp<long double>(used * 100 / iTotal, 0, 100));
}

std::string TPreviewDiskSpace::caption(bool bAfter) const {
  const TPreviewTexts& t = previewTexts();
  // Used is capped at the total so that the three figures stay consistent: total 1000, free 250
  // and needed 400 give used 1000 and free 0, not a negative rest.
  const int64_t used = std::min(iTotal, (iTotal - iFree) + (bAfter ? std::max<int64_t>(iNeeded, 0) : 0));
  const int64_t free = std::max<int64_t>(iTotal - used, 0);
  std::string drive = sLabel.empty() ? sDrive : sLabel + " (" + sDrive + ")";
  return drive + "  " + tx(bAfter ? t.sAfter : t.sBefore) + " " +
         substitute(tx(t.sDiskUsage), {sizeText(used), sizeText(iTotal), sizeText(free)});
}

TPreviewDiskSpace diskSpaceFor(const std::string& sDestinationDir, int64_t iNeeded) {
  TPreviewDiskSpace d;
  d.iNeeded = iNeeded;
  // A destination not created yet lies on the drive of its nearest existing parent.
  std::string probe = sDestinationDir;
  while (!probe.empty() && probe != "/" && !directoryExists(probe)) probe = parentPath(probe);
  if (probe.empty()) probe = "/";
  struct statvfs sv {};
  // On failure the total stays 0, which makes both percentages 0 and keeps the warning off.
  if (::statvfs(probe.c_str(), &sv) != 0) return d;
  d.iTotal = std::max<int64_t>(int64_t(sv.f_blocks) * int64_t(sv.f_frsize), 0);
  // f_bavail leaves out the blocks reserved for root, so those count as used here. Both block
  // counts are in units of f_frsize.
  d.iFree = std::max<int64_t>(int64_t(sv.f_bavail) * int64_t(sv.f_frsize), 0);
  d.sDrive = mountPointOf(probe);
  // No mount above it in this view (a chroot shows none for its own root): the path's root.
  if (d.sDrive.empty()) d.sDrive = "/";
  d.sLabel = volumeLabelOf(probe);
  return d;
}

namespace {
std::string countLine(int64_t iItems, int64_t iBytes) {
  return formatCount(iItems) + " (" + sizeText(iBytes) + ")";
}
}  // namespace

std::string previewSourceLine(int64_t iItems, int64_t iBytes, const TCompareResult& result) {
  const TPreviewTexts& t = previewTexts();
  return tx(t.sFilesAndFolders) + ": " + countLine(iItems, iBytes) + "  -  " + tx(t.sToProcess) + ": " +
         countLine(result.iItemsToProcess, result.iBytesToProcess) + "  -  " + tx(t.sToDelete) + ": " +
         formatCount(result.iItemsToDelete);
}

std::string previewDestinationLine(int64_t iItems, int64_t iBytes, const TCompareResult& result) {
  const TPreviewTexts& t = previewTexts();
  return tx(t.sFilesAndFolders) + ": " + countLine(iItems, iBytes) + "  -  " + tx(t.sToDelete) + ": " +
         countLine(result.iItemsToDelete, result.iBytesToDelete);
}

// FaRows is declared first in the class and so initialised first; the sizes taken from it
// afterwards depend on that order. Rows start ticked and not missing, so the selected count starts
// at the row count.
TPreviewPlan::TPreviewPlan(TPreviewRows rows, std::string sSourceDir, std::string sDestinationDir, TCopyModes aMode,
                           bool bPreviewOnly)
    : FaRows(std::move(rows)), FaState(FaRows.size()), FaCells(FaRows.size()), FsSourceDir(std::move(sSourceDir)),
      FsDestinationDir(std::move(sDestinationDir)), FaMode(aMode), FbPreviewOnly(bPreviewOnly),
      FiSelected(int(FaRows.size())) {}

std::string TPreviewPlan::actedOnPath(const TTreeData& r) const {
  switch (previewActionOf(r)) {
    case paCopyOut: return sourcePath(r);
    case paCopyBack:
    case paDeleteItem: return destinationPath(r);
  }
  return {};
}

// Only a real change moves the count, so setting a flag to the value it already has is harmless.
void TPreviewPlan::countSelection(bool bWas, bool bIs) {
  if (bWas && !bIs) --FiSelected;
  if (!bWas && bIs) ++FiSelected;
}

// The tick is left alone, so a row whose item reappears is selected again if it was ticked. The
// cached cells are not dropped here: cells() is about to build them and confirm() resets them
// itself.
void TPreviewPlan::setMissing(int i, bool bMissing) {
  TRowState& s = FaState[size_t(i)];
  const bool was = isSelected(i);
  s.bMissing = bMissing;
  countSelection(was, isSelected(i));
}

void TPreviewPlan::setTicked(int i, bool bTicked) {
  if (FbPreviewOnly || i < 0 || i >= rowCount()) return;
  TRowState& s = FaState[size_t(i)];
  const bool was = isSelected(i);
  s.bTicked = bTicked;
  countSelection(was, isSelected(i));
  if (FaCells[size_t(i)]) FaCells[size_t(i)].reset();  // the colour follows the tick
}

// The reference points into the cache and is valid only until setTicked or confirm resets this
// row. The index is not checked.
const TPreviewCells& TPreviewPlan::cells(int i) {
  std::optional<TPreviewCells>& cached = FaCells[size_t(i)];
  if (cached) return *cached;
  const TTreeData& r = FaRows[size_t(i)];
  const TPreviewAction act = previewActionOf(r);
  auto read = [](const std::string& sPath) {
    TItem it;
    struct stat st {};
    // Never follow a link: the row is about the link itself.
    std::string p = sPath;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // With a trailing slash lstat would resolve a link to a folder, hence the stripping above. Any
    // failure, a denied permission included, counts as not existing.
    if (::lstat(p.c_str(), &st) != 0) return it;
    it.bExists = true;
    it.bIsFile = !S_ISDIR(st.st_mode);
    it.iSize = it.bIsFile ? int64_t(st.st_size) : 0;
    it.iTime = int64_t(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
    return it;
  };
  const TItem src = read(sourcePath(r));
  const TItem dst = read(destinationPath(r));
  const bool archive = isArchiveMode(FaMode);

  // An item gone since planning is not processed: its row is deselected once.
  const TItem& acted = act == paCopyOut ? src : dst;
  setMissing(i, !acted.bExists);

  TPreviewCells c;
  // The name is held back only for a folder with no source item when the mode is not
  // synchronising.
  if (FaMode == _Synchronise || r.bIsFile || src.bExists) c.aText[pcoSource] = r.sSource;
  if (src.bExists && src.bIsFile) c.aText[pcoSize] = sizeText(src.iSize);
  if (src.bExists) c.aText[pcoChange] = timeText(src.iTime);
  c.aText[pcoAction] = trim(r.sAction);
  // A copy in an archive mode goes into the archive, so its file name stands here; a deletion
  // still names the item itself.
  c.aText[pcoDestination] = archive && act != paDeleteItem ? r.sArchiveFile : r.sDestination;
  if (!archive && dst.bExists && dst.bIsFile) c.aText[pcoSizeDest] = sizeText(dst.iSize);
  if (dst.bExists) c.aText[pcoChangeDest] = timeText(dst.iTime);
  c.aHint = c.aText;
  if (src.bExists) c.aHint[pcoChange] = fullTimeText(src.iTime);
  if (dst.bExists) c.aHint[pcoChangeDest] = fullTimeText(dst.iTime);

  // Colours, later steps winning.
  if (act == paDeleteItem) c.aColour = pcDelete;
  // A time of zero or less is unknown and must not take part in the comparison.
  const bool bothDates = src.bExists && dst.bExists && src.iTime > 0 && dst.iTime > 0;
  if (bothDates && !archive) {
    // The side about to be overwritten is the newer one: a copy out with the source at 5 s and the
    // destination at 7 s gets this colour, a copy back of the same pair does not.
    const bool newerLost = (act == paCopyOut && isNewerMs(dst.iTime, src.iTime)) ||
                           (act == paCopyBack && isNewerMs(src.iTime, dst.iTime));
    if (newerLost) {
      c.aColour = pcNewer;
      FbNewerNote = true;
    }
  }
  // No item on Linux carries a system attribute; in-use follows the copy layer's lease test.
  if (FaInUse && r.bIsFile) {
    // A copy tests only the item it reads, a deletion the items on both sides. Existence comes
    // first, so the check is never called for an item that is gone.
    const bool inUse = (act == paCopyOut && src.bExists && FaInUse(sourcePath(r))) ||
                       (act == paCopyBack && dst.bExists && FaInUse(destinationPath(r))) ||
                       (act == paDeleteItem && ((src.bExists && FaInUse(sourcePath(r))) ||
                                                (dst.bExists && FaInUse(destinationPath(r)))));
    if (inUse) c.aColour = pcInUse;
  }
  // Last, so that it overrides the others: an unticked or missing deletion is grey, not red.
  if (!isSelected(i)) c.aColour = pcIgnored;
  cached = std::move(c);
  return *cached;
}

std::vector<int> TPreviewPlan::confirm() {
  std::vector<int> excluded;
  for (int i = 0; i < rowCount(); ++i) {
    const TTreeData& r = FaRows[size_t(i)];
    std::string p = actedOnPath(r);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Refreshed for every row, also in preview-only mode; dropping the cells makes the next
    // display read the disk again.
    setMissing(i, !pathExists(p));
    FaCells[size_t(i)].reset();
    if (!FbPreviewOnly && !isSelected(i)) excluded.push_back(i);
  }
  return excluded;
}

std::string TPreviewPlan::folderToOpen(int i) const {
  if (i < 0 || i >= rowCount()) return {};
  const TTreeData& r = FaRows[size_t(i)];
  const TPreviewAction act = previewActionOf(r);
  // The source for copies out and for deletions that have a source; else the destination.
  std::string p = act == paCopyOut || (act == paDeleteItem && r.bSrcHasIcon) ? sourcePath(r) : destinationPath(r);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  // lstat reports a link to a folder as a link, so the folder holding the link is opened, not its
  // target.
  if (S_ISDIR(st.st_mode)) return p;
  const std::string parent = parentPath(p);
  return directoryExists(parent) ? parent : std::string();
}

void TPreviewPlan::setDiskSpace(const TPreviewDiskSpace& aSpace) {
  FaDisk = aSpace;
  // A snapshot: closing the warning clears this flag but leaves the figures, and setting the space
  // again can raise it anew.
  FbDiskWarning = aSpace.tooLittle();
}

// All indexes are checked before anything is touched, so a false return leaves the list and counts
// as they were.
bool removeExcludedActions(TActionList& actions, TCompareResult& result, const std::vector<int>& excluded) {
  for (int i : excluded)
    if (i < 0 || size_t(i) >= actions.size()) return false;
  std::vector<bool> drop(actions.size(), false);
  for (int i : excluded) {
    TFileEntry_CopyProcess& a = actions[size_t(i)];
    // An index given twice must be taken off the counts only once.
    if (drop[size_t(i)]) continue;
    drop[size_t(i)] = true;
    a.FbExcludeItem = true;
    // Folders count as items but add no bytes.
    const int64_t bytes = a.FaDataType == dtFile ? a.FiFileSize : 0;
    if (a.FaFileAction == paDelete) {
      --result.iItemsToDelete;
      result.iBytesToDelete -= bytes;
    } else {
      --result.iItemsToProcess;
      result.iBytesToProcess -= bytes;
    }
  }
  // Closes the gaps in place and keeps the order: dropping 1 and 3 of five actions moves 2 to 1
  // and 4 to 2, then cuts the list to three. The test against i avoids moving an element onto
  // itself.
  size_t out = 0;
  for (size_t i = 0; i < actions.size(); ++i)
    if (!drop[i]) {
      if (out != i) actions[out] = std::move(actions[i]);
      ++out;
    }
  actions.resize(out);
  return true;
}

void rememberPreviewPlacement(const TWindowPlacement& aPlacement) {
  std::lock_guard<std::mutex> g(gPlacementLock);
  gPlacement = aPlacement;
}

// Returns a copy made under the lock; empty until a placement has been remembered.
std::optional<TWindowPlacement> rememberedPreviewPlacement() {
  std::lock_guard<std::mutex> g(gPlacementLock);
  return gPlacement;
}

}  // namespace vorsa
