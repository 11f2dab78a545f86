// Archive file names: the name by the profile's name type, the clean-up that
// makes it a safe single name, and the temporary placeholder of archive runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "profiles/_shared_variables.h"

namespace vorsa {

// "7z" for an archive type of "7z" in any letter case, else "zip".
std::string archiveExtension(std::string_view sArchiveType);

// What the extra mask placeholders stand for; empty fields are read from the system.
struct TArchiveNameContext {
  int64_t aNow = 0;          // local-clock Unix seconds; 0: now
  std::string sComputerName;
  std::string sUserName;
};

// The name before clean-up: source folder name, date and time, or the mask
// with its %...% placeholders replaced; always ends in "." + sExt unless it
// fell back to a name that does.
std::string archiveBaseName(TArchiveNameType aType, std::string_view sMask, std::string_view sSourceDir,
                            std::string_view sProfileName, std::string_view sExt,
                            const TArchiveNameContext& ctx = {});

// Characters a name must not hold become "-" ("/" and NUL included), the
// Windows device names are removed, blanks trimmed. "", "." and ".." give ""
// so a name can never point outside its folder.
std::string cleanArchiveName(std::string_view sName);

// The temporary placeholder of an archive run: an empty file
// "~vsB_tmpfile_<n><ext>" in a private folder (0700, random name) of the
// temporary folder, its path stored in "archivetmpfile". Returns the path, or
// "" when it could not be made. A placeholder left from before is removed first.
std::string createArchiveTempFile(std::string_view sExtWithDot);
// Removes the placeholder named in "archivetmpfile" (only a file of that
// pattern, never a link) with its private folder, and the key. At the end of
// an archive run and at start after an unclean exit.
void cleanUpArchiveTempFile();

}  // namespace vorsa
