// What follows the options dialog's "OK" once the settings are stored: the
// update checker, the usage-data sender, and the running program taking the
// settings over, at once or, while a profile runs, when that run has ended.
#pragma once

#include <functional>

namespace vorsa {

struct TOptionsApplyHooks {
  // Stops the update checker and starts it again when automatic updates are on.
  std::function<void(bool bAutoUpdate)> restartUpdateChecker;
  // The settings were read anew; the windows follow them (and the stored
  // language, when it was chosen during a run).
  std::function<void(bool bLanguageChanged)> afterReload;
};
void setOptionsApplyHooks(TOptionsApplyHooks hooks);

enum TOptionsApply { oaReloaded, oaAfterRun };

// Main thread, after the settings were written. The usage sender is ended and,
// with consent, started anew, so unticking the consent stops it and ticking
// it again never makes a second one.
TOptionsApply applySavedOptions(bool bAutoUpdate, bool bLanguageChangedDuringRun);
// A reload waits for the end of the run.
bool optionsReloadPending();

}  // namespace vorsa
