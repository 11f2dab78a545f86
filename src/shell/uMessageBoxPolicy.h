// The rules of the program's message box, without a window: one box at a
// time, the "do not show again" marks and what they answer, the countdown,
// and what an answer stores. The windowed front end shows the box; these
// decide everything a test can check.
#pragma once

#include <string>
#include <vector>

#include "run/uRunObserver.h"

namespace vorsa {

inline constexpr const char* kSwitchToSilentModeSuffix = "+switchtosilentmode";

// The six marks "Dialoge zurücksetzen" sets again (section "settings").
inline constexpr const char* kMessagesToReset[] = {"showsilentmodedlg", "showexitdlg",      "showrestartdlg",
                                                   "showprofsettingsdlg", "toomanyfilesdlg", "showcrasheddlg"};

// The key of a question with a "+switchtosilentmode" suffix split off.
struct TDontShowAgainKey {
  std::string sKey;
  bool bOfferSilentMode = false;
};
TDontShowAgainKey splitDontShowAgainKey(const TQuestion& q);

// The stored mark of the question's key: true (show) when absent or unbound.
bool readDontShowAgainMark(const TQuestion& q);

// The answer of a question that is not shown: the suppressed answer, or the default.
TMessageButton suppressedAnswer(const TQuestion& q);

// The answer a request gets while another box is open: a notice (OK only)
// is queued and shown afterwards; a question gets the most careful answer it
// offers (Cancel, else No, else No to all, else the default), never a silent "Yes".
TMessageButton safestAnswer(const TQuestion& q);
bool isNotice(const TQuestion& q);

enum TMessageBoxStep { msShow, msSuppressed, msBusyAnswer, msBusyQueue };
struct TMessageBoxPlan {
  TMessageBoxStep aStep = msShow;
  TMessageButton aAnswer = mbOk;  // for every step but msShow
  int iCountdownSeconds = 0;      // 0: no countdown
  bool bShowDontShowAgain = false;
  bool bShowSilentModeBox = false;
};
struct TMessageBoxContext {
  bool bBoxOpen = false;
  bool bSilentMode = false;
  bool bShowCountdown = true;  // "msgboxshowcountdown"
  int iCountdown = 30;         // "msgboxcountdown"
};
TMessageBoxPlan planMessageBox(const TQuestion& q, const TMessageBoxContext& ctx);

// After the box was answered: with a bound key, any answer but Cancel stores
// the mark (false when "do not show again" was ticked). True when the
// silent-mode box was ticked and silent mode is to be switched on.
bool storeMessageBoxAnswer(const TQuestion& q, TMessageButton aAnswer, bool bDontShowAgainTicked,
                           bool bSilentModeTicked);

// "Dialoge zurücksetzen": every mark of kMessagesToReset becomes true.
bool resetDontShowAgainMarks();

// The countdown label: "Dialog schließt in %d Sekunden".
std::string countdownText(int iSeconds);
// The caption of a button in the current language.
std::string buttonCaption(TMessageButton aButton);
// The dialog title of a question without one ("Bestätigung", "Fehler", ...).
std::string messageTitle(const TQuestion& q);

}  // namespace vorsa
