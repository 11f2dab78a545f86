/*
 * Brings paths into one textual form, tests containment on that form, expands variables and asks
 * the disk two simple questions about folders. The text functions work on bytes alone: links are
 * not resolved and ".." is kept as an ordinary part. Containment goes through normalizePath first
 * unless both paths are already normal, while expandPathVariables returns its result without
 * normalising it.
 */
#include "run/_functions_paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "common/_functions_string_utils.h"

namespace vorsa {

namespace {

// Already in the form normalizePath gives: planning and the copy threads ask
// this for every item, and their paths are built normal.
bool isNormalPath(std::string_view s) {
  if (s.empty()) return true;
  if (isBlank(s.front()) || isBlank(s.back())) return false;
  if (s == "/") return true;
  if (s.back() == '/') return false;
  const bool bAbsolute = s.front() == '/';
  size_t start = bAbsolute ? 1 : 0;
  bool bFirst = true;
  for (;;) {
    const size_t pos = s.find('/', start);
    const std::string_view part = s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
    if (part.empty()) return false;  // "//"
    // A leading "." is normal only in a relative path: "./a" passes, "a/./b" and "/./a" do not.
    if (part == "." && (bAbsolute || !bFirst)) return false;
    if (pos == std::string_view::npos) return true;
    bFirst = false;
    start = pos + 1;
  }
}

}  // namespace

std::string normalizePath(std::string_view sPath) {
  if (isNormalPath(sPath)) return std::string(sPath);
  const std::string s = trim(sPath);
  if (s.empty()) return s;
  const bool bAbsolute = s.front() == '/';
  // The parts are views into s, so s must stay alive and unchanged until they are joined.
  std::vector<std::string_view> parts;
  std::string_view rest(s);
  while (!rest.empty()) {
    const size_t pos = rest.find('/');
    const std::string_view part = rest.substr(0, pos);
    // Empty parts come from "//"; "." parts are dropped except a leading one
    // of a relative path ("./a" stays as written).
    if (!part.empty() && !(part == "." && (bAbsolute || !parts.empty()))) parts.push_back(part);
    if (pos == std::string_view::npos) break;
    rest.remove_prefix(pos + 1);
  }
  // " //a/./b/ " gives "/a/b"; "//" has no parts left and gives "/".
  std::string r = bAbsolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) r += '/';
    r += parts[i];
  }
  return r;
}

std::string withLongPathPrefix(std::string_view sPath) { return std::string(sPath); }
std::string withoutLongPathPrefix(std::string_view sPath) { return std::string(sPath); }

std::string lastPathComponent(std::string_view sPath) {
  const std::string s = normalizePath(sPath);
  if (s.empty()) return s;
  if (s == "/") return "root";
  const size_t pos = s.rfind('/');
  return pos == std::string::npos ? s : s.substr(pos + 1);
}

// False also when the folder cannot be opened, so false does not prove that it has entries.
bool isDirectoryEmpty(const std::string& sFolder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(sFolder.c_str()), &::closedir);
  if (!dir) return false;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") return false;
  }
  return true;
}

// Both paths must already be normal. A folder counts as inside itself; an empty path is never
// inside and contains nothing.
bool isInsideNormalFolder(std::string_view p, std::string_view f) {
  if (p.empty() || f.empty()) return false;
  if (p == f) return true;
  // "/" already ends in the separator, so the test below would look for a second one and reject
  // "/a".
  if (f == "/") return p.front() == '/';
  // The separator check keeps siblings apart: "/a/bc" starts with "/a/b" but has "c" at index 4.
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

bool isInsideFolder(std::string_view sPath, std::string_view sFolder) {
  if (isNormalPath(sPath) && isNormalPath(sFolder)) return isInsideNormalFolder(sPath, sFolder);
  const std::string p = normalizePath(sPath), f = normalizePath(sFolder);
  return isInsideNormalFolder(p, f);
}

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// An empty HOME counts as unset and falls through to the user database; the result is empty if
// both fail.
std::string homeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

// Replaces a leading "~", "${NAME}", "$NAME" and "%NAME%"; whatever is malformed or not set stays
// as written.
std::string expandPathVariables(std::string_view sPath) {
  std::string r;
  size_t i = 0;
  if (sPath == "~" || startsWith(sPath, "~/")) {
    const std::string home = homeFolder();
    if (!home.empty()) {
      r = home;
      // Only the "~" is skipped, so the slash after it is kept.
      i = 1;
    }
  }
  // Values are inserted as they are and never scanned again.
  auto lookup = [](std::string_view name, const char** value) {
    *value = std::getenv(std::string(name).c_str());
    // A variable set to an empty value counts as found and its reference vanishes.
    return *value != nullptr;
  };
  while (i < sPath.size()) {
    const char c = sPath[i];
    const char* value = nullptr;
    if (c == '$' && i + 1 < sPath.size() && sPath[i + 1] == '{') {
      const size_t end = sPath.find('}', i + 2);
      // Requires at least one character in the braces, which name.front() below relies on.
      if (end != std::string_view::npos && end > i + 2) {
        const std::string_view name = sPath.substr(i + 2, end - i - 2);
        bool bValid = isNameStart(name.front());
        for (char n : name) bValid = bValid && isNameChar(n);
        if (bValid && lookup(name, &value)) {
          r += value;
          i = end + 1;
          continue;
        }
      }
    } else if (c == '$' && i + 1 < sPath.size() && isNameStart(sPath[i + 1])) {
      size_t end = i + 1;
      while (end < sPath.size() && isNameChar(sPath[end])) ++end;
      if (lookup(sPath.substr(i + 1, end - i - 1), &value)) {
        r += value;
        i = end;
        continue;
      }
    } else if (c == '%' && i + 1 < sPath.size() && isNameStart(sPath[i + 1])) {
      size_t end = i + 1;
      while (end < sPath.size() && isNameChar(sPath[end])) ++end;
      if (end < sPath.size() && sPath[end] == '%' && lookup(sPath.substr(i + 1, end - i - 1), &value)) {
        r += value;
        i = end + 1;
        continue;
      }
    }
    // Only one character is copied after a failed match: in "%A%B%" with A unset, "%B%" is still
    // tried.
    r += c;
    ++i;
  }
  return r;
}

// Empty stays empty, since adding a slash would turn it into the root.
std::string withSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string withoutSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// lstat does not follow links, so a link to a folder gives false, as does a failed call.
bool isRealFolder(const std::string& sPath) {
  struct stat st {};
  return ::lstat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vorsa
