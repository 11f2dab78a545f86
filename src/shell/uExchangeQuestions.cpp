/*
 * Builds the close question and the result notices of profile export and import as TQuestion
 * values for the caller to show. Both failure notices share one helper and differ only in their
 * text.
 */
#include "shell/uExchangeQuestions.h"

#include "common/_functions_string_utils.h"
#include "profiles/uProfileExchangeTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

TQuestion exchangeCloseQuestion() {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = tx(profileExchangeTexts().sCloseQuestion);
  q.aKind = mkConfirmation;
  q.aButtons = {mbYes, mbNo};
  // No is the default, so a hasty Enter keeps the unsaved work.
  q.aDefault = mbNo;
  return q;
}

namespace {
TQuestion failure(const TText& text, const std::string& sDetail) {
  TQuestion q;
  q.sTitle = tx(balloonHints().sErrorTitle);
  // The reason is put into the translated sentence, so each language chooses its place.
  q.sText = substitute(tx(text), {sDetail});
  q.aKind = mkError;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  return q;
}
}  // namespace

TQuestion importFailedNotice(const std::string& sDetail) { return failure(profileExchangeTexts().sImportFailed, sDetail); }
TQuestion exportFailedNotice(const std::string& sDetail) { return failure(profileExchangeTexts().sExportFailed, sDetail); }

// The count is not checked: 0 would still give a notice, so call this only when profiles were
// skipped.
TQuestion importSkippedNotice(int iSkipped) {
  TQuestion q;
  q.sTitle = tx(balloonHints().sNoteTitle);
  q.sText = substitute(tx(profileExchangeTexts().sSkippedFull), {std::to_string(iSkipped)});
  q.aKind = mkInformation;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  return q;
}

}  // namespace vorsa
