/*
 * Switches a program-wide flag that keeps the program quiet, and tells listeners about each
 * change. A request first passes the checks on start-up, current state and a running job, then,
 * from the tray, a question to the user. Only after that is the flag set, the global settings
 * re-read and the listeners called, in that order.
 */
#include "run/uSilentMode.h"

#include <map>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/uGlobalSettings.h"
#include "run/uRunObserver.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// The question has one %s in each language, filled with the display name when it is asked; a
// translation must keep it.
constexpr TSilentModeTexts kTexts{
    .sOn{"Silent Mode aktivieren", "Activate silent mode", "Activer le mode silencieux"},
    .sOff{"Silent Mode deaktivieren", "Deactivate silent mode", "Désactiver le mode silencieux"},
    .sSuffix{" (Silent Mode)", " (Silent Mode)", " (mode silencieux)"},
    .sQuestion{
        "Wenn Sie den Silent Mode aktivieren, werden folgende temporäre\r\nÄnderungen vorgenommen, ohne dass die "
        "Programmeinstellungen verändert werden:\r\n\r\n   - Programmhinweise im Systembereich werden nicht mehr "
        "angezeigt\r\n   - Die Profilvorschau wird nicht mehr angezeigt\r\n   - Der Verarbeitungsprozess wird nicht "
        "mehr visualisiert\r\n\r\nDeaktivieren Sie den Silent Mode, um alle Änderungen rückgängig zu machen.\r\n"
        "Möchten Sie den Silent Mode jetzt aktivieren?\r\nNach dem Aktivieren dieses Modus, wird %s minimiert.",
        "If you activate silent mode, the following temporary\r\nchanges are made without changing the program "
        "settings:\r\n\r\n   - Program notices in the notification area are no longer shown\r\n   - The profile "
        "preview is no longer shown\r\n   - The processing is no longer visualised\r\n\r\nDeactivate silent mode to "
        "undo all changes.\r\nDo you want to activate silent mode now?\r\nAfter activating this mode, %s will be "
        "minimised.",
        "Si vous activez le mode silencieux, les modifications temporaires\r\nsuivantes sont effectuées sans modifier "
        "les paramètres du programme :\r\n\r\n   - Les avis du programme dans la zone de notification ne sont plus "
        "affichés\r\n   - L'aperçu du profil n'est plus affiché\r\n   - Le traitement n'est plus visualisé\r\n\r\n"
        "Désactivez le mode silencieux pour annuler toutes les modifications.\r\nVoulez-vous activer le mode "
        "silencieux maintenant ?\r\nAprès l'activation de ce mode, %s sera réduit."},
};

// No lock guards the list or the id counter, so adding, removing and switching all belong on the
// main thread.
std::map<int, TSilentModeListener> gListeners;
int gNextId = 1;
}  // namespace

bool setSilentMode(bool bOn, TSilentModeCaller aCaller) {
  TAppState& app = appState();
  // Asking for the state already in force returns false too, so listeners hear of real changes
  // only.
  if (!app.bStartupFinished.load() || app.bSilentMode.load() == bOn) return false;
  // The command line passes during a run as well as the message box; the tray and the main window
  // are turned down.
  if (app.bRunInProgress.load() && aCaller != scMessageBox && aCaller != scCommandLine) return false;
  if (bOn && aCaller == scTray) {
    TQuestion q;
    q.sTitle = tx(messageDialogs().sConfirmationTitle);
    q.sText = substitute(tx(kTexts.sQuestion), {"Vorsa Backup"});
    q.aButtons = {mbYes, mbNo};
    // No is the default, so an observer that answers with the default, as the headless one does,
    // leaves the mode off.
    q.aDefault = mbNo;
    q.sDontShowAgainKey = "showsilentmodedlg";
    // Without this value a suppressed question would fall back to the default No, and the tray
    // could no longer switch the mode on.
    q.aSuppressedAnswer = mbYes;  // not asking again means agreeing
    if (uiObserver().ask(q) != mbYes) return false;
  }
  app.bSilentMode = bOn;
  writeSystemLog(bOn ? "Silent mode switched on" : "Silent mode switched off");
  // Must come after the flag is set, since the values read depend on it.
  readGlobalSettings(false, false);  // balloons and progress kinds follow the mode
  // Iterating the copy keeps the loop valid when a listener erases its own entry.
  const auto listeners = gListeners;  // a listener may remove itself
  for (const auto& [id, listener] : listeners) listener(bOn);
  return true;
}

const TSilentModeTexts& silentModeTexts() { return kTexts; }

int addSilentModeListener(TSilentModeListener listener) {
  gListeners.emplace(gNextId, std::move(listener));
  return gNextId++;
}

void removeSilentModeListener(int iId) { gListeners.erase(iId); }

}  // namespace vorsa
