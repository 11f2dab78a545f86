/*
 * Builds, writes, finds and removes the .desktop launchers that start one profile each. The path
 * follows from the profile name and location alone, so creating, looking up and deleting all meet
 * at the same file. Whether that file belongs to this program is decided by the marker key inside
 * it, not by its name.
 */
#include "platform/uProfileShortcut.h"

#include <QStandardPaths>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/uDesktopEntry.h"

namespace vorsa {

namespace {
constexpr std::string_view kShortcutPrefix = "vorsa-profile-";
// Marks a launcher as written by this program; others are never overwritten.
constexpr std::string_view kProfileMarker = "X-Vorsa-Profile";
// A launcher on the desktop must be executable before a desktop trusts it.
constexpr unsigned kDesktopLauncherMode = 0755;
constexpr unsigned kMenuEntryMode = 0644;

// A name that stays one file name inside the launcher folder.
bool fitsFileName(const std::string& sProfile) {
  // Names such as ".." need no test, since prefix and suffix enclose them: the result is
  // "vorsa-profile-...desktop", a plain file name. A NUL would cut the path short in a system
  // call.
  return !sProfile.empty() && sProfile.find('/') == std::string::npos && sProfile.find('\0') == std::string::npos;
}

TFileResult failure(std::string sError) {
  TFileResult r;
  r.bOk = false;
  r.sError = std::move(sError);
  return r;
}
}  // namespace

std::string shortcutFolder(TShortcutLocation aLocation) {
  return QStandardPaths::writableLocation(aLocation == slDesktop ? QStandardPaths::DesktopLocation
                                                                 : QStandardPaths::ApplicationsLocation)
      .toStdString();
}

std::string shortcutFileName(const std::string& sProfile) {
  return std::string(kShortcutPrefix) + sProfile + ".desktop";
}

std::string shortcutPath(const std::string& sProfile, TShortcutLocation aLocation) {
  return joinPath(shortcutFolder(aLocation), shortcutFileName(sProfile));
}

std::vector<std::string> runProfileArguments(const std::string& sProfile) { return {"-runprofile", sProfile}; }

std::string profileShortcutText(const std::string& sTarget, const std::string& sProfile,
                                const std::vector<std::string>& slArgs) {
  std::vector<std::string> exec{sTarget};
  exec.insert(exec.end(), slArgs.begin(), slArgs.end());
  // The marker line written here is what later lets the launcher be replaced or deleted.
  return desktopEntryHead(sProfile, desktopExecLine(exec)) + "Comment=" + desktopStringValue(kAppName) + "\n" +
         std::string(kProfileMarker) + "=" + desktopStringValue(sProfile) + "\n";
}

TFileResult createProfileShortcut(const std::string& sTarget, const std::string& sProfile,
                                  const std::vector<std::string>& slArgs, TShortcutLocation aLocation) {
  const std::string folder = shortcutFolder(aLocation);
  if (folder.empty()) return failure("No folder for launchers");
  // Arguments are checked one by one so that the message names the bad one, escaped because it is
  // not valid UTF-8.
  for (const std::string& part : slArgs)
    if (!isValidUtf8(part)) return failure("\"" + escapeForLog(part) + "\" cannot be written into a launcher");
  if (!isValidUtf8(sTarget) || !isValidUtf8(sProfile) || !fitsFileName(sProfile))
    return failure("\"" + escapeForLog(sProfile) + "\" cannot be written into a launcher");
  return writeOwnDesktopEntry(joinPath(folder, shortcutFileName(sProfile)), kProfileMarker,
                              profileShortcutText(sTarget, sProfile, slArgs),
                              aLocation == slDesktop ? kDesktopLauncherMode : kMenuEntryMode);
}

void deleteProfileShortcut(const std::string& sProfile, TShortcutLocation aLocation) {
  // This test carries both guards, the name check and the marker check; without it, whatever file
  // lies at the path would be removed.
  if (!profileShortcutExists(sProfile, aLocation)) return;
  removeFileIfExists(shortcutPath(sProfile, aLocation));
}

bool profileShortcutExists(const std::string& sProfile, TShortcutLocation aLocation) {
  // The name is checked first, so no path is built or opened for one containing "/".
  return fitsFileName(sProfile) && isDesktopEntryMarked(shortcutPath(sProfile, aLocation), kProfileMarker);
}

}  // namespace vorsa
