/*
 * Translates between seven check boxes plus a word field and a TSearchOptions value. User edits
 * leave through the changed signal, after which options() reads a fresh snapshot from the widgets;
 * setOptions() writes the same widgets without emitting it. The box order is the contract: box i
 * is aFlags[i] in both directions, 0 to 5 carry the column captions and 6 is case sensitivity.
 */
#include "ui/uSearchPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "shell/uMainFormTexts.h"
#include "ui/uUiSupport.h"

namespace vorsa {

TSearchPanel::TSearchPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlSearch"));
  auto* layout = new QVBoxLayout(this);
  FlblTitle = new QLabel(this);
  QFont bold = FlblTitle->font();
  bold.setBold(true);
  FlblTitle->setFont(bold);
  layout->addWidget(FlblTitle);
  FlblWord = new QLabel(this);
  FedWord = new QLineEdit(this);
  FedWord->setObjectName(QStringLiteral("edSearchWord"));
  FedWord->setClearButtonEnabled(true);
  FlblWord->setBuddy(FedWord);
  layout->addWidget(FlblWord);
  layout->addWidget(FedWord);
  for (size_t i = 0; i < FaBoxes.size(); ++i) {
    FaBoxes[i] = new QCheckBox(this);
    FaBoxes[i]->setObjectName(QStringLiteral("cbSearch%1").arg(i));
    // Index 6 is the case box, so the gap falls between it and the six column boxes.
    if (i == 6) layout->addSpacing(6);
    layout->addWidget(FaBoxes[i]);
    connect(FaBoxes[i], &QCheckBox::toggled, this, &TSearchPanel::changed);
  }
  layout->addStretch(1);
  connect(FedWord, &QLineEdit::textChanged, this, &TSearchPanel::changed);
  setOptions(TSearchOptions{});
  retranslate();
}

TSearchOptions TSearchPanel::options() const {
  TSearchOptions o;
  for (size_t i = 0; i < FaBoxes.size(); ++i) o.aFlags[i] = FaBoxes[i]->isChecked();
  o.sText = FedWord->text().toStdString();
  return o;
}

void TSearchPanel::setOptions(const TSearchOptions& options) {
  for (size_t i = 0; i < FaBoxes.size(); ++i) {
    // Without the blocker each box that flips would emit changed, and a listener calling options()
    // would see a mix of old and new flags.
    QSignalBlocker b(FaBoxes[i]);
    FaBoxes[i]->setChecked(options.aFlags[i]);
  }
  QSignalBlocker b(FedWord);
  FedWord->setText(QString::fromStdString(options.sText));
}

void TSearchPanel::retranslate() {
  const TMainFormTexts& t = mainFormTexts();
  FlblTitle->setText(qtx(t.sSearchTitle));
  FlblWord->setText(qtx(t.sSearchWord));
  for (size_t i = 0; i < 6; ++i) FaBoxes[i]->setText(qtx(t.aColumns[i]));
  FaBoxes[6]->setText(qtx(t.sCaseSensitive));
  FedWord->setAccessibleName(qtx(t.sSearchWord));
}

}  // namespace vorsa
