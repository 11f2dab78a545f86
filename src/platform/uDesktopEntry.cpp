/*
 * Builds and reads the text of desktop entries and guards the files that hold it. An Exec argument
 * passes two levels: desktopExecArgument first quotes it for Exec, then escapes the result as a
 * string value, and parseDesktopExec undoes the two in reverse order. writeOwnDesktopEntry
 * replaces an existing file only when a marker key shows that this program wrote it.
 */
#include "platform/uDesktopEntry.h"

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"

namespace vorsa {

namespace {
// String-value level: the backslash and control characters are escaped.
std::string escapeStringLevel(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}
}  // namespace

// The order of the levels matters: a$b becomes "a\$b" and then "a\\$b" in the file, and a single
// backslash in sArg ends up as four.
std::string desktopExecArgument(std::string_view sArg) {
  // Exec level: inside double quotes, " ` $ and \ take a backslash; a literal
  // "%" is doubled so it is not read as a field code.
  std::string exec = "\"";
  for (char c : sArg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  exec += '"';
  return escapeStringLevel(exec);
}

std::string desktopExecLine(const std::vector<std::string>& slArgs) {
  std::string line;
  for (const std::string& a : slArgs) {
    if (!line.empty()) line += ' ';
    line += desktopExecArgument(a);
  }
  return line;
}

std::string desktopStringValue(std::string_view sText) {
  std::string out = escapeStringLevel(sText);
  // Done after the escaping, or the backslash of \s would itself be doubled. Replacing one blank
  // is enough: the value then no longer starts with a blank, so those behind it are kept.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::vector<std::string> parseDesktopExec(std::string_view sValue) {
  std::string unescaped;
  for (size_t i = 0; i < sValue.size(); ++i) {
    if (sValue[i] != '\\' || i + 1 >= sValue.size()) {
      unescaped += sValue[i];
      continue;
    }
    switch (sValue[++i]) {
      case 's': unescaped += ' '; break;
      case 'n': unescaped += '\n'; break;
      case 't': unescaped += '\t'; break;
      case 'r': unescaped += '\r'; break;
      case '\\': unescaped += '\\'; break;
      // An unknown escape keeps its backslash, so that the quoting pass below still sees it, as in
      // \$.
      default: unescaped += '\\'; unescaped += sValue[i];
    }
  }
  std::vector<std::string> args;
  std::string cur;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) cur += unescaped[++i];
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == ' ') {
      if (inArg) args.push_back(cur);
      cur.clear();
      inArg = false;
    } else {
      // inArg is kept apart from cur so that "" yields an empty argument instead of none.
      inArg = true;
      if (c == '"') quoted = true;
      else cur += c;
    }
    if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;  // "%%" is one "%"
  }
  if (inArg) args.push_back(cur);
  return args;
}

bool isDesktopEntryMarked(const std::string& sPath, std::string_view sMarkerKey) {
  if (!fileExists(sPath)) return false;
  return TIniFile(sPath).valueExists("Desktop Entry", sMarkerKey);
}

// sExec is inserted as it is, so it must already be escaped, as desktopExecLine returns it; sName
// is escaped here.
std::string desktopEntryHead(const std::string& sName, const std::string& sExec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + desktopStringValue(sName) + "\n"
         "Exec=" + sExec + "\n"
         "Icon=" + kExecutableName + "\n"
         "Terminal=false\n"
         "Categories=Utility;Archiving;\n";
}

TFileResult writeOwnDesktopEntry(const std::string& sPath, std::string_view sMarkerKey, const std::string& sText,
                                 unsigned iMode) {
  // sText must hold sMarkerKey itself: nothing here adds it, and the next call would refuse the
  // file. A link is refused too, even a dangling one, since pathExists sees it and
  // isDesktopEntryMarked accepts no link.
  if (pathExists(sPath) && !isDesktopEntryMarked(sPath, sMarkerKey)) {
    TFileResult r;
    r.bOk = false;
    r.sError = "\"" + escapeForLog(sPath) + "\" exists and was not written by " + kAppName + "; it is left as it is";
    return r;
  }
  if (const std::optional<std::string> now = readWholeFile(sPath); now && *now == sText) return {};
  if (TFileResult dir = ensureDirectory(parentPath(sPath), 0755); !dir) return dir;
  return writeFileAtomic(sPath, sText, iMode);
}

}  // namespace vorsa
