// Texts of the command server: the protocol lines are English and fixed;
// what the operator window shows comes in the three languages.
#pragma once

#include "text/language.h"

namespace vorsa {

inline constexpr const char* kServerDisplayName = "Vorsa Backup";

// Printed by the console command "/?".
const char* serverHelpText();

struct TServerTexts {
  TText sNever;  // the profile list's last or next run of a profile that has none
};

const TServerTexts& serverTexts();

}  // namespace vorsa
