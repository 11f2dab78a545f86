// Connects the triggers that start runs by themselves: the profile watchers,
// the change watches of change-triggered profiles and the mount-table watch.
#pragma once

namespace vorsa {

// Main thread, at start: scheduler hooks, watchers, change watches, drive arrival.
void startTriggers();
// Main thread, at exit: everything startTriggers started, within seconds.
void stopTriggers();

}  // namespace vorsa
