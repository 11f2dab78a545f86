/*
 * Gathers facts about the processor, the system and the program as three groups of key and value
 * texts, shapes them into rows for display, and switches the sender of such data on and off.
 * collectUsageData reads the files named in its sources, uname, LANG and "settings.dat"; most
 * facts it cannot find become "-". The sender comes from a factory that has to be set before
 * startUsageSender, which also requires the stored consent. Factory and running sender share one
 * static switch.
 */
#include "services/uUsageData.h"

#include <sys/utsname.h>

#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "profiles/uGlobalSettings.h"

namespace vorsa {

namespace {
constexpr TUsageTexts kTexts{
    .sProcessor{"Prozessor", "Processor", "Processeur"},
    .sOperatingSystem{"Betriebssystem", "Operating system", "Système d'exploitation"},
    .sProgram{"Vorsa Backup", "Vorsa Backup", "Vorsa Backup"},
};

// Stands in when no sending time is stored: 14 days before time zero, in seconds, so the factory
// receives a time long past.
constexpr int64_t kNeverSent = -14 * 86400;

// A file that cannot be read counts as empty text, so the lookups that follow simply find nothing.
std::string fileText(const std::string& sPath) { return readWholeFile(sPath).value_or(std::string()); }

// "key : value" lines (/proc/cpuinfo, /proc/meminfo); the first line of each key counts.
std::string fieldOf(const std::string& sText, std::string_view sKey) {
  for (const std::string& line : splitString(sText, '\n')) {
    // Only the first colon separates, so a value may contain further colons.
    const size_t colon = line.find(':');
    if (colon != std::string::npos && trim(line.substr(0, colon)) == sKey) return trim(line.substr(colon + 1));
  }
  return {};
}

// KEY="value" lines of os-release.
std::string osReleaseValue(const std::string& sText, std::string_view sKey) {
  for (const std::string& line : splitString(sText, '\n')) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || trim(line.substr(0, eq)) != sKey) continue;
    std::string v = trim(line.substr(eq + 1));
    // Quotes go only as a matching pair, double or single; the length test keeps a lone quote
    // character from being taken for both ends. Escapes inside the value stay as they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
  }
  return {};
}

std::string orDash(std::string s) { return trim(s).empty() ? std::string("-") : trim(s); }

// A "1234 kB" line of /proc/meminfo as bytes.
std::string memBytes(const std::string& sMemInfo, std::string_view sKey) {
  const auto kb = parseInt64(splitString(fieldOf(sMemInfo, sKey), ' ').front());
  // "16384 kB" becomes "16777216".
  return kb ? std::to_string(*kb * 1024) : std::string("-");
}

int physicalCores(const std::string& sCpuInfo) {
  // Hardware threads of one core repeat the same pair of physical id and core id, so the set
  // counts that core once: two processors with four cores and two threads each give 16 blocks but
  // 8 pairs. The physical id is remembered from an earlier line, so it has to come before the core
  // id in each block. Without any core id the result is 0, shown as "-".
  std::set<std::pair<std::string, std::string>> cores;
  std::string physical;
  for (const std::string& line : splitString(sCpuInfo, '\n')) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = trim(line.substr(0, colon));
    if (key == "physical id") physical = trim(line.substr(colon + 1));
    else if (key == "core id") cores.emplace(physical, trim(line.substr(colon + 1)));
  }
  return int(cores.size());
}

std::string flagText(bool b) { return b ? "1" : "0"; }

struct TSenderSwitch {
  TUsageSenderFactory aFactory;
  std::unique_ptr<TUsageSender> aRunning;
};
// Built on first use, so the factory can be set at any point of the program's start.
TSenderSwitch& senderSwitch() {
  static TSenderSwitch s;
  return s;
}
}  // namespace

const TUsageTexts& usageTexts() { return kTexts; }

TUsageGroups collectUsageData(int iProfileCount, const TUsageSources& src) {
  TUsageGroups g;
  const std::string cpu = fileText(src.sCpuInfo);
  // The added spaces let " lm " match as a whole word even at either end of the list.
  const std::string flags = " " + fieldOf(cpu, "flags") + " ";
  // At least 1, because the load is divided by it.
  const int logical = std::max(1, QThread::idealThreadCount());
  std::string load = "-";
  if (auto avg = splitString(fileText(src.sLoadAvg), ' '); !avg.empty() && !trim(avg[0]).empty()) {
    const double one = std::atof(avg[0].c_str());
    // The first load average as a rounded percentage of the logical cores: 1.50 on 4 cores gives
    // 37.5 and so "38". A load above the core count stays at 100.
    load = std::to_string(std::clamp(int(one * 100.0 / logical + 0.5), 0, 100));
  }
  std::string maxClock = "-";
  // From kHz to whole MHz: 3600000 becomes "3600".
  if (auto khz = parseInt64(trim(fileText(src.sMaxFreq)))) maxClock = std::to_string(*khz / 1000);
  const auto mhz = fieldOf(cpu, "cpu MHz");
  const int cores = physicalCores(cpu);
  g[0] = {{"CPU Type:", orDash(fieldOf(cpu, "model name"))},
          {"CPU Data Width:", flags.find(" lm ") != std::string::npos ? "64" : cpu.empty() ? "-" : "32"},
          {"CPU Current Clock:", mhz.empty() ? "-" : std::to_string(int(std::atof(mhz.c_str()) + 0.5))},
          {"CPU Max Clock:", maxClock},
          {"CPU Current Load:", load},
          {"CPU Cores:", cores > 0 ? std::to_string(cores) : "-"},
          {"CPU Logical Cores:", std::to_string(logical)}};

  utsname un{};
  const bool haveUname = ::uname(&un) == 0;
  const std::string machine = haveUname ? un.machine : "";
  // The second test accepts i386 to i686: four characters, an "i" in front and "86" at the end.
  const std::string kernelType = machine == "x86_64" || machine == "aarch64" ? "64bit"
                                 : (machine.size() == 4 && machine[0] == 'i' && endsWith(machine, "86")) ? "32bit"
                                                                                                         : "-";
  const std::string os = fileText(src.sOsRelease);
  std::string name = osReleaseValue(os, "PRETTY_NAME");
  if (name.empty()) name = osReleaseValue(os, "NAME");
  const std::string mem = fileText(src.sMemInfo);
  // The first number in the uptime text, with the fraction of a second cut off.
  std::string running = "-";
  if (auto up = splitString(fileText(src.sUptime), ' '); !up.empty() && !trim(up[0]).empty())
    running = std::to_string(int64_t(std::atof(up[0].c_str())));
  // getenv gives null for an unset variable, which must not reach a std::string; it becomes empty
  // text and then "-".
  const char* lang = std::getenv("LANG");
  g[1] = {{"OS Name:", orDash(name)},
          {"OS Kernel Type:", kernelType},
          {"OS Version:", haveUname ? orDash(un.release) : "-"},
          {"OS Service Pack:", "-"},
          {"OS Time:", std::to_string(localUnixNow())},
          {"OS Running:", running},
          {"OS Language:", orDash(lang ? lang : "")},
          {"Physical Memory:", memBytes(mem, "MemTotal")},
          {"Free Physical Memory:", memBytes(mem, "MemAvailable")}};

  // Read from the file at each call, so the group shows the stored settings.
  const TGlobalSettings s = readSettings(TIniFile(dataFilePath("settings.dat")));
  g[2] = {{"Version:", VORSA_VERSION},
          {"Architecture:", sizeof(void*) == 8 ? "64bit" : "32bit"},
          {"Profile Count:", std::to_string(iProfileCount)},
          {"Use Auto Update", flagText(s.bUseAutoUpdater)},
          {"Use Silent Update", flagText(s.bSilentUpdate)},
          {"Show Progress", flagText(s.bShowProgress)},
          {"Process Type", processTypeName(s.aProgressType)}};
  return g;
}

std::vector<TUsageListRow> usageListRows(const TUsageGroups& groups) {
  std::vector<TUsageListRow> rows;
  // Indexed in step with the groups, so a further group needs a heading here too.
  const std::string headings[3] = {tx(kTexts.sProcessor), tx(kTexts.sOperatingSystem), tx(kTexts.sProgram)};
  for (size_t i = 0; i < groups.size(); ++i) {
    // An empty row separates a group from the one before it.
    if (i > 0) rows.push_back({});
    rows.push_back({headings[i], {}, true});
    for (const TUsageEntry& e : groups[i]) {
      std::string value = e.sValue;
      while (value.find("  ") != std::string::npos) value = replaceAll(value, "  ", " ");
      std::string caption = e.sKey;
      // "CPU Type:" is shown as "CPU Type"; keys without a colon stay whole.
      if (endsWith(caption, ":")) caption.pop_back();
      rows.push_back({caption, trim(value), false});
    }
  }
  return rows;
}

bool usageConsentGiven() {
  // A missing entry counts as no consent.
  return TIniFile(dataFilePath("settings.dat")).readBool("usagedata", "sendusagedata", false);
}

void setUsageSenderFactory(TUsageSenderFactory factory) { senderSwitch().aFactory = std::move(factory); }

void startUsageSender() {
  // Stopping first keeps it to one sender at a time, and also ends a running one when consent has
  // been withdrawn since.
  stopUsageSender();
  TSenderSwitch& s = senderSwitch();
  const TIniFile settings(dataFilePath("settings.dat"));
  if (!settings.readBool("usagedata", "sendusagedata", false) || !s.aFactory) return;
  const int64_t last = settings.readInt64("usagedata", "uisent", kNeverSent);
  // A stored time in the future, as after the clock was set back, is cut to the present.
  s.aRunning = s.aFactory(std::min(last, localUnixNow()));
}

void stopUsageSender() {
  TSenderSwitch& s = senderSwitch();
  if (!s.aRunning) return;
  // Stopped before it is destroyed; the reset then makes usageSenderRunning report false and a
  // second stop do nothing.
  s.aRunning->stop();
  s.aRunning.reset();
}

bool usageSenderRunning() { return senderSwitch().aRunning != nullptr; }

}  // namespace vorsa
