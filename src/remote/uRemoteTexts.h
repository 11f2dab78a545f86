// Texts of the command line the user sees.
#pragma once

#include "text/language.h"

namespace vorsa {

struct TRemoteTexts {
  TText sProfileMissing;     // + CR LF CR LF + " » " + name
  TText sDeleteShortcuts;    // asked after sProfileMissing when launchers of that name exist
  TText sAllProfilesRun;     // + ":" + CR LF CR LF ...
  TText sProcessedData;
  TText sErrors;
  TText sErrorInProfile;     // one failed profile
  TText sErrorInProfiles;    // several
};

const TRemoteTexts& remoteTexts();

}  // namespace vorsa
