// The run queue: every trigger asks for a run here; runs never overlap and a
// queued name stands once. The queue is worked off on the main thread, one
// run after the other, and takes the names added while it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/_functions_run_profile.h"

namespace vorsa {

enum TRunTrigger { rtUser, rtSchedule, rtChange, rtDrive, rtStartEnd, rtCommandLine, rtRemote };

// Queues the profile (case-insensitive; a name already queued stands once) and
// makes sure the queue is worked off on the main thread. Any thread may call it.
// The profile that is running now is not "queued": asking for it again during
// its run queues one more run after it. False when the name was already queued.
bool requestProfileRun(const std::string& sName, TRunTrigger aTrigger);
bool requestProfileRun(const std::string& sName, TRunTrigger aTrigger, const TRunOptions& options);
// The same, giving the ticket of the run that will carry the request out: the
// waiting run of that name when it has the same options, else a new one. A
// closing program queues nothing but end-of-program profiles (ticket 0).
uint64_t queueProfileRun(const std::string& sName, TRunTrigger aTrigger, const TRunOptions& options,
                         bool* pbAdded = nullptr);
// The ticket's run waits or runs now; false once it has ended or was dropped.
bool isRunTicketPending(uint64_t iTicket);

// Snapshot of the names waiting, in order (the running one not included).
std::vector<std::string> queuedProfiles();
// The profile the queue is running now, empty when none.
std::string runningQueuedProfile();
// Nothing waits, the queue runs nothing, and the programs after the last run
// are done.
bool isRunQueueIdle();
// Drops every waiting name (the running one ends normally).
void clearRunQueue();

// Works the queue off (main thread; a call during a run returns at once and
// the running loop takes the new names). requestProfileRun posts this itself.
void workOffRunQueue();

// Called on the main thread after every run the queue started, whatever its
// outcome (refused and empty runs included).
using TRunFinishedListener = std::function<void(const std::string& sName, const TRunOutcome& outcome)>;
int addRunFinishedListener(TRunFinishedListener listener);
// The same with the ticket of the run (listeners of both kinds share the ids).
using TRunTicketListener =
    std::function<void(uint64_t iTicket, const std::string& sName, const TRunOutcome& outcome)>;
int addRunTicketListener(TRunTicketListener listener);
void removeRunFinishedListener(int iId);

// The extra triggers of "onstartend": every profile whose flag list has exactly
// two entries and whose first (start) or second (end) is set, in sorted order,
// is queued without preview. runEndProfiles then waits, dispatching events,
// until the queue is idle. Both give the number of profiles queued.
int runStartProfiles();
int runEndProfiles();

}  // namespace vorsa
