#include "schedule/uRunQueue.h"

#include <mutex>

#include "common/_functions_string_utils.h"

namespace vorsa {

namespace {
std::mutex gLock;
std::vector<std::string> gQueue;
}  // namespace

// Placeholder until the scheduler lands: the queue only records.
bool requestProfileRun(const std::string& sName, TRunTrigger) {
  std::lock_guard<std::mutex> g(gLock);
  for (const std::string& n : gQueue)
    if (sameTextNoCase(n, sName)) return false;
  gQueue.push_back(sName);
  return true;
}

std::vector<std::string> queuedProfiles() {
  std::lock_guard<std::mutex> g(gLock);
  return gQueue;
}

}  // namespace vorsa
