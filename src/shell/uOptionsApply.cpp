/*
 * Makes saved options take effect, either at once or when the current run ends. applySavedOptions
 * leaves two pending flags in one shared state, and the run listener picks them up and reloads.
 */
#include "shell/uOptionsApply.h"

#include "profiles/uGlobalSettings.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "services/uUsageData.h"
#include "text/language.h"

namespace vorsa {

namespace {
struct TApplyState {
  TOptionsApplyHooks aHooks;
  bool bReloadPending = false;
  bool bLanguagePending = false;
  int iListener = 0;
};
TApplyState& applyState() {
  static TApplyState s;
  return s;
}

void reloadNow(bool bLanguageChanged) {
  const TGlobalSettings s = readGlobalSettings(false, false);
  // Set before the hook, so windows that rebuild their texts there find the new language.
  if (bLanguageChanged) setLanguage(s.iLanguage);
  if (applyState().aHooks.afterReload) applyState().aHooks.afterReload(bLanguageChanged);
}

void onRunFinished(const std::string&, const TRunOutcome&) {
  TApplyState& st = applyState();
  if (!st.bReloadPending || isRunInProgress()) return;
  const bool language = st.bLanguagePending;
  // Cleared before the reload, so a hook that asks optionsReloadPending gets false.
  st.bReloadPending = false;
  st.bLanguagePending = false;
  reloadNow(language);
}
}  // namespace

void setOptionsApplyHooks(TOptionsApplyHooks hooks) { applyState().aHooks = std::move(hooks); }

TOptionsApply applySavedOptions(bool bAutoUpdate, bool bLanguageChangedDuringRun) {
  TApplyState& st = applyState();
  if (st.aHooks.restartUpdateChecker) st.aHooks.restartUpdateChecker(bAutoUpdate);
  startUsageSender();
  if (!isRunInProgress()) {
    reloadNow(bLanguageChangedDuringRun);
    return oaReloaded;
  }
  st.bReloadPending = true;
  // Collects over several saves: a language change in the first still counts after a second
  // without one.
  st.bLanguagePending = st.bLanguagePending || bLanguageChangedDuringRun;
  if (!st.iListener) st.iListener = addRunFinishedListener(onRunFinished);
  return oaAfterRun;
}

bool optionsReloadPending() { return applyState().bReloadPending; }

}  // namespace vorsa
