// Silent mode: a temporary state (never stored) in which the program runs
// unseen: no balloons, no preview, no progress display. Every way of
// switching it goes through setSilentMode, so the windows can follow.
#pragma once

#include <functional>

#include "text/language.h"

namespace vorsa {

// Who asks for the switch: the main window and the command line switch at
// once; the tray asks the user first; the message box's silent-mode box
// forces the switch even while a run is active.
enum TSilentModeCaller { scTray, scMainWindow, scCommandLine, scMessageBox };

// Switching on asks (tray only) "Wenn Sie den Silent Mode aktivieren, ..."
// with the "showsilentmodedlg" mark; any answer but Yes keeps it off.
// Ignored before start-up has finished and, unless forced, while a run is
// active. True when the state changed. Main thread.
bool setSilentMode(bool bOn, TSilentModeCaller aCaller);

struct TSilentModeTexts {
  TText sOn;        // "Silent Mode aktivieren"
  TText sOff;       // "Silent Mode deaktivieren"
  TText sSuffix;    // " (Silent Mode)" after titles and the tray hint
  TText sQuestion;  // "%s": display name
};
const TSilentModeTexts& silentModeTexts();

// Called on the main thread after every change, with the new state.
using TSilentModeListener = std::function<void(bool bOn)>;
int addSilentModeListener(TSilentModeListener listener);
void removeSilentModeListener(int iId);

}  // namespace vorsa
