/*
 * Leads through two pages to a file with the ticked profiles. prepare rebuilds the check boxes and
 * resets the choices, goTo switches pages, and save builds the text, asks for a file name and
 * writes it. Next serves both pages: it moves on from the first and saves on the second. FbSaved
 * is shared by these methods and tells reject whether closing needs a question first. prepare has
 * to run before each showing, since the constructor creates no profile boxes.
 */
#include "ui/frmProfilesExport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "profiles/uProfileExchange.h"
#include "profiles/uProfileExchangeTexts.h"
#include "run/uRunObserver.h"
#include "shell/uExchangeQuestions.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {
constexpr int kPages = 2;

QString saveFilter() { return toDisplay(profilesFileFilter()); }
}  // namespace

// Returns a reference to a static function object, so a caller can assign to it. While it is
// empty, save uses the normal file dialog.
std::function<QString(QWidget*, const QString&, const QString&)>& TfrmProfilesExport::chooseFile() {
  static std::function<QString(QWidget*, const QString&, const QString&)> hook;
  return hook;
}

TfrmProfilesExport::TfrmProfilesExport(QWidget* pParent) : QDialog(pParent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  FpStep = new QGroupBox(this);
  auto* stepLayout = new QVBoxLayout(FpStep);
  FpPages = new QStackedWidget(FpStep);
  stepLayout->addWidget(FpPages);
  layout->addWidget(FpStep, 1);

  auto* list = new QWidget(FpPages);
  auto* listLayout = new QVBoxLayout(list);
  FlblList = new QLabel(list);
  FlblList->setWordWrap(true);
  auto* scroll = new QScrollArea(list);
  scroll->setWidgetResizable(true);
  FpBoxHolder = new QWidget(scroll);
  FpBoxLayout = new QVBoxLayout(FpBoxHolder);
  // This stretch stays the last item of the layout and keeps the boxes at the top; prepare inserts
  // in front of it.
  FpBoxLayout->addStretch(1);
  scroll->setWidget(FpBoxHolder);
  scroll->setAccessibleName(qtx(profileExchangeTexts().sExportTitle));
  listLayout->addWidget(FlblList);
  listLayout->addWidget(scroll, 1);
  FpPages->addWidget(list);

  auto* finish = new QWidget(FpPages);
  auto* finishLayout = new QVBoxLayout(finish);
  FlblFinish = new QLabel(finish);
  FlblFinish->setWordWrap(true);
  FrbByDate = new QRadioButton(finish);
  FrbByName = new QRadioButton(finish);
  FcbPasswords = new QCheckBox(finish);
  finishLayout->addWidget(FlblFinish);
  finishLayout->addWidget(FrbByDate);
  finishLayout->addWidget(FrbByName);
  finishLayout->addSpacing(12);
  finishLayout->addWidget(FcbPasswords);
  finishLayout->addStretch(1);
  FpPages->addWidget(finish);

  auto* buttons = new QHBoxLayout;
  FbtnBack = new QPushButton(this);
  FbtnNext = new QPushButton(this);
  FbtnCancel = new QPushButton(this);
  buttons->addStretch(1);
  buttons->addWidget(FbtnBack);
  buttons->addWidget(FbtnNext);
  buttons->addWidget(FbtnCancel);
  layout->addLayout(buttons);
  connect(FbtnBack, &QPushButton::clicked, this, [this] { goTo(0); });
  connect(FbtnNext, &QPushButton::clicked, this, &TfrmProfilesExport::next);
  connect(FbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FbtnNext->setDefault(true);
  resize(480, 420);
  retranslate();
}

int TfrmProfilesExport::page() const { return FpPages->currentIndex(); }

void TfrmProfilesExport::retranslate() {
  const TProfileExchangeTexts& t = profileExchangeTexts();
  setWindowTitle(qtx(t.sExportTitle));
  FlblList->setText(qtx(t.sExportListText));
  FlblFinish->setText(qtx(t.sExportFinishText));
  FrbByDate->setText(qtx(t.sByDate));
  FrbByName->setText(qtx(t.sByName));
  FcbPasswords->setText(qtx(t.sWithPasswords));
  FbtnBack->setText(qtx(generalStrings().sBack));
  FbtnNext->setText(page() == 1 ? qtx(t.sSave) : qtx(generalStrings().sNext));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  FpStep->setTitle(qtx(t.sStep) + QStringLiteral(" %1 ").arg(page() + 1) + qtx(t.sOf) +
                   QStringLiteral(" %1").arg(kPages));
}

void TfrmProfilesExport::prepare() {
  // Deleting a widget also takes it out of its layout, so afterwards just the stretch is left.
  for (QCheckBox* b : FaBoxes) delete b;
  FaBoxes.clear();
  for (const std::string& name : exportableProfiles()) {
    auto* box = new QCheckBox(toDisplay(name), FpBoxHolder);
    // The name is stored as raw bytes beside the label, so tickedNames returns it unchanged by the
    // conversion for display.
    box->setProperty("profile", QByteArray::fromStdString(name));
    // With the stretch alone count() is 1 and the first box goes to index 0, the second to index
    // 1, which keeps the order of the profile list.
    FpBoxLayout->insertWidget(FpBoxLayout->count() - 1, box);
    connect(box, &QCheckBox::toggled, this, &TfrmProfilesExport::updateNext);
    FaBoxes.push_back(box);
  }
  FrbByDate->setChecked(true);
  FcbPasswords->setChecked(false);
  FpPages->setCurrentIndex(0);
  FbtnBack->setEnabled(false);
  retranslate();
  updateNext();
  FbSaved = true;  // nothing to lose yet
}

std::vector<std::string> TfrmProfilesExport::tickedNames() const {
  std::vector<std::string> names;
  for (const QCheckBox* b : FaBoxes)
    if (b->isChecked()) names.push_back(b->property("profile").toByteArray().toStdString());
  return names;
}

// Needs at least one tick on the first page. On the second page it leaves the button alone.
void TfrmProfilesExport::updateNext() {
  if (page() == 0) FbtnNext->setEnabled(!tickedNames().empty());
}

// The page is switched first because retranslate and updateNext both read page(). Next is enabled
// before updateNext, which may disable it again on the list page. From the first page change on,
// in either direction, closing asks a question.
void TfrmProfilesExport::goTo(int iPage) {
  FbSaved = false;
  FpPages->setCurrentIndex(iPage);
  FbtnBack->setEnabled(iPage == 1);
  FbtnNext->setEnabled(true);
  retranslate();
  updateNext();
}

void TfrmProfilesExport::next() {
  if (page() == 0) goTo(1);
  else save();
}

// Cancelling the file choice or a failed write returns early and leaves the window open with its
// choices, so the user can try again.
void TfrmProfilesExport::save() {
  const std::vector<std::string> names = tickedNames();
  const std::string text = profilesExportText(names, FcbPasswords->isChecked());
  const QString proposal = toDisplay(proposedExportName(names, FrbByName->isChecked(), localUnixNow())) +
                           QStringLiteral(".dat");
  QString file;
  if (chooseFile()) {
    file = chooseFile()(this, proposal, saveFilter());
  } else {
    const QString filter = saveFilter();
    // Preselects the second entry of the filter list: "A;;B" gives "B". A list with one entry
    // gives an empty string, so nothing is preselected.
    QString selected = filter.section(QStringLiteral(";;"), 1, 1);
    file = QFileDialog::getSaveFileName(this, qtx(profileExchangeTexts().sExportTitle), proposal, filter, &selected);
  }
  if (file.isEmpty()) return;  // the window stays on its last step
  // Adds the ending just where there is none: "backup" becomes "backup.dat", "backup.txt" stays.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".dat");
  std::string error;
  if (!writeProfilesExport(file.toStdString(), text, &error)) {
    uiObserver().ask(exportFailedNotice(error));
    return;
  }
  FbSaved = true;
  accept();
}

// Any answer but yes keeps the window open. FbSaved is set before closing so that a further call
// does not ask again.
void TfrmProfilesExport::reject() {
  if (!FbSaved && uiObserver().ask(exchangeCloseQuestion()) != mbYes) return;
  FbSaved = true;
  QDialog::reject();
}

void TfrmProfilesExport::changeEvent(QEvent* pEvent) {
  if (pEvent->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(pEvent);
}

void showProfilesExport(QWidget* pParent) { showModalOnce<TfrmProfilesExport>(pParent); }

}  // namespace vorsa
