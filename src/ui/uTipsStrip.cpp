/*
 * Shows one tip of the text table at a time. The tip index is the state: step() moves it and calls
 * retranslate(), which reads the captions and the tip again, so a step and a language change share
 * one path. The close button only emits closeRequested and leaves the hiding to the receiver.
 */
#include "ui/uTipsStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "shell/uMainFormTexts.h"
#include "ui/uUiSupport.h"

namespace vorsa {

TTipsStrip::TTipsStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlTips"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 2);
  FlblTitle = new QLabel(this);
  QFont bold = FlblTitle->font();
  bold.setBold(true);
  FlblTitle->setFont(bold);
  FlblTip = new QLabel(this);
  FlblTip->setObjectName(QStringLiteral("lblTip"));
  FlblTip->setWordWrap(true);
  auto makeButton = [this](const QString& text) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
  };
  FbtnPrevious = makeButton(QStringLiteral("\u00AB"));
  FbtnNext = makeButton(QStringLiteral("\u00BB"));
  FbtnClose = makeButton(QStringLiteral("x"));
  layout->addWidget(FlblTitle);
  layout->addWidget(FlblTip, 1);
  layout->addWidget(FbtnPrevious);
  layout->addWidget(FbtnNext);
  layout->addWidget(FbtnClose);
  connect(FbtnPrevious, &QToolButton::clicked, this, [this] { step(-1); });
  connect(FbtnNext, &QToolButton::clicked, this, [this] { step(1); });
  connect(FbtnClose, &QToolButton::clicked, this, &TTipsStrip::closeRequested);
  retranslate();
}

void TTipsStrip::step(int iDelta) {
  const int n = int(mainFormTexts().aTips.size());
  // Wraps in both directions. In C++ % keeps the sign, so with 10 tips a step back from 0 gives -1
  // % 10 = -1, and adding 10 before the second % gives 9. The list must hold at least one tip,
  // since n is the divisor.
  FiTip = ((FiTip + iDelta) % n + n) % n;
  retranslate();
}

void TTipsStrip::retranslate() {
  const TMainFormTexts& t = mainFormTexts();
  FlblTitle->setText(qtx(t.sDidYouKnow));
  FlblTip->setText(qtx(t.aTips[size_t(FiTip)]));
  FbtnPrevious->setAccessibleName(QStringLiteral("\u00AB"));
  FbtnNext->setAccessibleName(QStringLiteral("\u00BB"));
  FbtnClose->setAccessibleName(qtx(t.sClose));
}

}  // namespace vorsa
