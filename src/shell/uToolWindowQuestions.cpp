#include "shell/uToolWindowQuestions.h"

#include "logging/uLogViewerTexts.h"
#include "logging/uStatisticsTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
TQuestion confirmation(const TText& text, TMessageButton aSecond) {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = tx(text);
  q.aKind = mkConfirmation;
  q.aButtons = {mbYes, aSecond};
  q.aDefault = aSecond;
  return q;
}
}  // namespace

TQuestion statisticsResetQuestion() { return confirmation(statisticsStrings().sResetQuestion, mbCancel); }

TQuestion logDeleteQuestion() { return confirmation(logViewerStrings().sDeleteQuestion, mbNo); }

}  // namespace vorsa
