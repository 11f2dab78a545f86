/*
 * Leads through importing profiles from a file: choose it, edit the list, pick replace or add, and
 * finish. FpImport holds the rows being edited; load fills it, rename and remove change it, and
 * finish applies it. goTo is the central step: it switches the page, refreshes what that page
 * shows and then updates texts and buttons. FbLoadProfiles records that the path was changed, so
 * the file is loaded again on the way to the list. prepare must run before each showing, because
 * it creates the import object that finish and reject give up.
 */
#include "ui/frmProfilesImport.h"

#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "profiles/uProfileExchangeTexts.h"
#include "run/uRunObserver.h"
#include "shell/uExchangeQuestions.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {
constexpr int kSteps = 4;
const QColor kEvenRows(0xFF, 0xEF, 0xCF);  // every second row

QLabel* wrapped(QWidget* pParent) {
  auto* l = new QLabel(pParent);
  l->setWordWrap(true);
  return l;
}
}  // namespace

// Returns a reference so that a caller can install a function; finish calls it after a successful
// import if one is set.
std::function<void()>& TfrmProfilesImport::afterImport() {
  static std::function<void()> hook;
  return hook;
}

TfrmProfilesImport::TfrmProfilesImport(QWidget* pParent) : QDialog(pParent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The ip constants serve directly as page indexes, so the pages must be added in the order of
  // those constants: file, list, rename, type, finish.
  auto* layout = new QVBoxLayout(this);
  FpStep = new QGroupBox(this);
  auto* stepLayout = new QVBoxLayout(FpStep);
  FpPages = new QStackedWidget(FpStep);
  stepLayout->addWidget(FpPages);
  layout->addWidget(FpStep, 1);

  // Step 1: the file.
  auto* choose = new QWidget(FpPages);
  auto* chooseLayout = new QVBoxLayout(choose);
  FlblChoose = wrapped(choose);
  auto* pathRow = new QHBoxLayout;
  FedPath = new QLineEdit(choose);
  FbtnBrowse = new QPushButton(QStringLiteral("..."), choose);
  FbtnBrowse->setFixedWidth(32);
  pathRow->addWidget(FedPath, 1);
  pathRow->addWidget(FbtnBrowse);
  chooseLayout->addWidget(FlblChoose);
  chooseLayout->addLayout(pathRow);
  chooseLayout->addStretch(1);
  FpPages->addWidget(choose);
  connect(FedPath, &QLineEdit::textChanged, this, [this] {
    FbLoadProfiles = true;  // typed or browsed: the file is copied again
    updateButtons();
  });
  connect(FbtnBrowse, &QPushButton::clicked, this, [this] {
    const QString filter = toDisplay(profilesFileFilter());
    const QString file = QFileDialog::getOpenFileName(this, qtx(profileExchangeTexts().sChooseFileTitle),
                                                      QStringLiteral("Profiles.dat"), filter);
    if (!file.isEmpty()) FedPath->setText(file);
  });

  // Step 2: the list.
  auto* listPage = new QWidget(FpPages);
  auto* listLayout = new QVBoxLayout(listPage);
  FlblList = wrapped(listPage);
  FvList = new QTreeWidget(listPage);
  FvList->setRootIsDecorated(false);
  FvList->setColumnCount(3);
  FvList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FvList->setSelectionMode(QAbstractItemView::SingleSelection);
  FvList->header()->resizeSection(0, 150);
  FvList->header()->resizeSection(1, 180);
  auto* listButtons = new QHBoxLayout;
  FbtnEdit = new QPushButton(listPage);
  FbtnRemove = new QPushButton(listPage);
  listButtons->addWidget(FbtnEdit);
  listButtons->addWidget(FbtnRemove);
  listButtons->addStretch(1);
  listLayout->addWidget(FlblList);
  listLayout->addWidget(FvList, 1);
  listLayout->addLayout(listButtons);
  FpPages->addWidget(listPage);
  connect(FvList, &QTreeWidget::itemSelectionChanged, this, &TfrmProfilesImport::updateButtons);
  connect(FbtnEdit, &QPushButton::clicked, this, [this] { goTo(ipEditProfile); });
  connect(FbtnRemove, &QPushButton::clicked, this, &TfrmProfilesImport::removeTicked);

  // Step 2, rename.
  auto* edit = new QWidget(FpPages);
  auto* editLayout = new QVBoxLayout(edit);
  FlblName = new QLabel(edit);
  auto* nameRow = new QHBoxLayout;
  FedName = new QLineEdit(edit);
  FbtnError = new QToolButton(edit);
  FbtnError->setIcon(themedIcon("dialog-error"));
  FbtnError->setAutoRaise(true);
  FbtnError->hide();
  FbtnApply = new QPushButton(edit);
  nameRow->addWidget(FedName, 1);
  nameRow->addWidget(FbtnError);
  nameRow->addWidget(FbtnApply);
  editLayout->addWidget(FlblName);
  editLayout->addLayout(nameRow);
  editLayout->addStretch(1);
  FpPages->addWidget(edit);
  connect(FedName, &QLineEdit::textChanged, this, &TfrmProfilesImport::nameChanged);
  connect(FbtnApply, &QPushButton::clicked, this, [this] {
    renameEntry();
    goTo(ipProfileList);
  });
  connect(FbtnError, &QToolButton::clicked, this, [this] {
    // The text is escaped before its line breaks become tags, otherwise those tags would be shown
    // as text. Both values go into one arg call, so a "%1" inside the message is not replaced. The
    // hint stays for 5000 ms.
    QToolTip::showText(FedName->mapToGlobal(QPoint(0, FedName->height())),
                       QStringLiteral("<b>%1</b><br>%2")
                           .arg(qtx(balloonHints().sErrorTitle), FsBalloon.toHtmlEscaped().replace(
                                                                     QStringLiteral("\r\n"), QStringLiteral("<br>"))),
                       FedName, {}, 5000);
  });

  // Step 3: replace or add.
  auto* type = new QWidget(FpPages);
  auto* typeLayout = new QVBoxLayout(type);
  FlblType = wrapped(type);
  FlblWarning = wrapped(type);
  QFont bold = FlblWarning->font();
  bold.setBold(true);
  FlblWarning->setFont(bold);
  FrbReplace = new QRadioButton(type);
  FrbAdd = new QRadioButton(type);
  typeLayout->addWidget(FlblType);
  typeLayout->addWidget(FlblWarning);
  typeLayout->addWidget(FrbReplace);
  typeLayout->addWidget(FrbAdd);
  typeLayout->addStretch(1);
  FpPages->addWidget(type);
  // Neither choice is preset, so Next waits for one of these signals.
  for (QRadioButton* r : {FrbReplace, FrbAdd}) connect(r, &QRadioButton::toggled, this, &TfrmProfilesImport::updateButtons);

  // Step 4: done.
  auto* done = new QWidget(FpPages);
  auto* doneLayout = new QVBoxLayout(done);
  FlblDone = wrapped(done);
  FlblDone->setFont(bold);
  FlblDoneText = wrapped(done);
  FlblDoneClose = wrapped(done);
  doneLayout->addWidget(FlblDone);
  doneLayout->addWidget(FlblDoneText);
  doneLayout->addWidget(FlblDoneClose);
  doneLayout->addStretch(1);
  FpPages->addWidget(done);

  auto* buttons = new QHBoxLayout;
  FbtnBack = new QPushButton(this);
  FbtnNext = new QPushButton(this);
  FbtnCancel = new QPushButton(this);
  buttons->addStretch(1);
  buttons->addWidget(FbtnBack);
  buttons->addWidget(FbtnNext);
  buttons->addWidget(FbtnCancel);
  layout->addLayout(buttons);
  connect(FbtnBack, &QPushButton::clicked, this, &TfrmProfilesImport::back);
  connect(FbtnNext, &QPushButton::clicked, this, &TfrmProfilesImport::next);
  connect(FbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FbtnNext->setDefault(true);
  FvList->setAccessibleName(qtx(profileExchangeTexts().sImportTitle));
  FedPath->setAccessibleName(qtx(profileExchangeTexts().sChooseFileTitle));
  FedName->setAccessibleName(qtx(profileExchangeTexts().aColumns[0]));
  FbtnError->setAccessibleName(qtx(balloonHints().sErrorTitle));
  resize(560, 420);
  retranslate();
}

TfrmProfilesImport::~TfrmProfilesImport() = default;  // the import object deletes the working copy

int TfrmProfilesImport::page() const { return FpPages->currentIndex(); }

void TfrmProfilesImport::retranslate() {
  const TProfileExchangeTexts& t = profileExchangeTexts();
  setWindowTitle(qtx(t.sImportTitle));
  FlblChoose->setText(qtx(t.sChooseFileText));
  FlblList->setText(qtx(t.sListText));
  FvList->setHeaderLabels({qtx(t.aColumns[0]), qtx(t.aColumns[1]), qtx(t.aColumns[2])});
  FbtnEdit->setText(qtx(t.sEditSelected));
  FbtnRemove->setText(qtx(t.sRemoveTicked));
  FlblName->setText(qtx(t.sNameLabel));
  FbtnApply->setText(qtx(t.sApply));
  FlblType->setText(qtx(t.sTypeText));
  FlblWarning->setText(qtx(t.sTypeWarning));
  FrbReplace->setText(qtx(t.sTypeReplace));
  FrbAdd->setText(qtx(t.sTypeAdd));
  FlblDone->setText(qtx(t.sDone));
  FlblDoneText->setText(qtx(t.sDoneText));
  FlblDoneClose->setText(qtx(t.sDoneClose));
  FbtnBack->setText(qtx(generalStrings().sBack));
  FbtnNext->setText(page() == ipFinish ? qtx(t.sClose) : qtx(generalStrings().sNext));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  // Maps the five pages to four steps: list (1) and rename (2) both show as step 2, the type page
  // (3) as step 3. The index must be valid, so the stack needs its pages before retranslate is
  // called.
  static constexpr int kStepOfPage[] = {1, 2, 2, 3, 4};
  FpStep->setTitle(toDisplay(substitute(tx(t.sImportStep), {std::to_string(kStepOfPage[page()]),
                                                            std::to_string(kSteps)})));
  if (page() == ipProfileList) fillList();  // the yes and no words follow the language
}

// Clearing the fields sends their change signals, which can set FbLoadProfiles and show the error
// button. Both are therefore reset after the clearing, not before.
void TfrmProfilesImport::prepare() {
  FpImport = std::make_unique<TProfileImport>();
  FedPath->clear();
  FedName->clear();
  FbtnError->hide();
  FvList->clear();
  for (QRadioButton* r : {FrbReplace, FrbAdd}) {
    // An auto-exclusive group does not let its checked button be cleared, so exclusivity is lifted
    // for a moment. Without this the choice of the last showing would remain.
    r->setAutoExclusive(false);
    r->setChecked(false);
    r->setAutoExclusive(true);
  }
  FbLoadProfiles = false;
  FpPages->setCurrentIndex(ipChooseFile);
  retranslate();
  updateButtons();
}

// Builds the rows anew from the import object, so every row starts unticked and the selection is
// gone. Without an import object the list stays empty.
void TfrmProfilesImport::fillList() {
  const TText& yes = messageDialogsButtons().sYes;
  const TText& no = messageDialogsButtons().sNo;
  FvList->clear();
  if (!FpImport) return;
  int i = 0;
  for (const TImportRow& r : FpImport->rows()) {
    auto* item = new QTreeWidgetItem(FvList, {toDisplay(r.sName), toDisplay(r.sSource), qtx(r.bExists ? yes : no)});
    // The raw name travels with the row, because rename and remove need it as the import object
    // gave it, not as displayed.
    item->setData(0, Qt::UserRole, QByteArray::fromStdString(r.sName));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    for (int c = 0; c < 3; ++c) {
      // Counting from 0, the rows 1, 3, 5 get the tint. A profile that already exists is also set
      // in red italics in each column.
      if (i % 2 == 1) item->setBackground(c, kEvenRows);
      if (r.bExists) {
        QFont f = item->font(c);
        f.setItalic(true);
        item->setFont(c, f);
        item->setForeground(c, Qt::red);
      }
    }
    ++i;
  }
}

// The names are collected first and removed in one call, since fillList deletes the row items.
// With nothing ticked the list is left untouched, ticks and selection included.
void TfrmProfilesImport::removeTicked() {
  std::vector<std::string> names;
  for (int i = FvList->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = FvList->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) names.push_back(item->data(0, Qt::UserRole).toByteArray().toStdString());
  }
  if (names.empty() || !FpImport) return;
  FpImport->remove(names);
  fillList();
  updateButtons();
}

// Runs on every keystroke. The check gives two separate results: isError drives the red bold text
// and the error button, bApplicable decides whether Apply works. updateButtons comes last because
// Next copies the state of Apply on this page.
void TfrmProfilesImport::nameChanged() {
  const TImportNameCheck c = checkImportName(FedName->text().toStdString());
  FsBalloon = toDisplay(c.balloonText());
  QFont f = FedName->font();
  f.setBold(c.isError());
  FedName->setFont(f);
  QPalette p = FedName->palette();
  // The normal colour is taken from the dialog, as the field's own palette may still hold the red
  // of the previous check.
  p.setColor(QPalette::Text, c.isError() ? Qt::red : palette().color(QPalette::Text));
  FedName->setPalette(p);
  FbtnError->setVisible(c.isError());
  FbtnApply->setEnabled(c.bApplicable);
  updateButtons();
}

// FsOldName was stored when the rename page opened and tells the import object which entry is
// meant.
void TfrmProfilesImport::renameEntry() {
  if (FpImport) FpImport->rename(FsOldName, FedName->text().toStdString());
}

void TfrmProfilesImport::goTo(int iPage) {
  FpPages->setCurrentIndex(iPage);
  switch (iPage) {
    case ipProfileList:
      // The file is read just when the path has changed. Going back and forth with the same path
      // therefore keeps earlier removals and renames. After a failed load the flag stays set, so
      // the next visit tries again.
      if (FbLoadProfiles && FpImport) {
        // A file that cannot be copied leaves the list as it was.
        if (FpImport->load(FedPath->text().toStdString())) {
          FbLoadProfiles = false;
          fillList();
        }
      } else {
        fillList();
      }
      break;
    case ipEditProfile:
      if (QTreeWidgetItem* item = FvList->currentItem()) {
        FsOldName = item->data(0, Qt::UserRole).toByteArray().toStdString();
        FedName->setText(toDisplay(FsOldName));
        // Called directly because setText sends no signal when the field already holds the same
        // name, and the buttons would then keep their old state.
        nameChanged();
      }
      break;
    default: break;
  }
  // The title, the text of Next and the button states depend on the current page, so these two
  // calls follow the switch.
  retranslate();
  updateButtons();
}

// On the rename page Next does the same as Apply: it stores the name and returns to the list.
void TfrmProfilesImport::next() {
  switch (page()) {
    case ipChooseFile: goTo(ipProfileList); break;
    case ipProfileList: goTo(ipImportType); break;  // the rename page only through its button
    case ipEditProfile:
      renameEntry();
      goTo(ipProfileList);
      break;
    case ipImportType: goTo(ipFinish); break;
    case ipFinish: finish(); break;
    default: break;
  }
}

void TfrmProfilesImport::back() {
  // From the type page (3) a plain step back would land on the rename page (2), so it jumps to the
  // list (1). Elsewhere it is one page down, for example 4 to 3, and never below 0.
  goTo(page() == ipImportType ? ipProfileList : std::max(page() - 1, 0));
}

// Nothing is applied before this point; the earlier pages just edit the import object. On failure
// the notice is shown and both window and import object stay, so the user can go back or try
// again.
void TfrmProfilesImport::finish() {
  if (!FpImport) return;
  const TImportResult r = FpImport->apply(FrbReplace->isChecked() ? ikReplace : ikAdd);
  if (!r.bOk) {
    uiObserver().ask(importFailedNotice(r.sError));
    return;
  }
  // The hook runs before the notice about skipped profiles, so its work does not wait for the
  // user's answer.
  if (afterImport()) afterImport()();
  if (r.iSkippedFull > 0) uiObserver().ask(importSkippedNotice(r.iSkippedFull));
  // Dropping the object makes a second call return at the top instead of applying the import
  // twice.
  FpImport.reset();
  accept();
}

// Decides for the current page whether Next is allowed: an existing file, a list with rows, an
// applicable name or a chosen type. It has to be called after each change to one of these.
void TfrmProfilesImport::updateButtons() {
  bool canGoOn = true;
  switch (page()) {
    case ipChooseFile: canGoOn = fileExists(trim(FedPath->text().toStdString())); break;
    case ipProfileList: canGoOn = FvList->topLevelItemCount() > 0; break;
    case ipEditProfile: canGoOn = FbtnApply->isEnabled(); break;
    case ipImportType: canGoOn = FrbReplace->isChecked() || FrbAdd->isChecked(); break;
    default: break;
  }
  FbtnNext->setEnabled(canGoOn);
  FbtnBack->setEnabled(page() != ipChooseFile);
  FbtnEdit->setEnabled(FvList->selectedItems().size() == 1);
}

void TfrmProfilesImport::reject() {
  // No question while the path is empty, as there is nothing to lose, nor on the last page.
  // Otherwise any answer but yes keeps the window open.
  if (!FedPath->text().isEmpty() && page() != ipFinish && uiObserver().ask(exchangeCloseQuestion()) != mbYes) return;
  if (FpImport) FpImport->discard();  // leaving changes nothing
  QDialog::reject();
}

void TfrmProfilesImport::changeEvent(QEvent* pEvent) {
  // The texts are set again in the new language while the window stays on its page.
  if (pEvent->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(pEvent);
}

void showProfilesImport(QWidget* pParent) { showModalOnce<TfrmProfilesImport>(pParent); }

}  // namespace vorsa
