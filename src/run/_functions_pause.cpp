/*
 * Pausing is a shared flag plus a start time: pauseRun sets both, isCancelPending polls the flag,
 * and endPause clears both and books the elapsed time. Resuming or stopping a paused run goes
 * through endPause. Waiters are not signalled; they notice a change at their next poll.
 */
#include "run/_functions_pause.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "common/_global_vars.h"
#include "run/_functions_run_profile.h"

namespace vorsa {

namespace {

constexpr int kTickMs = 25;

// Steady-clock milliseconds when the current pause began; 0 while running.
std::atomic<int64_t> gPauseStart{0};

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool cancelFlags() {
  const TAppState& app = appState();
  return app.bCancelPending.load() || app.bCancelAll.load();
}

}  // namespace

bool pauseRun() {
  TAppState& app = appState();
  if (!app.bRunInProgress.load() || cancelFlags()) return false;
  bool expected = false;
  if (!app.bPaused.compare_exchange_strong(expected, true)) return false;
  // At least 1, because 0 means no pause is being timed.
  gPauseStart = std::max<int64_t>(steadyMs(), 1);
  return true;
}

bool resumeRun() {
  TAppState& app = appState();
  if (!app.bPaused.load()) return false;
  endPause();
  return true;
}

void endPause() {
  TAppState& app = appState();
  // Taking the start and zeroing it in one step keeps a repeated call from counting the same pause
  // twice.
  const int64_t start = gPauseStart.exchange(0);
  // Whole ticks only: 1010 ms adds 40, and the last 10 ms are dropped.
  if (start > 0) app.runCounters.iPauseTicks.fetch_add((steadyMs() - start) / kTickMs);
  app.bPaused = false;
}

bool togglePause() { return isRunPaused() ? resumeRun() : pauseRun(); }

bool isRunPaused() { return appState().bPaused.load(); }

bool isCancelPending() {
  const TAppState& app = appState();
  // Termination also ends the wait, but only the cancel flags decide the answer.
  while (app.bPaused.load() && !cancelFlags() && !app.bTerminating.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
  return cancelFlags();
}

void stopRun(bool bCancelAll) {
  if (!appState().bRunInProgress.load()) return;
  resumeRun();
  TRunProfileFunctions::cancelRun(bCancelAll);
}

}  // namespace vorsa
