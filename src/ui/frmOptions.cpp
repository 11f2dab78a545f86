/*
 * Builds the modal options dialog and keeps its controls in step with the field set held by
 * FaState. showing() loads the state and fills the controls; after that each edit writes its field
 * and runs updateEnabling(), which derives what may be used. FbFilling is set while code writes to
 * controls, so their signals are not taken for edits. Captions are registered with pointers to
 * their texts, which lets retranslate() switch the open dialog to another language. accept() saves
 * the state and applies it, while reject() drops it and puts back a language that was already
 * switched.
 */
#include "ui/frmOptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "logging/_functions_log_files.h"
#include "notify/uMailTexts.h"
#include "notify/uSendMail.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "services/uUsageData.h"
#include "shell/uMainFormTexts.h"
#include "shell/uOptionsApply.h"
#include "shell/uOptionsTexts.h"
#include "text/lang_tables.h"
#include "ui/frmMain.h"
#include "ui/uLanguageSwitch.h"
#include "ui/uUiSupport.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa {

namespace {
// The option fields hold UTF-8. These two convert on the way into a control and back out of it, so
// umlauts survive the round trip.
QString qstr(const std::string& s) { return QString::fromUtf8(s); }
std::string sstr(const QString& s) { return s.toUtf8().toStdString(); }

// A row "caption [field] caption", as the number fields stand in their sentences.
QWidget* sentence(QWidget* parent, std::initializer_list<QWidget*> parts) {
  // Adding a part to the layout makes the row its parent, whatever it was created with. Disabling
  // the returned row therefore greys the field together with its captions.
  auto* row = new QWidget(parent);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  for (QWidget* w : parts) l->addWidget(w);
  // The stretch takes the spare width, so the parts stay together on the left.
  l->addStretch(1);
  return row;
}

// The pattern also accepts an empty field, so whoever reads the value must cope with "". A
// validator filters only what the user enters; setText() from code passes it by. The width follows
// the length: 5 digits give room for 8 zeros plus 12 pixels.
void setNumberField(QLineEdit* edit, int iMaxLength) {
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setMaxLength(iMaxLength);
  edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (iMaxLength + 3) + 12);
}

// A caption like "SMTP-Server:" without its colon, for a message that names the field.
std::string fieldName(const TText& t) {
  // Colons and blanks are taken off the end in any mix, so "Port :" becomes "Port". A caption made
  // only of them ends up empty, which the loop checks before back().
  std::string s = trim(tx(t));
  while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.pop_back();
  return s;
}
}  // namespace

// The order of construction matters: pages first, then the list rows, the links and the buttons,
// and retranslate() last because it writes to all of them. The state is not loaded here; showing()
// does that before the dialog is used.
TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowIcon(themedIcon("preferences-system"));
  setModal(true);

  FlstPages = new QListWidget(this);
  FlstPages->setObjectName(QStringLiteral("lstPages"));
  FlstPages->setSelectionMode(QAbstractItemView::SingleSelection);
  FlstPages->setUniformItemSizes(true);
  FpPages = new QStackedWidget(this);
  // The position in the stack is the page number. It has to match the rows of the list, the order
  // of aPages and the TOptionsPage values, since a row number is used directly for all of them.
  FpPages->addWidget(makeGeneralPage());
  FpPages->addWidget(makeProgramPage());
  FpPages->addWidget(makePerformancePage());
  FpPages->addWidget(makeFileHandlingPage());
  FpPages->addWidget(makeNotificationPage());
  FpPages->addWidget(makeUpdatePage());
  FpPages->addWidget(makeUsagePage());
  // The rows are created without text; fillLists() writes the captions and writes them again after
  // a language change. The height is two text lines, and the width of 0 leaves the column to the
  // fixed width set below.
  for (int i = 0; i < kOptionsPageCount; ++i) {
    auto* item = new QListWidgetItem(FlstPages);
    item->setSizeHint(QSize(0, FlstPages->fontMetrics().height() * 2));
  }
  // The handler uses FlblResetPage, which is created further down, so no row may be selected
  // before the constructor has got past that point.
  connect(FlstPages, &QListWidget::currentRowChanged, this, [this](int row) {
    // The list reports -1 when no row is current, and the stack has no such page.
    if (row < 0) return;
    FpPages->setCurrentIndex(row);
    updateResetPageLink();
    // Collecting the usage data is put off until its page is first opened. The flag is cleared by
    // showing(), so each showing collects anew.
    if (row == opUsageData && !FbUsageLoaded) fillUsageList();
  });

  FlblResetAll = link();
  FlblResetAll->setObjectName(QStringLiteral("lblResetAll"));
  FlblResetPage = link();
  FlblResetPage->setObjectName(QStringLiteral("lblResetPage"));
  FpButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(FpButtons, &QDialogButtonBox::accepted, this, &TfrmOptions::accept);
  connect(FpButtons, &QDialogButtonBox::rejected, this, &TfrmOptions::reject);

  auto* links = new QVBoxLayout;
  links->addWidget(FlblResetAll);
  links->addWidget(FlblResetPage);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(links);
  bottom->addStretch(1);
  bottom->addWidget(FpButtons, 0, Qt::AlignBottom);
  auto* top = new QHBoxLayout;
  top->addWidget(FlstPages);
  top->addWidget(FpPages, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  // Needs the buttons, the links and the list rows to exist. It also gives the lists their first
  // entries, taken from fields that are not loaded yet; showing() fills them again.
  retranslate();
  // The page list is as wide as its longest caption in any language.
  int widest = 0;
  // Measuring each language here keeps the column from changing its width when the language is
  // switched while the dialog is open.
  for (int lang = DE; lang <= FR; ++lang)
    for (const TText& page : optionsTexts().aPages)
      widest = std::max(widest, FlstPages->fontMetrics().horizontalAdvance(QString::fromUtf8(txIn(page, TLanguageList(lang)))));
  FlstPages->setFixedWidth(widest + 32);
  resize(760, 560);
}

QPushButton* TfrmOptions::okButton() const { return FpButtons->button(QDialogButtonBox::Ok); }
QPushButton* TfrmOptions::cancelButton() const { return FpButtons->button(QDialogButtonBox::Cancel); }

// ---- Controls bound to the fields ------------------------------------------------

QCheckBox* TfrmOptions::boundCheck(bool TOptionsFields::*pField) {
  // The dialog is only the first parent; the layout the box is added to later moves it to its
  // page.
  auto* box = new QCheckBox(this);
  // The binding works in both directions: fillControls() goes through FaChecks to write field to
  // box, and the handler below writes box to field. A box made here needs no other code for
  // loading.
  FaChecks.push_back({box, pField});
  connect(box, &QCheckBox::toggled, this, [this, pField](bool on) {
    // Without this test, filling the controls would write back each value and work out the
    // enabling once per box.
    if (FbFilling) return;
    FaState.fields().*pField = on;
    fieldsChanged();
  });
  return box;
}

// The field follows each keystroke, so it can hold a half-typed value for a while. leaveRule, if
// given, corrects the text once the user leaves the field or presses Return; nullptr means there
// is no such correction.
QLineEdit* TfrmOptions::boundEdit(std::string TOptionsFields::*pField, std::string (*leaveRule)(std::string_view)) {
  auto* edit = new QLineEdit(this);
  FaEdits.push_back({edit, pField});
  connect(edit, &QLineEdit::textChanged, this, [this, pField](const QString& text) {
    if (FbFilling) return;
    FaState.fields().*pField = sstr(text);
    fieldsChanged();
  });
  if (leaveRule) {
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, leaveRule] {
      const QString ruled = qstr(leaveRule(sstr(edit->text())));
      // setText() raises textChanged, and the handler above then stores the corrected value. An
      // unchanged text is left alone, because setText() would also move the cursor and clear the
      // undo history.
      if (ruled != edit->text()) edit->setText(ruled);
    });
  }
  return edit;
}

// A plain label that acts as a link: the dialog's eventFilter() supplies the hover effect and the
// click. The colour is set through the palette, so it shows again when the hover style sheet is
// removed.
QLabel* TfrmOptions::link() {
  auto* label = new QLabel(this);
  label->setCursor(Qt::PointingHandCursor);
  label->setFocusPolicy(Qt::NoFocus);
  label->installEventFilter(this);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, p.color(QPalette::Link));
  label->setPalette(p);
  return label;
}

// ---- Pages --------------------------------------------------------------------------

QWidget* TfrmOptions::makeGeneralPage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);

  FlblLanguage = new QLabel(page);
  // FaCaptions stores the address of the text, not its wording, and retranslate() reads it again
  // at each language change. The text tables must therefore outlive the dialog, and a caption not
  // entered here would keep its old language.
  FaCaptions.push_back({FlblLanguage, &t.sLanguage});
  FlstLanguages = new QListWidget(page);
  FlstLanguages->setObjectName(QStringLiteral("lstLanguages"));
  // The empty rows must exist before the next line measures row 0. fillLists() later writes the
  // language names into them.
  for (int i = 0; i < kLanguageCount; ++i) FlstLanguages->addItem(QString());
  FlstLanguages->setMaximumHeight(FlstLanguages->sizeHintForRow(0) * kLanguageCount + 8);
  // fillLists() also sets the current row. Only a change outside filling is the user's choice and
  // may switch the language.
  connect(FlstLanguages, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!FbFilling) onLanguageSelected(row);
  });
  l->addWidget(FlblLanguage);
  l->addWidget(FlstLanguages);

  auto* logging = new QGroupBox(page);
  FaCaptions.push_back({logging, &t.sLogging});
  auto* ll = new QVBoxLayout(logging);
  FedLogDays = boundEdit(&TOptionsFields::sSaveLogsForDays, nullptr);
  setNumberField(FedLogDays, 5);
  FedLogDays->setAccessibleName(qtx(t.sKeepLogsBefore));
  auto* before = new QLabel(logging);
  auto* after = new QLabel(logging);
  FaCaptions.push_back({before, &t.sKeepLogsBefore});
  FaCaptions.push_back({after, &t.sKeepLogsAfter});
  ll->addWidget(sentence(logging, {before, FedLogDays, after}));
  FcbLogging = new QComboBox(logging);
  FcbLogging->setObjectName(QStringLiteral("cbLogging"));
  connect(FcbLogging, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The combo box reports -1 when it is emptied, which is not a TEventLogging value. Otherwise
    // the index is the value itself, so the entries in aLoggingKinds must stand in the order of
    // the enum.
    if (FbFilling || i < 0) return;
    FaState.fields().aEventLogging = TEventLogging(i);
    fieldsChanged();
  });
  ll->addWidget(FcbLogging);
  FbtnDeleteLogs = new QPushButton(logging);
  FbtnDeleteLogs->setObjectName(QStringLiteral("btnDeleteLogs"));
  FaCaptions.push_back({FbtnDeleteLogs, &t.sDeleteAllLogs});
  connect(FbtnDeleteLogs, &QPushButton::clicked, this, &TfrmOptions::deleteAllLogs);
  ll->addWidget(FbtnDeleteLogs, 0, Qt::AlignLeft);
  l->addWidget(logging);

  auto* drives = new QGroupBox(page);
  FaCaptions.push_back({drives, &t.sIgnoredDrives});
  auto* dl = new QVBoxLayout(drives);
  FlstDrives = new QListWidget(drives);
  FlstDrives->setObjectName(QStringLiteral("lstIgnoredDrives"));
  // The signal carries one item, but the state takes the whole list, so all check marks are read
  // again. Entry i of the vector belongs to row i, the order in which fillDriveList() added the
  // drives.
  connect(FlstDrives, &QListWidget::itemChanged, this, [this] {
    if (FbFilling) return;
    std::vector<bool> checked;
    for (int i = 0; i < FlstDrives->count(); ++i) checked.push_back(FlstDrives->item(i)->checkState() == Qt::Checked);
    FaState.setDriveChecks(std::move(checked));
    // The marks are not an option field, but the button for deleting checked drives depends on
    // them.
    updateEnabling();
  });
  dl->addWidget(FlstDrives);
  FbtnDeleteDrives = new QPushButton(drives);
  FbtnDeleteDrives->setObjectName(QStringLiteral("btnDeleteDrives"));
  FaCaptions.push_back({FbtnDeleteDrives, &t.sDeleteCheckedDrives});
  connect(FbtnDeleteDrives, &QPushButton::clicked, this, &TfrmOptions::deleteCheckedDrives);
  dl->addWidget(FbtnDeleteDrives, 0, Qt::AlignLeft);
  l->addWidget(drives, 1);

  FchkNewDrives = boundCheck(&TOptionsFields::bShowNewDrives);
  FaCaptions.push_back({FchkNewDrives, &t.sShowNewDrives});
  l->addWidget(FchkNewDrives);
  return page;
}

QWidget* TfrmOptions::makeProgramPage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  FchkStartWithSystem = boundCheck(&TOptionsFields::bStartWithSystem);
  FaCaptions.push_back({FchkStartWithSystem, &t.sStartWithSystem});
  l->addWidget(FchkStartWithSystem);

  // Holds positions in kWaitMinutes, and the field stores the position, not the minutes.
  // Reordering that table would change the meaning of a stored index.
  FcbWait = new QComboBox(page);
  FcbWait->setAccessibleName(qtx(t.sWaitBefore));
  connect(FcbWait, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (FbFilling) return;
    FaState.fields().iWaitIndex = i;
    fieldsChanged();
  });
  auto* before = new QLabel(page);
  auto* after = new QLabel(page);
  FaCaptions.push_back({before, &t.sWaitBefore});
  FaCaptions.push_back({after, &t.sWaitAfter});
  l->addWidget(sentence(page, {before, FcbWait, after}));

  // Boxes that need nothing but a field and a caption. The order here is the order on the page;
  // boxes that updateEnabling() must reach or that share a row with a field are made separately.
  const std::pair<bool TOptionsFields::*, const TText*> plain[] = {
      {&TOptionsFields::bStartMinimised, &t.sStartMinimised},
      {&TOptionsFields::bHideSysIcon, &t.sHideSysIcon},
      {&TOptionsFields::bMinimizeToTrayOnClose, &t.sMinimizeToTrayOnClose},
      {&TOptionsFields::bShowExitDlg, &t.sConfirmExit},
      {&TOptionsFields::bShowSplashScreen, &t.sShowSplash}};
  for (const auto& [field, caption] : plain) {
    QCheckBox* box = boundCheck(field);
    FaCaptions.push_back({box, caption});
    l->addWidget(box);
  }

  FchkCountdown = boundCheck(&TOptionsFields::bMsgBoxShowCountdown);
  FaCaptions.push_back({FchkCountdown, &t.sCountdownBefore});
  FedCountdown = boundEdit(&TOptionsFields::sMsgBoxCountdown, nullptr);
  setNumberField(FedCountdown, 4);
  FedCountdown->setAccessibleName(qtx(t.sCountdownBefore));
  auto* seconds = new QLabel(page);
  FaCaptions.push_back({seconds, &t.sCountdownAfter});
  l->addWidget(sentence(page, {FchkCountdown, FedCountdown, seconds}));

  QCheckBox* memory = boundCheck(&TOptionsFields::bEnableLowMemoryWarning);
  FaCaptions.push_back({memory, &t.sLowMemoryWarning});
  l->addWidget(memory);

  FbtnResetDialogs = new QPushButton(page);
  FbtnResetDialogs->setObjectName(QStringLiteral("btnResetDialogs"));
  // This caption comes from the main form's texts, so both places show the same wording.
  FaCaptions.push_back({FbtnResetDialogs, &mainFormTexts().sResetDialogs});
  connect(FbtnResetDialogs, &QPushButton::clicked, this, &TfrmOptions::resetDialogs);
  l->addSpacing(8);
  l->addWidget(FbtnResetDialogs, 0, Qt::AlignLeft);
  l->addStretch(1);
  return page;
}

QWidget* TfrmOptions::makePerformancePage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  auto* priority = new QGroupBox(page);
  FaCaptions.push_back({priority, &t.sPriority});
  auto* pl = new QVBoxLayout(priority);
  FsldPriority = new QSlider(Qt::Horizontal, priority);
  FsldPriority->setObjectName(QStringLiteral("sldPriority"));
  // Set before the signal is connected: the handler writes to FlblPriorityName, which does not
  // exist until a few lines later.
  FsldPriority->setRange(0, 3);
  FsldPriority->setPageStep(1);
  FsldPriority->setTickPosition(QSlider::TicksBelow);
  FsldPriority->setAccessibleName(qtx(t.sPriority));
  connect(FsldPriority, &QSlider::valueChanged, this, [this](int v) {
    // The name is updated before the FbFilling test, because it has to follow the slider when the
    // program moves it too.
    FlblPriorityName->setText(QString::fromUtf8(txAt(languageStrings().aProcessPriorityNames, v)));
    if (FbFilling) return;
    FaState.fields().iCopyPriority = v;
    fieldsChanged();
  });
  FlblPriorityName = new QLabel(priority);
  FlblPriorityName->setAlignment(Qt::AlignHCenter);
  FlblPriorityRights = new QLabel(priority);
  FlblPriorityRights->setObjectName(QStringLiteral("lblPriorityRights"));
  FlblPriorityRights->setWordWrap(true);
  FaCaptions.push_back({FlblPriorityRights, &t.sPriorityNeedsRights});
  pl->addWidget(FsldPriority);
  pl->addWidget(FlblPriorityName);
  pl->addWidget(FlblPriorityRights);
  l->addWidget(priority);

  auto* threads = new QGroupBox(page);
  auto* tl = new QVBoxLayout(threads);
  FchkMultithreading = boundCheck(&TOptionsFields::bUseMultithreading);
  FaCaptions.push_back({FchkMultithreading, &t.sUseMultithreading});
  tl->addWidget(FchkMultithreading);
  // The count is corrected on leaving the field, not while typing, so a number can be entered
  // digit by digit without being changed halfway.
  FedThreads = boundEdit(&TOptionsFields::sMtMaxThreadNr, &TOptionsEditState::leaveThreadCount);
  setNumberField(FedThreads, 2);
  FedThreads->setObjectName(QStringLiteral("edThreads"));
  FedThreads->setAccessibleName(qtx(t.sMaxThreads));
  auto* threadsLabel = new QLabel(threads);
  FaCaptions.push_back({threadsLabel, &t.sMaxThreads});
  QWidget* threadsRow = sentence(threads, {threadsLabel, FedThreads});
  tl->addWidget(threadsRow);
  FedMinVolume = boundEdit(&TOptionsFields::sMtMinCopyVolume, &TOptionsEditState::leaveMinVolume);
  setNumberField(FedMinVolume, 7);
  FedMinVolume->setAccessibleName(qtx(t.sMinVolumeBefore));
  auto* volBefore = new QLabel(threads);
  auto* volAfter = new QLabel(threads);
  FaCaptions.push_back({volBefore, &t.sMinVolumeBefore});
  FaCaptions.push_back({volAfter, &t.sMinVolumeAfter});
  QWidget* volumeRow = sentence(threads, {volBefore, FedMinVolume, volAfter});
  tl->addWidget(volumeRow);
  FchkAdvanced = boundCheck(&TOptionsFields::bUseMultithreadingAdvanced);
  FaCaptions.push_back({FchkAdvanced, &t.sAdvancedMultithreading});
  tl->addWidget(FchkAdvanced);
  FlblSingleProcessor = new QLabel(threads);
  FlblSingleProcessor->setTextFormat(Qt::RichText);
  FlblSingleProcessor->setWordWrap(true);
  FaCaptions.push_back({FlblSingleProcessor, &t.sSingleProcessorNote});
  tl->addWidget(FlblSingleProcessor);
  // The whole rows are kept rather than the edits, so their captions are greyed along with the
  // fields.
  FaThreadWidgets = {threadsRow, volumeRow};
  l->addWidget(threads);
  l->addStretch(1);
  return page;
}

QWidget* TfrmOptions::makeFileHandlingPage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  const std::pair<bool TOptionsFields::*, const TText*> plain[] = {
      {&TOptionsFields::bMoveFilesToBin, &t.sMoveToBin},
      {&TOptionsFields::bShowBalloonHints, &t.sBalloonHints},
      {&TOptionsFields::bShowAnimatedTrayIcon, &t.sAnimatedTrayIcon}};
  for (const auto& [field, caption] : plain) {
    QCheckBox* box = boundCheck(field);
    FaCaptions.push_back({box, caption});
    l->addWidget(box);
  }
  auto* progress = new QGroupBox(page);
  auto* pl = new QVBoxLayout(progress);
  FchkShowProgress = boundCheck(&TOptionsFields::bShowProgress);
  FaCaptions.push_back({FchkShowProgress, &t.sShowProgress});
  pl->addWidget(FchkShowProgress);
  FgrpProgress = new QButtonGroup(this);
  // The radio's id in the group is the enum value, not its position. fillControls() finds the
  // radio by that id and the handler casts it back, so the order on the page may differ from the
  // enum.
  const TProcessTypes kinds[] = {ptProgressOnlyOnMainForm, ptProgressWithDetails, ptProgressInSystemTray};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(progress);
    FaCaptions.push_back({radio, &t.aProgressKinds[size_t(i)]});
    FgrpProgress->addButton(radio, int(kinds[i]));
    FaProgressRadios.push_back(radio);
    pl->addWidget(radio);
  }
  connect(FgrpProgress, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // Choosing another radio raises the signal twice, once for the one going off and once for the
    // one going on. Only the second names the new value.
    if (FbFilling || !on) return;
    FaState.fields().aProgressType = TProcessTypes(id);
    fieldsChanged();
  });
  l->addWidget(progress);
  l->addStretch(1);
  return page;
}

QWidget* TfrmOptions::makeNotificationPage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  // Not made with boundCheck(), because switching mail on or off goes through setMailEnabled(),
  // which may touch more than this one field.
  FchkMailEnabled = new QCheckBox(page);
  FchkMailEnabled->setObjectName(QStringLiteral("chkMailEnabled"));
  FaCaptions.push_back({FchkMailEnabled, &t.sMailEnabled});
  connect(FchkMailEnabled, &QCheckBox::toggled, this, [this](bool on) {
    if (FbFilling) return;
    FaState.setMailEnabled(on);
    // The login box is set again from its field, in case setMailEnabled() changed it. FbFilling
    // keeps the box's own handler out of this; enabling is then worked out once for both.
    FbFilling = true;
    FchkLogin->setChecked(FaState.fields().bNotLoginRequired);
    FbFilling = false;
    fieldsChanged();
  });
  l->addWidget(FchkMailEnabled);

  auto* recipient = new QLabel(page);
  recipient->setWordWrap(true);
  FaCaptions.push_back({recipient, &t.sMailRecipient});
  FedAddress = boundEdit(&TOptionsFields::sNotEmail, nullptr);
  FedAddress->setObjectName(QStringLiteral("edAddress"));
  FedAddress->setAccessibleName(qtx(t.sMailRecipient));
  FchkLogin = boundCheck(&TOptionsFields::bNotLoginRequired);
  FaCaptions.push_back({FchkLogin, &t.sLoginRequired});

  auto* server = new QWidget(page);
  auto* form = new QGridLayout(server);
  form->setContentsMargins(0, 0, 0, 0);
  FedServer = boundEdit(&TOptionsFields::sNotSmtp, nullptr);
  FedPort = boundEdit(&TOptionsFields::sNotPort, nullptr);
  setNumberField(FedPort, 6);
  FedPort->setObjectName(QStringLiteral("edPort"));
  // The port is corrected while it is typed.
  connect(FedPort, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited is raised for the user's input only, so the setText() below does not call this
    // handler again.
    const QString ruled = qstr(TOptionsEditState::typedPort(sstr(text)));
    if (ruled != text) FedPort->setText(ruled);
  });
  FedUser = boundEdit(&TOptionsFields::sNotUsername, nullptr);
  FedPassword = boundEdit(&TOptionsFields::sNotPassword, nullptr);
  FedPassword->setEchoMode(QLineEdit::Password);
  const std::pair<QLineEdit*, const TText*> rows[] = {
      {FedServer, &t.sSmtpServer}, {FedPort, &t.sPort}, {FedUser, &t.sUserName}, {FedPassword, &t.sPassword}};
  int r = 0;
  for (const auto& [edit, caption] : rows) {
    auto* label = new QLabel(server);
    label->setBuddy(edit);
    FaCaptions.push_back({label, caption});
    edit->setAccessibleName(qtx(*caption));
    form->addWidget(label, r, 0);
    // The port takes one column and the other fields two. As column 2 gets the stretch, the others
    // grow with the window while the port stays narrow.
    form->addWidget(edit, r, 1, 1, edit == FedPort ? 1 : 2);
    // User name and password are listed with their captions, because they depend on the login box
    // as well as on the mail box.
    if (edit == FedUser || edit == FedPassword) FaLoginWidgets.insert(FaLoginWidgets.end(), {label, edit});
    ++r;
  }
  form->setColumnStretch(2, 1);

  FchkSsl = boundCheck(&TOptionsFields::bUseSsl);
  FaCaptions.push_back({FchkSsl, &t.sUseSsl});
  FcbTls = new QComboBox(page);
  FcbTls->setAccessibleName(qtx(t.sUseSsl));
  connect(FcbTls, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (FbFilling) return;
    FaState.fields().iTlsMode = i;
    fieldsChanged();
  });
  QCheckBox* onlyErrors = boundCheck(&TOptionsFields::bNotOnlyOnErrors);
  FaCaptions.push_back({onlyErrors, &t.sOnlyOnErrors});

  FbtnTestMail = new QPushButton(page);
  FbtnTestMail->setObjectName(QStringLiteral("btnTestMail"));
  FaCaptions.push_back({FbtnTestMail, &t.sSendTestMail});
  connect(FbtnTestMail, &QPushButton::clicked, this, &TfrmOptions::sendTestMail);
  FpTestMailPanel = new QWidget(page);
  auto* panel = new QHBoxLayout(FpTestMailPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  FlblTestMail = new QLabel(FpTestMailPanel);
  FaCaptions.push_back({FlblTestMail, &t.sTestMailRunning});
  auto* busy = new QProgressBar(FpTestMailPanel);
  // A range from 0 to 0 makes the bar show activity without a percentage; how long the sending
  // takes is not known.
  busy->setRange(0, 0);
  busy->setMaximumWidth(120);
  panel->addWidget(FlblTestMail);
  panel->addWidget(busy);
  panel->addStretch(1);
  FpTestMailPanel->hide();

  l->addWidget(recipient);
  l->addWidget(FedAddress);
  l->addWidget(FchkLogin);
  l->addWidget(server);
  l->addWidget(sentence(page, {FchkSsl, FcbTls}));
  l->addWidget(onlyErrors);
  l->addWidget(FbtnTestMail, 0, Qt::AlignLeft);
  l->addWidget(FpTestMailPanel);
  l->addStretch(1);
  // "server" stands for the whole grid: a disabled parent disables all it contains. FcbTls and the
  // test button are left out, as each has a condition of its own in updateEnabling().
  FaMailWidgets = {recipient, FedAddress, FchkLogin, server, FchkSsl, onlyErrors};
  return page;
}

QWidget* TfrmOptions::makeUpdatePage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  FchkAutoUpdate = boundCheck(&TOptionsFields::bUseAutoUpdater);
  FaCaptions.push_back({FchkAutoUpdate, &t.sAutoUpdate});
  FchkConfirmUpdate = boundCheck(&TOptionsFields::bConfirmUpdateInstallation);
  FaCaptions.push_back({FchkConfirmUpdate, &t.sConfirmUpdate});
  FedInterval = boundEdit(&TOptionsFields::sAutoUpdaterInterval, &TOptionsEditState::leaveUpdateInterval);
  setNumberField(FedInterval, 4);
  FedInterval->setAccessibleName(qtx(t.sUpdateEveryBefore));
  auto* before = new QLabel(page);
  auto* after = new QLabel(page);
  FaCaptions.push_back({before, &t.sUpdateEveryBefore});
  FaCaptions.push_back({after, &t.sUpdateEveryAfter});
  QWidget* interval = sentence(page, {before, FedInterval, after});
  QCheckBox* silent = boundCheck(&TOptionsFields::bSilentUpdate);
  FaCaptions.push_back({silent, &t.sSilentUpdate});
  FcbArchitecture = new QComboBox(page);
  FcbArchitecture->setAccessibleName(qtx(t.aArchitectures[1]));
  connect(FcbArchitecture, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Emptying the box reports -1, which must not reach the field as an architecture.
    if (FbFilling || i < 0) return;
    FaState.fields().iArchitecture = i;
    fieldsChanged();
  });
  l->addWidget(FchkAutoUpdate);
  l->addWidget(FchkConfirmUpdate);
  l->addWidget(interval);
  l->addWidget(silent);
  l->addWidget(FcbArchitecture, 0, Qt::AlignLeft);
  l->addStretch(1);
  // The interval row and the confirmation box share one condition. The box for silent updates is
  // not in the list and stays usable.
  FaIntervalWidgets = {interval, FchkConfirmUpdate};
  return page;
}

QWidget* TfrmOptions::makeUsagePage() {
  const TOptionsTexts& t = optionsTexts();
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  FlstUsage = new QTreeWidget(page);
  FlstUsage->setObjectName(QStringLiteral("lstUsage"));
  FlstUsage->setColumnCount(2);
  FlstUsage->setRootIsDecorated(false);
  FlstUsage->setSelectionMode(QAbstractItemView::NoSelection);
  FlstUsage->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FlstUsage->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  FlblUsageLoading = new QLabel(page);
  FaCaptions.push_back({FlblUsageLoading, &t.sUsageLoading});
  FlblUsageLoading->hide();
  FbtnRefreshUsage = new QPushButton(page);
  FbtnRefreshUsage->setIcon(themedIcon("view-refresh"));
  FaCaptions.push_back({FbtnRefreshUsage, &t.sUsageRefresh});
  connect(FbtnRefreshUsage, &QPushButton::clicked, this, &TfrmOptions::fillUsageList);

  // The box has no text of its own, since a check box does not wrap lines. The long sentence
  // stands in a label beside it, and eventFilter() passes a click on the label to the box.
  FchkConsent = new QCheckBox(page);
  FchkConsent->setObjectName(QStringLiteral("chkConsent"));
  connect(FchkConsent, &QCheckBox::toggled, this, [this](bool on) {
    if (FbFilling) return;
    // Puts the box back to its former state. setChecked() raises toggled again, so FbFilling must
    // be set around it or this handler would call itself.
    if (FbUsageLoading) {  // no consent while the list is being filled
      FbFilling = true;
      FchkConsent->setChecked(!on);
      FbFilling = false;
      return;
    }
    FaState.fields().bSendUsageData = on;
    fieldsChanged();
  });
  FlblConsent = new QLabel(page);
  FlblConsent->setWordWrap(true);
  FlblConsent->installEventFilter(this);
  FchkConsent->setAccessibleName(qtx(t.sUsageConsent));
  FaCaptions.push_back({FlblConsent, &t.sUsageConsent});
  auto* consent = new QHBoxLayout;
  consent->addWidget(FchkConsent, 0, Qt::AlignTop);
  consent->addWidget(FlblConsent, 1);

  l->addWidget(FlstUsage, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(FlblUsageLoading);
  row->addStretch(1);
  row->addWidget(FbtnRefreshUsage);
  l->addLayout(row);
  l->addLayout(consent);
  return page;
}

// ---- Showing, filling, enabling ----------------------------------------------------

void TfrmOptions::showing() {
  // To be called before each showing. The usage flag has to be cleared before setCurrentPage(),
  // because selecting the usage page is what starts its collection, and the state must be loaded
  // before the controls are filled from it.
  FbSaved = false;
  FbUsageLoaded = false;
  FaState.load();
  fillControls();
  FbtnDeleteLogs->setEnabled(!listDayLogFiles().empty());
  setCurrentPage(FiStartPage);
}

int TfrmOptions::currentPage() const { return FlstPages->currentRow(); }

// A number outside the range is moved to the nearest page, so -1 opens page 0. The link is updated
// here as well, because selecting the row that is already current raises no signal.
void TfrmOptions::setCurrentPage(int iPage) {
  FlstPages->setCurrentRow(std::clamp(iPage, 0, kOptionsPageCount - 1));
  updateResetPageLink();
}

// Goes one way, from the fields to the controls. The handlers are silenced meanwhile, so
// updateEnabling() has to be called at the end.
void TfrmOptions::fillControls() {
  const TOptionsFields& f = FaState.fields();
  FbFilling = true;
  for (const TCheckBinding& b : FaChecks) b.pBox->setChecked(f.*(b.pField));
  for (const TEditBinding& b : FaEdits) b.pEdit->setText(qstr(f.*(b.pField)));
  FchkMailEnabled->setChecked(f.bNotEnabled);
  FsldPriority->setValue(f.iCopyPriority);
  // button() returns null for a value that has no radio; the selection then stays as it was.
  if (QAbstractButton* radio = FgrpProgress->button(int(f.aProgressType))) radio->setChecked(true);
  // fillDriveList() and fillLists() set this flag and clear it on their own. They must stay
  // outside this block, since a call inside it would end the filling early.
  FbFilling = false;
  fillDriveList();
  fillLists();
  updateEnabling();
}

// Starts with all marks off, in the list and in the state alike: three drives give three times
// false. The state is told directly because itemChanged is ignored during filling.
void TfrmOptions::fillDriveList() {
  FbFilling = true;
  FlstDrives->clear();
  for (const std::string& d : FaState.fields().slIgnoreDrives) {
    auto* item = new QListWidgetItem(toDisplay(d), FlstDrives);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  FaState.setDriveChecks(std::vector<bool>(FaState.fields().slIgnoreDrives.size(), false));
  FbFilling = false;
}

// Writes again whatever depends on the language and cannot be a simple caption. The selections are
// taken from the fields, not from the controls, so unsaved edits outlast a language change.
void TfrmOptions::fillLists() {
  const TOptionsTexts& t = optionsTexts();
  const TOptionsFields& f = FaState.fields();
  FbFilling = true;
  for (int i = 0; i < kOptionsPageCount; ++i) FlstPages->item(i)->setText(qtx(t.aPages[size_t(i)]));
  for (int i = 0; i < kLanguageCount; ++i)
    FlstLanguages->item(i)->setText(qtx(languageStrings().aLanguageNames[size_t(i)]));
  FlstLanguages->setCurrentRow(f.iLanguage);
  // clear() drops the selection and raises the signal with -1. It may therefore run only while
  // FbFilling is set, or the field would be overwritten before its value is selected again.
  auto refill = [](QComboBox* box, const QStringList& items, int iSelected) {
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(iSelected);
  };
  QStringList logging, wait, tls, arch;
  for (const TText& k : t.aLoggingKinds) logging << qtx(k);
  for (int m : kWaitMinutes) wait << QString::number(m);
  for (const TText& k : t.aTlsModes) tls << qtx(k);
  for (const TText& k : t.aArchitectures) arch << qtx(k);
  refill(FcbLogging, logging, int(f.aEventLogging));
  refill(FcbWait, wait, f.iWaitIndex);
  refill(FcbTls, tls, f.iTlsMode);
  refill(FcbArchitecture, arch, f.iArchitecture);
  // After a language change the slider has not moved, so its handler does not run and the name has
  // to be set here.
  FlblPriorityName->setText(QString::fromUtf8(txAt(languageStrings().aProcessPriorityNames, f.iCopyPriority)));
  FbFilling = false;
}

// Works out everything from the state each time and keeps no history, so it can be called after
// any change and as often as needed. The rules themselves are in FaState.enabling().
void TfrmOptions::updateEnabling() {
  const TOptionsEnabling e = FaState.enabling();
  const TOptionsFields& f = FaState.fields();
  FedLogDays->setEnabled(e.bLogDays);
  FedCountdown->setEnabled(e.bCountdownField);
  FchkMultithreading->setEnabled(e.bMultithreading);
  for (QWidget* w : FaThreadWidgets) w->setEnabled(e.bThreadFields);
  FchkAdvanced->setEnabled(e.bAdvanced);
  FlblSingleProcessor->setVisible(e.bSingleProcessorNote);
  FlblPriorityRights->setVisible(e.bPriorityNeedsRights);
  for (QRadioButton* r : FaProgressRadios) r->setEnabled(e.bProgressRadios);
  for (QWidget* w : FaMailWidgets) w->setEnabled(e.bMailControls);
  // These fields sit inside the "server" widget of the loop above. They can be used only if both
  // that widget and they themselves are enabled, so mail switched off wins over a ticked login
  // box.
  for (QWidget* w : FaLoginWidgets) w->setEnabled(e.bLoginFields);
  FcbTls->setEnabled(e.bTlsList);
  // Typing in a field during a test also gets here; the second condition keeps the button from
  // coming back while the sending thread still runs.
  FbtnTestMail->setEnabled(e.bTestMail && !FbTestMailRunning);
  QFont font = FedAddress->font();
  font.setBold(e.bAddressInvalid);
  FedAddress->setFont(font);
  QPalette p = FedAddress->palette();
  // The normal colour is read from the dialog. The field's own palette may still hold the red of
  // an earlier call, which would then never go away.
  p.setColor(QPalette::Text, e.bAddressInvalid ? QColor(Qt::red) : palette().color(QPalette::Text));
  FedAddress->setPalette(p);
  for (QWidget* w : FaIntervalWidgets) w->setEnabled(e.bUpdateFields);
  FbtnDeleteDrives->setEnabled(e.bDeleteCheckedDrives);
  FlblConsent->setStyleSheet(f.bSendUsageData ? QStringLiteral("color: #008000;") : QStringLiteral("color: #c00000;"));
}

void TfrmOptions::fieldsChanged() { updateEnabling(); }

// Runs from the constructor and on each LanguageChange event. Check boxes, radios and push buttons
// are all QAbstractButton; a group box is not and has a title instead of a text, hence the
// separate branch.
void TfrmOptions::retranslate() {
  const TOptionsTexts& t = optionsTexts();
  setWindowTitle(qtx(t.sCaption));
  for (const auto& [widget, text] : FaCaptions) {
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(qtx(*text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(qtx(*text));
    else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(qtx(*text));
  }
  FlblResetAll->setText(qtx(t.sResetAll));
  okButton()->setText(qtx(mainFormTexts().sOk));
  cancelButton()->setText(qtx(messageDialogsButtons().sCancel));
  FlstPages->setAccessibleName(qtx(t.sCaption));
  FlstLanguages->setAccessibleName(qtx(t.sLanguage));
  FlstDrives->setAccessibleName(qtx(t.sIgnoredDrives));
  FlstUsage->setAccessibleName(qtx(t.aPages[opUsageData]));
  FlstUsage->setHeaderLabels({qtx(t.sUsageProperty), qtx(t.sUsageValue)});
  fillLists();
  updateResetPageLink();
  // The usage rows are rebuilt only if they were already shown. Otherwise opening the page will
  // collect them anyway.
  if (FbUsageLoaded) fillUsageList();
}

void TfrmOptions::updateResetPageLink() {
  // No row is current while the constructor runs, and -1 would be no valid index into aPages; the
  // link then names page 0.
  const int page = std::max(currentPage(), 0);
  FlblResetPage->setText(
      QString::fromUtf8(substitute(tx(optionsTexts().sResetPage), {tx(optionsTexts().aPages[size_t(page)])})));
}

// ---- Actions --------------------------------------------------------------------------

void TfrmOptions::showNotice(TMessageKind aKind, const std::string& sText) {
  // A message with OK as its only button, so the answer of ask() carries nothing and is dropped.
  TQuestion q;
  q.aKind = aKind;
  q.sText = sText;
  q.aButtons = {mbOk};
  q.aDefault = mbOk;
  uiObserver().ask(q);
}

void TfrmOptions::onLanguageSelected(int iRow) {
  // The state decides what the choice means; during a run the language is not switched here, and
  // the user gets a note instead.
  switch (FaState.selectLanguage(iRow, isRunInProgress())) {
    case lsSwitchNow: applyLanguage(iRow); break;  // this dialog follows through its changeEvent
    case lsAfterRun: showNotice(mkWarning, tx(messageDialogs().sLanguageChangeDuringRun)); break;
    case lsNone: break;
  }
}

void TfrmOptions::deleteAllLogs() {
  TPruneOptions o;
  o.bAsk = true;
  o.bDeleteAll = true;
  // The deletion asks through this callback, with "No" as the default, so confirming without
  // reading deletes nothing.
  o.askYesNo = [](const std::string& sQuestion) {
    TQuestion q;
    q.sText = sQuestion;
    q.aButtons = {mbYes, mbNo};
    q.aDefault = mbNo;
    return uiObserver().ask(q) == mbYes;
  };
  // The files are listed again after the deletion. If some remain, or the user declined, the
  // button stays enabled.
  if (pruneLogs(o) && listDayLogFiles().empty()) FbtnDeleteLogs->setEnabled(false);
}

void TfrmOptions::deleteCheckedDrives() {
  if (const TFileResult r = FaState.deleteCheckedDrives(); !r)
    showNotice(mkError, tx(optionsTexts().sCannotSave) + "\r\n" + r.sError);
  // Runs after a failure too, so the list shows what the state really holds. It also clears the
  // marks, which is why the enabling is worked out once more.
  fillDriveList();
  updateEnabling();
}

void TfrmOptions::resetDialogs() {
  if (const TFileResult r = FaState.resetDialogs(); !r) {
    showNotice(mkError, tx(optionsTexts().sCannotSave) + "\r\n" + r.sError);
    return;
  }
  // Refills the controls from the state only after a successful reset; on failure the early return
  // leaves them as they were.
  fillControls();
  showNotice(mkInformation, tx(optionsTexts().sResetDialogsNote));
}

void TfrmOptions::sendTestMail() {
  // The flag comes first: until testMailDone() clears it, updateEnabling() keeps the button
  // disabled, so only one test runs at a time.
  FbTestMailRunning = true;
  FbtnTestMail->setEnabled(false);
  FpTestMailPanel->show();
  // The values are taken here, on the window's thread; only the sending runs elsewhere.
  const TMailSettings settings = FaState.testMailSettings();
  // The window may be gone when the answer arrives. The thread only carries this pointer along; it
  // is tested and used on the window's thread.
  QPointer<TfrmOptions> self(this);
  // Assigning to a std::thread that is still joinable ends the program, so the previous one must
  // be joined even though it has finished.
  if (FaTestMailThread.joinable()) FaTestMailThread.join();  // ended: its answer came
  FaTestMailThread = std::thread([settings, self] {
    // The qualified name is needed, as the method of the same name would be found first. An empty
    // string means the mail was sent.
    const std::string error = vorsa::sendTestMail(settings);
    // With qApp as the context the lambda is queued to the application's thread, where widgets may
    // be touched. The recipient travels along as a copy, so the message names the address that was
    // used, even if the field has been edited since.
    QMetaObject::invokeMethod(qApp, [self, error, recipient = settings.sRecipient] {
      if (self) self->testMailDone(error, recipient);
    });
  });
}

// Destroying a std::thread that is still joinable would end the program.
TfrmOptions::~TfrmOptions() {
  // The server's time-out bounds this wait; the answer then finds no window.
  if (FaTestMailThread.joinable()) FaTestMailThread.join();
}

void TfrmOptions::testMailDone(const std::string& sError, const std::string& sRecipient) {
  if (FaTestMailThread.joinable()) FaTestMailThread.join();  // its last step was this answer
  FpTestMailPanel->hide();
  // Must be cleared before updateEnabling(), or the test button would stay disabled.
  FbTestMailRunning = false;
  updateEnabling();
  const TMailStrings& m = mailStrings();
  if (sError.empty()) showNotice(mkInformation, tx(m.sTestMailSent) + ": " + sRecipient);
  else showNotice(mkError, tx(m.sTestMailFailed) + "\r\n\r\n" + sError);
}

// Collects on the window's thread, so the dialog does not respond meanwhile. Used for the first
// visit to the page, the refresh button and a language change.
void TfrmOptions::fillUsageList() {
  FbUsageLoading = true;
  FchkConsent->setEnabled(false);
  FlblUsageLoading->show();
  FlstUsage->clear();
  // Lets the emptied list and the loading note be painted before the collecting blocks. User input
  // is held back, so no click can start a second fill from within this one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Without a main window the number of profiles is given as 0.
  const int profiles = mainForm() ? int(mainForm()->listModel().allRows().size()) : 0;
  for (const TUsageListRow& row : usageListRows(collectUsageData(profiles))) {
    auto* item = new QTreeWidgetItem(FlstUsage, {toDisplay(row.sCaption), toDisplay(row.sValue)});
    if (row.bHeading) {
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
    }
  }
  FlblUsageLoading->hide();
  FchkConsent->setEnabled(true);
  FbUsageLoading = false;
  FbUsageLoaded = true;
}

// The current page decides what the second link resets. All controls are refilled in both cases,
// so none can keep showing an old value.
void TfrmOptions::resetLinkClicked(QLabel* pLink) {
  if (pLink == FlblResetAll) FaState.resetAll();
  else FaState.resetPage(TOptionsPage(std::max(currentPage(), 0)));
  fillControls();
}

// ---- OK, Abbrechen, events -------------------------------------------------------------

void TfrmOptions::accept() {
  okButton()->setEnabled(false);
  // Enables OK again on every way out of the method, the early returns included, so a new return
  // needs no extra line.
  struct TEnable {
    QPushButton* p;
    ~TEnable() { p->setEnabled(true); }
  } enableAgain{okButton()};
  // Returns the caption of a field whose text cannot be stored, or null. The dialog stays open
  // with the edits, and nothing has been written yet.
  if (const TText* field = FaState.unstorableField()) {
    showNotice(mkError, substitute(tx(optionsTexts().sNotLatin1), {fieldName(*field)}));
    return;
  }
  // Asked before save(), so nothing that save() does to the state can alter the answer.
  const bool languageAfterRun = FaState.languageChangedDuringRun();
  const TOptionsEditState::TSaveResult r = FaState.save();
  if (!r.bWritten && FaState.changed()) {
    showNotice(mkError, tx(optionsTexts().sCannotSave) + "\r\n" + r.aFile.sError);
    return;
  }
  // The order of the conditions matters: applySavedOptions() does its work inside the test and
  // must run whenever something was written. Silent mode suppresses only the notice, not the
  // applying.
  if (r.bWritten && applySavedOptions(FaState.fields().bUseAutoUpdater, languageAfterRun) == oaAfterRun &&
      !appState().bSilentMode.load())
    showNotice(mkWarning, tx(optionsTexts().sChangesAfterRun));
  // Set only on this path and cleared by showing(), so it tells a saved dialog from a cancelled
  // one. The start page returns to the first, so a page chosen for one showing does not carry over
  // to the next.
  FbSaved = true;
  FiStartPage = 0;
  QDialog::accept();
}

void TfrmOptions::reject() {
  // Choosing a language takes effect at once, before OK. cancel() returns the language to go back
  // to, or nothing if there is no need to switch.
  if (const std::optional<int> back = FaState.cancel()) applyLanguage(*back);
  FiStartPage = 0;
  QDialog::reject();
}

void TfrmOptions::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

// spontaneous() is true when the close comes from the window system, as with the title bar button.
// Such a close goes on to QDialog, which treats it as reject(), so edits are dropped and the
// language is put back. A close() by the program is refused while there are changes, and the
// dialog stays open.
void TfrmOptions::closeEvent(QCloseEvent* event) {
  // Closed by the program (silent mode) rather than the user: edits are kept.
  if (!event->spontaneous() && FaState.changed()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Watches the two reset links and the consent label, all of which are plain labels without a click
// signal.
bool TfrmOptions::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label && (label == FlblResetAll || label == FlblResetPage)) {
    QFont f = label->font();
    switch (event->type()) {
      case QEvent::Enter:
        f.setUnderline(true);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: red;"));
        break;
      case QEvent::Leave:
        f.setUnderline(false);
        label->setFont(f);
        // The empty style sheet brings back the link colour that link() set in the palette.
        label->setStyleSheet(QString());
        break;
      case QEvent::MouseButtonRelease:
        resetLinkClicked(label);
        return true;
      default: break;
    }
  }
  // While the usage list is being filled the box is disabled, and the click on its label is then
  // ignored as well. toggle() raises the normal signal, so the consent is stored by the same
  // handler as a click on the box.
  if (watched == FlblConsent && event->type() == QEvent::MouseButtonRelease && FchkConsent->isEnabled()) {
    FchkConsent->toggle();
    return true;
  }
  // Anything not handled goes on to the label; swallowing it here would stop the label from being
  // painted.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vorsa
