/*
 * Builds and runs the modal profile editor, a wizard whose pages sit in a stack beside a clickable
 * page list. Handlers copy what the user enters into FaState, which holds the working settings and
 * decides which pages and controls apply, and the dialog then redraws itself from that state.
 * fillFromState writes the values into the widgets, and updatePageState sets what is visible,
 * enabled or marked. Both raise FbFilling, so that signals caused by the program are not taken for
 * user edits. begin() has to run before each showing, and a showing ends through onSave or reject,
 * which both close FaState through closeShowing.
 */
#include "ui/frmProfileSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditTexts.h"
#include "run/_functions_paths.h"
#include "run/uRunObserver.h"
#include "schedule/threadFolderSize.h"
#include "shell/uEditorQuestions.h"
#include "shell/uMainFormTexts.h"
#include "text/lang_tables.h"
#include "ui/frmProfileSettingsAdvanced.h"
#include "ui/frmProfileSettingsArchiveOptions.h"
#include "ui/frmProfileSettingsIncludeExclude.h"
#include "ui/uTwoLineDelegate.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {

// One icon per page, in page order, because the constructor uses the same index for the icon and
// the list row. A name too many does not compile, but one too few leaves a null pointer at the
// end.
constexpr std::array<const char*, kEditPageCount> kPageIcons = {
    "go-home", "folder-open", "drive-harddisk", "edit-select-all", "x-office-calendar", "system-run",
    "preferences-other", "emblem-default"};

// Takes a plain int because makeModePage calls it with list row numbers. The exact variants share
// the icon of their base mode, and a mode without a case of its own gets the copy icon.
const char* modeIconName(int iMode) {
  switch (iMode) {
    case _Move: case _ExactMove: return "go-next";
    case _Compress: case _ExactCompress: return "package-x-generic";
    case _Synchronise: return "view-refresh";
    case _Mirroring: return "object-flip-horizontal";
    default: return "edit-copy";
  }
}

// The state keeps its texts as UTF-8 std::string and the widgets use QString; these two helpers
// convert at the border.
QString fromStd(const std::string& s) { return QString::fromStdString(s); }
std::string toStd(const QString& s) { return s.toStdString(); }

QLabel* wrapLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  return l;
}

// Monday first, as "excludedays" counts; the language tables count from Sunday.
std::string longDayName(int iMondayFirst) {
  // Monday, 0, becomes (0 + 1) % 7 = 1, and Sunday, 6, wraps round to 0.
  return txAt(languageStrings().aLongDayNames, (iMondayFirst + 1) % 7);
}

// On the selected row the icon stands on a light plate: dark and blue icons
// vanish in the highlight otherwise.
QIcon keepColoursWhenSelected(const QIcon& aIcon, QSize aSize) {
  QIcon out;
  // Two renderings go into the icon, so that it stays sharp on a screen with doubled pixels. For a
  // 24 by 24 icon the second pass asks for up to 48 by 48 device pixels.
  for (qreal scale : {1.0, 2.0}) {
    const QPixmap pm = aIcon.pixmap(aSize, scale);
    out.addPixmap(pm, QIcon::Normal);
    QPixmap plate(pm.size());
    // With the ratio copied from the icon, the painter works in logical units: the rectangle of
    // aSize covers the plate in both passes, and the icon lands on it at its proper size.
    plate.setDevicePixelRatio(pm.devicePixelRatio());
    plate.fill(Qt::transparent);
    QPainter painter(&plate);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(aSize)), 4, 4);
    painter.drawPixmap(0, 0, pm);
    // Painting ends before the icon takes its copy, so the plate is not shared while a painter is
    // still active on it.
    painter.end();
    out.addPixmap(plate, QIcon::Selected);
  }
  return out;
}

}  // namespace

// Creates the widgets once, without any profile values; these arrive with begin(), so one dialog
// object can serve many showings. The order matters in two places: the pages are stacked in page
// order, and retranslate comes after all widgets exist.
TfrmProfileSettings::TfrmProfileSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProfileSettings"));
  setWindowIcon(programIcon(false));
  setModal(true);

  FlstPages = new QListWidget(this);
  FlstPages->setObjectName(QStringLiteral("lstPages"));
  FlstPages->setIconSize(QSize(24, 24));
  FlstPages->setSpacing(2);
  // The filter lets eventFilter swallow key presses before the list can move its current row.
  FlstPages->installEventFilter(this);
  for (int i = 0; i < kEditPageCount; ++i)
    FlstPages->addItem(
        new QListWidgetItem(keepColoursWhenSelected(themedIcon(kPageIcons[size_t(i)]), FlstPages->iconSize()), {}));
  connect(FlstPages, &QListWidget::currentRowChanged, this, &TfrmProfileSettings::onPageClicked);

  FpPages = new QStackedWidget(this);
  // The stack index is the page number, since updatePageState passes FaState.page() straight to
  // setCurrentIndex. A page added out of order would show under the wrong list row and title.
  FpPages->addWidget(pageFrame(epStart, makeStartPage()));
  FpPages->addWidget(pageFrame(epSource, makeSourcePage()));
  FpPages->addWidget(pageFrame(epDestination, makeDestinationPage()));
  FpPages->addWidget(pageFrame(epData, makeDataPage()));
  FpPages->addWidget(pageFrame(epInterval, makeIntervalPage()));
  FpPages->addWidget(pageFrame(epMode, makeModePage()));
  FpPages->addWidget(pageFrame(epOptions, makeOptionsPage()));
  FpPages->addWidget(pageFrame(epFinish, makeFinishPage()));

  FbtnBack = dialogButton(this, "btnBack");
  FbtnNext = dialogButton(this, "btnNext", true);
  FbtnCancel = dialogButton(this, "btnCancel");
  FlblBlocker = new QLabel(this);
  FlblBlocker->setObjectName(QStringLiteral("lblBlocker"));
  FlblBlocker->setWordWrap(true);
  FlblBlocker->setStyleSheet(QStringLiteral("color: #b00000;"));
  connect(FbtnBack, &QPushButton::clicked, this, &TfrmProfileSettings::onBack);
  connect(FbtnNext, &QPushButton::clicked, this, &TfrmProfileSettings::onNext);
  connect(FbtnCancel, &QPushButton::clicked, this, &TfrmProfileSettings::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FlblBlocker, 1);
  buttons->addWidget(FbtnBack);
  buttons->addWidget(FbtnNext);
  buttons->addSpacing(12);
  buttons->addWidget(FbtnCancel);
  auto* body = new QHBoxLayout;
  body->addWidget(FlstPages);
  body->addWidget(FpPages, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  layout->addLayout(buttons);

  // The folder picker is a replaceable function. This default returns an empty string when the
  // user cancels, which chooseFolder takes as "leave the field alone".
  aChooseFolder = [this](const QString& sTitle, const QString& sStart) {
    return QFileDialog::getExistingDirectory(this, sTitle, sStart);
  };
  // retranslate touches nearly every widget and ends in updatePageState, which reads FaState
  // before any begin(). It can therefore only run once everything above has been built.
  retranslate();
  resize(820, 560);
}

// The sub-dialogs are held by smart pointers and are also children of this window. The members are
// destroyed before the QObject base deletes its children, and a dialog deleted that way leaves the
// child list, so none is deleted twice. This file includes the headers with their full types,
// which the deletion needs.
TfrmProfileSettings::~TfrmProfileSettings() = default;

// Puts a bold title above the content and the content into a scroll area, so the title stays in
// sight while a long page scrolls. iPage picks the slot in FaTitles that retranslate fills later.
QWidget* TfrmProfileSettings::pageFrame(int iPage, QWidget* content) {
  auto* frame = new QWidget(this);
  auto* v = new QVBoxLayout(frame);
  FaTitles[size_t(iPage)] = new QLabel(frame);
  QFont f = FaTitles[size_t(iPage)]->font();
  f.setBold(true);
  // A 10 point font becomes 12.5 points.
  f.setPointSizeF(f.pointSizeF() * 1.25);
  FaTitles[size_t(iPage)]->setFont(f);
  FaTitles[size_t(iPage)]->setWordWrap(true);
  v->addWidget(FaTitles[size_t(iPage)]);
  auto* scroll = new QScrollArea(frame);
  // Without this the content would keep its own size instead of filling the width and height of
  // the page.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page builders create their content without a parent; the scroll area takes ownership of it
  // here.
  scroll->setWidget(content);
  v->addWidget(scroll, 1);
  return frame;
}

// Returns the row and hands the two inner widgets back through the reference parameters, which the
// callers bind to members. The caller has to connect textChanged itself, because this method does
// not know which setting the field belongs to.
QWidget* TfrmProfileSettings::folderRow(QLineEdit*& edit, QToolButton*& button, const char* sName) {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  edit = new QLineEdit(row);
  edit->setObjectName(QString::fromLatin1(sName));
  button = new QToolButton(row);
  button->setText(QStringLiteral("..."));
  h->addWidget(edit, 1);
  h->addWidget(button);
  // The handlers run long after this call, so they capture the pointer by value.
  QLineEdit* e = edit;
  connect(button, &QToolButton::clicked, this, [this, e] { chooseFolder(e); });
  connect(edit, &QLineEdit::editingFinished, this, [this, e] {
    if (FbFilling) return;
    // " /home/x " becomes "/home/x". Setting the text fires textChanged, so the page's own handler
    // stores the trimmed path; nothing has to be written to FaState here.
    const QString trimmed = e->text().trimmed();
    if (trimmed != e->text()) e->setText(trimmed);  // a path field is trimmed when it loses the focus
  });
  return row;
}

// ---- Pages ------------------------------------------------------------------------

QWidget* TfrmProfileSettings::makeStartPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FrbExpress = new QRadioButton(w);
  FrbExpress->setObjectName(QStringLiteral("rbExpress"));
  FrbAdvanced = new QRadioButton(w);
  FrbAdvanced->setObjectName(QStringLiteral("rbAdvanced"));
  FlblExpressHint = wrapLabel(w);
  FlblAdvancedHint = wrapLabel(w);
  // A label has no clicked signal, so the mouse release is caught in eventFilter. The left margin
  // of 24 sets the hint in under its radio button.
  for (QLabel* l : {FlblExpressHint, FlblAdvancedHint}) {
    l->setContentsMargins(24, 0, 0, 12);
    l->installEventFilter(this);  // a click on the text selects its radio
  }
  v->addWidget(FrbExpress);
  v->addWidget(FlblExpressHint);
  v->addWidget(FrbAdvanced);
  v->addWidget(FlblAdvancedHint);
  v->addStretch();
  // One connection is enough: the two radio buttons share a parent and exclude each other, so a
  // switch in either direction toggles this one.
  connect(FrbAdvanced, &QRadioButton::toggled, this, [this](bool bOn) {
    if (FbFilling) return;
    FaState.setAdvanced(bOn);
    // A change of setup type concerns the whole dialog, so all widgets are read again from the
    // state, including values that setAdvanced may have altered.
    fillFromState();
  });
  return w;
}

// The handlers on this page are of two kinds. Fields that stand alone are written into aSettings
// and followed by edited(). The transfer and append boxes go through setters of FaState and then
// fillFromState, so whatever the setter changed becomes visible in the other widgets.
QWidget* TfrmProfileSettings::makeSourcePage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblSource = new QLabel(w);
  v->addWidget(FlblSource);
  v->addWidget(folderRow(FedSource, FbtnSource, "edSource"));
  FcbSubfolders = new QCheckBox(w);
  FcbSubfolders->setObjectName(QStringLiteral("cbSubfolders"));
  FcbTransfer = new QCheckBox(w);
  FcbTransfer->setObjectName(QStringLiteral("cbTransfer"));
  FcbAppend = new QCheckBox(w);
  FcbAppend->setObjectName(QStringLiteral("cbAppend"));
  for (QCheckBox* c : {FcbSubfolders, FcbTransfer, FcbAppend}) v->addWidget(c);
  auto* volume = new QHBoxLayout;
  FcbSourceVolume = new QCheckBox(w);
  FcbSourceVolume->setObjectName(QStringLiteral("cbSourceVolume"));
  FedSourceVolume = new QLineEdit(w);
  FedSourceVolume->setObjectName(QStringLiteral("edSourceVolume"));
  // The length limit belongs to the field, so longer input is cut off before the handler sees it.
  FedSourceVolume->setMaxLength(MaxVolumeNameLength);
  volume->addWidget(FcbSourceVolume);
  volume->addWidget(FedSourceVolume, 1);
  v->addLayout(volume);
  v->addStretch();
  connect(FedSource, &QLineEdit::textChanged, this, [this](const QString& s) {
    // fillFromState sets this field too. Without the check, loading a profile would count as an
    // edit.
    if (FbFilling) return;
    FaState.aSettings.sSourceDir = toStd(s);
    edited();
  });
  connect(FcbSubfolders, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.aSettings.bIncludeSubfoldersInSrc = b;
    edited();
  });
  connect(FcbTransfer, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    // updatePageState disables each of these two boxes while the other is set, so the user has to
    // clear one before ticking the other.
    FaState.setTransferStructure(b);
    fillFromState();
  });
  connect(FcbAppend, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.setAppendSourcePath(b);
    fillFromState();
  });
  connect(FcbSourceVolume, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.aSettings.bSourceDirObligation = b;
    edited();
  });
  connect(FedSourceVolume, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (FbFilling) return;
    FaState.aSettings.sSourceDirObligationName = toStd(s);
    edited();
  });
  return w;
}

// Shows the source once more, read-only, above the destination. updatePageState copies it from the
// source field, so it needs no handler here.
QWidget* TfrmProfileSettings::makeDestinationPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblSourceShown = new QLabel(w);
  FedSourceShown = new QLineEdit(w);
  FedSourceShown->setReadOnly(true);
  FedSourceShown->setObjectName(QStringLiteral("edSourceShown"));
  v->addWidget(FlblSourceShown);
  v->addWidget(FedSourceShown);
  v->addSpacing(8);
  FlblDestination = new QLabel(w);
  v->addWidget(FlblDestination);
  v->addWidget(folderRow(FedDestination, FbtnDestination, "edDestination"));
  FcbFileAge = new QCheckBox(w);
  FcbFileAge->setObjectName(QStringLiteral("cbFileAge"));
  v->addWidget(FcbFileAge);
  auto* volume = new QHBoxLayout;
  FcbDestVolume = new QCheckBox(w);
  FcbDestVolume->setObjectName(QStringLiteral("cbDestVolume"));
  FedDestVolume = new QLineEdit(w);
  FedDestVolume->setObjectName(QStringLiteral("edDestVolume"));
  FedDestVolume->setMaxLength(MaxVolumeNameLength);
  volume->addWidget(FcbDestVolume);
  volume->addWidget(FedDestVolume, 1);
  v->addLayout(volume);
  v->addStretch();
  connect(FedDestination, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (FbFilling) return;
    FaState.aSettings.sDestinationDir = toStd(s);
    edited();
  });
  connect(FcbFileAge, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.aSettings.bUseFileAgeToCompare = b;
    edited();
  });
  connect(FcbDestVolume, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.aSettings.bDestinationDirObligation = b;
    edited();
  });
  connect(FedDestVolume, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (FbFilling) return;
    FaState.aSettings.sDestinationDirObligationName = toStd(s);
    edited();
  });
  return w;
}

QWidget* TfrmProfileSettings::makeDataPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FrbAllData = new QRadioButton(w);
  FrbAllData->setObjectName(QStringLiteral("rbAllData"));
  FrbSelectedData = new QRadioButton(w);
  FrbSelectedData->setObjectName(QStringLiteral("rbSelectedData"));
  v->addWidget(FrbAllData);
  v->addWidget(FrbSelectedData);
  // Both lists, their buttons and the hint share this container, so updatePageState can show or
  // hide them in one call.
  FpLists = new QWidget(w);
  auto* g = new QGridLayout(FpLists);
  g->setContentsMargins(24, 0, 0, 0);
  FlblInclude = new QLabel(FpLists);
  FlblExclude = new QLabel(FpLists);
  FedInclude = new QPlainTextEdit(FpLists);
  FedInclude->setObjectName(QStringLiteral("edInclude"));
  FedExclude = new QPlainTextEdit(FpLists);
  FedExclude->setObjectName(QStringLiteral("edExclude"));
  FbtnInclude = new QToolButton(FpLists);
  FbtnInclude->setObjectName(QStringLiteral("btnInclude"));
  FbtnExclude = new QToolButton(FpLists);
  FbtnExclude->setObjectName(QStringLiteral("btnExclude"));
  FbtnInclude->setText(QStringLiteral("..."));
  FbtnExclude->setText(QStringLiteral("..."));
  g->addWidget(FlblInclude, 0, 0, 1, 2);
  g->addWidget(FedInclude, 1, 0);
  g->addWidget(FbtnInclude, 1, 1, Qt::AlignTop);
  g->addWidget(FlblExclude, 2, 0, 1, 2);
  g->addWidget(FedExclude, 3, 0);
  g->addWidget(FbtnExclude, 3, 1, Qt::AlignTop);
  FlblMaskHint = wrapLabel(FpLists);
  // Disabled merely to draw the hint in grey; a label takes no input anyway.
  FlblMaskHint->setEnabled(false);
  g->addWidget(FlblMaskHint, 4, 0, 1, 2);
  v->addWidget(FpLists, 1);
  connect(FrbSelectedData, &QRadioButton::toggled, this, [this](bool b) {
    if (FbFilling) return;
    // The setting is stored the other way round: "selected data" switched on means bDataTypeAll is
    // false. The exclusive pair again makes one connection enough.
    FaState.aSettings.bDataTypeAll = !b;
    edited();
  });
  // Both lists share one handler body; the member pointer says which string of aSettings it
  // writes. It is applied when the signal arrives, so it always reaches the settings FaState holds
  // at that moment.
  auto bindList = [this](QPlainTextEdit* edit, std::string TProfileSettings::*field) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
      if (FbFilling) return;
      QString text = edit->toPlainText();
      if (text.size() > MaxListFileLength) {  // the list file's limit
        text.truncate(MaxListFileLength);
        // A plain text edit has no maximum length of its own, so excess text is cut afterwards.
        // Without the blocker, setPlainText would call this handler again from inside itself.
        const QSignalBlocker block(edit);
        edit->setPlainText(text);
      }
      FaState.aSettings.*field = toStd(text);
      edited();
    });
  };
  bindList(FedInclude, &TProfileSettings::sIncludeList);
  bindList(FedExclude, &TProfileSettings::sExcludeList);
  connect(FbtnInclude, &QToolButton::clicked, this, [this] { openDataSelection(true); });
  connect(FbtnExclude, &QToolButton::clicked, this, [this] { openDataSelection(false); });
  return w;
}

// Three numberings have to agree here: the rows of FlstInterval, the pages of FpIntervalPages and
// the values of TIntervalModes. The row is cast to the mode, and updatePageState uses the mode as
// the stack index. A new mode therefore needs its row and its page at the same position.
QWidget* TfrmProfileSettings::makeIntervalPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblInterval = new QLabel(w);
  v->addWidget(FlblInterval);
  auto* top = new QHBoxLayout;
  FlstInterval = new QListWidget(w);
  FlstInterval->setObjectName(QStringLiteral("lstInterval"));
  for (int i = 0; i <= imOnChange; ++i) FlstInterval->addItem(QString());
  // Room for six rows plus a small margin; a row of 17 pixels gives 17 * 6 + 8 = 110. The rows are
  // added first because sizeHintForRow has nothing to measure in an empty list.
  FlstInterval->setFixedHeight(FlstInterval->sizeHintForRow(0) * 6 + 8);
  top->addWidget(FlstInterval, 1);

  FpIntervalPages = new QStackedWidget(w);
  FlblManual = wrapLabel(FpIntervalPages);
  FpIntervalPages->addWidget(FlblManual);
  // Builds one "run every N units" page; i is 0 for minutes, 1 for hours and 2 for days. The
  // lambda may capture by reference because it is called only within this method, while the
  // handler inside it captures values since it lives on.
  auto everyPage = [&](int i) {
    auto* p = new QWidget(FpIntervalPages);
    auto* h = new QHBoxLayout(p);
    FaRunEvery[size_t(i)] = new QLabel(p);
    FaIntervalEdits[size_t(i)] = new QLineEdit(p);
    FaIntervalEdits[size_t(i)]->setObjectName(QStringLiteral("edInterval%1").arg(i));
    // Up to seven digits; the empty text is valid too, so the field can be cleared while typing.
    FaIntervalEdits[size_t(i)]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), p));
    FaIntervalEdits[size_t(i)]->setMaximumWidth(80);
    FaUnits[size_t(i)] = new QLabel(p);
    h->addWidget(FaRunEvery[size_t(i)]);
    h->addWidget(FaIntervalEdits[size_t(i)]);
    h->addWidget(FaUnits[size_t(i)]);
    h->addStretch();
    QLineEdit* e = FaIntervalEdits[size_t(i)];
    // textEdited fires for user input and not for setText. That is why there is no FbFilling
    // check, and why the correction below does not call this handler again.
    connect(e, &QLineEdit::textEdited, this, [this, e, i](const QString& s) {
      const QString fixed = fromStd(TProfileEditState::fixIntervalText(toStd(s)));
      if (fixed != s) e->setText(fixed);
      // Maps the page number to its text in the state. The text is kept as typed and corrected,
      // apart from the numeric settings, so a half-finished entry can exist.
      std::string* texts[] = {&FaState.sMinutesText, &FaState.sHoursText, &FaState.sDaysText};
      *texts[i] = toStd(fixed);
      edited();
    });
    return p;
  };
  FpIntervalPages->addWidget(everyPage(0));
  FpIntervalPages->addWidget(everyPage(1));
  auto* daily = new QWidget(FpIntervalPages);
  auto* dh = new QHBoxLayout(daily);
  FlblDailyAt = new QLabel(daily);
  FedDailyTime = new QTimeEdit(daily);
  FedDailyTime->setObjectName(QStringLiteral("edDailyTime"));
  FedDailyTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  dh->addWidget(FlblDailyAt);
  dh->addWidget(FedDailyTime);
  dh->addStretch();
  // The daily page goes between hours and days, at stack index 3. The days page follows at 4,
  // although its own number is 2.
  FpIntervalPages->addWidget(daily);
  FpIntervalPages->addWidget(everyPage(2));
  FlblOnChange = wrapLabel(FpIntervalPages);
  FpIntervalPages->addWidget(FlblOnChange);
  auto* right = new QVBoxLayout;
  right->addWidget(FpIntervalPages);
  auto* dont = new QHBoxLayout;
  FcbDontRunBefore = new QCheckBox(w);
  FcbDontRunBefore->setObjectName(QStringLiteral("cbDontRunBefore"));
  FedDontRunBefore = new QDateTimeEdit(w);
  FedDontRunBefore->setObjectName(QStringLiteral("edDontRunBefore"));
  FedDontRunBefore->setCalendarPopup(true);
  dont->addWidget(FcbDontRunBefore);
  dont->addWidget(FedDontRunBefore, 1);
  right->addLayout(dont);
  right->addStretch();
  top->addLayout(right, 1);
  v->addLayout(top);

  FgbStartEnd = new QGroupBox(w);
  auto* se = new QHBoxLayout(FgbStartEnd);
  FcbAtStart = new QCheckBox(FgbStartEnd);
  FcbAtStart->setObjectName(QStringLiteral("cbAtStart"));
  FcbAtEnd = new QCheckBox(FgbStartEnd);
  FcbAtEnd->setObjectName(QStringLiteral("cbAtEnd"));
  se->addWidget(FcbAtStart);
  se->addWidget(FcbAtEnd);
  se->addStretch();
  v->addWidget(FgbStartEnd);
  FgbWeekdays = new QGroupBox(w);
  auto* wd = new QGridLayout(FgbWeekdays);
  for (int i = 0; i < 7; ++i) {
    FaWeekdays[size_t(i)] = new QCheckBox(FgbWeekdays);
    FaWeekdays[size_t(i)]->setObjectName(QStringLiteral("cbWeekday%1").arg(i));
    // Four days in the first row and three in the second: Monday, 0, stands at row 0, column 0,
    // Friday, 4, at row 1, column 0, and Sunday, 6, at row 1, column 2.
    wd->addWidget(FaWeekdays[size_t(i)], i / 4, i % 4);
    connect(FaWeekdays[size_t(i)], &QCheckBox::toggled, this, [this, i](bool b) {
      if (FbFilling) return;
      // A tick means that the profile does not run on that day. The index counts from Monday, as
      // longDayName does for the captions.
      FaState.aSettings.aExcludeDays[size_t(i)] = b;
      edited();
    });
  }
  v->addWidget(FgbWeekdays);
  v->addStretch();

  connect(FlstInterval, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list has no current row, and that is no valid mode.
    if (FbFilling || row < 0) return;
    FaState.aSettings.aIntervalMode = TIntervalModes(row);
    edited();
  });
  connect(FedDailyTime, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
    if (FbFilling) return;
    FaState.aSettings.aOadTime = t;
    edited();
  });
  connect(FcbDontRunBefore, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.bDontRunBefore = b;
    edited();
  });
  connect(FedDontRunBefore, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& d) {
    if (FbFilling) return;
    // The moment is stored as a number in local time; fillFromState turns it back with
    // fromLocalUnix. Both sides have to use this pair, or the time would shift by the zone offset.
    FaState.aDontRunBeforeMoment = toLocalUnix(d);
    edited();
  });
  connect(FcbAtStart, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.aSettings.bRunAtProgramStart = b;
    edited();
  });
  connect(FcbAtEnd, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaState.aSettings.bRunAtProgramEnd = b;
    edited();
  });
  return w;
}

// The row number is the copy mode: the list is filled from 0 to _Mirroring, and the chosen row is
// cast back to TCopyModes. The names and subtitles come in retranslate.
QWidget* TfrmProfileSettings::makeModePage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblMode = new QLabel(w);
  v->addWidget(FlblMode);
  FlstModes = new QListWidget(w);
  FlstModes->setObjectName(QStringLiteral("lstModes"));
  FlstModes->setItemDelegate(new TTwoLineDelegate(FlstModes));
  FlstModes->setAlternatingRowColors(true);
  for (int i = 0; i <= _Mirroring; ++i) FlstModes->addItem(new QListWidgetItem(themedIcon(modeIconName(i)), {}));
  v->addWidget(FlstModes, 1);
  auto* desc = new QHBoxLayout;
  FpModeBar = new QFrame(w);
  FpModeBar->setFixedWidth(6);
  FpModeBar->setStyleSheet(QStringLiteral("background-color: #3c9a3c;"));
  FlblModeDescription = wrapLabel(w);
  FlblModeDescription->setObjectName(QStringLiteral("lblModeDescription"));
  desc->addWidget(FpModeBar);
  desc->addWidget(FlblModeDescription, 1);
  v->addLayout(desc);
  connect(FlstModes, &QListWidget::currentRowChanged, this, [this](int row) {
    if (FbFilling || row < 0) return;
    FaState.aSettings.aCopyMode = TCopyModes(row);
    edited();
  });
  return w;
}

// The archive group is hidden and the backup folder row disabled as FaState decides;
// updatePageState applies both, so this method only builds and connects.
QWidget* TfrmProfileSettings::makeOptionsPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FgbArchive = new QGroupBox(w);
  auto* ah = new QHBoxLayout(FgbArchive);
  FbtnArchive = dialogButton(FgbArchive, "btnArchive");
  ah->addWidget(FbtnArchive);
  ah->addStretch();
  v->addWidget(FgbArchive);
  auto* versions = new QHBoxLayout;
  FlblKeepBefore = new QLabel(w);
  FedVersions = new QLineEdit(w);
  FedVersions->setObjectName(QStringLiteral("edVersions"));
  FedVersions->setMaxLength(4);
  FedVersions->setMaximumWidth(60);
  FlblKeepAfter = new QLabel(w);
  versions->addWidget(FlblKeepBefore);
  versions->addWidget(FedVersions);
  versions->addWidget(FlblKeepAfter, 1);
  v->addLayout(versions);
  FlblBackupDir = new QLabel(w);
  v->addWidget(FlblBackupDir);
  v->addWidget(folderRow(FedBackupDir, FbtnBackupDir, "edBackupDir"));
  v->addSpacing(12);
  FbtnAdvanced = dialogButton(w, "btnAdvanced");
  auto* ab = new QHBoxLayout;
  ab->addWidget(FbtnAdvanced);
  ab->addStretch();
  v->addLayout(ab);
  v->addStretch();
  // As with the interval fields, textEdited leaves out program changes, so neither a guard nor a
  // signal blocker is needed.
  connect(FedVersions, &QLineEdit::textEdited, this, [this](const QString& s) {
    // Emptied while typing stays empty; anything else is held to 0..255 at once.
    const QString fixed = s.isEmpty() ? s : fromStd(TProfileEditState::fixVersionsText(toStd(s)));
    if (fixed != s) FedVersions->setText(fixed);
    // The state receives the text rather than a number, so an emptied field stays distinguishable
    // from 0.
    FaState.sVersionsText = toStd(fixed);
    edited();
  });
  connect(FedBackupDir, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (FbFilling) return;
    FaState.aSettings.sBackupDir = toStd(s);
    edited();
  });
  connect(FbtnArchive, &QPushButton::clicked, this, &TfrmProfileSettings::openArchiveOptions);
  connect(FbtnAdvanced, &QPushButton::clicked, this, &TfrmProfileSettings::openAdvanced);
  return w;
}

QWidget* TfrmProfileSettings::makeFinishPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblName = new QLabel(w);
  v->addWidget(FlblName);
  auto* name = new QHBoxLayout;
  FedName = new QLineEdit(w);
  FedName->setObjectName(QStringLiteral("edName"));
  FedName->setMaxLength(MaxProfileNameLength);
  FbtnNameError = new QToolButton(w);
  FbtnNameError->setObjectName(QStringLiteral("btnNameError"));
  FbtnNameError->setIcon(themedIcon("dialog-error"));
  FbtnNameError->setAutoRaise(true);
  // Hidden until updatePageState finds the name marked by nameCheck; a click then shows the reason
  // through showNameBalloon.
  FbtnNameError->setVisible(false);
  name->addWidget(FedName, 1);
  name->addWidget(FbtnNameError);
  v->addLayout(name);
  FcbAsk = new QCheckBox(w);
  FcbAsk->setObjectName(QStringLiteral("cbAsk"));
  FcbPreview = new QCheckBox(w);
  FcbPreview->setObjectName(QStringLiteral("cbPreview"));
  FcbLog = new QCheckBox(w);
  FcbLog->setObjectName(QStringLiteral("cbLog"));
  FcbStatistics = new QCheckBox(w);
  FcbStatistics->setObjectName(QStringLiteral("cbStatistics"));
  for (QCheckBox* c : {FcbAsk, FcbPreview, FcbLog, FcbStatistics}) v->addWidget(c);
  FlblPriority = new QLabel(w);
  v->addWidget(FlblPriority);
  FlstPriority = new QListWidget(w);
  FlstPriority->setObjectName(QStringLiteral("lstPriority"));
  FlstPriority->setItemDelegate(new TTwoLineDelegate(FlstPriority));
  FlstPriority->setAlternatingRowColors(true);
  // The row number is the priority value, which onPriorityChosen stores without conversion.
  for (int i = 0; i <= ppVeryHigh; ++i) FlstPriority->addItem(QString());
  v->addWidget(FlstPriority);
  FlblGroup = new QLabel(w);
  FcbGroup = new QComboBox(w);
  FcbGroup->setObjectName(QStringLiteral("cbGroup"));
  auto* group = new QHBoxLayout;
  group->addWidget(FlblGroup);
  group->addWidget(FcbGroup, 1);
  v->addLayout(group);
  FlblWarning = wrapLabel(w);
  FlblWarning->setObjectName(QStringLiteral("lblWarning"));
  FlblWarning->setStyleSheet(QStringLiteral("color: #c00000;"));
  v->addWidget(FlblWarning);
  v->addStretch();
  connect(FedName, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (FbFilling) return;
    FaState.sNameText = toStd(s);
    edited();
  });
  connect(FbtnNameError, &QToolButton::clicked, this, &TfrmProfileSettings::showNameBalloon);
  // Binds a check box to one bool of aSettings. It suits settings with no side effect on other
  // fields; one that needs a setter of FaState has to be connected by hand.
  auto bindBox = [this](QCheckBox* box, bool TProfileSettings::*field) {
    connect(box, &QCheckBox::toggled, this, [this, field](bool b) {
      if (FbFilling) return;
      FaState.aSettings.*field = b;
      edited();
    });
  };
  bindBox(FcbAsk, &TProfileSettings::bAskMeBeforeRunning);
  bindBox(FcbPreview, &TProfileSettings::bShowPreview);
  bindBox(FcbLog, &TProfileSettings::bEnableLog);
  bindBox(FcbStatistics, &TProfileSettings::bEnableStatistics);
  connect(FlstPriority, &QListWidget::currentRowChanged, this, &TfrmProfileSettings::onPriorityChosen);
  // activated fires for a choice by the user, even of the entry already shown, and not when
  // fillGroups sets the index. The entry for a new group can therefore be picked twice in a row.
  connect(FcbGroup, qOverload<int>(&QComboBox::activated), this, &TfrmProfileSettings::onGroupChosen);
  return w;
}

// ---- Texts ------------------------------------------------------------------------

void TfrmProfileSettings::retranslate() {
  // Runs from the constructor, from begin() and on a language change. It replaces captions and
  // leaves the entered values alone, so it may run in the middle of an edit.
  const TProfileEditTexts& t = profileEditTexts();
  const TLanguage& l = languageStrings();
  setWindowTitle(qtx(generalStrings().sWizardCaption));
  for (int i = 0; i < kEditPageCount; ++i) {
    FlstPages->item(i)->setText(qtx(t.aPageCaptions[size_t(i)]));
    FaTitles[size_t(i)]->setText(qtx(t.aPageTitles[size_t(i)]));
  }
  FlstPages->setAccessibleName(qtx(generalStrings().sWizardCaption));
  // Measured after the captions are set, because the width follows the longest of them. With a
  // hint of 200 and a frame of 1 the list gets 200 + 2 + 8 = 210; shorter captions still get 180.
  FlstPages->setFixedWidth(std::max(180, FlstPages->sizeHintForColumn(0) + 2 * FlstPages->frameWidth() + 8));
  const QLocale locale(QString::fromStdString(languageCode()));
  FedDontRunBefore->setLocale(locale);
  // The display format comes from the same locale as the widget, so date order and month names
  // match the language of the program.
  FedDontRunBefore->setDisplayFormat(locale.dateTimeFormat(QLocale::ShortFormat));
  FbtnBack->setText(qtx(generalStrings().sBack));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  FrbExpress->setText(qtx(t.sExpressSetup));
  FrbAdvanced->setText(qtx(t.sAdvancedSetup));
  FlblExpressHint->setText(qtx(t.sExpressSetupHint));
  FlblAdvancedHint->setText(qtx(t.sAdvancedSetupHint));
  FlblSource->setText(qtx(t.sSourceLabel));
  FedSource->setAccessibleName(qtx(t.sSourceLabel));
  FcbSubfolders->setText(qtx(t.sIncludeSubfolders));
  FcbTransfer->setText(qtx(t.sTransferStructure));
  FcbAppend->setText(qtx(t.sAppendSourcePath));
  FcbSourceVolume->setText(qtx(t.sVolumeObligation));
  FcbDestVolume->setText(qtx(t.sVolumeObligation));
  FlblSourceShown->setText(qtx(t.sSourceShown));
  FlblDestination->setText(qtx(t.sDestinationLabel));
  FedDestination->setAccessibleName(qtx(t.sDestinationLabel));
  FcbFileAge->setText(qtx(t.sUseFileAge));
  for (QToolButton* b : {FbtnSource, FbtnDestination, FbtnBackupDir, FbtnInclude, FbtnExclude}) {
    b->setToolTip(qtx(t.sBrowse));
    b->setAccessibleName(qtx(t.sBrowse));
  }
  FrbAllData->setText(qtx(t.sAllData));
  FrbSelectedData->setText(qtx(t.sSelectedData));
  FlblInclude->setText(qtx(t.sIncludeList));
  FlblExclude->setText(qtx(t.sExcludeList));
  FedInclude->setAccessibleName(qtx(t.sIncludeList));
  FedExclude->setAccessibleName(qtx(t.sExcludeList));
  FlblMaskHint->setText(qtx(dataSelectionTexts().sMaskHint));
  FlblInterval->setText(qtx(t.sIntervalLabel));
  for (int i = 0; i <= imOnChange; ++i) FlstInterval->item(i)->setText(qtx(l.aIntervalModeNames[size_t(i)]));
  FlstInterval->setAccessibleName(qtx(t.sIntervalLabel));
  FlblManual->setText(qtx(t.sManualNote));
  FlblOnChange->setText(qtx(t.sOnChangeNote));
  // In the order of the three interval pages built by everyPage, so that index i names the right
  // unit beside each field.
  const TTimeUnit units[] = {tuMinutes, tuHours, tuDays};
  for (int i = 0; i < 3; ++i) {
    FaRunEvery[size_t(i)]->setText(qtx(t.sRunEvery));
    FaUnits[size_t(i)]->setText(qtx(l.aTimeUnits[units[i]]));
    FaIntervalEdits[size_t(i)]->setAccessibleName(qtx(l.aTimeUnits[units[i]]));
  }
  FlblDailyAt->setText(qtx(t.sRunDailyAt));
  FcbDontRunBefore->setText(qtx(t.sDontRunBefore));
  FgbStartEnd->setTitle(qtx(t.sAlsoRunAt));
  FcbAtStart->setText(qtx(t.sAtProgramStart));
  FcbAtEnd->setText(qtx(t.sAtProgramEnd));
  FgbWeekdays->setTitle(qtx(t.sNotOnDays));
  for (int i = 0; i < 7; ++i) FaWeekdays[size_t(i)]->setText(fromStd(longDayName(i)));
  FlblMode->setText(qtx(t.sModeLabel));
  FlstModes->setAccessibleName(qtx(t.sModeLabel));
  for (int i = 0; i <= _Mirroring; ++i) {
    FlstModes->item(i)->setText(qtx(l.aCopyModeNames[size_t(i)]));
    FlstModes->item(i)->setData(kSubtitleRole, qtx(l.aCopyModeSubtitles[size_t(i)]));
  }
  FgbArchive->setTitle(qtx(t.sArchivePanel));
  FbtnArchive->setText(qtx(t.sArchiveOptions));
  // The two halves of the sentence stand on either side of the number field. The layout makes the
  // gap, so blanks at the edges of the texts are dropped.
  FlblKeepBefore->setText(qtx(t.sKeepVersionsBefore).trimmed());
  FlblKeepAfter->setText(qtx(t.sKeepVersionsAfter).trimmed());
  FedVersions->setAccessibleName(qtx(t.sKeepVersionsAfter).trimmed());
  FlblBackupDir->setText(qtx(t.sBackupDir));
  FedBackupDir->setAccessibleName(qtx(t.sBackupDir));
  FbtnAdvanced->setText(qtx(t.sAdvancedSettings));
  FlblName->setText(qtx(t.sNameLabel));
  FedName->setAccessibleName(qtx(t.sNameLabel));
  FbtnNameError->setAccessibleName(qtx(balloonHints().sErrorTitle));
  FcbAsk->setText(qtx(t.sAskBeforeRunning));
  FcbPreview->setText(qtx(t.sShowPreview));
  FcbLog->setText(qtx(t.sEnableLog));
  FcbStatistics->setText(qtx(t.sEnableStatistics));
  FlblPriority->setText(qtx(t.sPriorityLabel));
  FlstPriority->setAccessibleName(qtx(t.sPriorityLabel));
  for (int i = 0; i <= ppVeryHigh; ++i) {
    FlstPriority->item(i)->setText(qtx(l.aProfilePriorityNames[size_t(i)]));
    FlstPriority->item(i)->setData(kSubtitleRole, qtx(l.aProfilePrioritySubtitles[size_t(i)]));
  }
  // Four rows are visible and the list scrolls for more. The height is taken after names and
  // subtitles are in place; a row of 36 pixels gives 36 * 4 + 6 = 150.
  FlstPriority->setFixedHeight(FlstPriority->sizeHintForRow(0) * 4 + 6);
  FlblGroup->setText(qtx(t.sGroupLabel));
  FcbGroup->setAccessibleName(qtx(t.sGroupLabel));
  FlblWarning->setText(qtx(t.sDeletionWarning));
  // The group box holds a translated last entry, and updatePageState writes the caption of the
  // Next button and the mode description, so both run again for the new language.
  fillGroups();
  updatePageState();
}

void TfrmProfileSettings::changeEvent(QEvent* event) {
  // Edits live in FaState and not in the captions, so switching the language while the editor is
  // open loses nothing.
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

// ---- Filling and state --------------------------------------------------------------

void TfrmProfileSettings::begin(const TEditRequest& request) {
  // The folder size is not measured while the profile changes.
  stopFolderSize();
  // Cleared at the start, so that a cancelled showing does not leave the outcome of the previous
  // save for the caller to read.
  FaResult = TEditSaveResult();
  FbClosingAsked = false;
  // The state has to be loaded first, because retranslate reads the groups and the page from it
  // and fillFromState reads all the rest.
  FaState.begin(request, localUnixNow());
  retranslate();
  fillFromState();
  if (request.bOpenOnLastPage) FedName->setFocus();
}

void TfrmProfileSettings::fillGroups() {
  // This runs on its own and also inside fillFromState, where the guard is already up. Restoring
  // the old value instead of clearing it keeps the outer guard alive.
  const bool wasFilling = FbFilling;
  FbFilling = true;
  FcbGroup->clear();
  for (const std::string& g : FaState.groupChoices()) FcbGroup->addItem(fromStd(g));
  // The entry for a new group always comes last, so its index equals the number of groups. With
  // three groups, 0 to 2 are groups and 3 is this entry; onGroupChosen relies on that.
  FcbGroup->addItem(QStringLiteral("(") + qtx(mainFormTexts().sNewGroup) + QStringLiteral(")"));
  const auto& choices = FaState.groupChoices();
  const auto it = std::find(choices.begin(), choices.end(), FaState.sGroupChoice);
  // A choice that is not among the groups shows the first entry, without changing sGroupChoice.
  FcbGroup->setCurrentIndex(it == choices.end() ? 0 : int(it - choices.begin()));
  FbFilling = wasFilling;
}

void TfrmProfileSettings::fillFromState() {
  // Set and later cleared outright, unlike in updatePageState, so this method must not be called
  // from a section that is itself guarded: the guard would be down on return.
  FbFilling = true;
  const TProfileSettings& s = FaState.aSettings;
  // An exclusive radio button cannot be unchecked directly. Of the two calls the one with true
  // does the switching, which is why both are made.
  FrbExpress->setChecked(!FaState.isAdvanced());
  FrbAdvanced->setChecked(FaState.isAdvanced());
  // A field that already shows the value is left alone, since setText would move the cursor to the
  // end and drop the undo history.
  auto setText = [](QLineEdit* e, const std::string& v) {
    if (e->text() != QString::fromStdString(v)) e->setText(QString::fromStdString(v));
  };
  setText(FedSource, s.sSourceDir);
  FcbSubfolders->setChecked(s.bIncludeSubfoldersInSrc);
  FcbTransfer->setChecked(s.bTransferSrcStructur);
  FcbAppend->setChecked(s.bAppendSourcePath);
  FcbSourceVolume->setChecked(s.bSourceDirObligation);
  setText(FedSourceVolume, s.sSourceDirObligationName);
  setText(FedDestination, s.sDestinationDir);
  FcbFileAge->setChecked(s.bUseFileAgeToCompare);
  FcbDestVolume->setChecked(s.bDestinationDirObligation);
  setText(FedDestVolume, s.sDestinationDirObligationName);
  FrbAllData->setChecked(s.bDataTypeAll);
  FrbSelectedData->setChecked(!s.bDataTypeAll);
  // The same care for the lists: setting the text again would lose the cursor position and the
  // undo steps.
  if (FedInclude->toPlainText() != fromStd(s.sIncludeList)) FedInclude->setPlainText(fromStd(s.sIncludeList));
  if (FedExclude->toPlainText() != fromStd(s.sExcludeList)) FedExclude->setPlainText(fromStd(s.sExcludeList));
  FlstInterval->setCurrentRow(int(s.aIntervalMode));
  setText(FaIntervalEdits[0], FaState.sMinutesText);
  setText(FaIntervalEdits[1], FaState.sHoursText);
  setText(FaIntervalEdits[2], FaState.sDaysText);
  FedDailyTime->setTime(s.aOadTime);
  FcbDontRunBefore->setChecked(FaState.bDontRunBefore);
  FedDontRunBefore->setDateTime(fromLocalUnix(FaState.aDontRunBeforeMoment));
  FcbAtStart->setChecked(s.bRunAtProgramStart);
  FcbAtEnd->setChecked(s.bRunAtProgramEnd);
  for (int i = 0; i < 7; ++i) FaWeekdays[size_t(i)]->setChecked(s.aExcludeDays[size_t(i)]);
  FlstModes->setCurrentRow(int(s.aCopyMode));
  setText(FedVersions, FaState.sVersionsText);
  setText(FedBackupDir, s.sBackupDir);
  setText(FedName, FaState.sNameText);
  FcbAsk->setChecked(s.bAskMeBeforeRunning);
  FcbPreview->setChecked(s.bShowPreview);
  FcbLog->setChecked(s.bEnableLog);
  FcbStatistics->setChecked(s.bEnableStatistics);
  // A priority outside the known range is shown as normal. The stored value remains as it is until
  // the user picks a row.
  FlstPriority->setCurrentRow(s.aProfilePriority >= ppVeryLow && s.aProfilePriority <= ppVeryHigh ? s.aProfilePriority
                                                                                                   : ppNormal);
  fillGroups();
  FbFilling = false;
  // Comes last because it derives the view partly from the widgets just filled, such as the source
  // path it copies to the destination page.
  updatePageState();
}

// The common end of the simple handlers, called once the new value is in FaState. It refreshes the
// dependent controls but does not fill the fields again, so the field being typed in is not
// disturbed.
void TfrmProfileSettings::edited() {
  if (FbFilling) return;
  FaState.changed();
  updatePageState();
}

void TfrmProfileSettings::updatePageState() {
  // Changing the current row below fires onPageClicked, which the guard makes harmless. The old
  // value is restored at the end because callers may already hold the guard.
  const bool wasFilling = FbFilling;
  FbFilling = true;
  const bool adv = FaState.isAdvanced();
  const int page = FaState.page();
  FpPages->setCurrentIndex(page);
  for (int i = 0; i < kEditPageCount; ++i) {
    QListWidgetItem* item = FlstPages->item(i);
    // A skipped page loses all its flags, so it is greyed out and cannot be selected. The
    // comparison below avoids needless change signals from the list.
    const Qt::ItemFlags flags = FaState.isPageSkipped(i) ? Qt::NoItemFlags : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (item->flags() != flags) item->setFlags(flags);
  }
  // Also undoes a refused click, since the row returns to the page the state is really on. The
  // flags are set before this, because a row that is not selectable could not be highlighted.
  FlstPages->setCurrentRow(page);

  // Advanced-only controls.
  for (QWidget* w : std::initializer_list<QWidget*>{FcbTransfer, FcbAppend, FcbSourceVolume, FedSourceVolume,
                                                    FcbFileAge, FcbDestVolume, FedDestVolume, FcbLog, FcbStatistics,
                                                    FlblPriority, FlstPriority})
    w->setVisible(adv);
  FcbTransfer->setEnabled(!FaState.aSettings.bAppendSourcePath);
  FcbAppend->setEnabled(!FaState.aSettings.bTransferSrcStructur);
  FedSourceVolume->setEnabled(FaState.aSettings.bSourceDirObligation);
  FedDestVolume->setEnabled(FaState.aSettings.bDestinationDirObligation);
  // Copies the field as typed, not a normalised path, so both pages show the same text.
  FedSourceShown->setText(FedSource->text());

  // Data selection: the lists need an existing source folder (a loaded selection stays editable).
  FrbAllData->setEnabled(adv);
  FrbSelectedData->setEnabled(FaState.selectedDataAvailable() || !FaState.aSettings.bDataTypeAll);
  FpLists->setVisible(!FaState.aSettings.bDataTypeAll);

  // Interval.
  const int mode = int(FaState.aSettings.aIntervalMode);
  FpIntervalPages->setCurrentIndex(mode);
  FcbDontRunBefore->setVisible(FaState.dontRunBeforeAvailable());
  FedDontRunBefore->setVisible(FaState.dontRunBeforeAvailable());
  FedDontRunBefore->setEnabled(FaState.bDontRunBefore);
  FgbWeekdays->setEnabled(FaState.weekdaysEnabled());

  // Mode and options.
  const int copyMode = int(FaState.aSettings.aCopyMode);
  // The mode name is inserted into its description. The mode serves as an index into both text
  // tables without a check, so it must lie between 0 and _Mirroring.
  FlblModeDescription->setText(
      fromStd(substitute(tx(profileEditTexts().aModeDescriptions[size_t(copyMode)]),
                         {tx(languageStrings().aCopyModeNames[size_t(copyMode)])})));
  FgbArchive->setVisible(FaState.archivePanelVisible());
  for (QWidget* w : std::initializer_list<QWidget*>{FlblBackupDir, FedBackupDir, FbtnBackupDir})
    w->setEnabled(FaState.backupDirEnabled());
  FbtnAdvanced->setEnabled(adv);
  FlblWarning->setVisible(FaState.showDeletionWarning());

  // Identical folders: both fields red and bold.
  const bool identical = FaState.pathsMarkedIdentical();
  // Weight goes through the font and colour through the style sheet; the empty style sheet
  // restores the normal colour once the paths differ.
  for (QLineEdit* e : {FedSource, FedDestination}) {
    QFont f = e->font();
    f.setBold(identical);
    e->setFont(f);
    e->setStyleSheet(identical ? QStringLiteral("color: #c00000;") : QString());
  }

  // Name.
  const TNameCheck check = FaState.nameCheck();
  QFont nf = FedName->font();
  nf.setBold(check.bMarked);
  FedName->setFont(nf);
  FedName->setStyleSheet(check.bMarked ? QStringLiteral("color: #c00000;") : QString());
  FbtnNameError->setVisible(check.bMarked);
  // The balloon text uses Windows line ends, which a tooltip does not need. showNameBalloon reads
  // its text back from this tooltip, so the two always agree.
  FbtnNameError->setToolTip(fromStd(check.sBalloon).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());

  // Buttons.
  FbtnBack->setEnabled(FaState.backEnabled());
  // On the last page the Next button turns into Save. An empty blocker means that saving is
  // possible; otherwise its text stands beside the disabled button as the reason. The other branch
  // has to reset all three, or they would stay after going back.
  if (FaState.isLastPage()) {
    FbtnNext->setText(qtx(generalStrings().sSave));
    const std::string blocker = FaState.saveBlocker();
    FbtnNext->setEnabled(blocker.empty());
    FlblBlocker->setText(fromStd(blocker));
  } else {
    FbtnNext->setText(qtx(generalStrings().sNext));
    FbtnNext->setEnabled(true);
    FlblBlocker->clear();
  }
  FbFilling = wasFilling;
}

// ---- Navigation -------------------------------------------------------------------

void TfrmProfileSettings::showPage(int iPage) {
  // goToPage reports whether the state moved. After a move all values are read again; after a
  // refusal only the view is put right.
  if (FaState.goToPage(iPage)) fillFromState();
  else updatePageState();
}

void TfrmProfileSettings::onPageClicked(int iRow) {
  // Filters out rows set by updatePageState, the -1 of an empty selection, and a click on the page
  // already open.
  if (FbFilling || iRow < 0 || iRow == FaState.page()) return;
  showPage(iRow);  // a refused page puts the list back on the current one
}

void TfrmProfileSettings::onNext() {
  // The same button saves on the last page, so the decision is made here from the state and not
  // from the caption.
  if (FaState.isLastPage()) {
    onSave();
    return;
  }
  FaState.next();
  fillFromState();
  // Asked again after next(), because pages can be skipped and the new page need not be the old
  // one plus one. The focus goes to the main field of that page.
  switch (FaState.page()) {
    case epSource: FedSource->setFocus(); break;
    case epDestination: FedDestination->setFocus(); break;
    case epInterval: FlstInterval->setFocus(); break;
    case epMode: FlstModes->setFocus(); break;
    case epFinish:
      FedName->setFocus();
      // Puts the cursor behind the name without selecting it, so typing adds to a suggested name
      // instead of replacing it.
      FedName->end(false);
      break;
    default: break;
  }
}

void TfrmProfileSettings::onBack() {
  FaState.back();
  fillFromState();
}

void TfrmProfileSettings::onSave() {
  // Checked again at the moment of saving, since the button shows what held at the last refresh.
  // If saving is no longer possible, the refresh shows why.
  if (!FaState.saveEnabled()) {
    updatePageState();
    return;
  }
  // Keeps a second click from starting another save while this one or its message is running.
  // updatePageState enables the button again if the editor stays open, and begin() does so for the
  // next showing.
  FbtnNext->setEnabled(false);
  FaResult = FaState.save();
  // Three outcomes follow: without bClose the editor stays open, with a message if there is one;
  // with bClose but not bSaved the message is shown and the editor closes; with both it closes
  // silently.
  if (!FaResult.bClose) {
    if (!FaResult.sMessage.empty()) uiObserver().ask(editorNotice(FaResult.sMessage, mkError));
    updatePageState();
    return;
  }
  // A failed save has been undone by the store; the user hears of it, and the editor closes.
  if (!FaResult.bSaved && !FaResult.sMessage.empty()) uiObserver().ask(editorNotice(FaResult.sMessage, mkError));
  // The state is closed before accept() hides the dialog and lets the caller go on. FaResult stays
  // filled for the caller.
  closeShowing();
  QDialog::accept();
}

// Overrides the QDialog method, so Cancel, Escape and the window's close button all pass through
// the same question about unsaved edits.
void TfrmProfileSettings::reject() {
  if (FaState.bSettingsChanged && !FbClosingAsked) {
    // Set while the question is open, so that another reject arriving in the meantime does not ask
    // a second time.
    FbClosingAsked = true;
    const TMessageButton answer = uiObserver().ask(profileEditorCloseQuestion());
    FbClosingAsked = false;
    if (answer != mbYes) return;  // the edits stay
  }
  closeShowing();
  QDialog::reject();
}

void TfrmProfileSettings::closeShowing() {
  // Both ways out call this before the QDialog method, so the state has ended its showing by the
  // time the caller continues.
  FaState.endShowing();
  FbClosingAsked = false;
}

bool TfrmProfileSettings::eventFilter(QObject* watched, QEvent* event) {
  // Otherwise the arrow keys would move the current row and so turn the page through
  // onPageClicked.
  if (watched == FlstPages && event->type() == QEvent::KeyPress) return true;  // keys on the page list do nothing
  if (event->type() == QEvent::MouseButtonRelease) {
    // Takes the same path as a click on the radio button: if the choice changes, the toggled
    // handler of FrbAdvanced runs. If it is already checked, nothing happens.
    if (watched == FlblExpressHint) FrbExpress->setChecked(true);
    if (watched == FlblAdvancedHint) FrbAdvanced->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Field actions ----------------------------------------------------------------

void TfrmProfileSettings::onGroupChosen(int iIndex) {
  if (FbFilling) return;
  // Also the index of the extra last entry, as fillGroups appends it behind the groups.
  const int count = int(FaState.groupChoices().size());
  if (iIndex == count) {
    // The last entry makes a new group through the main window.
    const std::string made = aNewGroup ? aNewGroup() : std::string();
    // The name is empty when no function is set or no group was made. fillGroups then still runs,
    // to put the box back from the extra entry to the previous choice.
    if (!made.empty()) FaState.reloadGroups(made);
    fillGroups();
    updatePageState();
    return;
  }
  if (iIndex >= 0 && iIndex < count) {
    FaState.sGroupChoice = FaState.groupChoices()[size_t(iIndex)];
    edited();
  }
}

void TfrmProfileSettings::onPriorityChosen(int iRow) {
  if (FbFilling || iRow < 0) return;
  // Stored before the warning appears, and the answer is not looked at: the message informs, and
  // the chosen priority stays.
  FaState.aSettings.aProfilePriority = iRow;
  edited();
  if (singleCoreWarningNeeded(iRow, processorCount(), processorClockMhz())) uiObserver().ask(singleCoreWarning());
}

void TfrmProfileSettings::chooseFolder(QLineEdit* edit) {
  // Starts the picker at the current text of the field. An unset function or an empty result
  // leaves the field unchanged.
  if (!aChooseFolder) return;
  const QString chosen = aChooseFolder(qtx(profileEditTexts().sChooseFolder), edit->text());
  if (chosen.isEmpty()) return;
  // Trailing slashes go, but the root survives because of the length check: "/media/disk/" becomes
  // "/media/disk", and "/" stays "/".
  QString path = chosen.trimmed();
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  // This fires textChanged, so the handler of the page stores the path and refreshes the state as
  // if it had been typed.
  edit->setText(path);
}

void TfrmProfileSettings::showNameBalloon() {
  // The tooltip holds the message of the last name check, so updatePageState must have run for the
  // current name.
  const QString text = qtx(balloonHints().sErrorTitle) + QStringLiteral("\n") + FbtnNameError->toolTip();
  QToolTip::showText(FedName->mapToGlobal(QPoint(0, FedName->height())), text, FedName, {}, 5000);
}

TfrmProfileSettingsAdvanced* TfrmProfileSettings::advancedDialog() {
  // Created on first use and kept for later openings. As the object is used again, prepare() has
  // to precede each exec(); the same goes for the other two dialogs.
  if (!FpAdvanced) FpAdvanced = std::make_unique<TfrmProfileSettingsAdvanced>(FaState.aSettings, this);
  return FpAdvanced.get();
}

TfrmProfileSettingsArchiveOptions* TfrmProfileSettings::archiveDialog() {
  if (!FpArchive) FpArchive = std::make_unique<TfrmProfileSettingsArchiveOptions>(FaState.aSettings, this);
  return FpArchive.get();
}

TfrmProfileSettingsIncludeExclude* TfrmProfileSettings::dataDialog() {
  // This dialog is given no settings. Its text goes in through prepare() and comes back through
  // resultText(), so one instance serves both lists.
  if (!FpData) FpData = std::make_unique<TfrmProfileSettingsIncludeExclude>(this);
  return FpData.get();
}

void TfrmProfileSettings::openAdvanced() {
  TfrmProfileSettingsAdvanced* dlg = advancedDialog();
  dlg->prepare();
  // The profile counts as changed only if the dialog was confirmed and reports a real change, so
  // opening it and pressing OK brings no question on closing.
  if (dlg->exec() == QDialog::Accepted && dlg->changed()) FaState.changed();
  // The dialog works on settings that other controls here depend on, so everything is read again
  // whatever its outcome.
  fillFromState();
}

void TfrmProfileSettings::openArchiveOptions() {
  TfrmProfileSettingsArchiveOptions* dlg = archiveDialog();
  // Passes the name as it stands in the field, even if it has not been saved yet.
  dlg->prepare(FaState.sNameText);
  if (dlg->exec() == QDialog::Accepted && dlg->changed()) FaState.changed();
  fillFromState();
}

void TfrmProfileSettings::openDataSelection(bool bInclude) {
  // The dialog needs a real folder to work with, so variables in the path are expanded for it. The
  // source field and the stored setting keep the text as entered.
  const std::string source = normalizeFolderPath(expandPathVariables(FaState.aSettings.sSourceDir));
  QPlainTextEdit* field = bInclude ? FedInclude : FedExclude;
  QLabel* caption = bInclude ? FlblInclude : FlblExclude;
  TfrmProfileSettingsIncludeExclude* dlg = dataDialog();
  dlg->prepare(source, toStd(field->toPlainText()), bInclude, caption->text());
  if (dlg->exec() != QDialog::Accepted) return;
  // The length limit of the list therefore applies to this text as well.
  field->setPlainText(fromStd(dlg->resultText()));  // the field's own handler stores it
}

}  // namespace vorsa
