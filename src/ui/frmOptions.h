// The options dialog: seven pages chosen from a list on the left, "OK",
// "Abbrechen" and two reset links. A thin view over TOptionsEditState: the
// controls show and change its fields; every rule, every fallback and what
// is stored is the state's.
#pragma once

#include <QDialog>

#include <string>
#include <thread>
#include <vector>

#include "run/uRunObserver.h"
#include "shell/uOptionsEditState.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTreeWidget;
class QWidget;

namespace vorsa {

class TfrmOptions : public QDialog {
  Q_OBJECT
public:
  explicit TfrmOptions(QWidget* parent = nullptr);
  ~TfrmOptions() override;

  // The page the next showing opens on; back to 0 when the dialog closes.
  void setStartPage(int iPage) { FiStartPage = iPage; }
  // Reads every setting anew and opens on the start page (the showing).
  void showing();
  int currentPage() const;
  void setCurrentPage(int iPage);

  TOptionsEditState& state() { return FaState; }
  bool saved() const { return FbSaved; }
  bool testMailRunning() const { return FbTestMailRunning; }

  // For tests: the controls by what they stand for.
  QListWidget* pageList() const { return FlstPages; }
  QListWidget* languageList() const { return FlstLanguages; }
  QLineEdit* logDaysEdit() const { return FedLogDays; }
  QComboBox* loggingList() const { return FcbLogging; }
  QListWidget* ignoredDrivesList() const { return FlstDrives; }
  QPushButton* deleteDrivesButton() const { return FbtnDeleteDrives; }
  QPushButton* deleteLogsButton() const { return FbtnDeleteLogs; }
  QCheckBox* newDrivesCheck() const { return FchkNewDrives; }
  QCheckBox* startWithSystemCheck() const { return FchkStartWithSystem; }
  QLineEdit* threadsEdit() const { return FedThreads; }
  QLineEdit* minVolumeEdit() const { return FedMinVolume; }
  QCheckBox* multithreadingCheck() const { return FchkMultithreading; }
  QCheckBox* advancedCheck() const { return FchkAdvanced; }
  QSlider* prioritySlider() const { return FsldPriority; }
  QLabel* priorityRightsNote() const { return FlblPriorityRights; }
  QCheckBox* mailEnabledCheck() const { return FchkMailEnabled; }
  QCheckBox* loginCheck() const { return FchkLogin; }
  QLineEdit* addressEdit() const { return FedAddress; }
  QLineEdit* portEdit() const { return FedPort; }
  QLineEdit* serverEdit() const { return FedServer; }
  QLineEdit* userEdit() const { return FedUser; }
  QLineEdit* passwordEdit() const { return FedPassword; }
  QPushButton* testMailButton() const { return FbtnTestMail; }
  QCheckBox* consentCheck() const { return FchkConsent; }
  QTreeWidget* usageList() const { return FlstUsage; }
  QLabel* resetAllLink() const { return FlblResetAll; }
  QLabel* resetPageLink() const { return FlblResetPage; }
  QPushButton* okButton() const;
  QPushButton* cancelButton() const;

  void retranslate();

  void accept() override;  // "OK"
  void reject() override;  // "Abbrechen", Escape, the title bar

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* makeGeneralPage();
  QWidget* makeProgramPage();
  QWidget* makePerformancePage();
  QWidget* makeFileHandlingPage();
  QWidget* makeNotificationPage();
  QWidget* makeUpdatePage();
  QWidget* makeUsagePage();
  QCheckBox* boundCheck(bool TOptionsFields::*pField);
  QLineEdit* boundEdit(std::string TOptionsFields::*pField, std::string (*leaveRule)(std::string_view));
  QLabel* link();

  void fillControls();       // every control from the fields
  void fillDriveList();
  void fillLists();          // list entries in the current language, selections from the fields
  void updateEnabling();
  void fieldsChanged();      // after a control changed a field
  void onLanguageSelected(int iRow);
  void deleteAllLogs();
  void deleteCheckedDrives();
  void resetDialogs();
  void sendTestMail();
  void testMailDone(const std::string& sError, const std::string& sRecipient);
  void fillUsageList();
  void resetLinkClicked(QLabel* pLink);
  void updateResetPageLink();
  void showNotice(TMessageKind aKind, const std::string& sText);

  TOptionsEditState FaState;
  int FiStartPage = 0;
  bool FbSaved = false;
  bool FbFilling = false;
  bool FbUsageLoaded = false;
  bool FbUsageLoading = false;
  bool FbTestMailRunning = false;
  // The test mail's sender. A thread of its own that ends with the send, so
  // the TLS library's per-thread state goes with it, never at program exit.
  std::thread FaTestMailThread;

  QListWidget* FlstPages = nullptr;
  QStackedWidget* FpPages = nullptr;
  QLabel* FlblResetAll = nullptr;
  QLabel* FlblResetPage = nullptr;
  QDialogButtonBox* FpButtons = nullptr;

  struct TCheckBinding {
    QCheckBox* pBox;
    bool TOptionsFields::*pField;
  };
  struct TEditBinding {
    QLineEdit* pEdit;
    std::string TOptionsFields::*pField;
  };
  std::vector<TCheckBinding> FaChecks;
  std::vector<TEditBinding> FaEdits;
  // Captions set by retranslate: the label and its text.
  std::vector<std::pair<QWidget*, const TText*>> FaCaptions;

  // "Allgemein".
  QLabel* FlblLanguage = nullptr;
  QListWidget* FlstLanguages = nullptr;
  QLineEdit* FedLogDays = nullptr;
  QComboBox* FcbLogging = nullptr;
  QPushButton* FbtnDeleteLogs = nullptr;
  QListWidget* FlstDrives = nullptr;
  QPushButton* FbtnDeleteDrives = nullptr;
  QCheckBox* FchkNewDrives = nullptr;
  // "Programmoptionen".
  QCheckBox* FchkStartWithSystem = nullptr;
  QComboBox* FcbWait = nullptr;
  QCheckBox* FchkCountdown = nullptr;
  QLineEdit* FedCountdown = nullptr;
  QPushButton* FbtnResetDialogs = nullptr;
  // "Performance".
  QSlider* FsldPriority = nullptr;
  QLabel* FlblPriorityName = nullptr;
  QLabel* FlblPriorityRights = nullptr;
  QCheckBox* FchkMultithreading = nullptr;
  QLineEdit* FedThreads = nullptr;
  QLineEdit* FedMinVolume = nullptr;
  QCheckBox* FchkAdvanced = nullptr;
  QLabel* FlblSingleProcessor = nullptr;
  std::vector<QWidget*> FaThreadWidgets;
  // "Dateiverarbeitung".
  QCheckBox* FchkShowProgress = nullptr;
  QButtonGroup* FgrpProgress = nullptr;
  std::vector<QRadioButton*> FaProgressRadios;
  // "Benachrichtigung".
  QCheckBox* FchkMailEnabled = nullptr;
  QLineEdit* FedAddress = nullptr;
  QCheckBox* FchkLogin = nullptr;
  QLineEdit* FedServer = nullptr;
  QLineEdit* FedPort = nullptr;
  QLineEdit* FedUser = nullptr;
  QLineEdit* FedPassword = nullptr;
  QCheckBox* FchkSsl = nullptr;
  QComboBox* FcbTls = nullptr;
  QPushButton* FbtnTestMail = nullptr;
  QWidget* FpTestMailPanel = nullptr;
  QLabel* FlblTestMail = nullptr;
  std::vector<QWidget*> FaMailWidgets;
  std::vector<QWidget*> FaLoginWidgets;
  // "Update".
  QCheckBox* FchkAutoUpdate = nullptr;
  QCheckBox* FchkConfirmUpdate = nullptr;
  QLineEdit* FedInterval = nullptr;
  QComboBox* FcbArchitecture = nullptr;
  std::vector<QWidget*> FaIntervalWidgets;
  // "Nutzerstatistiken".
  QTreeWidget* FlstUsage = nullptr;
  QPushButton* FbtnRefreshUsage = nullptr;
  QLabel* FlblUsageLoading = nullptr;
  QCheckBox* FchkConsent = nullptr;
  QLabel* FlblConsent = nullptr;
};

}  // namespace vorsa
