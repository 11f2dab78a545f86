/*
 * Builds the file name of an archive and looks after a temporary placeholder file. A raw name from
 * archiveBaseName can still hold characters such as "/" or ":", so it has to pass through
 * cleanArchiveName before it serves as a file name. The placeholder's path lives in the settings
 * key "archivetmpfile", the one link between createArchiveTempFile and cleanUpArchiveTempFile;
 * creating starts with a clean-up, because the key has room for one path.
 */
#include "copy/uArchiveName.h"

#include <QDir>
#include <QRandomGenerator>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "profiles/uGlobalSettings.h"
#include "run/_functions_paths.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {

// Both prefixes serve to make the placeholder and to recognise it for deletion, so after a change
// here a placeholder made under the old prefix is no longer removed.
constexpr std::string_view kPlaceholderPrefix = "~vsB_tmpfile_";
constexpr std::string_view kPrivateFolderPrefix = "vorsa-";

// Longest first, so "%dddd%" is never taken for "%d%" and more.
constexpr std::array<std::string_view, 16> kDateTimePatterns = {
    "dddd", "ddd", "dd", "d", "mmmm", "mmm", "mm", "m", "yyyy", "yy", "hh", "nn", "ss", "h", "n", "aHTML"};

// A truncated host name may come back without a terminator, hence the extra byte that is forced to
// zero. A failed call gives an empty name.
std::string computerName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf) != 0) return {};
  buf[HOST_NAME_MAX] = '\0';
  return leftChars(buf, 16);
}

std::string userName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* s = std::getenv("USER")) return s;
  return {};
}

std::string withPercents(std::string_view s) { return "%" + std::string(s) + "%"; }

}  // namespace

std::string archiveExtension(std::string_view sArchiveType) {
  return toLowerAscii(trim(sArchiveType)) == "7z" ? "7z" : "zip";
}

std::string archiveBaseName(TArchiveNameType aType, std::string_view sMask, std::string_view sSourceDir,
                            std::string_view sProfileName, std::string_view sExt, const TArchiveNameContext& ctx) {
  const int64_t aNow = ctx.aNow != 0 ? ctx.aNow : localUnixNow();
  const std::string sDotExt = "." + std::string(sExt);
  const std::string sBySource = lastPathComponent(normalizePath(sSourceDir)) + sDotExt;
  std::string sName;
  switch (aType) {
    case anDateTime: sName = formatDateTime(aNow) + sDotExt; break;
    case anCustomMask:
      if (sMask.empty()) {
        sName = sBySource;
      } else {
        sName = std::string(sMask);
        // These patterns are replaced before the computer and user names go in, so a name that
        // happens to contain "%d%" keeps it.
        for (std::string_view p : kDateTimePatterns)
          sName = replaceAll(std::move(sName), withPercents(p), formatDateTimePattern(p, aNow));
        sName += sDotExt;
      }
      sName = replaceAll(std::move(sName), "%computername%",
                         ctx.sComputerName.empty() ? computerName() : leftChars(ctx.sComputerName, 16));
      sName = replaceAll(std::move(sName), "%username%", ctx.sUserName.empty() ? userName() : ctx.sUserName);
      sName = replaceAll(std::move(sName), "%date%", formatShortDate(aNow));
      sName = replaceAll(std::move(sName), "%time%", formatLongTime(aNow));
      break;
    case anSourceName:
    default: sName = sBySource; break;
  }
  if (sName.empty()) sName = sBySource;
  // Only the extension is left, for example from a mask of two blanks: "  .zip" trims to ".zip",
  // and the profile "Daily" then gives "Daily.zip".
  if (trim(sName) == sDotExt) sName = trim(sProfileName) + sDotExt;
  const size_t iFirst = sName.find_first_not_of(' ');
  return iFirst == std::string::npos ? std::string() : sName.substr(iFirst);
}

std::string cleanArchiveName(std::string_view sName) {
  std::string s(sName);
  for (char& c : s)
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '\0':
        c = '-';
        break;
      default: break;
    }
  static const std::array<std::string_view, 23> kDeviceNames = {
      "AUX",  "CLOCK$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "CON",
      "LPT1", "LPT2",   "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "NUL",  "PRN"};
  // The device names are cut out wherever they occur, not just as a whole name: "CONFIG.zip"
  // becomes "FIG.zip".
  for (std::string_view d : kDeviceNames) s = replaceAll(std::move(s), d, "");
  s = trim(s);
  // Tested last because the removal above can lay dots bare: "NUL.." is ".." by now, which would
  // name the parent folder.
  if (s == "." || s == "..") return {};
  return s;
}

std::string createArchiveTempFile(std::string_view sExtWithDot) {
  cleanUpArchiveTempFile();
  // mkdtemp writes the random letters into this very string, so afterwards sTemplate is the path
  // of the real folder.
  std::string sTemplate = QDir::tempPath().toStdString() + "/" + std::string(kPrivateFolderPrefix) + "XXXXXX";
  if (::mkdtemp(sTemplate.data()) == nullptr) return {};  // mkdtemp makes it 0700
  const std::string sPath = joinPath(sTemplate, std::string(kPlaceholderPrefix) +
                                                    std::to_string(QRandomGenerator::system()->bounded(5000)) +
                                                    std::string(sExtWithDot));
  TFd fd(::open(sPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    ::rmdir(sTemplate.c_str());
    return {};
  }
  fd.reset();
  // The path must be on record before it is handed out, since the clean-up finds the placeholder
  // by this key alone. If storing fails, file and folder go at once, the file first because rmdir
  // takes only an empty folder.
  const TFileResult r = changeSettingsFile([&](TIniFile& ini) { ini.writeString("settings", "archivetmpfile", sPath); });
  if (!r) {
    ::unlink(sPath.c_str());
    ::rmdir(sTemplate.c_str());
    return {};
  }
  return sPath;
}

void cleanUpArchiveTempFile() {
  std::string sPath;
  // Reading and dropping the key happen in one settings change, ahead of the deletion, so a
  // recorded path gets a single attempt.
  changeSettingsFile([&](TIniFile& ini) {
    sPath = ini.readString("settings", "archivetmpfile");
    if (ini.valueExists("settings", "archivetmpfile")) ini.deleteKey("settings", "archivetmpfile");
  });
  if (sPath.empty()) return;
  // The key comes from a file the user can edit: delete only what we made.
  if (!startsWith(fileNameOf(sPath), kPlaceholderPrefix)) return;
  // lstat looks at a link itself, so a symbolic link fails the regular-file test and stays, as
  // does a file of another user.
  struct stat st {};
  if (::lstat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(sPath.c_str());
  // The folder is tried even when the file was already gone.
  const std::string sFolder = parentPath(sPath);
  if (startsWith(fileNameOf(sFolder), kPrivateFolderPrefix) && ::lstat(sFolder.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
    ::rmdir(sFolder.c_str());  // only when empty
}

}  // namespace vorsa
