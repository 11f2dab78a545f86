// Texts of the archive output in German, English and French.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TArchiveTexts {
  TText sCreatingArchive;     // "Archiv wird erstellt" (title and log line before ": " + path)
  TText sSplittingArchive;    // "Archiv wird geteilt"
  TText sFileArchived;        // "Datei archiviert" (before ": " + source + "  =>  " + archive)
  TText sFileNotArchived;     // "Datei konnte nicht archiviert werden" (before ": " + source)
  TText sFileInUse;           // %s = the source file
  TText sCouldNotCreate;      // "Archiv konnte nicht erstellt werden" (before ": " + path)
  TText sProgramMissing;      // the 7z program was not found
  TText sProgramFailed;       // %s = 7z's own message
  TText sArchiveCancelled;    // %s = the archive path
  TText sSplitFailed;         // %s = the archive path, %s = the reason
  TText sVolumesWritten;      // %s = count of parts, %s = the join script
  TText sPasswordUnusable;    // a password with a line break cannot be handed over
  TText sPasswordNotAscii;   // zip passwords: ASCII only
  TText sPasswordUnreadable;  // the stored password cannot be descrambled (another key)
  TText sNoArchiveName;
};

const TArchiveTexts& archiveTexts();

}  // namespace vorsa
