// The statistics window: the stored totals as four pages of bar charts,
// painted here (no chart library), with refresh and reset. The pages, names
// and value texts come from the engine (statisticsPages).
#pragma once

#include <QDialog>
#include <QWidget>

#include <vector>

#include "logging/uStatisticsPages.h"

class QPushButton;
class QTabWidget;

namespace vorsa {

// One bar per value, each in its own colour, labelled below; the height is the raw value.
class TStatisticsChart : public QWidget {
  Q_OBJECT
public:
  explicit TStatisticsChart(QWidget* pParent = nullptr);
  void setBars(std::vector<TStatisticsBar> aBars);
  const std::vector<TStatisticsBar>& bars() const { return FaBars; }
  QSize sizeHint() const override { return {560, 320}; }

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  std::vector<TStatisticsBar> FaBars;
};

class TfrmStatistic : public QDialog {
  Q_OBJECT
public:
  explicit TfrmStatistic(QWidget* pParent = nullptr);

  void retranslate();
  // Reads "statistics.dat" and fills the four charts.
  void reload();
  // Asks, and on Yes writes zeros and reloads.
  void resetTotals();

  QTabWidget* pages() const { return FpPages; }
  TStatisticsChart* chart(int iPage) const { return FaCharts[size_t(iPage)]; }
  QPushButton* refreshButton() const { return FbtnRefresh; }
  QPushButton* resetButton() const { return FbtnReset; }
  QPushButton* closeButton() const { return FbtnClose; }

protected:
  void showEvent(QShowEvent* pEvent) override;
  void hideEvent(QHideEvent* pEvent) override;  // Escape, the close box and "Schließen"
  void changeEvent(QEvent* pEvent) override;

private:
  void fitTabs();

  QTabWidget* FpPages = nullptr;
  std::vector<TStatisticsChart*> FaCharts;
  QPushButton* FbtnRefresh = nullptr;
  QPushButton* FbtnReset = nullptr;
  QPushButton* FbtnClose = nullptr;
};

// The one statistics window of the program, made when first asked for.
TfrmStatistic* statisticsWindow();
void showStatisticsWindow();
void destroyStatisticsWindow();

}  // namespace vorsa
