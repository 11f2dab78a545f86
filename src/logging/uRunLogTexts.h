// The run log's user-facing texts, German, English and French side by side.
// The run log's diagnostics and "system.log" stay English and are not here.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TRunLogStrings {
  TText sErrorTag;        // "Fehler": label of the error tag
  TText sInformationTag;  // "Information"
  TText sAdviceTag;       // "Hinweis"
  TText sStart;           // start label
  TText sEnd;             // end label
  TText sSummary;         // summary label
  TText sProcessedData;   // "Verarbeitete Daten"
  TText sErrors;          // "Fehler": error count of the summary
  TText sDataVolume;      // "Datenmenge": bytes processed
  TText sDuration;        // "Dauer"
  TText sCompressionRate;
  TText sPerSecond;  // "Sekunde" after a byte rate
  TText sFiles;      // "Datei(en)" after an item rate
  TText sColon;      // ":" (French puts a blank before it)
  TText sErrorCode;  // "Fehlercode": system error detail
  TText sAdminHint;  // %s: the program's display name
  TText sDeleteOldLogsQuestion;
  TText sUnknownSectionError;  // %s section, %s module
};

const TRunLogStrings& runLogStrings();

}  // namespace vorsa
