// The command server's window: the protocol (plain text, coloured by kind),
// the connected users with their menu, the console input with its history
// and templates, the info box and the list pages. Every rule lives in
// src/remote (TCommandServer, TServerConsole, the window rules); this only
// binds widgets to them. A window of its own, not a dialog: silent mode,
// which the server switches on, leaves it open.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "remote/uServerConsole.h"
#include "remote/uServerWindowRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace vorsa {

class TfrmServer : public QWidget {
  Q_OBJECT
public:
  TfrmServer(TCommandServer& server, TServerConsole& console, QWidget* pParent = nullptr);
  ~TfrmServer() override;

  void retranslate();
  // "Programm beenden": the main window's exit command.
  std::function<void()> aExitProgram;

  QTabWidget* pages() const { return FaPages; }
  QPlainTextEdit* protocolView() const { return FedProtocol; }
  QTreeWidget* userList() const { return FtvUsers; }
  QLineEdit* commandInput() const { return FedCommand; }
  QComboBox* templateBox() const { return FcbTemplates; }
  QPushButton* sendButton() const { return FbtnSend; }
  QPushButton* startButton() const { return FbtnStart; }
  QPushButton* restartButton() const { return FbtnRestart; }
  // One list of the list pages with its input and buttons.
  struct TListWidgets {
    QGroupBox* pBox = nullptr;
    QListWidget* pList = nullptr;
    QLineEdit* pInput = nullptr;
    QPushButton* pSave = nullptr;
    QPushButton* pRemove = nullptr;
  };
  // Whitelist, blacklist or banned users.
  const TListWidgets& listWidgets(TServerListFile aFile) const;
  // The user list's menu for the selected user (shown by a right click).
  std::unique_ptr<QMenu> userMenu();

protected:
  void changeEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

private:

  QWidget* buildGeneralPage();
  QWidget* buildListsPage();
  QWidget* buildRightsPage();
  TListWidgets buildList(TServerListFile aFile);
  void appendLine(const TServerLine& aLine);
  void reloadProtocol();
  void refreshUsers();
  void refreshState();
  void refreshLists();
  void sendCommand();
  void chooseTemplate(int iIndex);
  void putIntoInput(const TServerConsole::TInputTemplate& aInput);
  void fillTemplates();
  std::optional<TUser> selectedUser() const;
  void savePermission();

  TCommandServer& FaServer;
  TServerConsole& FaConsole;
  TServerListPages FaLists;
  bool FbShownOnce = false;

  QTabWidget* FaPages = nullptr;
  QPlainTextEdit* FedProtocol = nullptr;
  QCheckBox* FcbAutoScroll = nullptr;
  QTreeWidget* FtvUsers = nullptr;
  QComboBox* FcbTemplates = nullptr;
  QLineEdit* FedCommand = nullptr;
  QPushButton* FbtnSend = nullptr;
  QGroupBox* FgbInfo = nullptr;
  QLabel* FlblAddress = nullptr;
  QLabel* FlblPort = nullptr;
  QLabel* FlblUptime = nullptr;
  QLabel* FlblUsers = nullptr;
  QPushButton* FbtnStart = nullptr;
  QPushButton* FbtnRestart = nullptr;
  QPushButton* FbtnExit = nullptr;
  TListWidgets FaWhitelist, FaBlacklist, FaBanned;
  QGroupBox* FgbPermissions = nullptr;
  QTreeWidget* FtvPermissions = nullptr;
  QLineEdit* FedPermName = nullptr;
  QLineEdit* FedPermAddress = nullptr;
  QComboBox* FcbPermLevel = nullptr;
  QPushButton* FbtnPermSave = nullptr;
  QPushButton* FbtnPermRemove = nullptr;
  QTimer* FaUptimeTimer = nullptr;
};

// The program's server window, created on first use (main thread, with windows).
TfrmServer* serverWindow();
void showServerWindow();
void hideServerWindow();
void destroyServerWindow();

}  // namespace vorsa
