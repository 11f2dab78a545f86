/*
 * Converts the engine's data into what Qt widgets take: texts and stored bytes into QString, icon
 * names and row states into QIcon, shortcut numbers into QKeySequence. The functions keep no state
 * of their own. applicationTitle() reads silent mode at the moment of the call, so a caller
 * showing the title has to ask again after a switch.
 */
#include "ui/uUiSupport.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "run/uSilentMode.h"
#include "shell/_startup_procs.h"
#include "text/uTranslateShortCutText.h"

namespace vorsa {

QString qtx(const TText& t) { return QString::fromUtf8(tx(t)); }

QString toDisplay(const std::string& s) { return QString::fromUtf8(escapeForLog(s)); }

QString applicationTitle() {
  QString title = QString::fromUtf8(kAppName);
  if (appState().bSilentMode.load()) title += qtx(silentModeTexts().sSuffix);
  return title;
}

QIcon themedIcon(const char* sName) {
  if (!sName) return {};
  const QString name = QString::fromLatin1(sName);
  const QString bundled = QStringLiteral(":/icons/%1.svg").arg(name);
  // The existence test matters because a QIcon made from a missing file is not null; this way a
  // caller gets a null icon when neither source has the picture.
  return QIcon::fromTheme(name, QFile::exists(bundled) ? QIcon(bundled) : QIcon());
}

QIcon rowIconPicture(TRowIcon aIcon) {
  switch (aIcon) {
    case riRunning: return QIcon(QStringLiteral(":/icons/profile-running.svg"));
    case riError: return QIcon(QStringLiteral(":/icons/profile-error.svg"));
    case riPaused: return QIcon(QStringLiteral(":/icons/profile-paused.svg"));
    case riNormal: break;
  }
  return QIcon(QStringLiteral(":/icons/profile-normal.svg"));
}

QIcon programIcon(bool bSilent, int iFrame) {
  // A negative frame, the default, asks for the still icon, and only here does bSilent count.
  if (iFrame < 0) return QIcon(bSilent ? QStringLiteral(":/icons/vorsa-backup-silent.svg") : QStringLiteral(":/icons/vorsa-backup.svg"));
  // The running animation: the busy picture turned in eight steps.
  QPixmap base = QIcon(QStringLiteral(":/icons/vorsa-backup-busy.svg")).pixmap(64, 64);
  QPixmap frame(base.size());
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the centre, turns, and moves it back; otherwise the picture would turn
  // about its top left corner. Frame 3 is turned by 135 degrees, and frame 8 equals frame 0.
  p.translate(frame.width() / 2.0, frame.height() / 2.0);
  p.rotate(45.0 * (iFrame % 8));
  p.translate(-frame.width() / 2.0, -frame.height() / 2.0);
  p.drawPixmap(0, 0, base);
  // The painter has to be finished before the pixmap is copied into the icon.
  p.end();
  return QIcon(frame);
}

QKeySequence keySequence(int iShortCut) {
  if (iShortCut == 0) return {};
  // The low byte is the virtual key; the modifier bits are tested separately below.
  const int vk = iShortCut & 0xFF;
  int key = 0;
  // Digits and capital letters have the same codes as their Qt keys, so they pass unchanged.
  // Function keys are shifted as a block: vkF1 + 4 becomes Qt::Key_F5.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) key = vk;
  else if (vk >= vkF1 && vk <= vkF24) key = Qt::Key_F1 + (vk - vkF1);
  else {
    switch (vk) {
      case vkBack: key = Qt::Key_Backspace; break;
      case vkTab: key = Qt::Key_Tab; break;
      case vkReturn: key = Qt::Key_Return; break;
      case vkEscape: key = Qt::Key_Escape; break;
      case vkSpace: key = Qt::Key_Space; break;
      case vkPrior: key = Qt::Key_PageUp; break;
      case vkNext: key = Qt::Key_PageDown; break;
      case vkEnd: key = Qt::Key_End; break;
      case vkHome: key = Qt::Key_Home; break;
      case vkLeft: key = Qt::Key_Left; break;
      case vkUp: key = Qt::Key_Up; break;
      case vkRight: key = Qt::Key_Right; break;
      case vkDown: key = Qt::Key_Down; break;
      case vkInsert: key = Qt::Key_Insert; break;
      case vkDelete: key = Qt::Key_Delete; break;
      // An unknown key gives an empty sequence even if modifier bits are set.
      default: return {};
    }
  }
  int mods = 0;
  if (iShortCut & kShortCutShift) mods |= Qt::SHIFT;
  if (iShortCut & kShortCutCtrl) mods |= Qt::CTRL;
  if (iShortCut & kShortCutAlt) mods |= Qt::ALT;
  // For example 'S' with kShortCutCtrl becomes Ctrl+S.
  return QKeySequence(key | mods);
}

}  // namespace vorsa
