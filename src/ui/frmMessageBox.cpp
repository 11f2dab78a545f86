/*
 * Builds a dialog from a question and a plan, and keeps the answer for the caller to read. The
 * constructor lays out the text, the optional check boxes and the buttons; if the plan has a
 * countdown, it also starts one timer that counts seconds and one that watches the mouse. Button
 * clicks, the end of the countdown and reject() all meet in answerWith(), which stores the answer,
 * stops both timers and ends the dialog.
 */
#include "ui/frmMessageBox.h"

#include <QCheckBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "run/uSilentMode.h"
#include "shell/uMainFormTexts.h"
#include "text/lang_tables.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {
const char* kindIconName(TMessageKind k) {
  switch (k) {
    case mkInformation: return "dialog-information";
    case mkWarning: return "dialog-warning";
    case mkError: return "dialog-error";
    case mkConfirmation: return "dialog-question";
  }
  return "dialog-information";
}

// The role only influences where the platform's style places a button: the button box's own
// accepted and rejected signals are not connected, and each click goes straight to answerWith().
QDialogButtonBox::ButtonRole roleOf(TMessageButton b) {
  switch (b) {
    case mbYes: case mbYesToAll: case mbOk: return QDialogButtonBox::AcceptRole;
    case mbNo: case mbNoToAll: return QDialogButtonBox::NoRole;
    case mbCancel: return QDialogButtonBox::RejectRole;
    case mbClose: return QDialogButtonBox::ActionRole;
  }
  return QDialogButtonBox::ActionRole;
}
}  // namespace

TfrmMessageBox::TfrmMessageBox(const TQuestion& question, const TMessageBoxPlan& plan, QWidget* parent)
    : QDialog(parent), FaQuestion(question), FaAnswer(safestAnswer(question)) {
  setObjectName(QStringLiteral("frmMessageBox"));
  setWindowTitle(QString::fromUtf8(messageTitle(question)));
  setWindowIcon(programIcon(false));

  auto* icon = new QLabel(this);
  icon->setPixmap(themedIcon(kindIconName(question.aKind)).pixmap(40, 40));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("lblText"));
  // Plain text keeps Qt from reading angle brackets in the question as markup.
  text->setTextFormat(Qt::PlainText);
  text->setText(QString::fromUtf8(question.sText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setWordWrap(false);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(8);
  top->addWidget(text, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // Both check boxes stay null unless the plan asks for them; the ticked queries then report
  // false.
  if (plan.bShowDontShowAgain) {
    FcbDontShowAgain = new QCheckBox(qtx(messageDialogs().sDontShowAgain), this);
    FcbDontShowAgain->setObjectName(QStringLiteral("cbDontShowAgain"));
    layout->addWidget(FcbDontShowAgain);
  }
  if (plan.bShowSilentModeBox) {
    FcbSilentMode = new QCheckBox(qtx(mainFormTexts().sSwitchToSilentMode), this);
    FcbSilentMode->setObjectName(QStringLiteral("cbSilentMode"));
    layout->addWidget(FcbSilentMode);
  }

  auto* bottom = new QHBoxLayout;
  FlblCountdown = new QLabel(this);
  FlblCountdown->setObjectName(QStringLiteral("lblCountdown"));
  FlblCountdown->setEnabled(false);
  bottom->addWidget(FlblCountdown, 1);
  auto* buttons = new QDialogButtonBox(this);
  for (TMessageButton b : question.aButtons) {
    QPushButton* pb = buttons->addButton(QString::fromUtf8(buttonCaption(b)), roleOf(b));
    pb->setObjectName(QStringLiteral("btn%1").arg(int(b)));
    if (b == mbClose) pb->setMinimumWidth(pb->sizeHint().width() * 3 / 2);
    FaButtons[b] = pb;
    connect(pb, &QPushButton::clicked, this, [this, b] { answerWith(b); });
  }
  // Needs the button map filled by the loop above. A default that is not among the question's
  // buttons gives null and is skipped.
  if (QPushButton* def = button(question.aDefault)) {
    def->setDefault(true);
    def->setFocus();
  }
  bottom->addWidget(buttons);
  layout->addLayout(bottom);

  FiSecondsLeft = plan.iCountdownSeconds;
  // With a count of 3 the label starts at 3, the ticks bring it to 2, 1 and 0, and the default is
  // answered after about three seconds. Zero or less creates neither timer, which is why the other
  // methods test the pointers.
  if (FiSecondsLeft > 0) {
    FlblCountdown->setText(QString::fromUtf8(countdownText(FiSecondsLeft)));
    FaCountdown = new QTimer(this);
    FaCountdown->setInterval(1000);
    connect(FaCountdown, &QTimer::timeout, this, &TfrmMessageBox::onTick);
    FaCountdown->start();
    FaCursorWatch = new QTimer(this);
    FaCursorWatch->setInterval(200);
    FaLastCursor = QCursor::pos();
    connect(FaCursorWatch, &QTimer::timeout, this, &TfrmMessageBox::onCursorCheck);
    FaCursorWatch->start();
  } else {
    FlblCountdown->hide();
  }
}

bool TfrmMessageBox::dontShowAgainTicked() const { return FcbDontShowAgain && FcbDontShowAgain->isChecked(); }
bool TfrmMessageBox::silentModeTicked() const { return FcbSilentMode && FcbSilentMode->isChecked(); }
bool TfrmMessageBox::countdownRunning() const { return FaCountdown && FaCountdown->isActive(); }

QPushButton* TfrmMessageBox::button(TMessageButton aButton) const {
  auto it = FaButtons.find(aButton);
  return it == FaButtons.end() ? nullptr : it->second;
}

void TfrmMessageBox::setCloseButtonEnabled(bool bEnabled) {
  if (QPushButton* b = button(mbClose)) b->setEnabled(bEnabled);
}

void TfrmMessageBox::answerWith(TMessageButton aButton) {
  // Stored before done(), whose finished signal may lead a slot to read answer().
  FaAnswer = aButton;
  stopCountdown();
  // QDialog uses 0 for Rejected, so the added one keeps a button with the value 0 from looking
  // like a rejection.
  done(int(aButton) + 1);
}

// Replaces QDialog's version so that Escape also stops the timers and gives a result code of the
// same form as a button.
void TfrmMessageBox::reject() { answerWith(safestAnswer(FaQuestion)); }

void TfrmMessageBox::onTick() {
  ++FiTicks;
  FiSecondsLeft = std::max(FiSecondsLeft - 1, 0);
  FlblCountdown->setText(QString::fromUtf8(countdownText(FiSecondsLeft)));
  if (FiSecondsLeft == 0) answerWith(FaQuestion.aDefault);
}

// Compares with the position seen at the previous check, so a pointer that merely rests where the
// box appears does not stop the countdown.
void TfrmMessageBox::onCursorCheck() {
  const QPoint now = QCursor::pos();
  // Moving the mouse over the box after the first second: someone is reading it.
  if (FiTicks >= 1 && now != FaLastCursor && frameGeometry().contains(now)) {
    stopCountdown();
    FlblCountdown->hide();
  }
  // Updated on every check, also during the first second, so movement from that time is not
  // counted later.
  FaLastCursor = now;
}

void TfrmMessageBox::stopCountdown() {
  if (FaCountdown) FaCountdown->stop();
  if (FaCursorWatch) FaCursorWatch->stop();
}

}  // namespace vorsa
