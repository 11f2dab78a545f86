/*
 * Draws stored totals as bar charts on tabbed pages, inside one non-modal window that the whole
 * program shares. Showing the window runs showEvent, which calls reload; that reads the totals,
 * turns them into pages and hands each chart its bars, and the chart then repaints itself. Hiding
 * empties the charts but keeps the window object in its slot for the next show. A language change
 * renews the captions and, while the window is visible, the bars as well.
 */
#include "ui/frmStatistic.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "logging/_functions_statistics.h"
#include "logging/uStatisticsTexts.h"
#include "run/uRunObserver.h"
#include "shell/_startup_procs.h"
#include "shell/uToolWindowQuestions.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {
// The bars' own colours, one after the other.
const QColor kBarColours[] = {QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0xe1, 0x57, 0x59),
                              QColor(0x76, 0xb7, 0xb2), QColor(0x59, 0xa1, 0x4f), QColor(0xed, 0xc9, 0x48)};

// Owns the window. Emptying it through destroyStatisticsWindow while the QApplication still exists
// matters, since a widget left here would be deleted only during static destruction.
std::unique_ptr<TfrmStatistic>& statisticsSlot() {
  static std::unique_ptr<TfrmStatistic> w;
  return w;
}
}  // namespace

TStatisticsChart::TStatisticsChart(QWidget* pParent) : QWidget(pParent) {
  // Background and text colour are fixed as a pair: paintEvent takes the label colour from this
  // palette, and a dark theme's light text would vanish on white.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setMinimumSize(420, 240);
}

// Besides replacing the bars, this puts them into words for screen readers, as in "A: 1; B: 2".
// The drawing follows later, because update() only schedules a paint.
void TStatisticsChart::setBars(std::vector<TStatisticsBar> aBars) {
  FaBars = std::move(aBars);
  QStringList parts;
  for (const TStatisticsBar& b : FaBars) parts << QString::fromStdString(b.sName + ": " + b.sValue);
  setAccessibleDescription(parts.join(QStringLiteral("; ")));
  update();
}

// Scales the bars to the tallest one. With a width of 420 and four bars, the plot is 388 wide,
// each slot 97 and each bar 58.2, centred in its slot.
void TStatisticsChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm(font());
  const int margin = 16;
  const int labelHeight = fm.height() * 2 + 8;
  const QRect plot(margin, margin, width() - 2 * margin, height() - 2 * margin - labelHeight);
  // An empty list must stop here, because max_element would return the end iterator, which is
  // dereferenced below.
  if (FaBars.empty() || plot.width() <= 0 || plot.height() <= 0) return;

  p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  const int64_t top = std::max_element(FaBars.begin(), FaBars.end(), [](const auto& a, const auto& b) {
                        return a.iHeight < b.iHeight;
                      })->iHeight;
  const double slot = double(plot.width()) / double(FaBars.size());
  for (size_t i = 0; i < FaBars.size(); ++i) {
    const TStatisticsBar& bar = FaBars[i];
    const double x = plot.left() + slot * double(i);
    const double barWidth = slot * 0.6;
    // With a plot height of 168, a bar of 50 beside a top of 200 becomes 42 pixels high. If all
    // totals are zero, the test on top avoids a division by zero and no bar is drawn.
    double h = top > 0 ? double(plot.height()) * (double(bar.iHeight) / double(top)) : 0.0;
    if (bar.iHeight > 0) h = std::max(h, 2.0);  // a small total is still seen
    if (h > 0) {
      const QRectF r(x + (slot - barWidth) / 2, plot.bottom() - h, barWidth, h);
      // The colours repeat after the sixth bar.
      p.fillRect(r, kBarColours[i % std::size(kBarColours)]);
    }
    p.setPen(palette().color(QPalette::WindowText));
    const QRectF labelRect(x, plot.bottom() + 4, slot, labelHeight);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(bar.label()));
  }
}

// The tab widget owns the charts; FaCharts only points to them. Tabs and buttons start without
// text, so retranslate must come last, when they all exist. It reads no totals here, as the window
// is not visible yet.
TfrmStatistic::TfrmStatistic(QWidget* pParent) : QDialog(pParent) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  FpPages = new QTabWidget(this);
  for (int i = 0; i < 4; ++i) {
    auto* chart = new TStatisticsChart(FpPages);
    FaCharts.push_back(chart);
    FpPages->addTab(chart, QString());
  }
  layout->addWidget(FpPages, 1);
  auto* buttons = new QHBoxLayout;
  FbtnRefresh = new QPushButton(this);
  FbtnReset = new QPushButton(this);
  FbtnClose = new QPushButton(this);
  buttons->addWidget(FbtnRefresh);
  buttons->addWidget(FbtnReset);
  buttons->addStretch(1);
  buttons->addWidget(FbtnClose);
  layout->addLayout(buttons);
  connect(FbtnRefresh, &QPushButton::clicked, this, &TfrmStatistic::reload);
  connect(FbtnReset, &QPushButton::clicked, this, &TfrmStatistic::resetTotals);
  connect(FbtnClose, &QPushButton::clicked, this, &QDialog::close);
  FbtnClose->setDefault(true);
  resize(640, 420);
  retranslate();
}

// Only ever widens: a size hint of 660 asks for 700, so a window 640 wide grows, while one of 800
// stays as it is.
void TfrmStatistic::fitTabs() {
  // Every page title stays readable: no scroll arrows on the tab bar.
  const int wanted = FpPages->tabBar()->sizeHint().width() + 40;
  if (width() < wanted) resize(wanted, height());
}

void TfrmStatistic::retranslate() {
  const TStatisticsStrings& t = statisticsStrings();
  setWindowTitle(QString::fromUtf8(kAppName) + qtx(t.sCaptionSuffix));
  for (int i = 0; i < 4; ++i) {
    FpPages->setTabText(i, qtx(t.aPages[size_t(i)]));
    FaCharts[size_t(i)]->setAccessibleName(qtx(t.aPages[size_t(i)]));
  }
  FbtnRefresh->setText(qtx(t.sRefresh));
  FbtnReset->setText(qtx(t.sReset));
  FbtnClose->setText(qtx(t.sClose));
  // Must follow the new tab titles, because the tab bar's size hint depends on them.
  fitTabs();
  if (isVisible()) reload();  // the value texts follow the language too
}

void TfrmStatistic::reload() {
  FbtnRefresh->setEnabled(false);
  const std::vector<TStatisticsPage> pages = statisticsPages(readStatistics());
  // Stops at the shorter of the two lists, so a surplus page is ignored and a chart without a page
  // keeps its bars.
  for (size_t i = 0; i < pages.size() && i < FaCharts.size(); ++i) FaCharts[i]->setBars(pages[i].aBars);
  FbtnRefresh->setEnabled(true);
}

void TfrmStatistic::resetTotals() {
  // Any answer but Yes leaves the stored totals untouched.
  if (uiObserver().ask(statisticsResetQuestion()) != mbYes) return;
  resetStatistics();
  reload();
}

// Each show starts on the first page with fresh totals, centred on the primary screen. On a free
// area of 1920 by 1040, a 640 by 420 window lands at 639, 309.
void TfrmStatistic::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  FpPages->setCurrentIndex(0);
  reload();
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
}

void TfrmStatistic::hideEvent(QHideEvent* pEvent) {
  for (TStatisticsChart* c : FaCharts) c->setBars({});
  QDialog::hideEvent(pEvent);
}

void TfrmStatistic::changeEvent(QEvent* pEvent) {
  if (pEvent->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(pEvent);
}

// The slot keeps ownership, so callers must not delete the pointer or use it after
// destroyStatisticsWindow.
TfrmStatistic* statisticsWindow() {
  std::unique_ptr<TfrmStatistic>& w = statisticsSlot();
  if (!w) w = std::make_unique<TfrmStatistic>();
  return w.get();
}

// A window that is already open gets no new show event, so its totals are not read again; raise
// and activateWindow bring it forward.
void showStatisticsWindow() {
  TfrmStatistic* w = statisticsWindow();
  w->show();
  w->raise();
  w->activateWindow();
}

void destroyStatisticsWindow() { statisticsSlot().reset(); }

}  // namespace vorsa
