/*
 * Turns the start at login on and off by creating or deleting one desktop entry, and reads the
 * state back from that same file. Nothing is cached between calls: each one derives the path anew
 * from the environment, so a change the desktop's own settings make to the file shows at the next
 * isStartWithSystem.
 */
#include "platform/uAutostart.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/_functions_string_utils.h"
#include "common/uIniFile.h"

namespace vorsa {

namespace {

constexpr std::string_view kEntryName = "vorsa-backup.desktop";
constexpr unsigned kDesktopFileMode = 0644;

// An empty HOME counts as unset and the password database is asked instead; an empty result means
// that neither had a folder.
std::string homeDirectory() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

std::string xdgConfigHome() {
  // A relative value is invalid by the base directory rules and is ignored.
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') return c;
  return joinPath(homeDirectory(), ".config");
}

std::string autostartFilePath() { return joinPath(joinPath(xdgConfigHome(), "autostart"), kEntryName); }

TFileResult setStartWithSystem(bool bOn, const std::string& sExecutablePath) {
  const std::string path = autostartFilePath();
  // Handled before the program path is checked, so switching off works even with an empty or
  // invalid sExecutablePath.
  if (!bOn) return removeFileIfExists(path);
  TFileResult r;
  if (sExecutablePath.empty() || !isValidUtf8(sExecutablePath)) {
    r.bOk = false;
    r.sError = "Could not create the autostart entry " + path + ": the program path \"" +
               escapeForLog(sExecutablePath) + "\" cannot be written into a desktop entry";
    return r;
  }
  if (TFileResult dir = ensureDirectory(parentPath(path)); !dir) return dir;
  const std::string text = "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Vorsa Backup\n"
                           "Exec=" + desktopExecArgument(sExecutablePath) + "\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n";
  return writeFileAtomic(path, text, kDesktopFileMode);
}

bool isStartWithSystem() {
  const std::string path = autostartFilePath();
  if (!fileExists(path)) return false;
  TIniFile entry(path);
  if (sameTextNoCase(trim(entry.readString("Desktop Entry", "Hidden")), "true")) return false;
  // The default "true" lets an entry without this key count as enabled; only an explicit "false"
  // disables it.
  if (sameTextNoCase(trim(entry.readString("Desktop Entry", "X-GNOME-Autostart-enabled", "true")), "false")) return false;
  return true;
}

}  // namespace vorsa
