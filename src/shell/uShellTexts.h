// Texts of start-up and shut-down the user sees.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TShellTexts {
  TText sWrongFileName;       // + " \"" + name + "\" !" + CR LF CR LF + sAppWillEnd
  TText sAppWillEnd;
  TText sFirstStart;          // + CR LF CR LF + sAskPortable
  TText sAskPortable;
  TText sNoAccess;            // "%s": display name; + CR LF + folder + CR LF CR LF + sAskAdmin
  TText sAskAdmin;            // "%s": display name
  TText sCrashed;             // "%s": display name
  TText sCrashedAdvice;       // "%s": display name
  TText sReallyRestart;       // "%s": display name
  TText sAdminUnavailable;
  TText sNever;               // "Letzter Lauf" of a profile that never ran
};

const TShellTexts& shellTexts();

}  // namespace vorsa
