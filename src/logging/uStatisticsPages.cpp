/*
 * Lays the stored totals out as pages of labelled bars. A fixed table says which counter goes on
 * which page, under which name and in which format; statisticsPages walks it and fills in the
 * values and the texts.
 */
#include "logging/uStatisticsPages.h"

#include <algorithm>

#include "logging/uStatisticsTexts.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {
enum TValueKind { vkCount, vkSize };

// The name is a pointer to a member of TStatisticsStrings, not a text, so the static table holds
// nothing that depends on the language.
struct TBarDef {
  TStatisticsCounter aCounter;
  const TText TStatisticsStrings::*pName;
  TValueKind aKind;
};
}  // namespace

std::vector<TStatisticsPage> statisticsPages(const TStatisticsTotals& totals) {
  using S = TStatisticsStrings;
  // The outer position is also the index into aPages, so pages and titles must keep the same
  // order, and a fifth page would need a fifth title. Each counter appears once.
  static const std::vector<std::vector<TBarDef>> kPages = {
      {{scErrors, &S::sErrors, vkCount},
       {scDeleted, &S::sDeleted, vkCount},
       {scCopied, &S::sCopied, vkCount},
       {scMoved, &S::sMoved, vkCount},
       {scArchived, &S::sArchived, vkCount}},
      {{scDirsCopied, &S::sCopied, vkCount},
       {scDirsCreated, &S::sCreated, vkCount},
       {scDirsDeleted, &S::sDeleted, vkCount},
       {scDirsMoved, &S::sMoved, vkCount}},
      {{scCopiedSize, &S::sCopied, vkSize},
       {scDeletedSize, &S::sDeleted, vkSize},
       {scMovedSize, &S::sMoved, vkSize},
       {scArchivedSize, &S::sArchived, vkSize},
       {scBackupedSize, &S::sCreated, vkSize}},
      {{scWpr, &S::sWriteProtectionRemoved, vkCount},
       {scEmailsSent, &S::sEmailsSent, vkCount},
       {scFilesBackuped, &S::sFilesBackedUp, vkCount}},
  };
  const TStatisticsStrings& t = statisticsStrings();
  std::vector<TStatisticsPage> pages;
  for (size_t p = 0; p < kPages.size(); ++p) {
    TStatisticsPage page;
    page.sTitle = tx(t.aPages[p]);
    for (const TBarDef& def : kPages[p]) {
      TStatisticsBar bar;
      bar.aCounter = def.aCounter;
      bar.sName = tx(t.*def.pName);
      const int64_t v = totals[def.aCounter];
      bar.sValue = def.aKind == vkSize ? formatSize(v, 2, false) : formatCount(v);
      // A stored -5 gets height 0, while sValue above still shows the negative number.
      bar.iHeight = std::max<int64_t>(v, 0);
      page.aBars.push_back(std::move(bar));
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace vorsa
