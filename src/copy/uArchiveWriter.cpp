#include "copy/uArchiveWriter.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "common/_functions_string_utils.h"
#include "common/uTemporaryNames.h"
#include "copy/uArchiveName.h"
#include "copy/uArchiveTexts.h"
#include "copy/uFastFileCopy.h"
#include "platform/uSevenZip.h"
#include "logging/_functions_log.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "run/_functions_paths.h"

namespace vorsa {

namespace {

std::mutex gFaultLock;
std::function<bool(int)> gSplitFault;

constexpr size_t kMaxArgBytes = 512 * 1024;  // odd names per 7z call, well below ARG_MAX
constexpr size_t kSplitBlock = 1024 * 1024;

// Removes a build folder below iParentFd: only the plain files 7z and the
// splitter put there, then the folder. Never follows a link.
void removeBuildFolderAt(int iParentFd, const char* sName) {
  TFd dirFd(::openat(iParentFd, sName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dirFd) return;
  if (DIR* d = ::fdopendir(dirFd.get())) {
    dirFd.release();  // owned by d now
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ::unlinkat(fd, e->d_name, 0);
    ::closedir(d);
  }
  ::unlinkat(iParentFd, sName, AT_REMOVEDIR);
}

// Build folders of a run that was killed while 7z wrote (its partial archive
// inside): ours and real folders only. One run at a time, so any such folder
// found when a build starts is stale.
void removeStaleBuildFolders(const std::string& sDest) {
  TFd parent(::open(sDest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  std::vector<std::string> slStale;
  if (DIR* d = ::fdopendir(::dup(parent.get()))) {
    while (dirent* e = ::readdir(d)) {
      const std::string_view n = e->d_name;
      if (!isArchiveBuildFolderName(n)) continue;
      struct stat st {};
      if (::fstatat(parent.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
          st.st_uid == ::geteuid())
        slStale.emplace_back(n);
    }
    ::closedir(d);
  }
  for (const std::string& n : slStale) removeBuildFolderAt(parent.get(), n.c_str());
}

// Earlier outputs under the archive's name that the new one makes stale, so
// that nothing old looks current beside it: the whole archive once parts are
// written, parts and their join script once the archive is whole again, and
// parts the new split did not write. Plain files only.
void removeStaleOutputs(const std::string& sDest, const std::string& sName, const std::vector<std::string>& slKeep) {
  TFd parent(::open(sDest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  const std::string sPart = sName + ".part";
  std::vector<std::string> slStale;
  if (DIR* d = ::fdopendir(::dup(parent.get()))) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      const bool bPart = n.size() > sPart.size() && startsWith(n, sPart) &&
                         std::all_of(n.begin() + std::ptrdiff_t(sPart.size()), n.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!bPart && n != sName && n != sName + ".sh") continue;
      if (std::find(slKeep.begin(), slKeep.end(), n) != slKeep.end()) continue;
      struct stat st {};
      if (::fstatat(parent.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) slStale.push_back(n);
    }
    ::closedir(d);
  }
  for (const std::string& n : slStale) ::unlinkat(parent.get(), n.c_str(), 0);
}

// A private folder beside the archive: 7z writes the new archive (and its own
// temporary file) there, so the old archive is never touched until the rename.
class TBuildFolder {
public:
  explicit TBuildFolder(const std::string& sParent) : FsParent(sParent) {
    std::string s = joinPath(sParent, std::string(kArchiveBuildFolderPrefix) + "XXXXXX");
    if (::mkdtemp(s.data())) FsPath = s;
    else FiErrno = errno;
  }
  TBuildFolder(const TBuildFolder&) = delete;
  TBuildFolder& operator=(const TBuildFolder&) = delete;
  ~TBuildFolder() {
    if (FsPath.empty()) return;
    TFd parent(::open(FsParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent) removeBuildFolderAt(parent.get(), fileNameOf(FsPath).c_str());
  }
  const std::string& path() const { return FsPath; }
  int error() const { return FiErrno; }

private:
  std::string FsParent;
  std::string FsPath;
  int FiErrno = 0;
};

struct TItem {
  const TFileEntry_CopyProcess* pAction = nullptr;
  std::string sRel;
  int64_t iSize = 0;
  bool bFile = true;
  bool bFailed = false;
};

// The list file trims blanks and splits at line ends, and 7z reads it as
// UTF-8: such names go as arguments after "--" instead.
bool needsArgument(const std::string& s) {
  if (!isValidUtf8(s)) return true;
  if (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t') return true;
  return std::any_of(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; });
}

std::string zipMethodName(const std::string& sMethod) {
  if (sMethod == "cmCopy") return "Copy";
  if (sMethod == "cmDeflate64") return "Deflate64";
  if (sMethod == "cmBZip2") return "BZip2";
  if (sMethod == "cmLZMA") return "LZMA";
  if (sMethod == "cmLZMA2") return "LZMA";  // zip has no LZMA2: its nearest kin
  if (sMethod == "cmPPMd") return "PPMd";
  return "Deflate";
}

std::string onOff(bool b) { return b ? "on" : "off"; }

std::string shellQuote(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

// The dictionary size as stored, held to what 7z accepts for the method:
// outside it 7z refuses the whole archive with "invalid argument".
std::optional<std::string> dictionarySwitch(const std::string& sMethod, int64_t iDictKiB, bool b7z) {
  if (iDictKiB <= 0) return std::nullopt;
  if (sMethod == "LZMA" || sMethod == "LZMA2" || sMethod == "BZip2")
    return "-md=" + std::to_string(std::clamp<int64_t>(iDictKiB, 4, 1536 * 1024)) + "k";
  if (sMethod == "PPMd")
    return "-mmem=" + std::to_string(b7z ? std::clamp<int64_t>(iDictKiB, 64, 2048 * 1024)
                                         : std::clamp<int64_t>(iDictKiB, 1024, 256 * 1024)) + "k";
  return std::nullopt;
}

// The 7z switches for the profile's archive keys, each key only for the type
// it belongs to: the compression method, its passes and the encryption method
// are zip's; 7z keeps its own method (LZMA2) with the stored dictionary size
// and takes the header and time switches. bPassword: "-p" (the value follows
// on standard input).
std::vector<std::string> methodSwitches(const TProfileSettings& s, bool b7z, bool bPassword) {
  std::vector<std::string> sl;
  const std::string sMethod = b7z ? std::string("LZMA2") : zipMethodName(s.sArchiveCompressMethod);
  if (!b7z) sl.push_back("-mm=" + sMethod);
  sl.push_back("-mx=" + std::to_string(std::clamp(s.iArchiveCompressLevel, 0, 9)));
  if (s.iArchiveCompressThreads > 0) sl.push_back("-mmt=" + std::to_string(std::min(s.iArchiveCompressThreads, 10)));
  // Level 0 stores: a dictionary size would make 7z compress after all.
  if (s.iArchiveCompressLevel > 0)
    if (auto sw = dictionarySwitch(sMethod, s.iArchiveDirectorySize, b7z)) sl.push_back(*sw);
  if (b7z) {
    sl.push_back("-mhc=" + onOff(s.bArchiveCompressHeader));
    sl.push_back("-mtc=" + onOff(s.bArchiveSaveCreateTime));
    sl.push_back("-mtm=" + onOff(s.bArchiveLastModifyTime));
    sl.push_back("-mta=" + onOff(s.bArchiveLastAccessTime));
    if (bPassword) sl.push_back("-mhe=" + onOff(s.bArchiveEncryptFileHeader));
  } else {
    if (sMethod == "Deflate" || sMethod == "Deflate64" || sMethod == "BZip2") sl.push_back("-mpass=3");
    if (bPassword) {
      const std::string& e = s.sArchiveEncryptionMethod;
      sl.push_back(e == "emAES128" ? "-mem=AES128" : e == "emAES192" ? "-mem=AES192" : e == "emZipCrypto" ? "-mem=ZipCrypto" : "-mem=AES256");
    }
  }
  if (bPassword) sl.push_back("-p");
  return sl;
}

// Whether the archive gets the password: 7z always when one is set (AES-256),
// zip when an encryption method is chosen.
bool usesPassword(const TProfileSettings& s, bool b7z) {
  if (s.sArchivePassword.empty()) return false;
  if (b7z) return true;
  const std::string& e = s.sArchiveEncryptionMethod;
  return e == "emAES128" || e == "emAES192" || e == "emAES256" || e == "emZipCrypto";
}

std::string errnoText(int e) { return std::strerror(e); }

// 7z's own words, one line, for the log.
std::string sevenZipMessage(const std::string& sErr) {
  std::string s;
  for (const std::string& l : splitString(sErr, '\n')) {
    const std::string t = trim(l);
    if (t.empty()) continue;
    if (!s.empty()) s += " ";
    s += t;
    if (s.size() > 600) break;
  }
  return logHtml(s.empty() ? std::string("?") : s);
}

bool fsyncFile(const std::string& sPath) {
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  return fd && ::fsync(fd.get()) == 0;
}

}  // namespace

void setSplitFaultForTest(std::function<bool(int)> fault) {
  std::lock_guard<std::mutex> g(gFaultLock);
  gSplitFault = std::move(fault);
}

TSplitResult splitArchive(const std::string& sArchive, const std::string& sFolder, const std::string& sName,
                          int64_t iVolumeBytes, const std::function<bool()>& isCancelled) {
  TSplitResult r;
  struct stat st {};
  if (sArchive.empty() || sFolder.empty() || iVolumeBytes <= 0 || ::stat(sArchive.c_str(), &st) != 0 ||
      st.st_size <= iVolumeBytes) {
    r.sError = "nothing to split";
    return r;
  }
  const int64_t iParts = (st.st_size + iVolumeBytes - 1) / iVolumeBytes;
  const int iDigits = int(std::to_string(iParts).size());  // parts sort by name too
  TFd in(::open(sArchive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!in) {
    r.sError = errnoText(errno);
    return r;
  }
  const std::string sWork = parentPath(sArchive);
  std::vector<std::string> slWork;  // parts in the private folder
  auto dropWork = [&] {
    for (const auto& p : slWork) ::unlink(p.c_str());
  };
  std::vector<char> aBuf(kSplitBlock);
  int64_t iOffset = 0;
  for (int64_t n = 1; n <= iParts; ++n) {
    std::string sNum = std::to_string(n);
    sNum.insert(0, size_t(std::max(0, iDigits - int(sNum.size()))), '0');
    const std::string sPartName = sName + ".part" + sNum;
    const std::string sPart = joinPath(sWork, sPartName);
    {
      std::lock_guard<std::mutex> g(gFaultLock);
      if (gSplitFault && !gSplitFault(int(n))) {
        r.sError = "write error (test)";
        // leave a broken part behind as a real failure would
        TFd bad(::open(sPart.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600));
        slWork.push_back(sPart);
        dropWork();
        return r;
      }
    }
    TFd out(::open(sPart.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out) {
      r.sError = errnoText(errno);
      dropWork();
      return r;
    }
    slWork.push_back(sPart);
    int64_t iLeft = std::min(iVolumeBytes, st.st_size - iOffset);
    while (iLeft > 0) {
      if (isCancelled && isCancelled()) {
        r.sError = "cancelled";
        dropWork();
        return r;
      }
      const ssize_t got = ::pread(in.get(), aBuf.data(), size_t(std::min<int64_t>(iLeft, int64_t(aBuf.size()))), iOffset);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        r.sError = got < 0 ? errnoText(errno) : "the archive ended early";
        dropWork();
        return r;
      }
      for (ssize_t w = 0; w < got;) {
        const ssize_t k = ::write(out.get(), aBuf.data() + w, size_t(got - w));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
          r.sError = errnoText(k < 0 ? errno : ENOSPC);
          dropWork();
          return r;
        }
        w += k;
      }
      iOffset += got;
      iLeft -= got;
    }
    if (::fsync(out.get()) != 0 || out.close() != 0) {
      r.sError = errnoText(errno);
      dropWork();
      return r;
    }
  }
  // All parts complete: move them in, then the script that joins them.
  std::vector<std::string> slMoved;
  std::string sScript = "#!/bin/sh\n# Joins the parts back into the archive.\ncd -- \"$(dirname -- \"$0\")\" || exit 1\ncat --";
  for (const auto& p : slWork) {
    const std::string sTarget = joinPath(sFolder, fileNameOf(p));
    const TFileResult mv = renamePath(p, sTarget);
    if (!mv) {
      r.sError = mv.sError;
      for (const auto& m : slMoved) ::unlink(m.c_str());
      dropWork();
      return r;
    }
    slMoved.push_back(sTarget);
    sScript += " " + shellQuote("./" + fileNameOf(p));
  }
  sScript += " > " + shellQuote("./" + sName + ".joining") + " && mv -f -- " + shellQuote("./" + sName + ".joining") +
             " " + shellQuote("./" + sName) + "\n";
  r.sJoinScript = joinPath(sFolder, sName + ".sh");
  const TFileResult w = writeFileAtomic(r.sJoinScript, sScript, 0755);
  if (!w) {
    r.sError = w.sError;
    for (const auto& m : slMoved) ::unlink(m.c_str());
    r.sJoinScript.clear();
    return r;
  }
  r.slParts = std::move(slMoved);
  r.bOk = true;
  return r;
}

TArchiveResult buildArchive(const TArchiveJob& job) {
  const TArchiveTexts& t = archiveTexts();
  const TProfileSettings& s = job.aSettings;
  TArchiveResult r;
  auto line = [&](const std::string& sText, TArchiveLineKind aKind) {
    if (job.onLine) job.onLine(sText, aKind, 0);
  };
  // iErrno: the code captured where the failure happened (0: the text says why).
  auto error = [&](const std::string& sText, int iErrno = 0) {
    if (job.onLine) job.onLine(sText, alError, iErrno);
    ++r.iErrors;
  };
  auto cancelled = [&] { return job.isCancelled && job.isCancelled(); };

  const std::string sExt = archiveExtension(s.sArchiveType);
  const bool b7z = sExt == "7z";
  const std::string sName = cleanArchiveName(
      job.sArchiveName.empty()
          ? archiveBaseName(s.aArchiveFileNameType, s.sArchiveFileNameMask, job.sSourceDir, job.sProfileName, sExt)
          : job.sArchiveName);
  const std::string sDest = normalizePath(job.sDestinationDir);
  if (sName.empty() || sDest.empty()) {
    error(tx(t.sCouldNotCreate) + ": " + tx(t.sNoArchiveName));
    return r;
  }
  r.sArchivePath = joinPath(sDest, sName);
  const std::string sProgram = findSevenZipProgram();
  if (sProgram.empty()) {
    error(tx(t.sProgramMissing));
    r.bCancelRun = true;
    return r;
  }
  // An archive meant to be encrypted is never written in clear because its password could not be read.
  if (s.sArchivePassword.empty() && s.bArchivePasswordUnreadable) {
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " (" + tx(t.sPasswordUnreadable) + ")");
    return r;
  }
  const bool bPassword = usesPassword(s, b7z);
  if (bPassword && s.sArchivePassword.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " (" + tx(t.sPasswordUnusable) + ")");
    return r;
  }
  if (bPassword && !b7z &&
      std::any_of(s.sArchivePassword.begin(), s.sArchivePassword.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
    // 7z refuses such a zip password with a bare "invalid argument".
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " (" + tx(t.sPasswordNotAscii) + ")");
    return r;
  }
  line(tx(t.sCreatingArchive) + ": " + logHtml(r.sArchivePath), alInformation);

  // What goes in: the planned copies below the source folder that can be read now.
  std::string sRoot = normalizePath(job.sSourceDir);
  if (sRoot != "/") sRoot += "/";
  std::vector<TItem> aItems;
  for (const TFileEntry_CopyProcess& a : job.aFiles) {
    if (a.FaFileAction != paCopy) continue;
    std::string sRel = startsWith(a.FsSourceDirItem, sRoot) ? a.FsSourceDirItem.substr(sRoot.size()) : std::string();
    while (!sRel.empty() && sRel.back() == '/') sRel.pop_back();
    if (sRel.empty()) continue;
    const std::string sPath = sRoot + sRel;
    struct stat st {};
    if (::lstat(sPath.c_str(), &st) != 0) {
      error(tx(t.sFileNotArchived) + ": " + logHtml(a.FsSourceDirItem), errno);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // 7z takes a named folder with all it holds: only an empty one goes in as
      // such; the others come in through their planned files.
      if (isDirectoryEmpty(sPath)) aItems.push_back({&a, sRel, 0, false});
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      aItems.push_back({&a, sRel, 0, true});  // stored as a link (-snl), never followed
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    TFd probe(::open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!probe) {
      error(tx(t.sFileNotArchived) + ": " + logHtml(a.FsSourceDirItem), errno);
      continue;
    }
    probe.reset();
    if (isFileInUse(sPath)) {
      error(substitute(tx(t.sFileInUse), {logHtml(a.FsSourceDirItem)}));
      continue;
    }
    aItems.push_back({&a, sRel, int64_t(st.st_size), true});
  }
  if (aItems.empty()) {
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath));
    return r;
  }

  removeStaleBuildFolders(sDest);
  TBuildFolder build(sDest);
  if (build.path().empty()) {
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath), build.error());
    return r;
  }
  const std::string sNewArchive = joinPath(build.path(), "archive." + sExt);
  QTemporaryDir listDir(QDir::tempPath() + "/vorsa-list-XXXXXX");  // private (0700), removed at the end
  if (!listDir.isValid()) {
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " (" + listDir.errorString().toStdString() + ")");
    return r;
  }
  const std::string sListFile = listDir.path().toStdString() + "/files.txt";

  // Batches: the list file and as many odd names as fit on the first command
  // line; any further odd names in calls that add to the same new archive.
  struct TBatch {
    std::vector<std::string> slArgs;
    int64_t iBytes = 0;
  };
  std::vector<TBatch> aBatches(1);
  std::string sList;
  size_t iArgBytes = 0;
  int64_t iTotalBytes = 0;
  for (const TItem& it : aItems) {
    iTotalBytes += it.iSize;
    if (!needsArgument(it.sRel)) {
      sList += it.sRel + "\n";
      aBatches.front().iBytes += it.iSize;
      continue;
    }
    if (iArgBytes + it.sRel.size() + 1 > kMaxArgBytes && !aBatches.back().slArgs.empty()) {
      aBatches.emplace_back();
      iArgBytes = 0;
    }
    aBatches.back().slArgs.push_back(it.sRel);
    aBatches.back().iBytes += it.iSize;
    iArgBytes += it.sRel.size() + 1;
  }
  if (!sList.empty()) {
    const TFileResult w = writeFileAtomic(sListFile, sList, 0600);
    if (!w) {
      error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " (" + logHtml(w.sError) + ")");
      return r;
    }
  }

  std::string sStdErr;
  int64_t iBytesBefore = 0;
  for (size_t b = 0; b < aBatches.size(); ++b) {
    const TBatch& batch = aBatches[b];
    if (b == 0 && sList.empty() && batch.slArgs.empty()) continue;
    TSevenZipCall call;
    call.sProgram = sProgram;
    call.sWorkDir = sRoot;
    call.slArgs = {"a", b7z ? "-t7z" : "-tzip", "-y", "-bso0", "-bse2", "-bsp1", "-snl", "-spd", "-r-", "-scsUTF-8"};
    for (auto& sw : methodSwitches(s, b7z, bPassword)) call.slArgs.push_back(std::move(sw));
    call.slArgs.push_back(sNewArchive);
    if (b == 0 && !sList.empty()) call.slArgs.push_back("@" + sListFile);
    if (!batch.slArgs.empty()) {
      call.slArgs.push_back("--");
      call.slArgs.insert(call.slArgs.end(), batch.slArgs.begin(), batch.slArgs.end());
    }
    if (bPassword) call.sInput = s.sArchivePassword + "\n";
    call.isCancelled = job.isCancelled;
    call.isPaused = job.isPaused;
    call.onPercent = [&](int iPercent) {
      if (job.onProgress) job.onProgress(iBytesBefore + batch.iBytes * iPercent / 100, iTotalBytes);
    };
    const TSevenZipOutcome o = runSevenZip(call);
    if (o.bCancelled || cancelled()) {
      r.bCancelled = true;
      line(substitute(tx(t.sArchiveCancelled), {logHtml(r.sArchivePath)}), alInformation);
      return r;
    }
    if (!o.bStarted) {
      error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath), o.iErrno);
      return r;
    }
    if (o.iExitCode >= 2) {
      error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " " +
            substitute(tx(t.sProgramFailed), {sevenZipMessage(o.sStdErr)}));
      return r;
    }
    if (o.iExitCode == 1) sStdErr += o.sStdErr + "\n";
    iBytesBefore += batch.iBytes;
  }

  // Exit code 1: files that vanished or could not be read meanwhile; 7z names
  // each as "name : reason" in its summary.
  if (!sStdErr.empty()) {
    std::unordered_map<std::string, size_t> aIndex;
    for (size_t i = 0; i < aItems.size(); ++i) aIndex.emplace(aItems[i].sRel, i);
    int iNamed = 0;
    for (const std::string& l : splitString(sStdErr, '\n')) {
      const size_t p = l.rfind(" : ");
      if (p == std::string::npos) continue;
      const auto f = aIndex.find(l.substr(0, p));
      if (f == aIndex.end() || aItems[f->second].bFailed) continue;
      aItems[f->second].bFailed = true;
      ++iNamed;
      error(tx(t.sFileNotArchived) + ": " + logHtml(aItems[f->second].pAction->FsSourceDirItem) + " (" +
            logHtml(trim(l.substr(p + 3))) + ")");
    }
    if (iNamed == 0) error(substitute(tx(t.sProgramFailed), {sevenZipMessage(sStdErr)}));
  }

  struct stat st {};
  if (::lstat(sNewArchive.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || !fsyncFile(sNewArchive)) {
    error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath));
    return r;
  }
  for (const TItem& it : aItems)
    if (!it.bFailed) {
      r.iBytesIn += it.iSize;
      if (it.bFile) ++r.iArchived;
    }
  r.iArchiveSize = st.st_size;
  if (r.iBytesIn > 0)
    r.dRatio = std::min(100.0, std::round(double(r.iArchiveSize) * 100.0 / double(r.iBytesIn) * 100.0) / 100.0);

  if ((job.beforePlacing && !job.beforePlacing()) || cancelled()) {
    r.bCancelled = true;
    line(substitute(tx(t.sArchiveCancelled), {logHtml(r.sArchivePath)}), alInformation);
    return r;
  }
  const int64_t iVolumeBytes = s.iArchiveVolumeSize > 0 ? s.iArchiveVolumeSize * 1024 : 0;
  bool bPlaced = false;
  if (iVolumeBytes > 0 && r.iArchiveSize > iVolumeBytes) {
    line(tx(t.sSplittingArchive) + ": " + logHtml(r.sArchivePath), alInformation);
    const TSplitResult sp = splitArchive(sNewArchive, sDest, sName, iVolumeBytes, job.isCancelled);
    if (cancelled()) {
      r.bCancelled = true;
      line(substitute(tx(t.sArchiveCancelled), {logHtml(r.sArchivePath)}), alInformation);
      return r;
    }
    if (sp.bOk) {
      r.slParts = sp.slParts;
      r.sJoinScript = sp.sJoinScript;
      bPlaced = true;
      line(substitute(tx(t.sVolumesWritten), {std::to_string(sp.slParts.size()), logHtml(sp.sJoinScript)}),
           alInformation);
    } else {
      error(substitute(tx(t.sSplitFailed), {logHtml(r.sArchivePath), logHtml(sp.sError)}));
    }
  }
  if (!bPlaced) {
    const TFileResult mv = renamePath(sNewArchive, r.sArchivePath);
    if (!mv) {
      error(tx(t.sCouldNotCreate) + ": " + logHtml(r.sArchivePath) + " (" + logHtml(mv.sError) + ")");
      return r;
    }
  }
  std::vector<std::string> slKeep;
  if (r.slParts.empty()) slKeep.push_back(sName);
  for (const std::string& p : r.slParts) slKeep.push_back(fileNameOf(p));
  if (!r.sJoinScript.empty()) slKeep.push_back(fileNameOf(r.sJoinScript));
  removeStaleOutputs(sDest, sName, slKeep);
  for (const TItem& it : aItems)
    if (!it.bFailed && it.bFile)
      line(tx(t.sFileArchived) + ": " + logHtml(it.pAction->FsSourceDirItem) + "  =>  " + logHtml(it.pAction->FsDestDirItem),
           alAction);
  if (job.onProgress) job.onProgress(iTotalBytes, iTotalBytes);
  r.bOk = true;
  return r;
}

}  // namespace vorsa
