// The copy worker's run-log and balloon texts, German, English and French.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TCopyWorkerStrings {
  TText sUseMultithreading;
  TText sThreadStarted;    // %d thread number, %d actions of its share
  TText sThreadFinished;   // %d thread number
  TText sThreadCancelled;  // %d thread number
  TText sDirCreated;
  TText sDirNotCreated;
  TText sDirDeleted;
  TText sDirNotDeleted;
  TText sFileDeleted;
  TText sFileNotDeleted;
  TText sDirCopied;
  TText sDirNotCopied;
  TText sFileCopied;
  TText sFileNotCopied;
  TText sFileMoved;
  TText sFileNotMoved;
  TText sAdviceLabel;  // "Hinweis": label of the write-protection advice
  TText sWriteProtectionRemoved;
  TText sWriteProtectionNotRemoved;
  TText sDirBackedUp;
  TText sFileBackedUp;
  TText sDirNotBackedUp;
  TText sFileNotBackedUp;
  TText sNoVersionFolder;   // %s: the backup folder
  TText sDeletionKept;      // an item whose backup failed is not deleted
  TText sOperationCancelled;
  TText sErrorsOccurred;    // balloon, first line
  TText sSeeLog;            // balloon, second line
  TText sErrorTitle;
  TText sNotFlushed;        // the destination's file system could not be flushed
  TText sArchiveNotCreated;
  TText sNothingDeletedWithoutArchive;  // _ExactCompress: the build failed, the destination stays as it was
};

const TCopyWorkerStrings& copyWorkerStrings();

}  // namespace vorsa
