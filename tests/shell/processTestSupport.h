// Real processes of the built program, each home with its own config and
// runtime folder, so instances of different tests never meet.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "platform/uHandOver.h"
#include "support/uTestSupport.h"

namespace vorsa::test {

inline std::string programPath() { return VORSA_TEST_BINARY_DIR "/bin/vorsa-backup"; }

inline bool waitFor(const std::function<bool()>& done, int iTimeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > iTimeoutMs) return false;
    QThread::msleep(20);
  }
  return true;
}

inline size_t countOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

class TInstanceHome {
public:
  TInstanceHome() {
    ensureDirectory(FaDir.file("runtime"));
    ensureDirectory(FaDir.file("config"));
  }
  const TTempDir& dir() const { return FaDir; }
  std::string dataDir() const { return FsDataDir.empty() ? FaDir.file("config/Vorsa") : FsDataDir; }
  void setDataDir(const std::string& s) { FsDataDir = s; }
  std::string dataFile(const std::string& sName) const { return dataDir() + "/" + sName; }
  std::string socketPath() const { return FaDir.file("runtime/vorsa/handover"); }
  std::string systemLog() const { return readWholeFile(dataFile("system.log")).value_or(""); }
  // Every day file of the run log, one after the other.
  std::string dayLog() const {
    std::string all;
    const QDir logs(QString::fromStdString(dataFile("logs")));
    for (const QString& n : logs.entryList({"log-*.log"}, QDir::Files, QDir::Name))
      all += readWholeFile(dataFile("logs/" + n.toStdString())).value_or("");
    return all;
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(FaDir.file("config")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FaDir.file("runtime")));
    env.insert("HOME", QString::fromStdString(FaDir.path()));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    for (const auto& [k, v] : FaExtraEnv) env.insert(QString::fromStdString(k), QString::fromStdString(v));
    return env;
  }
  // An environment variable for every program started from here on.
  void setEnv(const std::string& sName, const std::string& sValue) { FaExtraEnv[sName] = sValue; }

  // A profile copying FaDir/src-<name> into sDest (default FaDir/dst-<name>).
  void addProfile(const std::string& sName, const std::string& sDest = {}) {
    ensureDirectory(dataDir());
    ensureDirectory(FaDir.file("src-" + sName));
    FaDir.write("src-" + sName + "/a.txt", "x");
    TIniFile ini(dataFile("profiles.dat"));
    ini.writeString(sName, "sourcedir", FaDir.file("src-" + sName));
    ini.writeString(sName, "destinationdir", sDest.empty() ? FaDir.file("dst-" + sName) : sDest);
    ASSERT_TRUE(ini.save());
  }
  using TKeys = std::vector<std::pair<std::string, std::string>>;
  void setProfileKeys(const std::string& sName, const TKeys& keys) { setKeys("profiles.dat", sName, keys); }
  void setSettings(const TKeys& keys) { setKeys("settings.dat", "settings", keys); }
  // The profile's programs before (lines of path, parameters, force, wait, delay).
  void setProgramsBefore(const std::string& sName, const std::string& sLines) {
    ASSERT_TRUE(writeFileAtomic(dataFile(sName + ".rbp.dat"), sLines));
  }
  // A run that waits in its program before until cancelled (or 20 s pass).
  void addLongProfile(const std::string& sName) {
    addProfile(sName);
    ASSERT_TRUE(writeFileAtomic(dataFile(sName + ".rbp.dat"), "/bin/sleep,20,0,1,0\r\n"));
  }

private:
  void setKeys(const std::string& sFile, const std::string& sSection, const TKeys& keys) {
    ensureDirectory(dataDir());
    TIniFile ini(dataFile(sFile));
    for (const auto& [k, v] : keys) ini.writeString(sSection, k, v);
    ASSERT_TRUE(ini.save());
  }
  TTempDir FaDir;
  std::string FsDataDir;
  std::map<std::string, std::string> FaExtraEnv;
};

class TInstance {
public:
  explicit TInstance(const TInstanceHome& home, const std::string& sProgram = programPath()) : FaHome(home), FsProgram(sProgram) {
    FaProcess.setProcessEnvironment(home.environment());
  }
  ~TInstance() {
    if (FaProcess.state() != QProcess::NotRunning) {
      FaProcess.kill();
      FaProcess.waitForFinished(5000);
    }
  }
  void setWorkingDirectory(const std::string& sDir) { FaProcess.setWorkingDirectory(QString::fromStdString(sDir)); }
  // The program gets at most this many open descriptors.
  void setDescriptorLimit(rlim_t iLimit) {
    FaProcess.setChildProcessModifier([iLimit] {
      const rlimit r{iLimit, iLimit};
      ::setrlimit(RLIMIT_NOFILE, &r);
    });
  }
  void start(const QStringList& args = {}) {
    FiReadyBefore = countOf(FaHome.systemLog(), " initialised in ");
    FaProcess.start(QString::fromStdString(FsProgram), args);
    ASSERT_TRUE(FaProcess.waitForStarted(5000));
  }
  // Ready for hand-overs once its "initialised" line is written.
  bool waitReady(int iTimeoutMs = 15000) {
    return waitFor([&] { return countOf(FaHome.systemLog(), " initialised in ") > FiReadyBefore; }, iTimeoutMs);
  }
  // The exit code, -1 when it did not end in time or crashed.
  int finish(int iTimeoutMs = 20000) {
    if (!FaProcess.waitForFinished(iTimeoutMs)) return -1;
    return FaProcess.exitStatus() == QProcess::NormalExit ? FaProcess.exitCode() : -1;
  }
  bool running() const { return FaProcess.state() != QProcess::NotRunning; }
  qint64 pid() const { return FaProcess.processId(); }
  std::string output() { return FaProcess.readAllStandardOutput().toStdString(); }
  std::string errorOutput() { return FaProcess.readAllStandardError().toStdString(); }

private:
  const TInstanceHome& FaHome;
  std::string FsProgram;
  QProcess FaProcess;
  size_t FiReadyBefore = 0;
};

// Hands the items over as a second start would; the answer (empty on failure).
inline std::vector<std::string> handOver(const TInstanceHome& home, const std::vector<std::string>& args,
                                         int iTimeoutMs = 10000) {
  std::string err;
  auto reply = sendHandOver(home.socketPath(), args, iTimeoutMs, &err);
  EXPECT_TRUE(reply) << err;
  return reply.value_or(std::vector<std::string>{});
}

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

inline bool logHas(const TInstanceHome& home, const std::string& sText) {
  return home.systemLog().find(sText) != std::string::npos;
}

// Waits until the system log holds the text.
inline bool waitForLog(const TInstanceHome& home, const std::string& sText, int iTimeoutMs = 15000) {
  return waitFor([&] { return logHas(home, sText); }, iTimeoutMs);
}

// Starts the program, waits for its end; the exit code.
inline int runOnce(const TInstanceHome& home, const QStringList& args, const std::string& sProgram = programPath()) {
  TInstance p(home, sProgram);
  p.start(args);
  return p.finish();
}

}  // namespace vorsa::test
