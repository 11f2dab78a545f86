// "Profile importieren": choose a file (step 1), trim and rename its entries
// on a working copy (step 2), choose replace or add (step 3), and carry it
// out with "Schließen" (step 4). The rules live in TProfileImport; leaving
// the dialog any other way changes nothing.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "profiles/uProfileExchange.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace vorsa {

enum TImportPage { ipChooseFile, ipProfileList, ipEditProfile, ipImportType, ipFinish };

class TfrmProfilesImport : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProfilesImport(QWidget* pParent = nullptr);
  ~TfrmProfilesImport() override;

  void retranslate();
  void reject() override;  // Escape, the close box, "Abbrechen": ask once something was chosen
  void prepare();  // each showing: step 1, empty fields

  int page() const;
  QLineEdit* pathEdit() const { return FedPath; }
  QTreeWidget* list() const { return FvList; }
  QLineEdit* nameEdit() const { return FedName; }
  QToolButton* errorButton() const { return FbtnError; }
  QPushButton* editButton() const { return FbtnEdit; }
  QPushButton* removeButton() const { return FbtnRemove; }
  QPushButton* applyButton() const { return FbtnApply; }
  QRadioButton* replaceChoice() const { return FrbReplace; }
  QRadioButton* addChoice() const { return FrbAdd; }
  QPushButton* nextButton() const { return FbtnNext; }
  QPushButton* backButton() const { return FbtnBack; }
  QString balloonText() const { return FsBalloon; }

  // Called after the store changed (the main window reloads, the watchers restart).
  static std::function<void()>& afterImport();

protected:
  void changeEvent(QEvent* pEvent) override;

private:
  void goTo(int iPage);
  void next();
  void back();
  void fillList();
  void removeTicked();
  void nameChanged();
  void renameEntry();
  void finish();
  void updateButtons();

  std::unique_ptr<TProfileImport> FpImport;
  bool FbLoadProfiles = false;
  std::string FsOldName;
  QString FsBalloon;

  QGroupBox* FpStep = nullptr;
  QStackedWidget* FpPages = nullptr;
  QLabel* FlblChoose = nullptr;
  QLineEdit* FedPath = nullptr;
  QPushButton* FbtnBrowse = nullptr;
  QLabel* FlblList = nullptr;
  QTreeWidget* FvList = nullptr;
  QPushButton* FbtnEdit = nullptr;
  QPushButton* FbtnRemove = nullptr;
  QLabel* FlblName = nullptr;
  QLineEdit* FedName = nullptr;
  QToolButton* FbtnError = nullptr;
  QPushButton* FbtnApply = nullptr;
  QLabel* FlblType = nullptr;
  QLabel* FlblWarning = nullptr;
  QRadioButton* FrbReplace = nullptr;
  QRadioButton* FrbAdd = nullptr;
  QLabel* FlblDone = nullptr;
  QLabel* FlblDoneText = nullptr;
  QLabel* FlblDoneClose = nullptr;
  QPushButton* FbtnBack = nullptr;
  QPushButton* FbtnNext = nullptr;
  QPushButton* FbtnCancel = nullptr;
};

// Shows the dialog modally (not while it is already shown).
void showProfilesImport(QWidget* pParent);

}  // namespace vorsa
