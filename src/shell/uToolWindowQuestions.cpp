#include "shell/uToolWindowQuestions.h"

#include "logging/uStatisticsTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

TQuestion statisticsResetQuestion() {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = tx(statisticsStrings().sResetQuestion);
  q.aKind = mkConfirmation;
  q.aButtons = {mbYes, mbCancel};
  q.aDefault = mbCancel;
  return q;
}

}  // namespace vorsa
