// Usage data: what the program would send about the computer and its own
// configuration (the options dialog shows it), and the switch that keeps at
// most one sender running, and none without the user's consent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/language.h"

namespace vorsa {

// One entry: the key as it is sent ("CPU Type"), and its value ("-" when unknown).
struct TUsageEntry {
  std::string sKey;
  std::string sValue;
};
// Group 1 processor, 2 operating system, 3 the program.
using TUsageGroups = std::array<std::vector<TUsageEntry>, 3>;

// Where the facts come from; tests point these at fixture files.
struct TUsageSources {
  std::string sCpuInfo = "/proc/cpuinfo";
  std::string sOsRelease = "/etc/os-release";
  std::string sMemInfo = "/proc/meminfo";
  std::string sUptime = "/proc/uptime";
  std::string sLoadAvg = "/proc/loadavg";
  std::string sMaxFreq = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";
};
TUsageGroups collectUsageData(int iProfileCount, const TUsageSources& sources = {});

// The options page's list: a heading row per group (an empty row before the
// second and third), then one row per entry with runs of blanks reduced.
struct TUsageListRow {
  std::string sCaption;
  std::string sValue;
  bool bHeading = false;
};
std::vector<TUsageListRow> usageListRows(const TUsageGroups& groups);

struct TUsageTexts {
  TText sProcessor;        // "Prozessor"
  TText sOperatingSystem;  // "Betriebssystem"
  TText sProgram;          // the display name
};
const TUsageTexts& usageTexts();

// The consent as stored now ("sendusagedata" in section "usagedata"). A
// sender asks before every send, so unticking the box stops the next send
// even where the sender was not told.
bool usageConsentGiven();

// A running sender; stop() ends it and returns when it has ended.
class TUsageSender {
public:
  virtual ~TUsageSender() = default;
  virtual void stop() = 0;
};
// Makes a running sender from the time of the last send ("uisent"); unset
// until the sender is built, and then nothing is started.
using TUsageSenderFactory = std::function<std::unique_ptr<TUsageSender>(int64_t iLastSend)>;
void setUsageSenderFactory(TUsageSenderFactory factory);

// Ends a running sender first; starts one only with consent. Main thread.
void startUsageSender();
void stopUsageSender();
bool usageSenderRunning();

}  // namespace vorsa
