#include "platform/uSevenZip.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/_functions_files.h"
#include "platform/uFd.h"

extern char** environ;

namespace vorsa {

namespace {
std::mutex gTestLock;
std::string gTestProgram;

constexpr size_t kMaxStdErr = 1 << 20;

bool readInto(int fd, std::string* pOut, size_t iMax, bool* pEof) {
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (pOut && pOut->size() < iMax) pOut->append(buf, size_t(n));
      return true;
    }
    if (n == 0) {
      *pEof = true;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) *pEof = true;
    return false;
  }
}

// A pipe whose ends sit above 0, 1 and 2: when this process runs with a
// standard stream closed, a low end would be overwritten by the child's dup2s.
bool makePipe(TFd& readEnd, TFd& writeEnd) {
  int a[2];
  if (::pipe2(a, O_CLOEXEC) != 0) return false;
  for (int& fd : a)
    if (fd < 3) {
      const int iHigh = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      ::close(fd);
      fd = iHigh;
    }
  readEnd = TFd(a[0]);
  writeEnd = TFd(a[1]);
  return a[0] >= 0 && a[1] >= 0;
}

// Starts 7z in a process group of its own (a terminal's Ctrl+C reaches only
// this program, which stops 7z itself) that is killed when the thread that
// started it ends, however the program ends: a killed program leaves no 7z
// behind writing a partial archive. The calling thread waits for the child, so
// the thread outlives it in normal operation. Returns the pid, or -1 with
// iErrno set (also when exec failed).
pid_t spawnChild(const TSevenZipCall& call, char* const* aArgv, char* const* aEnv, int iIn, int iOut, int iErr,
                 int& iErrno) {
  // Reports an exec failure: closed by a successful exec (O_CLOEXEC).
  TFd statusRead, statusWrite;
  if (!makePipe(statusRead, statusWrite)) {
    iErrno = errno;
    return -1;
  }
  const pid_t parent = ::getpid();
  const char* sDir = call.sWorkDir.empty() ? nullptr : call.sWorkDir.c_str();
  const char* sProgram = call.sProgram.c_str();
  const int iStatus = statusWrite.get();
  const pid_t pid = ::fork();
  if (pid < 0) {
    iErrno = errno;
    return -1;
  }
  if (pid == 0) {
    // Child: async-signal-safe calls only.
    auto fail = [iStatus](int e) {
      (void)!::write(iStatus, &e, sizeof e);
      ::_exit(127);
    };
    ::setpgid(0, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
    if (::getppid() != parent) ::_exit(127);  // the program ended before the line above
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(iIn, 0) < 0 || ::dup2(iOut, 1) < 0 || ::dup2(iErr, 2) < 0) fail(errno);
    if (sDir && ::chdir(sDir) != 0) fail(errno);
    ::execve(sProgram, aArgv, aEnv);
    fail(errno);
  }
  ::setpgid(pid, pid);  // also here: no window in which the group is not yet its own
  statusWrite.reset();
  int e = 0;
  ssize_t n;
  do n = ::read(statusRead.get(), &e, sizeof e);
  while (n < 0 && errno == EINTR);
  if (n == ssize_t(sizeof e)) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    iErrno = e != 0 ? e : ENOEXEC;
    return -1;
  }
  return pid;
}

}  // namespace

void setSevenZipProgramForTest(const std::string& sProgram) {
  std::lock_guard<std::mutex> g(gTestLock);
  gTestProgram = sProgram;
}

std::string findSevenZipProgram() {
  {
    std::lock_guard<std::mutex> g(gTestLock);
    if (!gTestProgram.empty()) return ::access(gTestProgram.c_str(), X_OK) == 0 ? gTestProgram : std::string();
  }
  const std::string beside = joinPath(parentPath(executablePath()), "7z");
  if (fileExists(beside) && ::access(beside.c_str(), X_OK) == 0) return beside;
  return QStandardPaths::findExecutable("7z").toStdString();
}

int sevenZipVersionFromBanner(const std::string& sBanner) {
  // Only the 7-Zip line counts: a "p7zip Version 16.02" line names the wrapper, not the engine.
  static const QRegularExpression re(R"(7-Zip(?: \(a\))?(?: \[(?:32|64)\])? (\d+)\.(\d+))");
  const auto m = re.match(QString::fromStdString(sBanner));
  if (!m.hasMatch()) return 0;
  return m.captured(1).toInt() * 100 + m.captured(2).toInt();
}

int sevenZipVersion(const std::string& sProgram) {
  if (sProgram.empty()) return 0;
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());  // never let 7z wait for input
  p.start(QString::fromStdString(sProgram), {});
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(1000);
    return 0;
  }
  return sevenZipVersionFromBanner(p.readAllStandardOutput().toStdString());
}

int TSevenZipProgressParser::parseToken(std::string_view s) const {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  int iValue = 0, iDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && iDigits < 4) {
    iValue = iValue * 10 + (s[i] - '0');
    ++i;
    ++iDigits;
  }
  if (iDigits == 0 || i >= s.size() || s[i] != '%' || iValue > 100) return -1;
  return iValue;
}

int TSevenZipProgressParser::feed(std::string_view sChunk) {
  FsPending.append(sChunk);
  int iLast = -1;
  size_t iStart = 0;
  for (size_t i = 0; i < FsPending.size(); ++i) {
    const char c = FsPending[i];
    if (c != '\b' && c != '\r' && c != '\n') continue;
    if (i > iStart) {
      const int v = parseToken(std::string_view(FsPending).substr(iStart, i - iStart));
      if (v >= 0) iLast = v;
    }
    iStart = i + 1;
  }
  FsPending.erase(0, iStart);
  if (FsPending.size() > 4096) FsPending.clear();  // a runaway line carries no progress
  return iLast;
}

TSevenZipOutcome runSevenZip(const TSevenZipCall& call) {
  TSevenZipOutcome out;
  TFd inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!makePipe(inRead, inWrite) || !makePipe(outRead, outWrite) || !makePipe(errRead, errWrite)) {
    out.iErrno = errno;
    return out;
  }

  // The input goes into the pipe before 7z exists: a short line fits the pipe
  // buffer, and no write can meet a closed reader (no SIGPIPE).
  if (call.sInput) {
    const std::string& s = *call.sInput;
    if (s.size() >= 4096) {
      out.iErrno = E2BIG;
      return out;
    }
    if (::write(inWrite.get(), s.data(), s.size()) != ssize_t(s.size())) {
      out.iErrno = errno;
      return out;
    }
  }
  inWrite.reset();
  TFd nullIn;
  if (!call.sInput) {
    nullIn = TFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (nullIn && nullIn.get() < 3) nullIn = TFd(::fcntl(nullIn.get(), F_DUPFD_CLOEXEC, 3));
    if (!nullIn) {
      out.iErrno = errno;
      return out;
    }
  }

  std::vector<std::string> slEnv;
  for (char** p = environ; p && *p; ++p)
    if (std::strncmp(*p, "LC_ALL=", 7) != 0) slEnv.emplace_back(*p);
  slEnv.emplace_back("LC_ALL=C.UTF-8");  // names and the password as UTF-8 bytes, whatever the caller's locale
  std::vector<char*> aEnv;
  for (auto& s : slEnv) aEnv.push_back(s.data());
  aEnv.push_back(nullptr);
  std::vector<std::string> slArgv;
  slArgv.push_back(call.sProgram);
  slArgv.insert(slArgv.end(), call.slArgs.begin(), call.slArgs.end());
  std::vector<char*> aArgv;
  for (auto& s : slArgv) aArgv.push_back(s.data());
  aArgv.push_back(nullptr);

  const pid_t pid = spawnChild(call, aArgv.data(), aEnv.data(), call.sInput ? inRead.get() : nullIn.get(),
                               outWrite.get(), errWrite.get(), out.iErrno);
  inRead.reset();
  nullIn.reset();
  outWrite.reset();
  errWrite.reset();
  if (pid < 0) return out;
  out.bStarted = true;
  ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);

  TSevenZipProgressParser parser;
  bool bOutEof = false, bErrEof = false, bStopped = false;
  std::string sChunk;
  while (!bOutEof || !bErrEof) {
    if (call.isCancelled && call.isCancelled()) {
      out.bCancelled = true;
      break;
    }
    const bool bPause = call.isPaused && call.isPaused();
    if (bPause != bStopped) {
      ::kill(pid, bPause ? SIGSTOP : SIGCONT);
      bStopped = bPause;
    }
    pollfd aFds[2] = {{bOutEof ? -1 : outRead.get(), POLLIN, 0}, {bErrEof ? -1 : errRead.get(), POLLIN, 0}};
    const int n = ::poll(aFds, 2, 50);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    if (!bOutEof && (aFds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      sChunk.clear();
      while (readInto(outRead.get(), &sChunk, 1 << 20, &bOutEof)) {}
      const int iPercent = parser.feed(sChunk);
      if (iPercent >= 0 && call.onPercent) call.onPercent(iPercent);
    }
    if (!bErrEof && (aFds[1].revents & (POLLIN | POLLHUP | POLLERR)))
      while (readInto(errRead.get(), &out.sStdErr, kMaxStdErr, &bErrEof)) {}
  }
  if (bStopped) ::kill(pid, SIGCONT);
  if (out.bCancelled) {
    // SIGINT lets 7z remove its own temporary file; it must go within a few seconds.
    ::kill(pid, SIGINT);
    for (int i = 0; i < 60; ++i) {
      int st = 0;
      const pid_t r = ::waitpid(pid, &st, WNOHANG);
      if (r == pid) return out;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
  }
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
  if (!out.bCancelled) out.iExitCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  return out;
}

}  // namespace vorsa
