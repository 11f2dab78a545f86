// The log viewer's texts, German, English and French side by side.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TLogViewerStrings {
  TText sCaption;  // "Log"
  TText sOptions, sFilter;
  TText sOnlyErrors, sOnlyInformation;
  TText sSaveAs, sSaveHtml, sPrint, sDelete, sRefresh, sClose;
  TText sCopy;
  TText sLoading;      // covers the view while a day loads
  TText sPleaseWait;   // on an export button while its export runs
  TText sLogIsEmpty;   // after the information tag
  TText sExportName;   // after the display name and " - "
  TText sTextFilter;   // "|"-separated pairs of name and pattern
  TText sHtmlFilter;
  TText sDeleteQuestion;
  TText sNoPrinter;    // printing without a printer set up
  TText sPrintFailed;  // the printer refused the job
  TText sExportFailed; // %s: what failed, where and why
};

const TLogViewerStrings& logViewerStrings();

}  // namespace vorsa
