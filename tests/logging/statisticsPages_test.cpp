// The statistics window's pages without a screen: which bar shows which
// total, how values are written, and how damaged totals are drawn.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "logging/_functions_statistics.h"
#include "logging/uStatisticsPages.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

// The language is a global setting that decides names and number formats. It is set before each
// test and put back afterwards, so the test that switches to English does not affect the next one.
class TStatisticsPagesTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
  }
  void TearDown() override {
    setLanguage(DE);
    TDataDirTest::TearDown();
  }
};

// Which counters stand on which page, in order, with their names.
TEST_F(TStatisticsPagesTest, FourPagesWithTheirBars) {
  TStatisticsTotals totals{};
  // Gives each counter a value of its own, 100, 101 and so on, so a bar that reads the wrong
  // counter cannot pass by chance.
  for (int c = 0; c < scCount; ++c) totals[c] = 100 + c;
  const std::vector<TStatisticsPage> pages = statisticsPages(totals);
  ASSERT_EQ(pages.size(), 4u);
  // The outer order is that of the pages, the inner one that of the bars from first to last.
  // "Kopiert" stands on three pages with different counters, so names alone would not tell the
  // bars apart.
  const std::vector<std::vector<std::pair<TStatisticsCounter, std::string>>> expected = {
      {{scErrors, "Fehler"}, {scDeleted, "Gelöscht"}, {scCopied, "Kopiert"}, {scMoved, "Verschoben"},
       {scArchived, "Archiviert"}},
      {{scDirsCopied, "Kopiert"}, {scDirsCreated, "Erstellt"}, {scDirsDeleted, "Gelöscht"}, {scDirsMoved, "Verschoben"}},
      {{scCopiedSize, "Kopiert"}, {scDeletedSize, "Gelöscht"}, {scMovedSize, "Verschoben"},
       {scArchivedSize, "Archiviert"}, {scBackupedSize, "Erstellt"}},
      {{scWpr, "Schreibschutz entfernt"}, {scEmailsSent, "Gesendete E-Mails"}, {scFilesBackuped, "Gesicherte Dateien"}},
  };
  const char* const titles[] = {"Anzahl verarbeitete Daten", "Anzahl verarbeitete Verzeichnisse",
                                "Verarbeitete Datenmengen", "Verschiedenes"};
  for (size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(pages[p].sTitle, titles[p]);
    // Has to stop the test on a mismatch, because the loop below indexes both lists.
    ASSERT_EQ(pages[p].aBars.size(), expected[p].size()) << p;
    for (size_t b = 0; b < expected[p].size(); ++b) {
      const TStatisticsBar& bar = pages[p].aBars[b];
      EXPECT_EQ(bar.aCounter, expected[p][b].first) << p << "/" << b;
      EXPECT_EQ(bar.sName, expected[p][b].second) << p << "/" << b;
      // A positive total is used as the height unscaled; fitting it to the window is not done
      // here.
      EXPECT_EQ(bar.iHeight, totals[bar.aCounter]);
    }
  }
}

// Counts get the language's thousands separator, sizes a unit and its decimal sign: 1024 bytes are
// 1,00 KB in German and 1.00 KB in English.
TEST_F(TStatisticsPagesTest, CountsAndSizesAreWrittenInTheLanguagesOwnWay) {
  TStatisticsTotals totals{};
  totals[scCopied] = 1234567;
  totals[scMovedSize] = 1024;
  const std::vector<TStatisticsPage> de = statisticsPages(totals);
  EXPECT_EQ(de[0].aBars[2].label(), "Kopiert\n(1.234.567)");
  EXPECT_EQ(de[2].aBars[2].sValue, "1,00 KB");
  setLanguage(EN);
  // The bars hold finished text, so the pages are built again from the same totals after the
  // language has changed.
  const std::vector<TStatisticsPage> en = statisticsPages(totals);
  EXPECT_EQ(en[0].aBars[2].label(), "Copied\n(1,234,567)");
  EXPECT_EQ(en[2].aBars[2].sValue, "1.00 KB");
  EXPECT_EQ(en[3].sTitle, "Miscellaneous");
}

// A fresh installation shows zeros; a damaged value reads 0; a damaged
// negative total is shown as written but draws no bar.
TEST_F(TStatisticsPagesTest, MissingAndDamagedTotals) {
  for (const TStatisticsPage& page : statisticsPages(readStatistics()))
    for (const TStatisticsBar& bar : page.aBars) {
      EXPECT_EQ(bar.iHeight, 0) << bar.sName;
      // A size of zero is written without decimals, unlike the 1,00 KB above.
      EXPECT_TRUE(bar.sValue == "0" || bar.sValue == "0 Byte") << bar.sValue;
    }
  ASSERT_TRUE(writeFileAtomic(dataFilePath("statistics.dat"), "[stats]\ncopied=abc\nerrors=-3\n"));
  const std::vector<TStatisticsPage> pages = statisticsPages(readStatistics());
  EXPECT_EQ(pages[0].aBars[2].sValue, "0");
  EXPECT_EQ(pages[0].aBars[0].sValue, "-3");
  // The minus sign stays in the text, but the height is held at 0, so nothing is drawn below the
  // base line.
  EXPECT_EQ(pages[0].aBars[0].iHeight, 0);
}

}  // namespace
}  // namespace vorsa::test
