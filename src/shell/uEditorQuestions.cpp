/*
 * Fills in TQuestion values for the profile editor and the drive windows, and reads the processor
 * data behind the single-core warning. Nothing is shown here: each builder returns a filled
 * question, and the caller presents it and acts on the answer.
 */
#include "shell/uEditorQuestions.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"
#include "profiles/uProfileEditTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
TQuestion closeQuestion() {
  TQuestion q;
  q.sTitle = tx(messageDialogs().sConfirmationTitle);
  q.sText = tx(profileEditTexts().sReallyClose);
  q.aKind = mkWarning;
  q.aButtons = {mbYes, mbNo};
  q.aDefault = mbNo;
  q.bAllowCountdown = false;
  return q;
}
}  // namespace

TQuestion profileEditorCloseQuestion() {
  TQuestion q = closeQuestion();
  // Once the user has ticked the box away, Yes stands in as the answer, so the editor closes
  // without asking. The drive-letter question sets no key.
  q.sDontShowAgainKey = "showprofsettingsdlg";
  q.aSuppressedAnswer = mbYes;
  return q;
}

TQuestion driveLetterCloseQuestion() { return closeQuestion(); }

TQuestion singleCoreWarning() { return editorNotice(tx(profileEditTexts().sSingleCoreWarning), mkWarning); }

TQuestion editorNotice(const std::string& sText, TMessageKind aKind) {
  TQuestion q;
  q.aKind = aKind;
  q.sTitle = tx(aKind == mkError ? messageDialogs().sErrorTitle : messageDialogs().sWarningTitle);
  q.sText = sText;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  q.bAllowCountdown = false;
  return q;
}

// Qt may fail to detect the count, so the result is held to at least 1.
int processorCount() { return std::max(1, QThread::idealThreadCount()); }

int processorClockMhz() {
  const std::string info = readWholeFile("/proc/cpuinfo").value_or("");
  for (const std::string& line : splitString(info, '\n')) {
    if (!startsWith(line, "cpu MHz")) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string value = trim(line.substr(colon + 1));
    char* end = nullptr;
    const double mhz = std::strtod(value.c_str(), &end);
    // The first usable line decides. Text without a number leaves end at the start and gives 0;
    // NaN fails the range test too, and the upper bound keeps the rounded value within int.
    return end == value.c_str() || !(mhz > 0 && mhz < 1e6) ? 0 : int(std::lround(mhz));
  }
  return 0;
}

}  // namespace vorsa
