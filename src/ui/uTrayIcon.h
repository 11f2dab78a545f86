// The tray icon: its menu (show/hide, silent mode, the "Profile" submenu, the
// end of the program), the hint with the silent-mode suffix, the running
// animation, and balloons, which become desktop notifications where the
// desktop has no tray. Where there is no tray, hiding minimises instead.
#pragma once

#include <QObject>

#include <string>

#include "run/uRunObserver.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace vorsa {

class TfrmMain;

class TTrayIcon : public QObject {
  Q_OBJECT
public:
  explicit TTrayIcon(TfrmMain& mainForm, QObject* parent = nullptr);
  ~TTrayIcon() override;

  // The desktop shows a tray and the icon is not switched off ("hidesysicon").
  bool available() const;
  QSystemTrayIcon* icon() const { return FpIcon; }
  QMenu* menu() const { return FpMenu; }
  QMenu* profilesMenu() const { return FpProfiles; }

  // Hides the main window to the tray (or minimises it without a tray), or shows it again.
  void showOrHideMainWindow();
  void hideMainWindow();
  void showMainWindow();
  void showBalloon(const std::string& sTitle, const std::string& sText, TBalloonIcon aIcon, int iSeconds);
  void setRunActive(bool bActive);
  // The hint while a run shows its percentage; empty restores the plain hint.
  void setProgressHint(const QString& sHint);
  void rebuildProfileMenu();
  void retranslate();
  // Follows the settings read anew: the icon shown or hidden ("hidesysicon").
  void applySettings();
  bool animating() const;

private:
  void animate();
  void runProfileFromTray(const std::string& sName);

  TfrmMain& FaMain;
  QSystemTrayIcon* FpIcon = nullptr;
  QMenu* FpMenu = nullptr;
  QMenu* FpProfiles = nullptr;
  QMenu* FpExitAnd = nullptr;
  QAction* FpShowHide = nullptr;
  QAction* FpOptions = nullptr;
  QAction* FpSilent = nullptr;
  QAction* FpLog = nullptr;
  QAction* FpWeb = nullptr;
  QAction* FpAbout = nullptr;
  QAction* FpLogOff = nullptr;
  QAction* FpReboot = nullptr;
  QAction* FpPowerOff = nullptr;
  QAction* FpExit = nullptr;
  QTimer* FpAnimation = nullptr;
  int FiFrame = 0;
  bool FbRunActive = false;
  bool FbNoticeShown = false;
  bool FbRebuilding = false;
  QString FsProgressHint;
};

}  // namespace vorsa
