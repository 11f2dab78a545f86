/*
 * Builds the question and notice records for the tool windows. Two private helpers set title, kind
 * and buttons; the public functions choose the texts. Texts are resolved on the call, so a record
 * keeps the language it was built in.
 */
#include "shell/uToolWindowQuestions.h"

#include "logging/uLogViewerTexts.h"
#include "logging/uStatisticsTexts.h"
#include "common/_functions_string_utils.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// aSecond is both the other button and the default, so Yes has to be chosen deliberately.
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

namespace {
// Takes sText already translated, because logExportFailedNotice must first put the reason into it.
TQuestion notice(const TText& title, std::string sText, TMessageKind aKind) {
  TQuestion q;
  q.sTitle = tx(title);
  q.sText = std::move(sText);
  q.aKind = aKind;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  return q;
}
}  // namespace

TQuestion logPrintFailedNotice(TLogPrintFailure aFailure) {
  const TLogViewerStrings& t = logViewerStrings();
  return notice(messageDialogs().sInformationTitle, tx(aFailure == lpNoPrinter ? t.sNoPrinter : t.sPrintFailed),
                mkInformation);
}

TQuestion logExportFailedNotice(const std::string& sWhy) {
  return notice(messageDialogs().sErrorTitle, substitute(tx(logViewerStrings().sExportFailed), {sWhy}), mkError);
}

}  // namespace vorsa
