/*
 * Keeps a small frameless progress window at the corner of the primary screen, with an animated
 * picture and buttons that act on the running profile. showForRun() opens it and hideWindow()
 * takes it away; both keep FbFormVisible in step, which setPaused() and the pin button consult
 * before they start the animation or show the window again. The buttons call the pause and stop
 * functions directly, while the wish for the main window goes out as the signal
 * showProgramRequested().
 */
#include "ui/frmProgressTray.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "run/_functions_pause.h"
#include "copy/uProgressDisplay.h"
#include "shell/_startup_procs.h"
#include "shell/uMainFormTexts.h"
#include "ui/uUiSupport.h"

namespace vorsa {

// Without a frame there is no system title bar, so the header row built here supplies the title,
// the pin and the close button. retranslate() comes last because it reaches every button and,
// through setPaused(), the animation timer.
TfrmProgressTray::TfrmProgressTray(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmProgressTray"));
  setFixedSize(376, 145);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 8);

  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(programIcon(false).pixmap(16, 16));
  FlblTitle = new QLabel(QString::fromUtf8(kAppName), this);
  QFont bold = FlblTitle->font();
  bold.setBold(true);
  FlblTitle->setFont(bold);
  auto makeButton = [this](const char* iconName, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(themedIcon(iconName));
    b->setAutoRaise(true);
    return b;
  };
  FbtnPin = makeButton("view-pin", "btnPin");
  FbtnPin->setCheckable(true);
  FbtnClose = makeButton("window-close", "btnClose");
  header->addWidget(icon);
  header->addWidget(FlblTitle, 1);
  header->addWidget(FbtnPin);
  header->addWidget(FbtnClose);
  layout->addLayout(header);

  auto* body = new QHBoxLayout;
  FlblPicture = new QLabel(this);
  FlblPicture->setFixedSize(40, 40);
  auto* right = new QVBoxLayout;
  FlblProfile = new QLabel(this);
  FlblProfile->setObjectName(QStringLiteral("lblProfile"));
  FpBar = new QProgressBar(this);
  FpBar->setObjectName(QStringLiteral("pbTray"));
  FpBar->setRange(0, 100);
  auto* buttons = new QHBoxLayout;
  FbtnPause = makeButton("media-playback-pause", "btnPause");
  FbtnStop = makeButton("process-stop", "btnStop");
  FbtnCancelAll = makeButton("media-playback-stop", "btnCancelAll");
  buttons->addWidget(FpBar, 1);
  buttons->addWidget(FbtnPause);
  buttons->addWidget(FbtnStop);
  buttons->addWidget(FbtnCancelAll);
  right->addWidget(FlblProfile);
  right->addLayout(buttons);
  body->addWidget(FlblPicture);
  body->addLayout(right, 1);
  layout->addLayout(body);
  FbtnShow = new QPushButton(this);
  FbtnShow->setObjectName(QStringLiteral("btnShowProgram"));
  layout->addWidget(FbtnShow);

  FpAnimation = new QTimer(this);
  FpAnimation->setInterval(100);
  connect(FpAnimation, &QTimer::timeout, this, [this] {
    // Eight pictures, 0 to 7, at 100 ms each make one turn in 0.8 seconds; after 7 comes 0 again.
    FiFrame = (FiFrame + 1) % 8;
    FlblPicture->setPixmap(programIcon(false, FiFrame).pixmap(40, 40));
  });
  // Qt hides a window when its flags change, so it has to be shown again, but only if it was meant
  // to be visible. retranslate() then swaps the pin's hint between hold and release.
  connect(FbtnPin, &QToolButton::toggled, this, [this](bool on) {
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (FbFormVisible) show();
    retranslate();
  });
  connect(FbtnClose, &QToolButton::clicked, this, [this] {
    // Records that the user closed the window, which hideWindow() alone does not do; whoever shows
    // it can ask closedByUser(). The flag lasts until showForRun() or setClosedByUser() changes
    // it.
    FbClosedByUser = true;
    hideWindow();
  });
  connect(FbtnPause, &QToolButton::clicked, this, [this] { setPaused(togglePause() && isRunPaused()); });
  // False stops the present run only; the cancel-all button passes true instead.
  connect(FbtnStop, &QToolButton::clicked, this, [] { stopRun(false); });
  connect(FbtnCancelAll, &QToolButton::clicked, this, [] { stopRun(true); });
  // The window hides itself before the signal goes out, so a receiver finds formVisible() already
  // false.
  connect(FbtnShow, &QPushButton::clicked, this, [this] {
    hideWindow();
    emit showProgramRequested();
  });
  retranslate();
}

void TfrmProgressTray::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// Also called when the pin changes and at each showing, since the pin's hint depends on its state.
// The accessible names are copied from the hints, so the hints must be set first.
void TfrmProgressTray::retranslate() {
  const TProgressTexts& p = progressTexts();
  FbtnPin->setToolTip(qtx(FbtnPin->isChecked() ? p.sReleaseOnTop : p.sHoldOnTop));
  FbtnClose->setToolTip(qtx(mainFormTexts().sClose));
  FbtnStop->setToolTip(qtx(p.sCancel));
  FbtnCancelAll->setToolTip(qtx(p.sCancelAll));
  for (QToolButton* b : {FbtnPin, FbtnClose, FbtnStop, FbtnCancelAll}) b->setAccessibleName(b->toolTip());
  FbtnShow->setText(QString::fromUtf8(substitute(tx(p.sShowProgram), {kAppName})));
  setPaused(isRunPaused());
}

// Only changes what is displayed; pausing itself is done by togglePause(). The button offers the
// opposite of the present state.
void TfrmProgressTray::setPaused(bool bPaused) {
  FbtnPause->setIcon(themedIcon(bPaused ? "media-playback-start" : "media-playback-pause"));
  FbtnPause->setToolTip(bPaused ? qtx(mainFormTexts().sResume) : qtx(progressTexts().sPause));
  FbtnPause->setAccessibleName(FbtnPause->toolTip());
  // The picture stands still while the run is paused.
  if (bPaused) FpAnimation->stop();
  else if (FbFormVisible) FpAnimation->start();
}

void TfrmProgressTray::setProfileLine(const QString& sText) { FlblProfile->setText(sText); }

// Uses the area left free by panels and taskbars, with a margin of 8 pixels. For a free area of
// 1920 x 1040 at 0,0, right() is 1919 and bottom() 1039, so the window of 376 x 145 moves to 1535,
// 886. Without a screen it stays where it is.
void TfrmProgressTray::placeAtTrayCorner() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  move(area.right() - width() - 8, area.bottom() - height() - 8);
}

// Every showing starts unpinned and at the corner, wherever the window was before. Cancel-all
// appears only if several profiles are queued, as otherwise it would do the same as stop.
void TfrmProgressTray::showForRun(const QString& sProfile, bool bSeveralQueued) {
  // Must be set before the pin is released below: its handler shows the window again only if this
  // flag is true.
  FbFormVisible = true;
  FbClosedByUser = false;
  FlblProfile->setText(sProfile);
  FbtnCancelAll->setVisible(bSeveralQueued);
  FbtnPin->setChecked(false);
  retranslate();
  FlblPicture->setPixmap(programIcon(false, FiFrame).pixmap(40, 40));
  placeAtTrayCorner();
  show();
  FpAnimation->start();
}

void TfrmProgressTray::hideWindow() {
  // Cleared first, so that a later setPaused(false) does not start the animation of a hidden
  // window.
  FbFormVisible = false;
  FpAnimation->stop();
  hide();
}

}  // namespace vorsa
