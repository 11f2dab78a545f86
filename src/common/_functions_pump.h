// Waiting on the main thread without freezing it: events keep being dispatched.
#pragma once

#include <functional>

namespace vorsa {

// Waits up to iMs milliseconds while dispatching events (when bProcessMessages);
// returns early when the application is terminating.
void pumpWait(int iMs, bool bProcessMessages = true);

// Waits until done() holds, the application terminates or iTimeoutMs passes
// (negative: no limit), checking every iStepMs. True when done() held.
bool pumpUntil(const std::function<bool()>& done, int iTimeoutMs = -1, int iStepMs = 1);

}  // namespace vorsa
