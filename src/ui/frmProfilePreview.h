// The profile preview: the planned actions of a run in seven columns over a
// lazy table model (only drawn rows are read), ticks that exclude actions,
// the legend, the disk-space warning and "OK"/"Abbrechen". Every rule comes
// from TPreviewPlan; this window draws it and passes clicks on.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>

#include "run/uPreviewModel.h"
#include "run/uRunObserver.h"

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vorsa {

class TPreviewTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TPreviewTableModel(QObject* pParent = nullptr) : QAbstractTableModel(pParent) {}
  void setPlan(TPreviewPlan* pPlan);
  TPreviewPlan* plan() const { return FpPlan; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int iRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int iRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int iSection, Qt::Orientation aOrientation, int iRole) const override;
  void retranslate();

signals:
  void planChanged();  // a tick, a row found gone or newer data found while drawn

private:
  TPreviewPlan* FpPlan = nullptr;
};

class TfrmProfilePreview : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProfilePreview(QWidget* pParent = nullptr);

  // Shows the plan modally; the answer says whether to go on.
  TPreviewAnswer showPlan(TPreviewPlan& plan);
  // Fills the window from the plan without showing it (showPlan does this first).
  void loadPlan(TPreviewPlan& plan);
  void retranslate();

  QTableView* list() const { return FvList; }
  TPreviewTableModel* model() const { return FpModel; }
  QPushButton* okButton() const { return FbtnOk; }
  QPushButton* cancelButton() const { return FbtnCancel; }
  QCheckBox* dontShowAgainBox() const { return FcbDontShow; }
  QFrame* diskPanel() const { return FpDiskPanel; }
  QPushButton* closeNoteButton() const { return FbtnCloseNote; }
  QLabel* newerNote() const { return FlblNewer; }
  // Opens the row's folder (never a file); the desktop's "open" does it.
  void openRow(int iRow);

  // Called with the window just before it is shown modally (tests answer it from here).
  static std::function<void(TfrmProfilePreview&)>& onShown();

protected:
  void showEvent(QShowEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void moveEvent(QMoveEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void updateState();
  void placeDiskPanel();
  void recordPlacement();

  TPreviewTableModel* FpModel = nullptr;
  QLabel* FlblSourceCaption = nullptr;
  QLabel* FlblSourceDir = nullptr;
  QLabel* FlblSourceLine = nullptr;
  QLabel* FlblDestCaption = nullptr;
  QLabel* FlblDestDir = nullptr;
  QLabel* FlblDestLine = nullptr;
  QTableView* FvList = nullptr;
  QLabel* FlblNewer = nullptr;
  std::vector<QLabel*> FaLegend;  // swatch texts, then the three action marks
  QCheckBox* FcbDontShow = nullptr;
  QPushButton* FbtnOk = nullptr;
  QPushButton* FbtnCancel = nullptr;
  QFrame* FpDiskPanel = nullptr;
  QLabel* FlblDiskText = nullptr;
  QLabel* FlblBefore = nullptr;
  QLabel* FlblAfter = nullptr;
  QProgressBar* FpBarBefore = nullptr;
  QProgressBar* FpBarAfter = nullptr;
  QPushButton* FbtnCloseNote = nullptr;
  bool FbWindowPositionSet = false;
  bool FbPlacing = false;
};

// The one preview window, made when first asked for.
TfrmProfilePreview* previewWindow();
void destroyPreviewWindow();

}  // namespace vorsa
