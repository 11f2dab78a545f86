// Texts of the options dialog, German, English and French side by side.
#pragma once

#include <array>

#include "text/language.h"

namespace vorsa {

struct TOptionsTexts {
  TText sCaption;                   // "Optionen"
  std::array<TText, 7> aPages;      // the page list, in page order
  TText sResetAll;                  // "Alle Einstellungen auf Standard zurücksetzen"
  TText sResetPage;                 // "%s": the page's caption
  // Page "Allgemein".
  TText sLanguage;
  TText sKeepLogsBefore, sKeepLogsAfter;  // around the days field
  TText sLogging;
  std::array<TText, 3> aLoggingKinds;     // TEventLogging order
  TText sDeleteAllLogs;
  TText sIgnoredDrives;
  TText sDeleteCheckedDrives;
  TText sShowNewDrives;
  // Page "Programmoptionen".
  TText sStartWithSystem;
  TText sWaitBefore, sWaitAfter;          // around the minutes list
  TText sStartMinimised, sHideSysIcon, sMinimizeToTrayOnClose, sConfirmExit, sShowSplash;
  TText sCountdownBefore, sCountdownAfter;  // around the seconds field
  TText sLowMemoryWarning;
  TText sResetDialogsNote;                // after "Dialoge zurücksetzen" acted
  // Page "Performance".
  TText sPriority;
  TText sPriorityNeedsRights;
  TText sUseMultithreading, sMaxThreads, sMinVolumeBefore, sMinVolumeAfter, sAdvancedMultithreading;
  TText sSingleProcessorNote;             // rich text
  // Page "Dateiverarbeitung".
  TText sMoveToBin, sBalloonHints, sAnimatedTrayIcon, sShowProgress;
  std::array<TText, 3> aProgressKinds;    // main window, details, tray
  // Page "Benachrichtigung".
  TText sMailEnabled, sMailRecipient, sLoginRequired, sSmtpServer, sPort, sUserName, sPassword, sUseSsl;
  std::array<TText, 4> aTlsModes;
  TText sOnlyOnErrors, sSendTestMail, sTestMailRunning;
  TText sNotLatin1;                       // "%s": the field's caption
  // Page "Update".
  TText sAutoUpdate, sConfirmUpdate, sUpdateEveryBefore, sUpdateEveryAfter, sSilentUpdate;
  std::array<TText, 2> aArchitectures;
  // Page "Nutzerstatistiken".
  TText sUsageLoading, sUsageRefresh, sUsageConsent, sUsageProperty, sUsageValue;
  // Questions and notices.
  TText sChangesAfterRun;
  TText sCannotSave;                      // followed by the reason on a line of its own
};

const TOptionsTexts& optionsTexts();

}  // namespace vorsa
