// The user-facing texts of copying, German, English and French side by side.
// The worker's own lines may live in a record of its own.
#pragma once

#include <string>

#include "text/language.h"

namespace vorsa {

struct TCopyStrings {
  TText sFileInUse;            // "Datei ist in Benutzung": followed by ": " and the path
  TText sSpecialFileSkipped;   // %s: a FIFO, socket or device that is not copied
  TText sDestFolderInTheWay;   // %s: a file move or copy whose target is an existing folder
  TText sTargetWriteProtected; // %s: the target is read-only and may not be overwritten
  TText sLinkInTheWay;         // %s: a symbolic link where the target's folder is expected
  TText sAttributesIncomplete; // %s: the target, %s: what could not be set
};

const TCopyStrings& copyStrings();

// "Datei ist in Benutzung: <path>" in the current language, the path made
// safe for an HTML run-log line.
std::string textFileInUse(const std::string& sPath);

}  // namespace vorsa
