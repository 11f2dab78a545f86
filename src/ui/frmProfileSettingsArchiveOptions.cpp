/*
 * Builds a modal dialog with four pages for a profile's archive options: format and compression,
 * zip details, 7z details, and password with archive name. The widgets hold no state of their own:
 * user edits go into FaEdit or its settings(), and touched() then marks the change and has
 * update() read the dependent texts, visibility and enabling back from FaEdit. Call prepare()
 * before each showing, since it opens the edit and fills the controls. FbFilling keeps signals
 * raised by that filling from being written back as edits. OK, Escape and the title bar all end in
 * accept(), while the Cancel button ends in reject().
 */
#include "ui/frmProfileSettingsArchiveOptions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "profiles/uProfileEditTexts.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// A click anywhere on the channel moves the thumb there.
class TJumpSlider : public QSlider {
public:
  using QSlider::QSlider;

protected:
  // The thumb is centred on the click, so half its size is taken off and the usable span is the
  // channel minus the thumb. With a width of 200, a thumb of 20 and a range of 0 to 9, a click at
  // x = 110 gives pos 100 of span 180, which is value 5. Clicks near the ends give a pos outside
  // the span, which Qt turns into the end value. A press on the thumb itself goes to QSlider, so
  // dragging still works.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      QStyleOptionSlider opt;
      initStyleOption(&opt);
      const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
      if (!handle.contains(event->position().toPoint())) {
        const int span = orientation() == Qt::Horizontal ? width() - handle.width() : height() - handle.height();
        const int pos = orientation() == Qt::Horizontal ? int(event->position().x()) - handle.width() / 2
                                                       : int(event->position().y()) - handle.height() / 2;
        // setValue() emits valueChanged, so a jump reaches the same handlers as a drag. upsideDown
        // accounts for inverted or right-to-left sliders.
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), pos, span, opt.upsideDown));
        event->accept();
        return;
      }
    }
    QSlider::mousePressEvent(event);
  }
};

// Disabled only to get the greyed look; the left margin of 24 indents the text below the control
// it explains.
QLabel* hintLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  l->setContentsMargins(24, 0, 0, 8);
  l->setEnabled(false);
  return l;
}

}  // namespace

TfrmProfileSettingsArchiveOptions::TfrmProfileSettingsArchiveOptions(TProfileSettings& aSettings, QWidget* parent)
    : QDialog(parent), FaEdit(aSettings) {
  setObjectName(QStringLiteral("frmProfileSettingsArchiveOptions"));
  setModal(true);
  FpTabs = new QTabWidget(this);
  // The order of these calls fixes the page indexes: update() hides pages 1 and 2 by number, and
  // retranslate() takes the captions by the same index.
  FpTabs->addTab(makeGeneralPage(), QString());
  FpTabs->addTab(makeZipPage(), QString());
  FpTabs->addTab(make7zPage(), QString());
  FpTabs->addTab(makeNamePage(), QString());
  FbtnOk = dialogButton(this, "btnOk", true);
  FbtnCancel = dialogButton(this, "btnCancel");
  connect(FbtnOk, &QPushButton::clicked, this, &TfrmProfileSettingsArchiveOptions::accept);
  connect(FbtnCancel, &QPushButton::clicked, this, &TfrmProfileSettingsArchiveOptions::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(FbtnOk);
  bottom->addWidget(FbtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FpTabs, 1);
  layout->addLayout(bottom);
  // Must come after the pages and both buttons exist, because it sets their texts and ends in
  // update(), which touches widgets on all the pages and FbtnOk.
  retranslate();
  resize(560, 440);
}

QWidget* TfrmProfileSettingsArchiveOptions::makeGeneralPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FrbZip = new QRadioButton(w);
  FrbZip->setObjectName(QStringLiteral("rbZip"));
  Frb7z = new QRadioButton(w);
  Frb7z->setObjectName(QStringLiteral("rb7z"));
  FlblZipHint = hintLabel(w);
  Flbl7zHint = hintLabel(w);
  v->addWidget(FrbZip);
  v->addWidget(FlblZipHint);
  v->addWidget(Frb7z);
  v->addWidget(Flbl7zHint);
  auto* g = new QGridLayout;
  FlblThreads = new QLabel(w);
  FslThreads = new TJumpSlider(Qt::Horizontal, w);
  FslThreads->setObjectName(QStringLiteral("slThreads"));
  FslThreads->setRange(0, TArchiveOptionsEdit::kMaxThreads);
  FlblThreadsValue = new QLabel(w);
  FlblLevel = new QLabel(w);
  FslLevel = new TJumpSlider(Qt::Horizontal, w);
  FslLevel->setObjectName(QStringLiteral("slLevel"));
  FslLevel->setRange(0, 9);
  FlblLevelValue = new QLabel(w);
  for (QSlider* s : {FslThreads, FslLevel}) {
    s->setTickPosition(QSlider::TicksBelow);
    // Qt's default page step is 10, which would cross the whole 0 to 9 level range with one Page
    // Up or Page Down.
    s->setPageStep(1);
  }
  FlblDictionary = new QLabel(w);
  FedDictionary = new QLineEdit(w);
  FedDictionary->setObjectName(QStringLiteral("edDictionary"));
  FlblDictionaryUnit = new QLabel(w);
  FlblVolume = new QLabel(w);
  FedVolume = new QLineEdit(w);
  FedVolume->setObjectName(QStringLiteral("edVolume"));
  FlblVolumeUnit = new QLabel(w);
  for (QLineEdit* e : {FedDictionary, FedVolume}) {
    // Typing can yield only an empty text or up to 12 digits. The largest, 999999999999, does not
    // fit in 32 bits, so code that parses these texts has to allow for both cases.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), e));
    e->setMaximumWidth(140);
  }
  g->addWidget(FlblThreads, 0, 0);
  g->addWidget(FslThreads, 0, 1);
  g->addWidget(FlblThreadsValue, 0, 2);
  g->addWidget(FlblLevel, 1, 0);
  g->addWidget(FslLevel, 1, 1);
  g->addWidget(FlblLevelValue, 1, 2);
  g->addWidget(FlblDictionary, 2, 0);
  g->addWidget(FedDictionary, 2, 1, Qt::AlignLeft);
  g->addWidget(FlblDictionaryUnit, 2, 2);
  g->addWidget(FlblVolume, 3, 0);
  g->addWidget(FedVolume, 3, 1, Qt::AlignLeft);
  g->addWidget(FlblVolumeUnit, 3, 2);
  g->setColumnStretch(1, 1);
  v->addLayout(g);
  v->addStretch();
  // One connection covers both radio buttons: they share a parent and are auto-exclusive, so
  // choosing zip unchecks Frb7z and arrives here with b false.
  connect(Frb7z, &QRadioButton::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaEdit.set7z(b);
    touched();
  });
  // valueChanged also fires for setValue() in fill(), hence the guard; without it, loading a
  // profile would count as an edit.
  connect(FslThreads, &QSlider::valueChanged, this, [this](int i) {
    if (FbFilling) return;
    FaEdit.setThreads(i);
    touched();
  });
  connect(FslLevel, &QSlider::valueChanged, this, [this](int i) {
    if (FbFilling) return;
    FaEdit.setLevel(i);
    touched();
  });
  // textEdited fires for typing but not for setText(), so no FbFilling check is needed. This
  // handler and the next set FbChanged directly instead of calling touched(), so typing here does
  // not refresh the rest of the dialog.
  connect(FedDictionary, &QLineEdit::textEdited, this, [this](const QString& s) {
    FaEdit.setDictionaryText(s.toStdString());
    FbChanged = true;
  });
  connect(FedVolume, &QLineEdit::textEdited, this, [this](const QString& s) {
    FaEdit.setVolumeText(s.toStdString());
    FbChanged = true;
  });
  return w;
}

QWidget* TfrmProfileSettingsArchiveOptions::makeZipPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblMethod = new QLabel(w);
  FcbMethod = new QComboBox(w);
  FcbMethod->setObjectName(QStringLiteral("cbMethod"));
  for (const std::string& m : TArchiveOptionsEdit::methodEntries()) FcbMethod->addItem(fromStd(m));
  FlblMethodDescription = hintLabel(w);
  FlblEncryption = new QLabel(w);
  FcbEncryption = new QComboBox(w);
  // Left empty here; update() fills it from FaEdit.encryptionEntries().
  FcbEncryption->setObjectName(QStringLiteral("cbEncryption"));
  FlblEncryptionDescription = hintLabel(w);
  for (QWidget* x : std::initializer_list<QWidget*>{FlblMethod, FcbMethod, FlblMethodDescription, FlblEncryption,
                                                    FcbEncryption, FlblEncryptionDescription})
    v->addWidget(x);
  v->addStretch();
  // activated is emitted for a user's choice and not for setCurrentIndex(), so update() can set
  // the index without coming back here.
  connect(FcbMethod, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    FaEdit.setMethodIndex(i);
    touched();
  });
  connect(FcbEncryption, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    FaEdit.setEncryptionIndex(i);
    touched();
  });
  return w;
}

QWidget* TfrmProfileSettingsArchiveOptions::make7zPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblFileTimes = boldLabel(w);
  FlblHeader = boldLabel(w);
  for (size_t i = 0; i < FaSwitches.size(); ++i) {
    FaSwitches[i] = new QCheckBox(w);
    FaSwitches[i]->setObjectName(QStringLiteral("cbSwitch%1").arg(i));
  }
  v->addWidget(FlblFileTimes);
  // Boxes 0 to 2 belong to the file times and 3 and 4 to the header group.
  for (size_t i = 0; i < 3; ++i) v->addWidget(FaSwitches[i]);
  v->addSpacing(8);
  v->addWidget(FlblHeader);
  for (size_t i = 3; i < 5; ++i) v->addWidget(FaSwitches[i]);
  v->addStretch();
  // Position links a box to its setting: box 3 writes bArchiveCompressHeader. The same order is
  // repeated in switches[] in retranslate() and values[] in fill(), so a new switch has to be put
  // at the same place in all three.
  bool TProfileSettings::*fields[] = {&TProfileSettings::bArchiveSaveCreateTime, &TProfileSettings::bArchiveLastModifyTime,
                                      &TProfileSettings::bArchiveLastAccessTime, &TProfileSettings::bArchiveCompressHeader,
                                      &TProfileSettings::bArchiveEncryptFileHeader};
  for (size_t i = 0; i < FaSwitches.size(); ++i) {
    // Copied into a local so the lambda can capture it by value; the fields array is gone once
    // this method returns.
    bool TProfileSettings::*field = fields[i];
    connect(FaSwitches[i], &QCheckBox::toggled, this, [this, field](bool b) {
      if (FbFilling) return;
      FaEdit.settings().*field = b;
      touched();
    });
  }
  return w;
}

QWidget* TfrmProfileSettingsArchiveOptions::makeNamePage() {
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  FlblPassword = new QLabel(w);
  FedPassword = new QLineEdit(w);
  FedPassword->setObjectName(QStringLiteral("edPassword"));
  FlblRepeat = new QLabel(w);
  FedRepeat = new QLineEdit(w);
  FedRepeat->setObjectName(QStringLiteral("edRepeat"));
  for (QLineEdit* e : {FedPassword, FedRepeat}) e->setEchoMode(QLineEdit::Password);
  FlblMismatch = new QLabel(w);
  FlblMismatch->setObjectName(QStringLiteral("lblMismatch"));
  FlblMismatch->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
  FlblPasswordNote = new QLabel(w);
  FlblPasswordNote->setWordWrap(true);
  FlblPasswordNote->setStyleSheet(QStringLiteral("color: #a05000;"));
  FlblNameKind = new QLabel(w);
  FcbNameKind = new QComboBox(w);
  FcbNameKind->setObjectName(QStringLiteral("cbNameKind"));
  // Placeholders whose texts retranslate() sets. Their number has to match its loop and the clamp
  // in the handler below.
  for (int i = 0; i < 3; ++i) FcbNameKind->addItem(QString());
  FlblMask = new QLabel(w);
  FedMask = new QLineEdit(w);
  FedMask->setObjectName(QStringLiteral("edMask"));
  FbtnMaskHelp = new QToolButton(w);
  FbtnMaskHelp->setIcon(themedIcon("dialog-information"));
  FbtnMaskHelp->setAutoRaise(true);
  FlblExample = new QLabel(w);
  FlblExampleValue = new QLabel(w);
  FlblExampleValue->setObjectName(QStringLiteral("lblExample"));
  FlblExampleValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
  g->addWidget(FlblPassword, 0, 0);
  g->addWidget(FedPassword, 0, 1, 1, 2);
  g->addWidget(FlblRepeat, 1, 0);
  g->addWidget(FedRepeat, 1, 1, 1, 2);
  g->addWidget(FlblMismatch, 2, 1, 1, 2);
  g->addWidget(FlblPasswordNote, 3, 0, 1, 3);
  g->setRowMinimumHeight(4, 12);
  g->addWidget(FlblNameKind, 5, 0);
  g->addWidget(FcbNameKind, 5, 1, 1, 2);
  g->addWidget(FlblMask, 6, 0);
  g->addWidget(FedMask, 6, 1);
  g->addWidget(FbtnMaskHelp, 6, 2);
  g->addWidget(FlblExample, 7, 0);
  g->addWidget(FlblExampleValue, 7, 1, 1, 2);
  g->setColumnStretch(1, 1);
  g->setRowStretch(8, 1);
  // Shared by both password fields. Both texts are copied before passwordsEdited() runs, so it
  // finds the pair as it stands on screen, and touched() then updates the mismatch line and the OK
  // button.
  auto passwords = [this] {
    FaEdit.sPassword = FedPassword->text().toStdString();
    FaEdit.sRepeat = FedRepeat->text().toStdString();
    FaEdit.passwordsEdited();
    touched();
  };
  connect(FedPassword, &QLineEdit::textEdited, this, passwords);
  connect(FedRepeat, &QLineEdit::textEdited, this, passwords);
  connect(FcbNameKind, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    // The list position is the enum's numeric value, and update() casts it back the same way, so
    // the entries must stay in enum order.
    FaEdit.settings().aArchiveFileNameType = TArchiveNameType(std::clamp(i, 0, 2));
    touched();
  });
  // touched() renews the example name with each keystroke. update() does not write to FedMask, so
  // the cursor stays where the user is typing.
  connect(FedMask, &QLineEdit::textEdited, this, [this](const QString& s) {
    FaEdit.settings().sArchiveFileNameMask = s.toStdString();
    touched();
  });
  connect(FbtnMaskHelp, &QToolButton::clicked, this, [this] {
    const TArchiveOptionsTexts& t = archiveOptionsTexts();
    const QString text = qtx(t.sMaskHelpTitle) + QStringLiteral("\n") +
                         fromStd(substitute(tx(t.sMaskHelp), {})).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Shown at the lower left corner of the mask field for 5 seconds, so the field stays readable
    // while the help is open.
    QToolTip::showText(FedMask->mapToGlobal(QPoint(0, FedMask->height())), text, FedMask, {}, 5000);
  });
  return w;
}

// ---- Texts, filling, state ----------------------------------------------------------

void TfrmProfileSettingsArchiveOptions::retranslate() {
  const TArchiveOptionsTexts& t = archiveOptionsTexts();
  setWindowTitle(qtx(t.sCaption));
  for (int i = 0; i < 4; ++i) FpTabs->setTabText(i, qtx(t.aPageCaptions[size_t(i)]));
  FrbZip->setText(qtx(t.sZip));
  Frb7z->setText(qtx(t.s7z));
  FlblZipHint->setText(qtx(t.sZipHint));
  Flbl7zHint->setText(qtx(t.s7zHint));
  FlblThreads->setText(qtx(t.sThreads));
  FlblLevel->setText(qtx(t.sLevel));
  FslThreads->setAccessibleName(qtx(t.sThreads));
  FslLevel->setAccessibleName(qtx(t.sLevel));
  FlblDictionary->setText(qtx(t.sDictionary));
  FlblVolume->setText(qtx(t.sVolume));
  FedDictionary->setAccessibleName(qtx(t.sDictionary));
  FedVolume->setAccessibleName(qtx(t.sVolume));
  FlblDictionaryUnit->setText(qtx(t.sKiloByte));
  FlblVolumeUnit->setText(qtx(t.sKiloByte) + QStringLiteral("  ") + qtx(t.sVolumeHint));
  FlblMethod->setText(qtx(t.sMethod));
  FlblEncryption->setText(qtx(t.sEncryption));
  FcbMethod->setAccessibleName(qtx(t.sMethod));
  FcbEncryption->setAccessibleName(qtx(t.sEncryption));
  FlblFileTimes->setText(qtx(t.sFileTimes));
  FlblHeader->setText(qtx(t.sHeader));
  const TText* switches[] = {&t.sCreateTime, &t.sModifyTime, &t.sAccessTime, &t.sCompressHeader, &t.sEncryptHeader};
  for (size_t i = 0; i < FaSwitches.size(); ++i) FaSwitches[i]->setText(qtx(*switches[i]));
  FlblPassword->setText(qtx(t.sPassword));
  FlblRepeat->setText(qtx(t.sRepeat));
  FedPassword->setAccessibleName(qtx(t.sPassword));
  FedRepeat->setAccessibleName(qtx(t.sRepeat));
  FlblMismatch->setText(qtx(t.sPasswordMismatch));
  FlblNameKind->setText(qtx(t.sNameKind));
  FcbNameKind->setAccessibleName(qtx(t.sNameKind));
  // Changes the entries in place, which keeps the selection; clearing and refilling would lose it.
  for (int i = 0; i < 3; ++i) FcbNameKind->setItemText(i, qtx(languageStrings().aArchiveNameKinds[size_t(i)]));
  FlblMask->setText(qtx(t.sFormat));
  FedMask->setAccessibleName(qtx(t.sFormat));
  FbtnMaskHelp->setToolTip(qtx(t.sMaskHelpTitle));
  FbtnMaskHelp->setAccessibleName(qtx(t.sMaskHelpTitle));
  FlblExample->setText(qtx(t.sExample));
  FbtnOk->setText(qtx(advancedSettingsTexts().sOk));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  // The descriptions, the thread text, the encryption entries and the password note come from
  // FaEdit and are set only in update(), so it has to run for them to be fetched again.
  update();
}

void TfrmProfileSettingsArchiveOptions::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void TfrmProfileSettingsArchiveOptions::prepare(const std::string& sProfileName) {
  // Set before fill(), because the example name worked out in update() uses it.
  FsProfileName = sProfileName;
  // Opened before fill(), which takes the password texts and all other values from FaEdit.
  FaEdit.open();
  FbChanged = false;
  FpTabs->setCurrentIndex(0);
  fill();
}

void TfrmProfileSettingsArchiveOptions::fill() {
  // setChecked() and setValue() emit their signals here too. While this flag is set, the handlers
  // return early, so a half-filled dialog cannot write into the settings.
  FbFilling = true;
  const TProfileSettings& s = FaEdit.settings();
  // Qt ignores unchecking the checked button of an exclusive group, so for a 7z profile this line
  // may do nothing; checking Frb7z next is what clears FrbZip.
  FrbZip->setChecked(!FaEdit.is7z());
  Frb7z->setChecked(FaEdit.is7z());
  FslThreads->setValue(std::clamp(s.iArchiveCompressThreads, 0, TArchiveOptionsEdit::kMaxThreads));
  // Clamps only the thumb: a stored level of 12 puts it at 9, and the setting is not written until
  // the user moves the slider.
  FslLevel->setValue(std::clamp(s.iArchiveCompressLevel, 0, 9));
  FedDictionary->setText(fromStd(FaEdit.dictionaryText()));
  FedVolume->setText(fromStd(FaEdit.volumeText()));
  const bool values[] = {s.bArchiveSaveCreateTime, s.bArchiveLastModifyTime, s.bArchiveLastAccessTime,
                         s.bArchiveCompressHeader, s.bArchiveEncryptFileHeader};
  for (size_t i = 0; i < FaSwitches.size(); ++i) FaSwitches[i]->setChecked(values[i]);
  FedPassword->setText(fromStd(FaEdit.sPassword));
  FedRepeat->setText(fromStd(FaEdit.sRepeat));
  FedMask->setText(fromStd(s.sArchiveFileNameMask));
  FbFilling = false;
  update();
}

// Hides QWidget::update(), so an unqualified call in this class refreshes the controls from
// FaEdit; scheduling a repaint needs the qualified name.
void TfrmProfileSettingsArchiveOptions::update() {
  // The previous value is put back at the end rather than false, so a call made during filling
  // would not lift the guard early.
  const bool wasFilling = FbFilling;
  FbFilling = true;
  const TProfileSettings& s = FaEdit.settings();
  const bool b7z = FaEdit.is7z();
  // Exactly one of the two format pages is visible. Hiding a tab keeps the indexes, so the name
  // page stays 3. The format is chosen on page 0, and prepare() goes there before filling, so the
  // page being hidden is not the one in view.
  FpTabs->setTabVisible(1, !b7z);
  FpTabs->setTabVisible(2, b7z);
  FlblThreadsValue->setText(fromStd(TArchiveOptionsEdit::threadsText(s.iArchiveCompressThreads)));
  FlblLevelValue->setText(QString::number(s.iArchiveCompressLevel));
  FcbMethod->setCurrentIndex(FaEdit.methodIndex());
  FlblMethodDescription->setText(fromStd(FaEdit.methodDescription()));
  const std::vector<std::string> encryptions = FaEdit.encryptionEntries();
  // Rebuilds the list only when its length changes, as on the first call when it is empty. With
  // equal length the texts are replaced in place, which also covers a language change. The index
  // is set afterwards in both cases, since clear() drops the selection.
  if (FcbEncryption->count() != int(encryptions.size())) {
    FcbEncryption->clear();
    for (const std::string& e : encryptions) FcbEncryption->addItem(fromStd(e));
  } else {
    for (int i = 0; i < FcbEncryption->count(); ++i) FcbEncryption->setItemText(i, fromStd(encryptions[size_t(i)]));
  }
  FcbEncryption->setCurrentIndex(FaEdit.encryptionIndex());
  FlblEncryptionDescription->setText(fromStd(FaEdit.encryptionDescription()));
  for (QWidget* x : std::initializer_list<QWidget*>{FlblPassword, FedPassword, FlblRepeat, FedRepeat})
    x->setEnabled(FaEdit.passwordEnabled());
  FlblMismatch->setVisible(FaEdit.passwordsDiffer());
  const std::string note = FaEdit.passwordNote();
  FlblPasswordNote->setText(fromStd(note));
  FlblPasswordNote->setVisible(!note.empty());
  // Disabling the button is not enough on its own: Escape and the title bar reach accept() without
  // it, so accept() asks FaEdit again.
  FbtnOk->setEnabled(FaEdit.okEnabled());
  FcbNameKind->setCurrentIndex(int(s.aArchiveFileNameType));
  for (QWidget* x : std::initializer_list<QWidget*>{FlblMask, FedMask, FbtnMaskHelp, FlblExample, FlblExampleValue})
    x->setEnabled(FaEdit.maskEnabled());
  // Uses the time of this call, so the example moves on with the next refresh and not by itself.
  FlblExampleValue->setText(fromStd(FaEdit.example(FsProfileName, localUnixNow())));
  FbFilling = wasFilling;
}

// The flag stays set even if the user restores the old value; only prepare() and reject() clear
// it.
void TfrmProfileSettingsArchiveOptions::touched() {
  FbChanged = true;
  update();
}

void TfrmProfileSettingsArchiveOptions::accept() {
  // When FaEdit refuses, the dialog stays open and update() shows the current state. FbChanged is
  // left alone either way, so it still tells after closing whether something was edited.
  if (!FaEdit.accept()) {
    update();
    return;
  }
  QDialog::accept();
}

void TfrmProfileSettingsArchiveOptions::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handling of Escape would call reject() and drop the edits, so the key is caught
  // before the base class sees it.
  if (event->key() == Qt::Key_Escape) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmProfileSettingsArchiveOptions::closeEvent(QCloseEvent* event) {
  // Ignoring the event leaves closing to accept(), which may refuse. The base handler is not
  // called because it would go through reject() and undo the edits.
  event->ignore();
  accept();  // stays open only while the two passwords differ
}

void TfrmProfileSettingsArchiveOptions::reject() {
  // Cancels the edit first, then clears the flag, so a caller sees no change once the dialog has
  // closed. The controls keep their old contents until the next prepare() fills them.
  FaEdit.cancel();
  FbChanged = false;
  QDialog::reject();
}

}  // namespace vorsa
