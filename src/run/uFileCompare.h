// Comparison and action planning: from the two inventories of a run and its
// copy mode, decide what is copied, moved, copied back or deleted.
//
// The source pass plans everything that goes from the source to the
// destination; the destination pass plans the copies back (synchronising) and
// the deletions (exact modes), and runs after the source pass on the same
// action list. The resulting order is: deletions (deepest first), then the
// source pass's actions in ascending name order, then the copies back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "run/uRunTypes.h"

namespace vorsa {

// One preview row. Fields the preview window fills itself are left empty.
struct TTreeData {
  int32_t iIndex = 0;        // running number of the row
  int64_t iFileSize = 0;
  std::string sFileName;     // full path of the item on its side of origin
  std::string sSource;       // relative name in the source column; folders end in "/"
  std::string sSize;         // filled by the preview
  std::string sSizeDest;     // filled by the preview
  std::string sAction;       // " => ", " <= " or " X "
  std::string sDestination;  // relative name in the destination column
  std::string sArchiveFile;  // the run's archive file name in the archive modes
  int64_t aLastChange = 0;   // filled by the preview
  int64_t aLastChangeDest = 0;
  bool bSrcHasIcon = false;  // the item exists on that side
  bool bDestHasIcon = false;
  bool bIsFile = true;
  bool bSrcFileInUse = false;  // filled by the preview
  bool bDestFileInUse = false;
};
using TPreviewRows = std::vector<TTreeData>;

// What a pass reports to the run log. The run driver turns a note into its
// line (compareNoteText) and, for cnCancelled, switches the progress bars to
// their error state.
enum TCompareNoteKind {
  cnCancelled,         // error line: the pass stopped on a cancel (one error counted)
  cnInvalidRoot,       // error line: a root is empty, relative or "/" as destination
  cnUnsortedInventory, // error line: a name look-up would be unreliable
  cnUnreadable,        // information line: a file could not be read for comparison
  cnException,         // error line: a half of the source pass failed
  cnNoSourceFiles,     // information line: the source holds no file, so nothing is deleted
  cnUnfinishedMove,    // information line: the last exact move did not end cleanly, so nothing is deleted
};
struct TCompareNote {
  TCompareNoteKind aKind = cnCancelled;
  std::string sPath;  // the item or root concerned (bytes, not escaped)
  int iErrno = 0;
  std::string sDetail;
  bool isError() const { return aKind != cnUnreadable && aKind != cnNoSourceFiles && aKind != cnUnfinishedMove; }
};
// The note's line in the given language (0 German, 1 English, 2 French),
// without the error or information tag. Paths have control characters and
// invalid bytes escaped; HTML escaping is the run log's own step.
std::string compareNoteText(const TCompareNote& note, int iLanguage);

enum TComparePart { cpWhole, cpFirstHalf, cpSecondHalf };

// Everything a pass reads. The inventories and the profile data must not
// change while a pass runs; both inventories must be sorted by name bytes
// (std::string order) in every mode that looks names up.
struct TCompareContext {
  std::string sSourceDir;       // absolute, ending in "/"
  std::string sDestinationDir;  // absolute, ending in "/"
  std::string sProfileName;
  TCopyModes aCopyMode = _SimpleCopy;
  bool bIncludeSubFolders = false;
  bool bShowPreview = false;  // fill preview rows
  bool bPreviewOnly = false;  // plan rows and counts, but no actions
  std::span<const TFileListEntry_Compare> slSource;
  std::span<const TFileListEntry_Compare> slDest;
  TPrepareProfileData aData;
  // The profile's backupdir, absolute; empty: none. Nothing inside it is
  // planned, whatever the number of versions.
  std::string sBackupDir;
  // Relative names in the source that could not be read: their destination
  // counterparts (and everything below them) are neither deleted nor copied back.
  std::vector<std::string> slSourceUnreadable;
  // The last exact move did not end cleanly: what it moved may exist only in
  // the destination now, so this run plans no deletions.
  bool bHoldDeletions = false;

  // All optional. aIsCancelled must be safe to call from two threads at
  // once; when empty the application state's cancel flag is read. The
  // others are called only on the thread that called the pass.
  std::function<bool()> aIsCancelled;
  std::function<void(const TCompareNote&)> aOnNote;
  std::function<void(int iPercent)> aOnProgress;  // never moves back
  std::function<void()> aPumpMessages;            // after each item of a single-piece pass
  std::function<void()> aCreateArchiveFile;       // archive modes, before the first part's loop
};

// Source pass over the source items iFirst..iLast (inclusive). Adds this
// part's sums to result and sets its total items to the source count. A part
// other than cpWhole neither pumps messages nor reports progress.
void compareSourcePass(const TCompareContext& ctx, TComparePart aPart, int64_t iFirst, int64_t iLast,
                       TActionList& actions, TCompareResult& result, TPreviewRows* pRows = nullptr);
// Destination pass: inserts deletions at the front of actions and appends
// copies back at the end; likewise for the preview rows. A source that holds
// no file at all (nothing, or only folders) deletes nothing: it is far more
// likely a missing or emptied medium than the wish to empty the destination.
void compareDestinationPass(const TCompareContext& ctx, TActionList& actions, TCompareResult& result,
                            TPreviewRows* pRows = nullptr);

// True when the source pass is worth splitting: from 500 source items, more
// than one processor, and not an archive mode (the archive's temporary file is
// made by the first part, and the archive passes are cheap: no look-ups).
bool shouldSplitSourcePass(const TCompareContext& ctx, unsigned iProcessors);
// The whole source pass; in two halves on two threads when bParallel and
// shouldSplitSourcePass hold. The list comes out the same either way.
void planSourcePass(const TCompareContext& ctx, TActionList& actions, TCompareResult& result, bool bParallel,
                    TPreviewRows* pRows = nullptr);
// Always split: in parts of iPartEntries source entries (two halves when the
// source has fewer than twice that), planned by two threads, each part into
// its own list, appended in order by the calling thread as they are done; it
// pumps messages while it waits. The list comes out as the whole pass makes it.
inline constexpr int64_t kSourcePassPartEntries = 65536;
void planSourcePassInHalves(const TCompareContext& ctx, TActionList& actions, TCompareResult& result,
                            TPreviewRows* pRows = nullptr, int64_t iPartEntries = kSourcePassPartEntries);

// Content identity of two files, streamed in 64 KiB blocks. Symbolic links
// are not followed: two links are equal when they point to the same text.
// False when either is missing, not a regular file or link, or unreadable
// (piErrno then holds the reason; 0 when the answer is a real comparison).
bool isContentEqual(const std::string& sPathA, const std::string& sPathB, int* piErrno = nullptr);
// True when both name the same file (device and inode), else when sizes and
// content are equal.
bool isFileIdentical(const std::string& sPathA, const std::string& sPathB, int* piErrno = nullptr);

// "Newer" at millisecond precision (times are nanoseconds).
bool isNewerMs(int64_t iTimeA, int64_t iTimeB);

}  // namespace vorsa
