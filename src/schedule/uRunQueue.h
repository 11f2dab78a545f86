// The run queue: every trigger asks for a run here; runs never overlap and a
// queued name stands once.
#pragma once

#include <string>
#include <vector>

namespace vorsa {

enum TRunTrigger { rtUser, rtSchedule, rtChange, rtDrive, rtStartEnd, rtCommandLine, rtRemote };

// Queues the profile (case-insensitive; a name already queued stands once) and
// makes sure the queue is worked off on the main thread. Any thread may call it.
// False when the name was already queued.
bool requestProfileRun(const std::string& sName, TRunTrigger aTrigger);

// Snapshot of the queued names, in order.
std::vector<std::string> queuedProfiles();

}  // namespace vorsa
