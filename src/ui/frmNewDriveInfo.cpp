/*
 * Shows one reusable, non-modal window about a drive and asks whether to create a profile for it.
 * showFor() fills in the drive and starts a countdown that ends as No, unless a mouse press
 * outside the Yes and No buttons or a click on the check box stops it. Yes and No both store the
 * ticked choices, and Yes then hands a request to the editor callback. Every way out runs through
 * finish(), which hides the window and resets it for the next drive.
 */
#include "ui/frmNewDriveInfo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "logging/_functions_log.h"
#include "schedule/uDriveWindowTexts.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

TfrmNewDriveInfo::TfrmNewDriveInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmNewDriveInfo"));
  setModal(false);
  setWindowIcon(programIcon(false));
  auto* icon = new QLabel(this);
  icon->setPixmap(themedIcon("drive-harddisk").pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  FlblInfo = new QLabel(this);
  FlblInfo->setWordWrap(true);
  FlblRootCaption = new QLabel(this);
  FlblRoot = boldLabel(this);
  FlblRoot->setObjectName(QStringLiteral("lblRoot"));
  FlblLabelCaption = new QLabel(this);
  FlblLabel = boldLabel(this);
  FlblLabel->setObjectName(QStringLiteral("lblLabel"));
  for (QLabel* l : {FlblRoot, FlblLabel}) l->setText(QStringLiteral("-"));
  FrbIgnore = new QRadioButton(this);
  FrbSource = new QRadioButton(this);
  FrbDest = new QRadioButton(this);
  // Exclusive but all three may be clear: the group is not exclusive, the handler keeps one at most.
  for (QRadioButton* r : {FrbIgnore, FrbSource, FrbDest}) {
    // Qt does not let the checked button of an auto-exclusive group be unchecked by itself, so the
    // calls that clear all three would fail with it on.
    r->setAutoExclusive(false);
    connect(r, &QRadioButton::toggled, this, [this, r](bool b) {
      // Unchecking the others fires this handler again with false, and returning here ends the
      // chain.
      if (!b) return;
      for (QRadioButton* other : {FrbIgnore, FrbSource, FrbDest})
        if (other != r) other->setChecked(false);
    });
  }
  FcbDontShow = new QCheckBox(this);
  FcbDontShow->setObjectName(QStringLiteral("cbDontShowAgain"));
  // Uses clicked, not toggled, so that the reset in finish() does not trigger it. Ticking and
  // unticking both clear the three choices.
  connect(FcbDontShow, &QCheckBox::clicked, this, [this] {
    stopCountdown();
    for (QRadioButton* r : {FrbIgnore, FrbSource, FrbDest}) r->setChecked(false);
  });
  FlblCountdown = new QLabel(this);
  FlblCountdown->setObjectName(QStringLiteral("lblCountdown"));
  FlblCountdown->setEnabled(false);
  FbtnYes = dialogButton(this, "btnYes", true);
  FbtnNo = dialogButton(this, "btnNo");
  connect(FbtnYes, &QPushButton::clicked, this, &TfrmNewDriveInfo::answerYes);
  connect(FbtnNo, &QPushButton::clicked, this, &TfrmNewDriveInfo::answerNo);
  FaTimer = new QTimer(this);
  FaTimer->setInterval(1000);
  connect(FaTimer, &QTimer::timeout, this, &TfrmNewDriveInfo::tick);

  auto* facts = new QGridLayout;
  facts->addWidget(FlblRootCaption, 0, 0);
  facts->addWidget(FlblRoot, 0, 1);
  facts->addWidget(FlblLabelCaption, 1, 0);
  facts->addWidget(FlblLabel, 1, 1);
  facts->setColumnStretch(1, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(FlblInfo);
  right->addLayout(facts);
  right->addSpacing(6);
  for (QWidget* w : std::initializer_list<QWidget*>{FrbIgnore, FrbSource, FrbDest, FcbDontShow}) right->addWidget(w);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FlblCountdown, 1);
  bottom->addWidget(FbtnYes);
  bottom->addWidget(FbtnNo);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  // Any click on the window stops the countdown.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // The window itself is watched too, for presses on the empty space between widgets. Child
  // widgets created after this point would not stop the countdown.
  installEventFilter(this);
  setMinimumWidth(600);
  retranslate();
}

void TfrmNewDriveInfo::retranslate() {
  const TDriveWindowTexts& t = driveWindowTexts();
  setWindowTitle(qtx(t.sNewDriveCaption));
  FlblInfo->setText(qtx(t.sNewDriveInfo));
  FlblRootCaption->setText(qtx(t.sDriveRoot));
  FlblLabelCaption->setText(qtx(t.sVolumeName));
  FrbIgnore->setText(qtx(t.sIgnoreThisDrive));
  FrbSource->setText(qtx(t.sRunWithSourceDrive));
  FrbDest->setText(qtx(t.sRunWithDestDrive));
  FcbDontShow->setText(qtx(t.sDontShowAgain));
  FbtnYes->setText(qtx(messageDialogsButtons().sYes));
  FbtnNo->setText(qtx(messageDialogsButtons().sNo));
  FbtnYes->setToolTip(qtx(t.sCreateProfileQuestion));
  // Once stopped, the countdown label is empty and a language change must not fill it again.
  if (countdownRunning()) FlblCountdown->setText(QString::fromStdString(newDriveCountdownText(FiCountDown)));
}

void TfrmNewDriveInfo::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

// 0 is ignore, 1 is source, and any other number gives the destination button.
QRadioButton* TfrmNewDriveInfo::choice(int i) const { return i == 0 ? FrbIgnore : i == 1 ? FrbSource : FrbDest; }

bool TfrmNewDriveInfo::countdownRunning() const { return FaTimer->isActive(); }

// A call while the window is already open replaces the drive and starts the countdown again from
// its full length.
void TfrmNewDriveInfo::showFor(const TNewDriveInfo& aInfo) {
  FaInfo = aInfo;
  FlblRoot->setText(toDisplay(aInfo.sMountPoint));
  FlblLabel->setText(toDisplay(aInfo.sLabel));
  FiCountDown = kNewDriveCountdown;
  FlblCountdown->setText(QString::fromStdString(newDriveCountdownText(FiCountDown)));
  FaTimer->start();
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// From 2 the ticks give 1 and then 0, and reaching 0 acts like a press on No, so choices ticked by
// then are stored as well.
void TfrmNewDriveInfo::tick() {
  if (FiCountDown <= 0) return;
  --FiCountDown;
  FlblCountdown->setText(QString::fromStdString(newDriveCountdownText(FiCountDown)));
  if (FiCountDown == 0) answerNo();
}

void TfrmNewDriveInfo::stopCountdown() {
  FaTimer->stop();
  FlblCountdown->clear();
}

bool TfrmNewDriveInfo::eventFilter(QObject* watched, QEvent* event) {
  // Yes and No are left out because their handlers end the countdown through finish(). The event
  // is passed on, so the pressed widget still reacts to it.
  if (event->type() == QEvent::MouseButtonPress && watched != FbtnYes && watched != FbtnNo) stopCountdown();
  return QDialog::eventFilter(watched, event);
}

// Escape closes without storing any choice, unlike No.
void TfrmNewDriveInfo::reject() { finish(); }

TNewDriveChoice TfrmNewDriveInfo::currentChoice() const {
  TNewDriveChoice c;
  c.bIgnoreThisDrive = FrbIgnore->isChecked();
  c.bRunWithSource = FrbSource->isChecked();
  c.bRunWithDest = FrbDest->isChecked();
  c.bDontShowAgain = FcbDontShow->isChecked();
  return c;
}

void TfrmNewDriveInfo::answerNo() {
  // A failed store is only logged; the window closes all the same.
  if (const TFileResult r = storeNewDriveChoices(FaInfo.sMountPoint, currentChoice()); !r)
    writeSystemLog("Could not store the new-drive choices: " + r.sError);
  finish();
}

void TfrmNewDriveInfo::answerYes() {
  // The choices are read before finish(), which clears the buttons they come from. The group is
  // empty when no group callback is set.
  const TNewDriveChoice c = currentChoice();
  const TEditRequest request = newDriveEditorRequest(FaInfo, c, aCurrentGroup ? aCurrentGroup() : std::string());
  if (const TFileResult r = storeNewDriveChoices(FaInfo.sMountPoint, c); !r)
    writeSystemLog("Could not store the new-drive choices: " + r.sError);
  finish();
  // Runs last, so this stay-on-top window is already hidden when the editor opens.
  if (aOpenEditor) aOpenEditor(request);
}

// Hides the window instead of calling done(), so the object stays ready for showFor(). Clearing
// the buttons and the check box keeps one drive's choices from carrying over to the next.
void TfrmNewDriveInfo::finish() {
  FaTimer->stop();
  FlblRoot->setText(QStringLiteral("-"));
  FlblLabel->setText(QStringLiteral("-"));
  for (QRadioButton* r : {FrbIgnore, FrbSource, FrbDest}) r->setChecked(false);
  FcbDontShow->setChecked(false);
  FlblCountdown->clear();
  hide();
}

}  // namespace vorsa
