// "Laufweksbuchstaben anpassen": two steps that move the folders of chosen
// profiles to the mount point their drive has now. A thin view over the
// drive-letter rules of the schedule module.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

#include "schedule/uDriveWindowRules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QGridLayout;

namespace vorsa {

class TfrmDriveLetterChange : public QDialog {
  Q_OBJECT
public:
  explicit TfrmDriveLetterChange(QWidget* parent = nullptr);

  // Every showing: the rows built afresh from the store, page 1, nothing ticked.
  void prepare();
  void retranslate();
  void reject() override;  // unsaved choices: the close question

  // After a save (the main window reloads its list).
  std::function<void()> aSaved;

  // For tests.
  int rowCount() const { return int(FaRows.size()); }
  QCheckBox* rowBox(int i) const { return FaRows[size_t(i)].pBox; }
  QLineEdit* rowField(int i, TFolderField aField) const { return FaRows[size_t(i)].aFields[size_t(aField)]; }
  QPushButton* nextButton() const { return FbtnNext; }
  QPushButton* backButton() const { return FbtnBack; }
  int page() const;

protected:
  void changeEvent(QEvent* event) override;

private:
  struct TRowWidgets {
    TDriveLetterRow aRow;
    QCheckBox* pBox = nullptr;
    std::array<QLabel*, 3> aLabels{};
    std::array<QLineEdit*, 3> aFields{};
  };
  void update();
  void onNext();
  void onBack();
  void save();

  std::vector<TRowWidgets> FaRows;
  bool FbSaved = true;
  QGroupBox* FgbStep = nullptr;
  QStackedWidget* FpPages = nullptr;
  QLabel* FlblIntro = nullptr;
  QWidget* FpRowHost = nullptr;
  QGridLayout* FpRowGrid = nullptr;
  QLabel* FlblLegend = nullptr;
  QLabel* FlblFinish = nullptr;
  QLabel* FlblSummary = nullptr;
  QPushButton* FbtnBack = nullptr;
  QPushButton* FbtnNext = nullptr;
  QPushButton* FbtnCancel = nullptr;
};

}  // namespace vorsa
