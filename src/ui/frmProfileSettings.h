// The profile editor: eight pages behind a page list, "Zurück", "Weiter" /
// "Speichern" and "Abbrechen". A thin view over TProfileEditState: every
// rule, clamp, name check and the save come from there.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "profiles/uProfileEditState.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class QToolButton;

namespace vorsa {

class TfrmProfileSettingsAdvanced;
class TfrmProfileSettingsArchiveOptions;
class TfrmProfileSettingsIncludeExclude;

class TfrmProfileSettings : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProfileSettings(QWidget* parent = nullptr);
  ~TfrmProfileSettings() override;

  // Every showing starts here: a reset or a load as the request says.
  void begin(const TEditRequest& request);
  TProfileEditState& state() { return FaState; }
  // What the last save gave (valid after the dialog was accepted).
  const TEditSaveResult& result() const { return FaResult; }

  // Seams: the folder browser and the main window's new-group input (empty: none made).
  std::function<QString(const QString& sTitle, const QString& sStart)> aChooseFolder;
  std::function<std::string()> aNewGroup;

  void retranslate();

  // For tests and the screenshots.
  QListWidget* pageList() const { return FlstPages; }
  QPushButton* nextButton() const { return FbtnNext; }
  QPushButton* backButton() const { return FbtnBack; }
  QPushButton* cancelButton() const { return FbtnCancel; }
  QLineEdit* sourceEdit() const { return FedSource; }
  QLineEdit* destinationEdit() const { return FedDestination; }
  QLineEdit* nameEdit() const { return FedName; }
  QToolButton* nameErrorButton() const { return FbtnNameError; }
  QRadioButton* advancedRadio() const { return FrbAdvanced; }
  QListWidget* modeList() const { return FlstModes; }
  QListWidget* intervalList() const { return FlstInterval; }
  QComboBox* groupBox() const { return FcbGroup; }
  QLabel* deletionWarning() const { return FlblWarning; }
  QPushButton* advancedButton() const { return FbtnAdvanced; }
  QPushButton* archiveButton() const { return FbtnArchive; }
  TfrmProfileSettingsAdvanced* advancedDialog();
  TfrmProfileSettingsArchiveOptions* archiveDialog();
  TfrmProfileSettingsIncludeExclude* dataDialog();
  void showPage(int iPage);

  void reject() override;  // Escape, "Abbrechen", the title bar and silent mode: the close question

protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* makeStartPage();
  QWidget* makeSourcePage();
  QWidget* makeDestinationPage();
  QWidget* makeDataPage();
  QWidget* makeIntervalPage();
  QWidget* makeModePage();
  QWidget* makeOptionsPage();
  QWidget* makeFinishPage();
  QWidget* pageFrame(int iPage, QWidget* content);
  QWidget* folderRow(QLineEdit*& edit, QToolButton*& button, const char* sName);

  void fillFromState();
  void fillGroups();
  void updatePageState();
  void onPageClicked(int iRow);
  void onNext();
  void onBack();
  void onSave();
  void onGroupChosen(int iIndex);
  void onPriorityChosen(int iRow);
  void chooseFolder(QLineEdit* edit);
  void openDataSelection(bool bInclude);
  void openAdvanced();
  void openArchiveOptions();
  void showNameBalloon();
  void edited();
  void closeShowing();

  TProfileEditState FaState;
  TEditSaveResult FaResult;
  bool FbFilling = false;
  bool FbClosingAsked = false;

  QListWidget* FlstPages = nullptr;
  QStackedWidget* FpPages = nullptr;
  std::array<QLabel*, kEditPageCount> FaTitles{};
  QPushButton* FbtnBack = nullptr;
  QPushButton* FbtnNext = nullptr;
  QPushButton* FbtnCancel = nullptr;
  QLabel* FlblBlocker = nullptr;
  // Start.
  QRadioButton* FrbExpress = nullptr;
  QRadioButton* FrbAdvanced = nullptr;
  QLabel* FlblExpressHint = nullptr;
  QLabel* FlblAdvancedHint = nullptr;
  // Source.
  QLabel* FlblSource = nullptr;
  QLineEdit* FedSource = nullptr;
  QToolButton* FbtnSource = nullptr;
  QCheckBox* FcbSubfolders = nullptr;
  QCheckBox* FcbTransfer = nullptr;
  QCheckBox* FcbAppend = nullptr;
  QCheckBox* FcbSourceVolume = nullptr;
  QLineEdit* FedSourceVolume = nullptr;
  // Destination.
  QLabel* FlblSourceShown = nullptr;
  QLineEdit* FedSourceShown = nullptr;
  QLabel* FlblDestination = nullptr;
  QLineEdit* FedDestination = nullptr;
  QToolButton* FbtnDestination = nullptr;
  QCheckBox* FcbFileAge = nullptr;
  QCheckBox* FcbDestVolume = nullptr;
  QLineEdit* FedDestVolume = nullptr;
  // Data.
  QRadioButton* FrbAllData = nullptr;
  QRadioButton* FrbSelectedData = nullptr;
  QWidget* FpLists = nullptr;
  QLabel* FlblInclude = nullptr;
  QLabel* FlblExclude = nullptr;
  QPlainTextEdit* FedInclude = nullptr;
  QPlainTextEdit* FedExclude = nullptr;
  QToolButton* FbtnInclude = nullptr;
  QToolButton* FbtnExclude = nullptr;
  QLabel* FlblMaskHint = nullptr;
  // Interval.
  QLabel* FlblInterval = nullptr;
  QListWidget* FlstInterval = nullptr;
  QStackedWidget* FpIntervalPages = nullptr;
  QLabel* FlblManual = nullptr;
  QLabel* FlblOnChange = nullptr;
  std::array<QLabel*, 3> FaRunEvery{};  // minutes, hours, days
  std::array<QLabel*, 3> FaUnits{};
  std::array<QLineEdit*, 3> FaIntervalEdits{};
  QLabel* FlblDailyAt = nullptr;
  QTimeEdit* FedDailyTime = nullptr;
  QCheckBox* FcbDontRunBefore = nullptr;
  QDateTimeEdit* FedDontRunBefore = nullptr;
  QGroupBox* FgbStartEnd = nullptr;
  QCheckBox* FcbAtStart = nullptr;
  QCheckBox* FcbAtEnd = nullptr;
  QGroupBox* FgbWeekdays = nullptr;
  std::array<QCheckBox*, 7> FaWeekdays{};  // Monday first
  // Mode.
  QLabel* FlblMode = nullptr;
  QListWidget* FlstModes = nullptr;
  QLabel* FlblModeDescription = nullptr;
  QFrame* FpModeBar = nullptr;
  // Options.
  QGroupBox* FgbArchive = nullptr;
  QPushButton* FbtnArchive = nullptr;
  QLabel* FlblKeepBefore = nullptr;
  QLineEdit* FedVersions = nullptr;
  QLabel* FlblKeepAfter = nullptr;
  QLabel* FlblBackupDir = nullptr;
  QLineEdit* FedBackupDir = nullptr;
  QToolButton* FbtnBackupDir = nullptr;
  QPushButton* FbtnAdvanced = nullptr;
  // Finish.
  QLabel* FlblName = nullptr;
  QLineEdit* FedName = nullptr;
  QToolButton* FbtnNameError = nullptr;
  QCheckBox* FcbAsk = nullptr;
  QCheckBox* FcbPreview = nullptr;
  QCheckBox* FcbLog = nullptr;
  QCheckBox* FcbStatistics = nullptr;
  QLabel* FlblPriority = nullptr;
  QListWidget* FlstPriority = nullptr;
  QLabel* FlblGroup = nullptr;
  QComboBox* FcbGroup = nullptr;
  QLabel* FlblWarning = nullptr;

  std::unique_ptr<TfrmProfileSettingsAdvanced> FpAdvanced;
  std::unique_ptr<TfrmProfileSettingsArchiveOptions> FpArchive;
  std::unique_ptr<TfrmProfileSettingsIncludeExclude> FpData;
};

}  // namespace vorsa
