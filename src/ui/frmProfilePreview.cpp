/*
 * Shows a planned run as a table in a modal dialog and returns the user's answer. showPlan() lends
 * the caller's plan to the table model, runs the dialog and takes the plan back; until then model
 * and window both work on that one object. Ticking a row, and even reading one while it is
 * painted, can change the plan, so the model emits planChanged and updateState() sets the warning
 * panel, the note and the buttons anew. The window is kept in a static slot and used again, so
 * loadPlan() must clear what the previous plan left behind.
 */
#include "ui/frmProfilePreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

#include "common/_functions_string_utils.h"
#include "copy/uFastFileCopy.h"
#include "profiles/uGlobalSettings.h"
#include "run/uPreviewTexts.h"
#include "text/lang_tables.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {

QColor toColor(const TRgb& c) { return QColor(c.r, c.g, c.b); }

// The slot owns the window and starts empty. Being a function-local static, it would otherwise
// hold the window until static destruction at program exit, which is too late for a widget.
std::unique_ptr<TfrmProfilePreview>& previewSlot() {
  static std::unique_ptr<TfrmProfilePreview> w;
  return w;
}

// The label paints its palette's Window colour only because autoFillBackground is on; without it
// the parent's background would show through. The parent owns the label.
QLabel* swatch(QWidget* pParent, const QColor& background, const QString& sText, const QColor& text) {
  auto* l = new QLabel(sText, pParent);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(26, 16);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, text);
  l->setPalette(p);
  l->setFrameShape(QFrame::Box);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// The percentage must lie within the 0 to 100 range the constructor gives the bars, because
// QProgressBar ignores a value outside its range and keeps the old one. The errorState property
// carries the same decision as the colour, readable without comparing palettes.
void setBar(QProgressBar* bar, int iPercent) {
  bar->setValue(iPercent);
  // From 76 % the bar shows the error state.
  QPalette p = bar->palette();
  p.setColor(QPalette::Highlight, TPreviewDiskSpace::isRed(iPercent) ? QColor(200, 0, 0) : QColor(0, 120, 215));
  bar->setPalette(p);
  bar->setProperty("errorState", TPreviewDiskSpace::isRed(iPercent));
}

}  // namespace

// ---- Model -------------------------------------------------------------------------

void TPreviewTableModel::setPlan(TPreviewPlan* pPlan) {
  // The reset makes the view drop its indexes and ask for the row count again. The plan is
  // borrowed, not owned; nullptr empties the table.
  beginResetModel();
  FpPlan = pPlan;
  endResetModel();
}

int TPreviewTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() || !FpPlan ? 0 : FpPlan->rowCount();
}

int TPreviewTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kPreviewColumns; }

QVariant TPreviewTableModel::data(const QModelIndex& index, int iRole) const {
  if (!FpPlan || !index.isValid()) return {};
  const int row = index.row(), col = index.column();
  // Both values are taken before cells(), since that call may itself untick a row or find newer
  // data; comparing them afterwards is how the change is noticed.
  const int before = FpPlan->selectedCount();
  const bool noteBefore = FpPlan->showsNewerNote();
  const TPreviewCells& c = FpPlan->cells(row);  // the first drawing reads the row's items
  // The signal waits for the event loop because data() runs while the view paints, and
  // updateState() shows, hides and enables widgets. The cast is needed only because data() is
  // const.
  if (FpPlan->selectedCount() != before || FpPlan->showsNewerNote() != noteBefore)
    QTimer::singleShot(0, const_cast<TPreviewTableModel*>(this), &TPreviewTableModel::planChanged);
  switch (iRole) {
    case Qt::DisplayRole: return toDisplay(c.aText[size_t(col)]);
    case Qt::ToolTipRole: return c.aHint[size_t(col)].empty() ? QVariant() : QVariant(toDisplay(c.aHint[size_t(col)]));
    case Qt::BackgroundRole:
      return c.aColour == pcNone ? QVariant() : QVariant(QBrush(toColor(previewColourRgb(c.aColour))));
    case Qt::ForegroundRole:
      // Only rows still selected get their action's colour. An excluded row falls back to the
      // view's default text colour and is set in bold italics below.
      if (FpPlan->isSelected(row)) return QBrush(toColor(previewActionTextRgb(previewActionOf(FpPlan->row(row)))));
      return {};
    case Qt::FontRole:
      if (!FpPlan->isSelected(row)) {
        QFont f;
        f.setBold(true);
        f.setItalic(true);
        return f;
      }
      return {};
    case Qt::TextAlignmentRole:
      return col == pcoAction ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::CheckStateRole:
      // An empty value means that no check box is drawn at all, so a plan that is only a preview
      // shows none. The condition must match the one in flags().
      if (col == pcoSource && !FpPlan->previewOnly()) return FpPlan->isSelected(row) ? Qt::Checked : Qt::Unchecked;
      return {};
    default: return {};
  }
}

bool TPreviewTableModel::setData(const QModelIndex& index, const QVariant& value, int iRole) {
  if (!FpPlan || !index.isValid() || iRole != Qt::CheckStateRole || FpPlan->previewOnly()) return false;
  // Qt::Checked is 2, so a value of 2 ticks the row, while 0 and the partial state 1 untick it.
  FpPlan->setTicked(index.row(), value.toInt() == Qt::Checked);
  // The whole row is announced, not just the ticked cell, because text colour and font in every
  // column depend on the selection.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kPreviewColumns - 1));
  emit planChanged();
  return true;
}

Qt::ItemFlags TPreviewTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (FpPlan && !FpPlan->previewOnly() && index.column() == pcoSource) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TPreviewTableModel::headerData(int iSection, Qt::Orientation aOrientation, int iRole) const {
  if (aOrientation != Qt::Horizontal || iRole != Qt::DisplayRole || iSection < 0 || iSection >= kPreviewColumns)
    return {};
  return qtx(previewTexts().aColumns[size_t(iSection)]);
}

void TPreviewTableModel::retranslate() { emit headerDataChanged(Qt::Horizontal, 0, kPreviewColumns - 1); }

// ---- Window ------------------------------------------------------------------------

std::function<void(TfrmProfilePreview&)>& TfrmProfilePreview::onShown() {
  static std::function<void(TfrmProfilePreview&)> hook;
  return hook;
}

TfrmProfilePreview::TfrmProfilePreview(QWidget* pParent) : QDialog(pParent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);

  auto* header = new QGridLayout;
  FlblSourceCaption = new QLabel(this);
  FlblSourceDir = new QLabel(this);
  FlblSourceLine = new QLabel(this);
  FlblDestCaption = new QLabel(this);
  FlblDestDir = new QLabel(this);
  FlblDestLine = new QLabel(this);
  for (QLabel* l : {FlblSourceCaption, FlblDestCaption}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  for (QLabel* l : {FlblSourceDir, FlblDestDir}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header->addWidget(FlblSourceCaption, 0, 0);
  header->addWidget(FlblSourceDir, 0, 1);
  header->addWidget(FlblSourceLine, 1, 1);
  header->addWidget(FlblDestCaption, 2, 0);
  header->addWidget(FlblDestDir, 2, 1);
  header->addWidget(FlblDestLine, 3, 1);
  header->setColumnStretch(1, 1);
  layout->addLayout(header);

  FpModel = new TPreviewTableModel(this);
  FvList = new QTableView(this);
  FvList->setModel(FpModel);
  FvList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FvList->setSelectionMode(QAbstractItemView::SingleSelection);
  FvList->setShowGrid(false);
  FvList->setWordWrap(false);
  FvList->setTextElideMode(Qt::ElideMiddle);
  FvList->verticalHeader()->hide();
  // Fixed row heights: the view never measures rows it does not draw.
  FvList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FvList->verticalHeader()->setDefaultSectionSize(FvList->fontMetrics().height() + 6);
  FvList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FvList->horizontalHeader()->setStretchLastSection(true);
  FvList->viewport()->setCursor(Qt::PointingHandCursor);
  layout->addWidget(FvList, 1);
  connect(FvList, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openRow(i.row()); });
  connect(FpModel, &TPreviewTableModel::planChanged, this, &TfrmProfilePreview::updateState);

  FlblNewer = new QLabel(this);
  FlblNewer->setTextFormat(Qt::RichText);
  FlblNewer->hide();
  layout->addWidget(FlblNewer);

  auto* legend = new QGridLayout;
  const TPreviewColour colours[] = {pcDelete, pcNewer, pcIgnored, pcSystem, pcInUse};
  // The colours fill three rows, then move two grid columns to the right: i = 4 puts its swatch in
  // row 1, column 2 and its text in column 3. FaLegend gets these five texts first and the three
  // marks after them; retranslate() relies on that order for indexes 0 to 7.
  for (int i = 0; i < 5; ++i) {
    legend->addWidget(swatch(this, toColor(previewColourRgb(colours[i])), QString(), Qt::black), i % 3, (i / 3) * 2);
    FaLegend.push_back(new QLabel(this));
    legend->addWidget(FaLegend.back(), i % 3, (i / 3) * 2 + 1);
  }
  const struct {
    const char* sMark;
    TRgb aBack;
    TPreviewAction aAction;
  } marks[] = {{"X", previewColourRgb(pcDelete), paDeleteItem},
               {"=>", {255, 255, 255}, paCopyOut},
               {"<=", {255, 255, 255}, paCopyBack}};
  for (int i = 0; i < 3; ++i) {
    legend->addWidget(swatch(this, toColor(marks[i].aBack), QString::fromLatin1(marks[i].sMark),
                             toColor(previewActionTextRgb(marks[i].aAction))),
                      i, 4);
    FaLegend.push_back(new QLabel(this));
    legend->addWidget(FaLegend.back(), i, 5);
  }
  legend->setColumnStretch(1, 1);
  legend->setColumnStretch(3, 1);
  legend->setColumnStretch(5, 1);
  layout->addLayout(legend);

  auto* buttons = new QHBoxLayout;
  FcbDontShow = new QCheckBox(this);
  FbtnOk = new QPushButton(this);
  FbtnCancel = new QPushButton(this);
  buttons->addWidget(FcbDontShow);
  buttons->addStretch(1);
  buttons->addWidget(FbtnOk);
  buttons->addWidget(FbtnCancel);
  layout->addLayout(buttons);
  connect(FbtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(FbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The disk-space warning lies over the list, centred.
  FpDiskPanel = new QFrame(this);
  // The panel is a child of the dialog but in none of its layouts, so placeDiskPanel() has to set
  // its geometry by hand.
  FpDiskPanel->setFrameShape(QFrame::Box);
  FpDiskPanel->setLineWidth(2);
  FpDiskPanel->setAutoFillBackground(true);
  auto* disk = new QVBoxLayout(FpDiskPanel);
  FlblDiskText = new QLabel(FpDiskPanel);
  FlblDiskText->setWordWrap(true);
  FlblBefore = new QLabel(FpDiskPanel);
  FpBarBefore = new QProgressBar(FpDiskPanel);
  FlblAfter = new QLabel(FpDiskPanel);
  FpBarAfter = new QProgressBar(FpDiskPanel);
  FbtnCloseNote = new QPushButton(FpDiskPanel);
  for (QProgressBar* b : {FpBarBefore, FpBarAfter}) b->setRange(0, 100);
  disk->addWidget(FlblDiskText);
  disk->addWidget(FlblBefore);
  disk->addWidget(FpBarBefore);
  disk->addWidget(FlblAfter);
  disk->addWidget(FpBarAfter);
  disk->addWidget(FbtnCloseNote, 0, Qt::AlignRight);
  FpDiskPanel->hide();
  // Closing the note changes the plan first; updateState() then reads it back, hides the panel and
  // enables the list and "Cancel" again.
  connect(FbtnCloseNote, &QPushButton::clicked, this, [this] {
    if (TPreviewPlan* p = FpModel->plan()) p->closeDiskWarning();
    updateState();
  });

  FvList->setAccessibleName(qtx(generalStrings().sPreviewOf));
  // This must come after every label and button exists, since it sets text on all of them without
  // checking for null.
  retranslate();
  resize(1000, 600);
}

void TfrmProfilePreview::retranslate() {
  const TPreviewTexts& t = previewTexts();
  FlblSourceCaption->setText(qtx(t.sSourceCaption));
  FlblDestCaption->setText(qtx(t.sDestinationCaption));
  for (size_t i = 0; i < 5; ++i) FaLegend[i]->setText(qtx(t.aLegend[i]));
  FaLegend[5]->setText(qtx(t.sLegendDelete));
  FaLegend[6]->setText(qtx(t.sLegendCopy));
  FaLegend[7]->setText(qtx(t.sLegendCopyBack));
  // The note names its colour the way the text tables do; the label needs a colour it knows.
  FlblNewer->setText(qtx(t.sNewerNote).replace(QStringLiteral("clRed"), QStringLiteral("red")));
  FcbDontShow->setText(qtx(t.sDontShowAgain));
  FbtnOk->setText(qtx(t.sOk));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  FlblDiskText->setText(qtx(t.sDiskWarning));
  FbtnCloseNote->setText(qtx(t.sCloseNote));
  FpModel->retranslate();
  // Title and disk captions need a plan, which is why loadPlan() sets the plan before it calls
  // this method.
  if (TPreviewPlan* p = FpModel->plan()) {
    setWindowTitle(qtx(generalStrings().sPreviewOf) + QStringLiteral(" \"") + toDisplay(p->sProfileName) +
                   QStringLiteral("\""));
    FlblBefore->setText(toDisplay(p->diskSpace().caption(false)));
    FlblAfter->setText(toDisplay(p->diskSpace().caption(true)));
  } else {
    setWindowTitle(qtx(generalStrings().sPreviewOf));
  }
}

// The plan must outlive the call, as the model keeps a pointer to it while exec() runs.
TPreviewAnswer TfrmProfilePreview::showPlan(TPreviewPlan& plan) {
  loadPlan(plan);
  // The hook is queued, so it runs inside the event loop that exec() starts and can click buttons
  // there. Called directly, it would run before there is a dialog to accept or reject.
  if (onShown()) QTimer::singleShot(0, this, [this] { onShown()(*this); });
  const bool ok = exec() == QDialog::Accepted;
  // "Don't show again" counts only together with "OK" and never for a plan that is only a preview,
  // whose check box is hidden.
  TPreviewAnswer answer{ok, ok && !plan.previewOnly() && FcbDontShow->isChecked()};
  // Closing clears the list.
  FpModel->setPlan(nullptr);
  FpDiskPanel->hide();
  return answer;
}

void TfrmProfilePreview::loadPlan(TPreviewPlan& plan) {
  // The check is installed before the model gets the plan, so it is in place when the first row is
  // read.
  plan.setInUseCheck([](const std::string& sPath) { return isFileInUse(sPath); });
  FpModel->setPlan(&plan);
  FlblSourceDir->setText(toDisplay(plan.sourceDir()));
  FlblSourceLine->setText(toDisplay(plan.sSourceLine));
  FlblDestDir->setText(toDisplay(plan.destinationDir()));
  FlblDestLine->setText(toDisplay(plan.sDestinationLine));
  FcbDontShow->setChecked(false);
  FcbDontShow->setVisible(!plan.previewOnly());
  // updateState() only ever shows this note, so a note left from the previous plan has to be
  // hidden here.
  FlblNewer->hide();
  const TPreviewDiskSpace& d = plan.diskSpace();
  setBar(FpBarBefore, d.percentBefore());
  setBar(FpBarAfter, d.percentAfter());
  retranslate();
  // Makes the next show event place the window anew; later show events for the same plan leave it
  // where the user put it.
  FbWindowPositionSet = false;
  updateState();
  if (FbtnOk->isEnabled()) FbtnOk->setFocus();
}

// Safe to call repeatedly: it derives the widgets' state from the plan and does nothing without
// one. While the disk warning is shown, the list and "Cancel" are disabled, and okEnabled() alone
// decides about "OK".
void TfrmProfilePreview::updateState() {
  TPreviewPlan* p = FpModel->plan();
  if (!p) return;
  const bool warning = p->diskWarningShown();
  FpDiskPanel->setVisible(warning);
  if (warning) {
    placeDiskPanel();
    FpDiskPanel->raise();
  }
  FvList->setEnabled(!warning);
  FbtnCancel->setEnabled(!warning);
  FbtnOk->setEnabled(p->okEnabled());
  if (p->showsNewerNote()) FlblNewer->show();
}

void TfrmProfilePreview::openRow(int iRow) {
  TPreviewPlan* p = FpModel->plan();
  if (!p) return;
  // An empty folder means there is nothing to open for this row, and the double click has no
  // effect.
  const std::string folder = p->folderToOpen(iRow);
  if (!folder.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void TfrmProfilePreview::placeDiskPanel() {
  const QSize hint = FpDiskPanel->sizeHint();
  // The panel is at least 460 wide but stays 20 narrower than the list, with 200 as the floor.
  // With a size hint of 300, a list 900 wide gives 460, one 400 wide gives 380 and one 150 wide
  // gives 200.
  const int w = std::min(std::max(hint.width(), 460), std::max(FvList->width() - 20, 200));
  // The text wraps, so the height depends on the width just chosen; the size hint serves only when
  // the layout gives no height for it.
  const int h = FpDiskPanel->heightForWidth(w) > 0 ? FpDiskPanel->heightForWidth(w) : hint.height();
  const QRect list = FvList->geometry();
  FpDiskPanel->setGeometry(list.center().x() - w / 2, list.center().y() - h / 2, w, h);
}

void TfrmProfilePreview::showEvent(QShowEvent* pEvent) {
  if (!FbWindowPositionSet) {
    FbWindowPositionSet = true;
    // The window already counts as visible during its show event, so this flag is what keeps
    // recordPlacement() from recording the resize and move made here as if the user had made them.
    FbPlacing = true;
    const TWindowPlacement p = rememberedPreviewPlacement().value_or(globalSettings().aPreviewForm);
    // A remembered placement wins over the one in the global settings. Width and height are
    // checked separately: a stored 0 by 700 opens as 1000 by 600's width and the stored height,
    // that is 1000 by 700.
    resize(p.iWidth > 0 ? p.iWidth : 1000, p.iHeight > 0 ? p.iHeight : 600);
    if (p.bHasPosition) {
      move(p.iPosX, p.iPosY);
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
      // Centring uses the size set just above, so the resize has to come first.
      move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    FbPlacing = false;
  }
  QDialog::showEvent(pEvent);
  // Repeated after loadPlan() because the list may have a new size by now, and the disk panel is
  // centred on it.
  updateState();
}

void TfrmProfilePreview::recordPlacement() {
  // Moves and resizes of a hidden window say nothing about the user's wishes and are dropped. The
  // values recorded below are those that resize() and move() take back in showEvent().
  if (FbPlacing || !isVisible()) return;
  TWindowPlacement p;
  p.iWidth = width();
  p.iHeight = height();
  p.bHasPosition = true;
  p.iPosX = x();
  p.iPosY = y();
  rememberPreviewPlacement(p);
}

void TfrmProfilePreview::resizeEvent(QResizeEvent* pEvent) {
  QDialog::resizeEvent(pEvent);
  // Every resize shares out the width again, so columns dragged by hand lose their widths. A 15 %
  // column in a viewport of 950 gets 142 pixels; the stretched last section takes up what rounding
  // leaves.
  const int w = FvList->viewport()->width();
  for (int i = 0; i < kPreviewColumns; ++i)
    FvList->horizontalHeader()->resizeSection(i, w * kPreviewColumnPercent[size_t(i)] / 100);
  if (FpDiskPanel->isVisible()) placeDiskPanel();
  recordPlacement();
}

void TfrmProfilePreview::moveEvent(QMoveEvent* pEvent) {
  QDialog::moveEvent(pEvent);
  recordPlacement();
}

void TfrmProfilePreview::changeEvent(QEvent* pEvent) {
  if (pEvent->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(pEvent);
}

TfrmProfilePreview* previewWindow() {
  std::unique_ptr<TfrmProfilePreview>& w = previewSlot();
  if (!w) w = std::make_unique<TfrmProfilePreview>();
  return w.get();
}

// Call this while the QApplication still exists, as widgets must not outlive it. A later
// previewWindow() would make a new window, and pointers from earlier calls are dangling.
void destroyPreviewWindow() { previewSlot().reset(); }

}  // namespace vorsa
