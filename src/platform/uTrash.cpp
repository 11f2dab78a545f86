/*
 * Moves entries into a trash folder on their own device or deletes them for good, reporting a
 * failure as a TFileResult with the errno value and the path concerned. moveToTrash lets findTrash
 * choose the place, reserves a free name by creating its info file, then renames the item into
 * files/, so the item's data is never copied. removeTree opens the parent folder and passes the
 * last path component to removeTreeAt, which works down through directory descriptors. Nothing is
 * kept in memory between calls.
 */
#include "platform/uTrash.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/uFd.h"
#include "platform/uMounts.h"

namespace vorsa {

namespace {

// The error number comes in as a parameter because building the message can itself change errno;
// it is also kept in iErrno so that callers can test it.
TFileResult failure(const std::string& sWhat, const std::string& sPath, int iErr) {
  TFileResult r;
  r.bOk = false;
  r.iErrno = iErr;
  r.sError = sWhat + " \"" + sPath + "\": " + std::strerror(iErr);
  return r;
}

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A folder we own, made 0700 when missing; a link or someone else's folder
// is refused.
bool ensurePrivateFolder(const std::string& sPath) {
  if (::mkdir(sPath.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // An EEXIST from mkdir says nothing about what is there, so type and owner are checked here for
  // new and existing entries alike. lstat reports a link as a link, which then fails S_ISDIR.
  if (::lstat(sPath.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool ensureTrashLayout(const std::string& sTrash) {
  return ensurePrivateFolder(sTrash) && ensurePrivateFolder(sTrash + "/files") && ensurePrivateFolder(sTrash + "/info");
}

bool deviceOf(const std::string& sPath, dev_t& aDev) {
  struct stat st {};
  if (::lstat(sPath.c_str(), &st) != 0) return false;
  aDev = st.st_dev;
  return true;
}

// Works on bytes, not characters: a two-byte UTF-8 letter C3 A9 becomes "%C3%A9". The unsigned
// loop variable keeps bytes from 0x80 up as valid indexes into kHex after the shift.
std::string percentEncode(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : s) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      r += char(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

std::string deletionDate() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
}

struct TTrashPlace {
  std::string sFolder;   // the trash folder holding files/ and info/
  std::string sTopDir;   // "" for the home trash: Path= is then absolute
};

// The trash on the item's own device, or false.
bool findTrash(const std::string& sPath, dev_t aItemDev, TTrashPlace& aOut) {
  const std::string home = homeTrashFolder();
  dev_t dev{};
  if (!home.empty()) {
    // The data folder may be missing on a fresh account.
    std::string parent = home.substr(0, home.rfind('/'));
    // homeTrashFolder ends in "/Trash", so the cut leaves the data folder. ensurePrivateFolder
    // makes one level only and would fail without it.
    ensureDirectory(parent, 0700);
    // The device must match because the item is moved by a rename, which cannot cross file
    // systems.
    if (ensureTrashLayout(home) && deviceOf(home, dev) && dev == aItemDev) {
      aOut = {home, ""};
      return true;
    }
  }
  std::string top = withoutTrailingSlash(mountPointOf(sPath));
  if (top.empty()) return false;
  const std::string uid = std::to_string(::geteuid());
  // $topdir/.Trash: only when it is a real sticky folder (the trash standard's guard
  // against a user planting a link there).
  struct stat st {};
  // A root mount point is replaced by an empty text, giving "/.Trash" and not "//.Trash".
  const std::string shared = (top == "/" ? "" : top) + "/.Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string mine = shared + "/" + uid;
    if (ensureTrashLayout(mine) && deviceOf(mine, dev) && dev == aItemDev) {
      aOut = {mine, top};
      return true;
    }
  }
  const std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
  if (ensureTrashLayout(own) && deviceOf(own, dev) && dev == aItemDev) {
    aOut = {own, top};
    return true;
  }
  return false;
}

TFileResult removeTreeAt(int iParentFd, const char* sName, const std::string& sShown) {
  struct stat st {};
  if (::fstatat(iParentFd, sName, &st, AT_SYMLINK_NOFOLLOW) != 0) return failure("stat", sShown, errno);
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(iParentFd, sName, 0) != 0) return failure("unlink", sShown, errno);
    return {};
  }
  // If the folder is swapped for a link after the fstatat, O_NOFOLLOW makes this open fail instead
  // of walking the link's target.
  TFd dirFd(::openat(iParentFd, sName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dirFd) return failure("open", sShown, errno);
  // fdopendir takes over the descriptor it gets and closedir closes it, so it is given a
  // duplicate; dirFd stays open for the calls on the children.
  const int dupFd = ::dup(dirFd.get());
  if (dupFd < 0) return failure("dup", sShown, errno);
  DIR* dir = ::fdopendir(dupFd);
  if (!dir) {
    const int err = errno;
    ::close(dupFd);
    return failure("opendir", sShown, err);
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, and only errno tells them apart. All
  // names are collected first so that no entry is deleted while the folder is still being read.
  errno = 0;
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  const int readErr = errno;
  ::closedir(dir);
  if (readErr != 0) return failure("readdir", sShown, readErr);
  for (const std::string& n : names) {
    TFileResult r = removeTreeAt(dirFd.get(), n.c_str(), sShown + "/" + n);
    if (!r) return r;
  }
  dirFd.reset();
  if (::unlinkat(iParentFd, sName, AT_REMOVEDIR) != 0) return failure("rmdir", sShown, errno);
  return {};
}

}  // namespace

std::string homeTrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return withoutTrailingSlash(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return withoutTrailingSlash(home) + "/.local/share/Trash";
  return {};
}

TFileResult moveToTrash(const std::string& sPathIn) {
  // A trailing slash would make lstat and rename resolve a link to its target, so it goes first. A
  // lone "/" survives the stripping and is refused below.
  const std::string path = withoutTrailingSlash(sPathIn);
  if (path.empty() || path[0] != '/' || path == "/") return failure("trash", sPathIn, EINVAL);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return failure("trash", path, errno);
  TTrashPlace place;
  if (!findTrash(path, st.st_dev, place)) return failure("trash (no trash on this file system)", path, EXDEV);

  // Refuse to trash the trash or anything holding it.
  if (place.sFolder == path || place.sFolder.rfind(path + "/", 0) == 0) return failure("trash", path, EINVAL);

  std::string infoPath;
  if (place.sTopDir.empty()) {
    infoPath = path;
  } else {
    const std::string prefix = place.sTopDir == "/" ? "/" : place.sTopDir + "/";
    // With the top folder "/mnt/disk", the item "/mnt/disk/docs/a b" is recorded as "docs/a%20b";
    // in the home trash the path stays absolute.
    infoPath = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
  }
  const std::string info = "[Trash Info]\nPath=" + percentEncode(infoPath) + "\nDeletionDate=" + deletionDate() + "\n";
  const std::string base = path.substr(path.rfind('/') + 1);

  for (int i = 1; i < 10000; ++i) {
    const std::string name = i == 1 ? base : base + "." + std::to_string(i);
    const std::string infoFile = place.sFolder + "/info/" + name + ".trashinfo";
    // O_EXCL makes the creation of the info file the claim on the name, so two programs trashing
    // "a.txt" together end up with "a.txt" and "a.txt.2".
    TFd fd(::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return failure("trash info", infoFile, errno);
    }
    const ssize_t n = ::write(fd.get(), info.data(), info.size());
    const int closeErr = fd.close();
    if (n != ssize_t(info.size()) || closeErr != 0) {
      const int err = n < 0 ? errno : (closeErr ? closeErr : EIO);
      ::unlink(infoFile.c_str());
      return failure("trash info", infoFile, err);
    }
    const std::string target = place.sFolder + "/files/" + name;
    // RENAME_NOREPLACE fails with EEXIST where a plain rename would overwrite an item trashed
    // earlier. After any failure the info file is removed, so none is left without its item.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int err = errno;
    ::unlink(infoFile.c_str());
    if (err == EEXIST) continue;  // a stray entry without info file: next name
    return failure("trash", path, err);
  }
  return failure("trash", path, EEXIST);
}

TFileResult removeTree(const std::string& sPathIn) {
  const std::string path = withoutTrailingSlash(sPathIn);
  if (path.empty() || path[0] != '/' || path == "/") return failure("remove", sPathIn, EINVAL);
  // For "/a" the last slash is at 0, and the minimum of 1 keeps "/" as the parent; "/a/b" gives
  // "/a".
  const std::string parent = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  const std::string name = path.substr(path.rfind('/') + 1);
  TFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd) return failure("open", parent, errno);
  return removeTreeAt(parentFd.get(), name.c_str(), path);
}

}  // namespace vorsa
