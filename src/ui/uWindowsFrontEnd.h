// The program with windows: the QApplication, the windowed UI seam, the main
// window, the tray icon and the progress displays, created and ended through
// the start-up's life-cycle hooks.
#pragma once

#include "shell/_startup_procs.h"

namespace vorsa {

class TfrmMain;
class TProgressDisplays;
class TfrmOptions;
class TTrayIcon;
class TWindowObserver;

// Fills the window members of the hooks (createApplication, showWindows,
// saveState, endWindows). The start-up uses them only with a display and
// without "-headless".
void addWindowHooks(TLifeCycleHooks& hooks);

// The windows of the running program (nullptr before showWindows and after endWindows).
TfrmMain* mainForm();
TTrayIcon* trayIcon();
TWindowObserver* windowObserver();
TProgressDisplays* progressDisplays();
// The options dialog, made when first asked for.
TfrmOptions* optionsForm();
// Opens the options dialog (modal) on a page; brings it forward when it is open.
void showOptions(int iStartPage = 0);

// For tests and the screenshot renderer: the windows without the start-up.
void createWindows();
void destroyWindows();

}  // namespace vorsa
