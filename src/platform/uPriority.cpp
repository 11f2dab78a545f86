/*
 * Answers whether this process may take a given nice value, and maps copy priorities to nice
 * values. The tests go from the simplest to the last resort: a value of 0 or more, root, the
 * effective capability mask in /proc, then the soft RLIMIT_NICE limit.
 */
#include "platform/uPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"

namespace vorsa {

namespace {
constexpr int kCapSysNice = 23;

bool hasCapSysNice() {
  const std::string status = readWholeFile("/proc/self/status").value_or(std::string());
  for (const std::string& line : splitString(status, '\n')) {
    if (!startsWith(line, "CapEff:")) continue;
    const unsigned long long caps = std::strtoull(trim(line.substr(7)).c_str(), nullptr, 16);
    return (caps >> kCapSysNice) & 1;
  }
  return false;
}
}  // namespace

bool canUseNiceValue(int iNice) {
  if (iNice >= 0 || ::geteuid() == 0 || hasCapSysNice()) return true;
  // RLIMIT_NICE holds 20 - the lowest nice value allowed.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NICE, &limit) != 0) return false;
  // A nice value of -5 needs a limit of at least 25, and -10 at least 30.
  return limit.rlim_cur == RLIM_INFINITY || rlim_t(20 - iNice) <= limit.rlim_cur;
}

int niceValueOfCopyPriority(int iCopyPriority) {
  switch (iCopyPriority) {
    case 2: return -5;
    case 3: return -10;
    default: return 0;
  }
}

bool canUseCopyPriority(int iCopyPriority) { return canUseNiceValue(niceValueOfCopyPriority(iCopyPriority)); }

}  // namespace vorsa
