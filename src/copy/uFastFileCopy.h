// Copying one planned item: a file under a temporary name in its target
// folder, renamed into place when complete; folders and symlinks as such.
//
// Data path of a file: reflink (FICLONE), then copy_file_range, then a
// read/write block loop; each step falls back to the next only on errors that
// mean "not supported here". Progress goes into the run's bytes-done counter
// per block; the run's pause flag is obeyed between blocks and a pending
// cancel stops the copy. Whatever fails, the temporary file is removed and an
// existing target stays byte-identical.
//
// Counting: these calls raise the run's bytes done, its processed count (on
// success of a copy or move that is not a backup copy, while a run is in
// progress), the statistics "wpr" (write protection removed) and, for a move
// that replaced a target file, "deleted"/"deletedsize". They write the
// information lines "Datei ist in Benutzung: ..." and "not a regular file".
// Everything else (errors, "Datei kopiert" lines, copied/moved counters) is
// the caller's, from the returned result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/uRunTypes.h"

namespace vorsa {

struct TCopyItemOptions {
  bool bMove = false;             // delete the source after the target is complete
  bool bCopyAttributes = true;    // permission bits, times (owner and group as root)
  bool bLargeFilePath = true;     // kept for callers; every file reports progress per block
  TProcessFileAction aKind = paCopy;
  bool bBackupCopy = false;       // a copy into the version folder
  // "trytooverwriteprotectedfiles": a read-only target gets its owner write
  // bit back (counted as "wpr") and is replaced; otherwise the copy is refused
  // with bTargetWriteProtected.
  bool bTryOverwriteProtected = false;
  // fsync each file before it is renamed into place. A caller that flushes
  // the whole destination file system itself (syncfs) before it reports
  // success may turn this off.
  bool bSyncBeforeRename = true;
  // The folder the target lies in or below (the run's destination, its
  // source for copies back, the backup folder). No folder below it is
  // followed when it is a link: such a target is refused (sRefusal). Empty:
  // the target's folder is opened as named.
  std::string sTargetRoot;
  // A move that has to copy (another file system) leaves its source in place
  // and says so (bSourcePending): the caller deletes it once the copy is
  // durable, for a whole batch of moves after one flush.
  bool bKeepCopiedSource = false;
  // A copy that replaces an existing file is left complete under its
  // temporary name (bRenamePending) instead of being fsynced on its own: the
  // caller makes a whole batch durable with one flush and then puts each in
  // place (placeDeferredCopies). A crash leaves the old or the new content.
  bool bDeferReplacement = false;
};

// A complete copy under its temporary name, waiting for its rename.
struct TDeferredCopy {
  std::string sTargetRoot;     // as TCopyItemOptions::sTargetRoot
  std::string sFolder;         // the target's folder
  std::string sTemporaryName;  // names in that folder
  std::string sName;
};

enum TCopyMethod { cmNone, cmReflink, cmCopyRange, cmBlockCopy, cmRename, cmSymLink, cmFolder };

struct TCopyItemResult {
  bool bOk = false;
  int iErrno = 0;
  std::string sError;  // what failed, where and why (refusals in the user's language)
  // A refusal in the user's language for the run log (HTML-safe): a write-
  // protected target, a folder or a link in the way.
  std::string sRefusal;
  explicit operator bool() const { return bOk; }

  TCopyMethod aMethod = cmNone;  // how the data went over
  int64_t iBytesCopied = 0;      // size of the completed target (files and links)
  bool bCancelled = false;       // a pending cancel or the program's end stopped it
  bool bSourceInUse = false;     // information line written; a copy goes on with the block copy
  bool bTargetInUse = false;     // information line written; copy or move abandoned
  bool bSkipped = false;         // FIFO, socket or device: information line, nothing done (bOk true)
  bool bTargetWriteProtected = false;   // refused: read-only target, overwriting not allowed
  bool bWriteProtectionRemoved = false; // counted as "wpr"
  bool bReplacedTarget = false;  // an existing target file was replaced
  int64_t iReplacedSize = 0;
  bool bSourceDeleted = false;   // move: the source is gone (a non-empty source folder is kept)
  bool bSourcePending = false;   // move with bKeepCopiedSource: copied, the source still there
  bool bFolderCreated = false;   // folder item: it did not exist before
  bool bRenamePending = false;   // bDeferReplacement: complete, waiting in aDeferred
  TDeferredCopy aDeferred;
  // Attributes that could not be carried over (a FAT stick refusing owners,
  // say); the data is complete and bOk stays true.
  std::string sAttributeWarning;
};

// Carries out one copy or move action (aKind paCopy or paMove; a folder item
// creates its folder, a symlink is copied as a link). Never leaves a partial
// file under the final name; a failed move never deletes its source. An
// existing folder under a file's target name is never removed: refused.
TCopyItemResult copyActionItem(const TFileEntry_CopyProcess& action, const TCopyItemOptions& options);
// One file, symlink or folder from sFrom to sTo with the same guarantees;
// attributes come from the source.
TCopyItemResult copyFileChecked(const std::string& sFrom, const std::string& sTo, const TCopyItemOptions& options);
// After the caller's flush: each deferred copy renamed over its target
// (bPlace), or removed (the flush failed, the old content stays). Per item 0
// or the errno of its failure; a copy that could not be put in place is removed.
std::vector<int> placeDeferredCopies(const std::vector<TDeferredCopy>& aCopies, bool bPlace);
// Closes the target and source folders this thread keeps open between files.
void forgetOpenTargetFolder();
// Another process holds the file open (a write lease cannot be taken). Where
// a lease cannot be taken for other reasons the file counts as not in use.
bool isFileInUse(const std::string& sPath);

// Gives a folder its permission bits (without set-uid, set-gid, sticky),
// owner and group (as root, from the source when it still exists) and times:
// the action's when set, else the source's. Call it after the folder's
// content is complete, since writing into a folder changes its times.
// sTargetRoot as in TCopyItemOptions: below it no link is followed.
TCopyItemResult applyFolderAttributes(const TFileEntry_CopyProcess& action, const std::string& sTargetRoot = {});

// Adds the owner write bit ("remove write protection").
bool removeWriteProtection(const std::string& sPath, int* piErrno = nullptr);

// Test seams. Process-wide; tests set them and clear them again.
struct TCopyTestSeams {
  int iReflinkErrno = 0;    // non-zero: FICLONE is not tried and fails with this errno
  int iCopyRangeErrno = 0;  // likewise for copy_file_range
  int iChunkSize = 0;       // bytes per block and per copy_file_range call (0: default)
  bool bNamedOnly = false;  // new files take a temporary name too, as where unnamed files are unsupported
  int iLinkErrno = 0;       // non-zero: linking an unnamed file under its name fails with this errno
  // Called after each chunk reached the temporary file, with the bytes done
  // so far; a non-zero return fails the copy with that errno.
  std::function<int(const std::string& sTarget, int64_t iWritten)> afterChunk;
};
void setCopyTestSeams(TCopyTestSeams seams);
void clearCopyTestSeams();  // also forgets the devices found unable to take unnamed files

}  // namespace vorsa
