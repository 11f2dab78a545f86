// Pause, resume and cancel of the run in progress, as engine calls. Workers
// are never told anything: they look at the flags of appState() at their own
// checkpoints (isCancelPending before every item, the block copy between blocks).
#pragma once

namespace vorsa {

// Pauses the run in progress. False when no run is in progress, it is
// already paused, or a cancel is pending (a cancelled run cannot pause).
bool pauseRun();
// Resumes a paused run; the paused time is added to the run counters in
// 25 ms ticks (iPauseTicks), so the run's duration leaves it out.
bool resumeRun();
bool togglePause();
bool isRunPaused();

// Checkpoint of every worker loop: waits in 25 ms steps while the run is
// paused, then answers whether the run (or every pending run) is cancelled.
// A cancel ends the wait at once, even while paused.
bool isCancelPending();

// Stops the run in progress: a paused run is resumed first, then cancelled
// (with bCancelAll every queued run as well). A stopped run cannot be resumed.
void stopRun(bool bCancelAll);

// Adds the paused time so far to the run counters and clears the pause flag;
// called when a run ends in any way.
void endPause();

}  // namespace vorsa
