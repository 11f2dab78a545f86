/*
 * Decides how a question is handled before and after a box is shown. planMessageBox asks first for
 * a stored mark, then for a box already open, and otherwise says what the new box shows;
 * storeMessageBoxAnswer writes the mark once the box is answered. Both split the key in the same
 * way, so a mark is stored under the name it is read by. Marks lie in the settings file or, for a
 * question bound to a profile, in that profile's section.
 */
#include "shell/uMessageBoxPolicy.h"

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uGlobalSettings.h"
#include "shell/uMainFormTexts.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
constexpr const char* kSettingsSection = "settings";

bool offers(const TQuestion& q, TMessageButton b) {
  return std::find(q.aButtons.begin(), q.aButtons.end(), b) != q.aButtons.end();
}
}  // namespace

TDontShowAgainKey splitDontShowAgainKey(const TQuestion& q) {
  TDontShowAgainKey k;
  k.sKey = trim(q.sDontShowAgainKey);
  k.bOfferSilentMode = q.bOfferSilentMode;
  // Lower-casing ASCII keeps the length, so the cut fits the original text:
  // "showexitdlg+switchtosilentmode", 30 characters, loses 19 and leaves "showexitdlg".
  if (endsWith(toLowerAscii(k.sKey), kSwitchToSilentModeSuffix)) {
    k.sKey.resize(k.sKey.size() - std::string_view(kSwitchToSilentModeSuffix).size());
    k.bOfferSilentMode = true;
  }
  return k;
}

bool readDontShowAgainMark(const TQuestion& q) {
  const std::string key = splitDontShowAgainKey(q).sKey;
  if (key.empty()) return true;
  if (!q.sDontShowAgainProfile.empty()) {
    TProfileStore store = openStore();
    const std::string section = storedProfileName(store, q.sDontShowAgainProfile);
    // An empty section means the store has no such profile, and the question is shown.
    return section.empty() || store.ini().readBool(section, key, true);
  }
  const TIniFile settings(dataFilePath("settings.dat"));
  return settings.readBool(kSettingsSection, key, true);
}

TMessageButton suppressedAnswer(const TQuestion& q) { return q.aSuppressedAnswer.value_or(q.aDefault); }

bool isNotice(const TQuestion& q) {
  // all_of is true for an empty list, so a question without buttons counts as a notice too.
  return std::all_of(q.aButtons.begin(), q.aButtons.end(), [](TMessageButton b) { return b == mbOk; });
}

TMessageButton safestAnswer(const TQuestion& q) {
  // The order is the rule: with Yes, No and Cancel offered the answer is Cancel, with Yes and No
  // it is No.
  for (TMessageButton b : {mbCancel, mbNo, mbNoToAll, mbClose})
    if (offers(q, b)) return b;
  return q.aDefault;
}

TMessageBoxPlan planMessageBox(const TQuestion& q, const TMessageBoxContext& ctx) {
  TMessageBoxPlan plan;
  const TDontShowAgainKey key = splitDontShowAgainKey(q);
  // Comes before the test for an open box, so a suppressed question is answered at once and is not
  // queued.
  if (!key.sKey.empty() && !readDontShowAgainMark(q)) {
    plan.aStep = msSuppressed;
    plan.aAnswer = suppressedAnswer(q);
    return plan;
  }
  if (ctx.bBoxOpen) {
    // A second box on top of the first would be answered by nobody; a
    // question must not be taken as agreed to either.
    plan.aStep = isNotice(q) ? msBusyQueue : msBusyAnswer;
    plan.aAnswer = isNotice(q) ? mbOk : safestAnswer(q);
    return plan;
  }
  plan.bShowDontShowAgain = !key.sKey.empty();
  plan.bShowSilentModeBox = key.bOfferSilentMode && !ctx.bSilentMode;
  if (q.bAllowCountdown && ctx.bShowCountdown && ctx.iCountdown > 0) plan.iCountdownSeconds = ctx.iCountdown;
  return plan;
}

bool storeMessageBoxAnswer(const TQuestion& q, TMessageButton aAnswer, bool bDontShowAgainTicked,
                           bool bSilentModeTicked) {
  const TDontShowAgainKey key = splitDontShowAgainKey(q);
  if (aAnswer == mbCancel || aAnswer == mbClose) return false;
  if (!key.sKey.empty()) {
    // The mark means "show", the opposite of the tick. An absent one reads as true, so an unticked
    // box on a fresh key writes nothing.
    const bool mark = !bDontShowAgainTicked;
    if (!q.sDontShowAgainProfile.empty()) {
      TProfileStore store = openStore();
      const std::string section = storedProfileName(store, q.sDontShowAgainProfile);
      if (!section.empty() && store.ini().readBool(section, key.sKey, true) != mark) {
        store.ini().writeBool(section, key.sKey, mark);
        if (auto r = store.save(); !r) writeSystemLog("Could not store the answer of a question: " + r.sError);
      }
    } else if (TIniFile(dataFilePath("settings.dat")).readBool(kSettingsSection, key.sKey, true) != mark) {
      if (auto r = changeSettingsFile([&](TIniFile& ini) { ini.writeBool(kSettingsSection, key.sKey, mark); }); !r)
        writeSystemLog("Could not store the answer of a question: " + r.sError);
      readGlobalSettings(false, false);
    }
  }
  // A mark that could not be stored is only logged and does not change this result.
  return key.bOfferSilentMode && bSilentModeTicked;
}

bool resetDontShowAgainMarks() {
  const TFileResult r = changeSettingsFile([](TIniFile& ini) {
    // Marks kept in profile sections are not touched.
    for (const char* key : kMessagesToReset) ini.writeBool(kSettingsSection, key, true);
  });
  // Read anew even after a failed write; the result still tells of the failure.
  readGlobalSettings(false, false);
  return static_cast<bool>(r);
}

std::string countdownText(int iSeconds) {
  return substitute(tx(mainFormTexts().sCountdown), {std::to_string(std::max(iSeconds, 0))});
}

std::string buttonCaption(TMessageButton aButton) {
  const TMessageDialogsButtons& b = messageDialogsButtons();
  switch (aButton) {
    case mbYes: return tx(b.sYes);
    case mbNo: return tx(b.sNo);
    case mbYesToAll: return tx(b.sYesToAll);
    case mbNoToAll: return tx(b.sNoToAll);
    case mbCancel: return tx(b.sCancel);
    case mbOk: return tx(mainFormTexts().sOk);
    case mbClose: return tx(mainFormTexts().sClose);
  }
  return {};
}

std::string messageTitle(const TQuestion& q) {
  if (!q.sTitle.empty()) return q.sTitle;
  const TMessageDialogs& d = messageDialogs();
  switch (q.aKind) {
    case mkInformation: return tx(d.sInformationTitle);
    case mkWarning: return tx(d.sWarningTitle);
    case mkError: return tx(d.sErrorTitle);
    case mkConfirmation: return tx(d.sConfirmationTitle);
  }
  return {};
}

}  // namespace vorsa
