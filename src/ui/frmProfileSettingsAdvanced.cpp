#include "ui/frmProfileSettingsAdvanced.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "platform/uMounts.h"
#include "profiles/uProfileEditTexts.h"
#include "run/uRunObserver.h"
#include "shell/uEditorQuestions.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {

constexpr int kRowRole = Qt::UserRole + 10;    // TProgramRow of a child, -1 for a program
constexpr int kValueRole = Qt::UserRole + 11;  // the value as it is edited

QString fromStd(const std::string& s) { return QString::fromStdString(s); }

int64_t startOfToday() {
  const int64_t now = localUnixNow();
  return now - ((now % 86400) + 86400) % 86400;
}

// The in-place editors: a text field, or a drop-down list for the flag and display-mode rows.
class TProgramDelegate : public QStyledItemDelegate {
public:
  TProgramDelegate(TfrmProfileSettingsAdvanced& dlg, TRunAppOn aOn, QObject* parent)
      : QStyledItemDelegate(parent), FaDlg(dlg), FaOn(aOn) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.data(kRowRole).toInt();
    const std::vector<std::string> choices = row >= 0 ? TProgramListEdit::choices(TProgramRow(row)) : std::vector<std::string>{};
    if (choices.empty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    for (const std::string& c : choices) box->addItem(fromStd(c));
    box->setToolTip(fromStd(TProgramListEdit::rowHint(TProgramRow(row))));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString value = index.data(kValueRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentText(value);
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(value);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) text = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) text = line->text();
    const int row = index.data(kRowRole).toInt();
    const int program = index.parent().isValid() ? index.parent().row() : index.row();
    const std::string problem = FaDlg.setProgramValue(FaOn, program, row, text);
    if (!problem.empty()) uiObserver().ask(editorNotice(problem, mkWarning));
  }

private:
  TfrmProfileSettingsAdvanced& FaDlg;
  TRunAppOn FaOn;
};

}  // namespace

TfrmProfileSettingsAdvanced::TfrmProfileSettingsAdvanced(TProfileSettings& aSettings, QWidget* parent)
    : QDialog(parent), FaEdit(aSettings) {
  setObjectName(QStringLiteral("frmProfileSettingsAdvanced"));
  setModal(true);
  FpTabs = new QTabWidget(this);
  FpTabs->addTab(makeFilePage(), QString());
  FpTabs->addTab(makeProgramPage(), QString());
  FpTabs->addTab(makeDrivePage(), QString());
  FlblResetAll = new QLabel(this);
  FlblResetPage = new QLabel(this);
  for (QLabel* l : {FlblResetAll, FlblResetPage}) {
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(l, &QLabel::linkActivated, this, &TfrmProfileSettingsAdvanced::onReset);
  }
  FbtnOk = dialogButton(this, "btnOk", true);
  FbtnCancel = dialogButton(this, "btnCancel");
  connect(FbtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(FbtnCancel, &QPushButton::clicked, this, &TfrmProfileSettingsAdvanced::reject);
  connect(FpTabs, &QTabWidget::currentChanged, this, [this] { retranslate(); });

  auto* links = new QVBoxLayout;
  links->addWidget(FlblResetPage);
  links->addWidget(FlblResetAll);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(links, 1);
  bottom->addWidget(FbtnOk);
  bottom->addWidget(FbtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FpTabs, 1);
  layout->addLayout(bottom);

  aChooseProgram = [this](const QString& sTitle, const QString& sStart) {
    return QFileDialog::getOpenFileName(this, sTitle, sStart);
  };
  aDriveLabel = [](const std::string& sDrive) { return volumeLabelOf(sDrive); };
  retranslate();
  resize(700, 520);
}

QWidget* TfrmProfileSettingsAdvanced::makeFilePage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  for (size_t i = 0; i < FaBoxes.size(); ++i) {
    FaBoxes[i] = new QCheckBox(w);
    FaBoxes[i]->setObjectName(QStringLiteral("cbFile%1").arg(i));
  }
  FedOlder = new QDateEdit(w);
  FedOlder->setObjectName(QStringLiteral("edOlder"));
  FedNewer = new QDateEdit(w);
  FedNewer->setObjectName(QStringLiteral("edNewer"));
  for (QDateEdit* d : {FedOlder, FedNewer}) d->setCalendarPopup(true);
  for (size_t i = 0; i < 8; ++i) {
    if (i != 4) {
      v->addWidget(FaBoxes[i]);
      continue;
    }
    auto* indent = new QHBoxLayout;  // depends on the box above it
    indent->addSpacing(20);
    indent->addWidget(FaBoxes[i], 1);
    v->addLayout(indent);
  }
  auto* g = new QGridLayout;
  g->addWidget(FaBoxes[8], 0, 0);
  g->addWidget(FedOlder, 0, 1);
  g->addWidget(FaBoxes[9], 1, 0);
  g->addWidget(FedNewer, 1, 1);
  g->setColumnStretch(2, 1);
  v->addLayout(g);
  v->addStretch();

  bool TProfileSettings::*fields[] = {
      &TProfileSettings::bCopyFileAttributes,        &TProfileSettings::bCopySystemFiles,
      &TProfileSettings::bCopyHiddenFiles,           &TProfileSettings::bCopyProtectedFiles,
      &TProfileSettings::bTryToOverwriteProtectedFiles, &TProfileSettings::bCopyEmptyFolders,
      &TProfileSettings::bDeleteEmptyFoldersFromSource, &TProfileSettings::bDeleteEmptyFoldersFromDest};
  for (size_t i = 0; i < 8; ++i) {
    bool TProfileSettings::*field = fields[i];
    connect(FaBoxes[i], &QCheckBox::toggled, this, [this, i, field](bool b) {
      if (FbFilling) return;
      if (i == 3) FaEdit.setCopyProtectedFiles(b);
      else FaEdit.settings().*field = b;
      touched();
    });
  }
  connect(FaBoxes[8], &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaEdit.setIgnoreOlderThan(b, startOfToday());
    touched();
  });
  connect(FaBoxes[9], &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaEdit.setIgnoreNewerThan(b, startOfToday());
    touched();
  });
  connect(FedOlder, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (FbFilling) return;
    FaEdit.settings().aIgnoreFilesOlderThanDate = toLocalUnix(d.startOfDay());
    touched();
  });
  connect(FedNewer, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (FbFilling) return;
    FaEdit.settings().aIgnoreFilesNewerThanDate = toLocalUnix(d.startOfDay());
    touched();
  });
  return w;
}

QWidget* TfrmProfileSettingsAdvanced::programList(TRunAppOn aOn, QLabel*& caption, QTreeWidget*& tree) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  caption = new QLabel(w);
  v->addWidget(caption);
  auto* h = new QHBoxLayout;
  tree = new QTreeWidget(w);
  tree->setObjectName(aOn == raBeforeProfile ? QStringLiteral("tvBefore") : QStringLiteral("tvAfter"));
  tree->setColumnCount(2);
  tree->setHeaderHidden(true);
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  tree->setItemDelegate(new TProgramDelegate(*this, aOn, tree));
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  tree->setMouseTracking(true);
  if (aOn == raBeforeProfile) {
    // Programs before the run are reordered by dragging too; the drop is ours (one place a drop).
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->installEventFilter(this);
  }
  h->addWidget(tree, 1);
  auto* buttons = new QVBoxLayout;
  std::array<QToolButton*, 5>& b = aOn == raBeforeProfile ? FaBeforeButtons : FaAfterButtons;
  const char* icons[] = {"list-add", "document-open", "list-remove", "go-up", "go-down"};
  for (size_t i = 0; i < b.size(); ++i) {
    b[i] = new QToolButton(w);
    b[i]->setObjectName(QStringLiteral("btnProgram%1_%2").arg(int(aOn)).arg(i));
    b[i]->setIcon(themedIcon(icons[i]));
    buttons->addWidget(b[i]);
  }
  buttons->addStretch();
  h->addLayout(buttons);
  v->addLayout(h);

  QTreeWidget* t = tree;
  connect(b[0], &QToolButton::clicked, this, [this, aOn] { addProgram(aOn); });
  connect(b[1], &QToolButton::clicked, this, [this, aOn] { changeProgram(aOn); });
  connect(b[2], &QToolButton::clicked, this, [this, aOn] {
    const int i = selectedProgram(aOn);
    if (i < 0) return;
    list(aOn).remove(i);
    fillTree(aOn, std::min(i, list(aOn).count() - 1));
    touched();
  });
  connect(b[3], &QToolButton::clicked, this, [this, aOn] {
    fillTree(aOn, list(aOn).moveUp(selectedProgram(aOn)));
    touched();
  });
  connect(b[4], &QToolButton::clicked, this, [this, aOn] {
    fillTree(aOn, list(aOn).moveDown(selectedProgram(aOn)));
    touched();
  });
  connect(tree, &QTreeWidget::itemSelectionChanged, this, &TfrmProfileSettingsAdvanced::updateButtons);
  connect(tree, &QTreeWidget::itemActivated, this, [t](QTreeWidgetItem* item, int) {
    t->editItem(item, item->parent() ? 1 : 0);  // Return opens the editor too
  });
  connect(tree, &QWidget::customContextMenuRequested, this, [this, aOn](const QPoint& p) { showListMenu(aOn, p); });
  return w;
}

QWidget* TfrmProfileSettingsAdvanced::makeProgramPage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->addWidget(programList(raBeforeProfile, FlblBefore, FtvBefore), 1);
  v->addWidget(programList(raAfterProfile, FlblAfter, FtvAfter), 1);
  return w;
}

QWidget* TfrmProfileSettingsAdvanced::makeDrivePage() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  FlblDriveIntro = new QLabel(w);
  FlblDriveIntro->setWordWrap(true);
  v->addWidget(FlblDriveIntro);
  FrbSource = new QRadioButton(w);
  FrbSource->setObjectName(QStringLiteral("rbSourceDrive"));
  FlblSourceExample = new QLabel(w);
  FrbDest = new QRadioButton(w);
  FrbDest->setObjectName(QStringLiteral("rbDestDrive"));
  FlblDestExample = new QLabel(w);
  for (QLabel* l : {FlblSourceExample, FlblDestExample}) {
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    l->setContentsMargins(24, 0, 0, 8);
  }
  // Both may be clear: the group is not exclusive, the handlers keep one at most.
  v->addWidget(FrbSource);
  v->addWidget(FlblSourceExample);
  v->addWidget(FrbDest);
  v->addWidget(FlblDestExample);
  auto* name = new QHBoxLayout;
  FcbDiskName = new QCheckBox(w);
  FcbDiskName->setObjectName(QStringLiteral("cbDiskName"));
  FedDiskName = new QLineEdit(w);
  FedDiskName->setObjectName(QStringLiteral("edDiskName"));
  name->addWidget(FcbDiskName);
  name->addWidget(FedDiskName, 1);
  v->addLayout(name);
  v->addStretch();
  FrbSource->setAutoExclusive(false);
  FrbDest->setAutoExclusive(false);
  auto choose = [this](TAdvancedSettingsEdit::TDriveChoice c, bool bOn) {
    if (FbFilling) return;
    if (!bOn && FaEdit.driveChoice() != c) return;
    const TAdvancedSettingsEdit::TDriveChoice next = bOn ? c : TAdvancedSettingsEdit::dcNone;
    const std::string drive = next == TAdvancedSettingsEdit::dcSource ? FaEdit.sourceDrive() : FaEdit.destinationDrive();
    FaEdit.setDriveChoice(next, next != TAdvancedSettingsEdit::dcNone && aDriveLabel ? aDriveLabel(drive) : std::string());
    touched();
  };
  connect(FrbSource, &QRadioButton::toggled, this, [choose](bool b) { choose(TAdvancedSettingsEdit::dcSource, b); });
  connect(FrbDest, &QRadioButton::toggled, this, [choose](bool b) { choose(TAdvancedSettingsEdit::dcDestination, b); });
  connect(FcbDiskName, &QCheckBox::toggled, this, [this](bool b) {
    if (FbFilling) return;
    FaEdit.settings().bDiskNameObligation = b;
    touched();
  });
  connect(FedDiskName, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (FbFilling) return;
    FaEdit.settings().sDestDiskName = s.trimmed().toStdString();
    FbChanged = true;
  });
  return w;
}

QToolButton* TfrmProfileSettingsAdvanced::programButton(TRunAppOn aOn, int iButton) const {
  return (aOn == raBeforeProfile ? FaBeforeButtons : FaAfterButtons)[size_t(iButton)];
}

// ---- Texts ------------------------------------------------------------------------

void TfrmProfileSettingsAdvanced::retranslate() {
  const TAdvancedSettingsTexts& t = advancedSettingsTexts();
  setWindowTitle(qtx(t.sCaption));
  for (int i = 0; i < 3; ++i) FpTabs->setTabText(i, qtx(t.aPageCaptions[size_t(i)]));
  const TText* boxes[] = {&t.sCopyFileAttributes, &t.sCopySystemFiles,   &t.sCopyHiddenFiles,
                          &t.sCopyProtectedFiles,  &t.sTryToOverwriteProtected, &t.sCopyEmptyFolders,
                          &t.sDeleteEmptyFromSource, &t.sDeleteEmptyFromDest, &t.sIgnoreOlderThan,
                          &t.sIgnoreNewerThan};
  for (size_t i = 0; i < FaBoxes.size(); ++i) FaBoxes[i]->setText(qtx(*boxes[i]));
  FlblBefore->setText(qtx(t.sProgramsBefore));
  FlblAfter->setText(qtx(t.sProgramsAfter));
  FtvBefore->setAccessibleName(qtx(t.sProgramsBefore));
  FtvAfter->setAccessibleName(qtx(t.sProgramsAfter));
  const TText* tips[] = {&t.sAdd, &t.sChange, &t.sRemove, &t.sUp, &t.sDown};
  for (size_t i = 0; i < 5; ++i)
    for (QToolButton* b : {FaBeforeButtons[i], FaAfterButtons[i]}) {
      b->setToolTip(qtx(*tips[i]));
      b->setAccessibleName(qtx(*tips[i]));
    }
  const QLocale locale(QString::fromStdString(languageCode()));
  for (QDateEdit* d : {FedOlder, FedNewer}) {
    d->setLocale(locale);
    d->setDisplayFormat(locale.dateFormat(QLocale::LongFormat));
    // Wide enough for the longest day and month names of the language.
    const QString widest = locale.toString(QDate(2026, 9, 30), locale.dateFormat(QLocale::LongFormat));
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(widest) + 48);
  }
  FlblDriveIntro->setText(qtx(t.sDriveIntro));
  FcbDiskName->setText(qtx(t.sDiskNameMustBe));
  FedDiskName->setAccessibleName(qtx(t.sDiskNameMustBe));
  FbtnOk->setText(qtx(t.sOk));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  FlblResetAll->setText(QStringLiteral("<a href=\"all\">%1</a>").arg(qtx(t.sResetAll).toHtmlEscaped()));
  const std::string page = tx(t.aPageCaptions[size_t(std::max(0, FpTabs->currentIndex()))]);
  FlblResetPage->setText(QStringLiteral("<a href=\"page\">%1</a>")
                             .arg(fromStd(substitute(tx(t.sResetPage), {page})).toHtmlEscaped()));
  if (!FbFilling) {
    fillTree(raBeforeProfile, selectedProgram(raBeforeProfile));
    fillTree(raAfterProfile, selectedProgram(raAfterProfile));
    updateDrive();
  }
}

void TfrmProfileSettingsAdvanced::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

// ---- Filling ----------------------------------------------------------------------

void TfrmProfileSettingsAdvanced::prepare() {
  FaEdit.open();
  FbChanged = false;
  FbHasCopy = false;
  FpTabs->setCurrentIndex(0);
  fill();
}

void TfrmProfileSettingsAdvanced::fill() {
  FbFilling = true;
  const TProfileSettings& s = FaEdit.settings();
  const bool values[] = {s.bCopyFileAttributes, s.bCopySystemFiles, s.bCopyHiddenFiles,
                         s.bCopyProtectedFiles, s.bTryToOverwriteProtectedFiles, s.bCopyEmptyFolders,
                         s.bDeleteEmptyFoldersFromSource, s.bDeleteEmptyFoldersFromDest, s.bIgnoreFilesOlderThan,
                         s.bIgnoreFilesNewerThan};
  for (size_t i = 0; i < FaBoxes.size(); ++i) FaBoxes[i]->setChecked(values[i]);
  const int64_t today = startOfToday();
  FedOlder->setDate(fromLocalUnix(s.aIgnoreFilesOlderThanDate ? s.aIgnoreFilesOlderThanDate : today).date());
  FedNewer->setDate(fromLocalUnix(s.aIgnoreFilesNewerThanDate ? s.aIgnoreFilesNewerThanDate : today).date());
  FbFilling = false;
  fillTree(raBeforeProfile, list(raBeforeProfile).count() > 0 ? 0 : -1);
  fillTree(raAfterProfile, list(raAfterProfile).count() > 0 ? 0 : -1);
  updateDrive();
}

void TfrmProfileSettingsAdvanced::fillTree(TRunAppOn aOn, int iSelect) {
  QTreeWidget* tree = programTree(aOn);
  TProgramListEdit& l = list(aOn);
  const QBrush blue(QColor(0x1f, 0x4e, 0xb4));
  const QString placeholder = qtx(advancedSettingsTexts().sParamPlaceholder);
  tree->clear();
  for (int i = 0; i < l.count(); ++i) {
    auto* top = new QTreeWidgetItem(tree);
    top->setText(0, QString::fromStdString(l.at(i).sFilePath));
    top->setData(0, kRowRole, -1);
    top->setData(0, kValueRole, top->text(0));
    top->setFirstColumnSpanned(true);
    top->setFlags(top->flags() | Qt::ItemIsEditable);
    for (TProgramRow row : l.rows()) {
      auto* child = new QTreeWidgetItem(top);
      child->setText(0, fromStd(TProgramListEdit::rowCaption(row)));
      child->setForeground(0, blue);
      const QString value = fromStd(l.valueText(i, row));
      for (int col : {0, 1}) {  // either column opens the value's editor
        child->setData(col, kRowRole, int(row));
        child->setData(col, kValueRole, value);
      }
      // An empty parameter shows the placeholder, greyed; it is never a value.
      child->setText(1, row == prParameters && value.isEmpty() ? placeholder : value);
      if (row == prParameters && value.isEmpty()) child->setForeground(1, QBrush(Qt::gray));
      child->setFlags(child->flags() | Qt::ItemIsEditable);
      const QString hint = fromStd(TProgramListEdit::rowHint(row));
      child->setToolTip(0, hint);
      child->setToolTip(1, hint);
    }
    top->setExpanded(true);
  }
  if (iSelect >= 0 && iSelect < tree->topLevelItemCount()) tree->setCurrentItem(tree->topLevelItem(iSelect));
  updateButtons();
}

void TfrmProfileSettingsAdvanced::updateButtons() {
  for (TRunAppOn on : {raBeforeProfile, raAfterProfile}) {
    const int i = selectedProgram(on);
    const std::array<QToolButton*, 5>& b = on == raBeforeProfile ? FaBeforeButtons : FaAfterButtons;
    b[1]->setEnabled(i >= 0);
    b[2]->setEnabled(i >= 0);
    b[3]->setEnabled(list(on).canMoveUp(i));
    b[4]->setEnabled(list(on).canMoveDown(i));
  }
  FaBoxes[4]->setEnabled(FaEdit.tryToOverwriteEnabled());
  FedOlder->setEnabled(FaEdit.settings().bIgnoreFilesOlderThan);
  FedNewer->setEnabled(FaEdit.settings().bIgnoreFilesNewerThan);
}

void TfrmProfileSettingsAdvanced::updateDrive() {
  const TAdvancedSettingsTexts& t = advancedSettingsTexts();
  const bool wasFilling = FbFilling;
  FbFilling = true;
  const std::string none = tx(t.sNoDrive);
  const std::string src = FaEdit.sourceDrive(), dst = FaEdit.destinationDrive();
  FrbSource->setText(fromStd(substitute(tx(t.sRunWithSourceDrive), {src.empty() ? none : src})));
  FrbDest->setText(fromStd(substitute(tx(t.sRunWithDestDrive), {dst.empty() ? none : dst})));
  FlblSourceExample->setText(fromStd(FaEdit.driveExample(TAdvancedSettingsEdit::dcSource)));
  FlblDestExample->setText(fromStd(FaEdit.driveExample(TAdvancedSettingsEdit::dcDestination)));
  FrbSource->setChecked(FaEdit.driveChoice() == TAdvancedSettingsEdit::dcSource);
  FrbDest->setChecked(FaEdit.driveChoice() == TAdvancedSettingsEdit::dcDestination);
  FcbDiskName->setEnabled(FaEdit.diskNameBoxEnabled());
  FcbDiskName->setChecked(FaEdit.settings().bDiskNameObligation);
  FedDiskName->setEnabled(FaEdit.diskNameFieldEnabled());
  if (FedDiskName->text() != fromStd(FaEdit.settings().sDestDiskName))
    FedDiskName->setText(fromStd(FaEdit.settings().sDestDiskName));
  FbFilling = wasFilling;
}

void TfrmProfileSettingsAdvanced::touched() {
  FbChanged = true;
  const bool wasFilling = FbFilling;
  FbFilling = true;
  FaBoxes[4]->setChecked(FaEdit.settings().bTryToOverwriteProtectedFiles);
  FbFilling = wasFilling;
  updateButtons();
  updateDrive();
}

// ---- Programs ---------------------------------------------------------------------

bool TfrmProfileSettingsAdvanced::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Drop && FtvBefore && watched == FtvBefore->viewport()) {
    auto* drop = static_cast<QDropEvent*>(event);
    dropProgram(drop->position().toPoint());
    // The tree itself never moves rows: the list is what is stored.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmProfileSettingsAdvanced::dropProgram(const QPoint& aAt) {
  QTreeWidgetItem* target = FtvBefore->itemAt(aAt);
  if (target && target->parent()) target = target->parent();
  const int dragged = selectedProgram(raBeforeProfile);
  const int now = list(raBeforeProfile).dropOnto(dragged, target ? FtvBefore->indexOfTopLevelItem(target) : -1);
  if (now == dragged) return;
  fillTree(raBeforeProfile, now);
  touched();
}

int TfrmProfileSettingsAdvanced::selectedProgram(TRunAppOn aOn) const {
  QTreeWidgetItem* item = programTree(aOn)->currentItem();
  if (!item) return -1;
  if (item->parent()) item = item->parent();
  return programTree(aOn)->indexOfTopLevelItem(item);
}

std::string TfrmProfileSettingsAdvanced::setProgramValue(TRunAppOn aOn, int iProgram, int iRow, const QString& sText) {
  TProgramListEdit& l = list(aOn);
  const std::string problem = iRow < 0 || iRow > prShowMode ? l.setPath(iProgram, sText.toStdString())
                                                             : l.setValue(iProgram, TProgramRow(iRow), sText.toStdString());
  if (problem.empty()) FbChanged = true;
  // Re-read after the editor has closed: the tree shows what the list holds.
  QMetaObject::invokeMethod(this, [this, aOn, iProgram] { fillTree(aOn, iProgram); }, Qt::QueuedConnection);
  return problem;
}

void TfrmProfileSettingsAdvanced::addProgram(TRunAppOn aOn) {
  if (!aChooseProgram) return;
  const QString file = aChooseProgram(qtx(advancedSettingsTexts().sChooseProgram), QString());
  if (file.trimmed().isEmpty()) return;
  if (const std::string problem = programFieldProblem(file.trimmed().toStdString()); !problem.empty()) {
    uiObserver().ask(editorNotice(problem, mkWarning));
    return;
  }
  fillTree(aOn, list(aOn).add(file.toStdString()));
  touched();
}

void TfrmProfileSettingsAdvanced::changeProgram(TRunAppOn aOn) {
  const int i = selectedProgram(aOn);
  if (i < 0 || !aChooseProgram) return;
  const QString file = aChooseProgram(qtx(advancedSettingsTexts().sChooseProgram), fromStd(list(aOn).at(i).sFilePath));
  if (file.trimmed().isEmpty()) return;
  if (const std::string problem = list(aOn).setPath(i, file.toStdString()); !problem.empty()) {
    uiObserver().ask(editorNotice(problem, mkWarning));
    return;
  }
  fillTree(aOn, i);
  touched();
}

void TfrmProfileSettingsAdvanced::showListMenu(TRunAppOn aOn, const QPoint& pos) {
  const TAdvancedSettingsTexts& t = advancedSettingsTexts();
  QTreeWidget* tree = programTree(aOn);
  QTreeWidgetItem* item = tree->itemAt(pos);
  QMenu menu(this);
  QAction* copy = menu.addAction(qtx(t.sCopy));
  copy->setEnabled(item && !item->parent());
  QAction* paste = menu.addAction(qtx(t.sPaste));
  paste->setEnabled(FbHasCopy && (!item || item->parent()));
  QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(pos));
  if (chosen == copy && item) {
    FaCopied = list(aOn).at(tree->indexOfTopLevelItem(item));
    FbHasCopy = true;
  } else if (chosen == paste && FbHasCopy) {
    fillTree(aOn, list(aOn).paste(FaCopied));
    touched();
  }
}

// ---- Reset, OK and cancel ----------------------------------------------------------

void TfrmProfileSettingsAdvanced::onReset(const QString& sLink) {
  if (sLink == QLatin1String("all")) {
    FaEdit.resetAll();
  } else {
    switch (FpTabs->currentIndex()) {
      case 0: FaEdit.resetFileHandling(); break;
      case 1: FaEdit.resetPrograms(); break;
      default: FaEdit.resetDrive(); break;
    }
  }
  FbChanged = true;
  fill();
}

void TfrmProfileSettingsAdvanced::closeEvent(QCloseEvent* event) {
  event->ignore();
  accept();
}

void TfrmProfileSettingsAdvanced::reject() {
  FaEdit.cancel();
  FbChanged = false;
  QDialog::reject();
}

}  // namespace vorsa
