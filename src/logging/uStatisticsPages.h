// What the statistics window shows: four pages of bars over the stored
// totals, each bar with its name, its value as text and its raw height.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logging/_functions_statistics.h"

namespace vorsa {

struct TStatisticsBar {
  TStatisticsCounter aCounter = scErrors;
  std::string sName;
  std::string sValue;  // counts with thousands separators, sizes in the size format
  int64_t iHeight = 0;  // the raw total; a damaged negative one draws no bar
  std::string label() const { return sName + "\n(" + sValue + ")"; }
};

struct TStatisticsPage {
  std::string sTitle;
  std::vector<TStatisticsBar> aBars;
};

// The four pages in the current language.
std::vector<TStatisticsPage> statisticsPages(const TStatisticsTotals& totals);

}  // namespace vorsa
