#include "run/uRunObserver.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "logging/_functions_log.h"

namespace vorsa {

namespace {
std::mutex gObserverLock;
std::shared_ptr<TUiObserver> gObserver;

const char* buttonName(TMessageButton b) {
  switch (b) {
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbYesToAll: return "Yes to all";
    case mbNoToAll: return "No to all";
    case mbOk: return "OK";
    case mbCancel: return "Cancel";
    case mbClose: return "Close";
  }
  return "?";
}

std::string oneLine(std::string s) {
  // CR LF pairs go first; replacing LF alone first would leave a stray CR in each line break.
  s = replaceAll(std::move(s), "\r\n", " ");
  return trim(replaceAll(std::move(s), "\n", " "));
}
}  // namespace

// Nothing to show it in: the run goes on as planned.
TPreviewAnswer TUiObserver::showPreview(TPreviewPlan&) { return {true, false}; }

TMessageButton THeadlessObserver::ask(const TQuestion& question) {
  writeSystemLog("Question answered with \"" + std::string(buttonName(question.aDefault)) +
                 "\" (no window): " + oneLine(question.sText));
  return question.aDefault;
}

void THeadlessObserver::showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon, int) {
  writeSystemLog("Notice: " + oneLine(sTitle) + ": " + oneLine(sText));
}

void THeadlessObserver::setRowState(const std::string&, TRowState) {}

void THeadlessObserver::setStatusText(const std::string&) {}

void THeadlessObserver::onProgress(const TProgressInfo& p) {
  if (!::isatty(STDERR_FILENO)) return;
  if (p.aPhase == ppEnd) {
    // The progress line has no line feed of its own, so one is written at the end, but only if a
    // line was drawn.
    if (FbProgressShown) std::fputs("\n", stderr);
    FbProgressShown = false;
    return;
  }
  char line[160];
  const long long left = p.iSecondsLeft;
  // The leading CR redraws the same terminal line. Seconds are padded to two digits: 125 left
  // gives "2:05"; a negative value gives no time.
  std::snprintf(line, sizeof line, "\r%3d %%  %lld/%lld  %.1f MB/s  %s", p.iPercent, (long long)p.iItemsDone,
                (long long)p.iItemsTotal, double(p.iBytesPerSecond) / 1048576.0,
                left < 0 ? "" : (std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") + std::to_string(left % 60)).c_str());
  std::fputs(line, stderr);
  FbProgressShown = true;
}

TUiObserver& uiObserver() {
  std::lock_guard<std::mutex> g(gObserverLock);
  // Created on demand, which is how a null observer leads back to the headless one.
  if (!gObserver) gObserver = std::make_shared<THeadlessObserver>();
  return *gObserver;
}

void setUiObserver(std::shared_ptr<TUiObserver> observer) {
  std::lock_guard<std::mutex> g(gObserverLock);
  gObserver = std::move(observer);
}

}  // namespace vorsa
