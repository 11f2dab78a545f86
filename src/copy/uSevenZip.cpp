/*
 * Locates the 7z program and finds out its version by running it. The path from the search goes to
 * sevenZipVersion(), which hands the program's output to the banner parser. Failures come back as
 * "" or 0, and an empty path gives version 0, so the calls can be chained without tests in
 * between.
 */
#include "copy/uSevenZip.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <mutex>
#include <unistd.h>

#include "platform/_functions_files.h"

namespace vorsa {

namespace {
std::mutex gTestLock;
std::string gTestProgram;
}  // namespace

void setSevenZipProgramForTest(const std::string& sProgram) {
  std::lock_guard<std::mutex> g(gTestLock);
  gTestProgram = sProgram;
}

std::string findSevenZipProgram() {
  {
    std::lock_guard<std::mutex> g(gTestLock);
    // A program set by the test is final: if it cannot be executed the answer is "", with no
    // further search.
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
  // "7-Zip [64] 16.04" gives 16 * 100 + 4 = 1604, the scale of kMinSevenZipVersion.
  return m.captured(1).toInt() * 100 + m.captured(2).toInt();
}

int sevenZipVersion(const std::string& sProgram) {
  if (sProgram.empty()) return 0;
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());  // never let 7z wait for input
  p.start(QString::fromStdString(sProgram), {});
  // Also false when the program could not be started. The call blocks its thread for up to 10
  // seconds, and the second wait lets the killed process end before p is destroyed.
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(1000);
    return 0;
  }
  return sevenZipVersionFromBanner(p.readAllStandardOutput().toStdString());
}

}  // namespace vorsa
