// The advanced profile settings: file handling, the programs to run before
// and after, and the removable-drive trigger. A thin view over
// TAdvancedSettingsEdit, which edits the editor's profile in place.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "profiles/uAdvancedSettingsEdit.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPoint;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorsa {

class TfrmProfileSettingsAdvanced : public QDialog {
  Q_OBJECT
public:
  TfrmProfileSettingsAdvanced(TProfileSettings& aSettings, QWidget* parent = nullptr);

  // Every showing: a snapshot for "Abbrechen", the controls filled, the first page.
  void prepare();
  bool changed() const { return FbChanged; }
  TAdvancedSettingsEdit& edit() { return FaEdit; }

  // The file chooser for programs (tests replace it).
  std::function<QString(const QString& sTitle, const QString& sStart)> aChooseProgram;
  // The label of a drive for the volume-name field (tests replace it).
  std::function<std::string(const std::string& sDrive)> aDriveLabel;

  void retranslate();
  void reject() override;  // "Abbrechen" and Escape put back what the dialog found

  // For tests and the screenshots.
  QTabWidget* pages() const { return FpTabs; }
  QTreeWidget* programTree(TRunAppOn aOn) const { return aOn == raBeforeProfile ? FtvBefore : FtvAfter; }
  QToolButton* programButton(TRunAppOn aOn, int iButton) const;  // 0 add, 1 change, 2 remove, 3 up, 4 down
  QCheckBox* fileBox(int i) const { return FaBoxes[size_t(i)]; }
  QRadioButton* driveRadio(bool bDest) const { return bDest ? FrbDest : FrbSource; }
  QLineEdit* diskNameEdit() const { return FedDiskName; }
  QPushButton* okButton() const { return FbtnOk; }
  // Writes a row's value as the in-place editor would (iRow: a TProgramRow, or
  // -1 for the program's path); the error text when refused.
  std::string setProgramValue(TRunAppOn aOn, int iProgram, int iRow, const QString& sText);
  // The selected "before" program dropped at a point of the list's viewport.
  void dropProgram(const QPoint& aAt);

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;  // the title bar keeps the values, as "OK"
  bool eventFilter(QObject* watched, QEvent* event) override;  // a program dropped in the "before" list

private:
  QWidget* makeFilePage();
  QWidget* makeProgramPage();
  QWidget* makeDrivePage();
  QWidget* programList(TRunAppOn aOn, QLabel*& caption, QTreeWidget*& tree);
  void fill();
  void fillTree(TRunAppOn aOn, int iSelect);
  void updateButtons();
  void updateDrive();
  void touched();
  void onReset(const QString& sLink);
  TProgramListEdit& list(TRunAppOn aOn) { return aOn == raBeforeProfile ? FaEdit.before() : FaEdit.after(); }
  int selectedProgram(TRunAppOn aOn) const;
  void addProgram(TRunAppOn aOn);
  void changeProgram(TRunAppOn aOn);
  void showListMenu(TRunAppOn aOn, const QPoint& pos);

  TAdvancedSettingsEdit FaEdit;
  bool FbFilling = false;
  bool FbChanged = false;
  TRunAppBeforeAfter FaCopied;
  bool FbHasCopy = false;

  QTabWidget* FpTabs = nullptr;
  QLabel* FlblResetAll = nullptr;
  QLabel* FlblResetPage = nullptr;
  QPushButton* FbtnOk = nullptr;
  QPushButton* FbtnCancel = nullptr;
  std::array<QCheckBox*, 10> FaBoxes{};
  QDateEdit* FedOlder = nullptr;
  QDateEdit* FedNewer = nullptr;
  QLabel* FlblBefore = nullptr;
  QLabel* FlblAfter = nullptr;
  QTreeWidget* FtvBefore = nullptr;
  QTreeWidget* FtvAfter = nullptr;
  std::array<QToolButton*, 5> FaBeforeButtons{};
  std::array<QToolButton*, 5> FaAfterButtons{};
  QLabel* FlblDriveIntro = nullptr;
  QRadioButton* FrbSource = nullptr;
  QRadioButton* FrbDest = nullptr;
  QLabel* FlblSourceExample = nullptr;
  QLabel* FlblDestExample = nullptr;
  QCheckBox* FcbDiskName = nullptr;
  QLineEdit* FedDiskName = nullptr;
};

}  // namespace vorsa
