/*
 * Lets the user retarget the drives of ticked profiles in two steps and hands the result to
 * saveDriveLetters(). prepare() has to run before each showing, since it fills FaRows, which the
 * later steps read. A tick or typed character goes through update(), which decides whether the
 * user may go on; onNext() then turns page 0 into a summary on page 1, and from there calls
 * save(). FbSaved runs alongside: input and the Back and Next buttons clear it, prepare() and a
 * successful save set it, and reject() asks before closing while it is false.
 */
#include "ui/frmDriveLetterChange.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "run/uRunObserver.h"
#include "schedule/uDriveWindowTexts.h"
#include "shell/uEditorQuestions.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

TfrmDriveLetterChange::TfrmDriveLetterChange(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDriveLetterChange"));
  setModal(true);
  setWindowIcon(programIcon(false));
  FgbStep = new QGroupBox(this);
  FpPages = new QStackedWidget(FgbStep);
  auto* first = new QWidget(FpPages);
  auto* fv = new QVBoxLayout(first);
  FlblIntro = new QLabel(first);
  FlblIntro->setWordWrap(true);
  fv->addWidget(FlblIntro);
  auto* scroll = new QScrollArea(first);
  scroll->setWidgetResizable(true);
  FpRowHost = new QWidget(scroll);
  auto* hostLayout = new QVBoxLayout(FpRowHost);
  FpRowGrid = new QGridLayout;
  // Columns 2, 4 and 6 hold the edit fields and share the spare width; the box in column 0 and the
  // labels in 1, 3 and 5 keep their natural size.
  FpRowGrid->setColumnStretch(2, 1);
  FpRowGrid->setColumnStretch(4, 1);
  FpRowGrid->setColumnStretch(6, 1);
  hostLayout->addLayout(FpRowGrid);
  hostLayout->addStretch();
  scroll->setWidget(FpRowHost);
  fv->addWidget(scroll, 1);
  FlblLegend = new QLabel(first);
  FlblLegend->setEnabled(false);
  fv->addWidget(FlblLegend);
  auto* second = new QWidget(FpPages);
  auto* sv = new QVBoxLayout(second);
  FlblFinish = new QLabel(second);
  FlblFinish->setWordWrap(true);
  FlblSummary = new QLabel(second);
  FlblSummary->setObjectName(QStringLiteral("lblSummary"));
  // The summary contains profile names and typed paths. Plain text keeps Qt from reading something
  // like markup in them as formatting.
  FlblSummary->setTextFormat(Qt::PlainText);
  sv->addWidget(FlblFinish);
  sv->addWidget(FlblSummary);
  sv->addStretch();
  FpPages->addWidget(first);
  FpPages->addWidget(second);
  auto* gl = new QVBoxLayout(FgbStep);
  gl->addWidget(FpPages);

  FbtnBack = dialogButton(this, "btnBack");
  FbtnNext = dialogButton(this, "btnNext", true);
  FbtnCancel = dialogButton(this, "btnCancel");
  connect(FbtnBack, &QPushButton::clicked, this, &TfrmDriveLetterChange::onBack);
  connect(FbtnNext, &QPushButton::clicked, this, &TfrmDriveLetterChange::onNext);
  connect(FbtnCancel, &QPushButton::clicked, this, &TfrmDriveLetterChange::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(FbtnBack);
  bottom->addWidget(FbtnNext);
  bottom->addSpacing(12);
  bottom->addWidget(FbtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FgbStep, 1);
  layout->addLayout(bottom);
  retranslate();
  resize(820, 480);
}

int TfrmDriveLetterChange::page() const { return FpPages->currentIndex(); }

// Also gives freshly built rows their label texts, which is why prepare() ends with it. The step
// title and the caption of the Next button depend on the page, so they are left to update().
void TfrmDriveLetterChange::retranslate() {
  const TDriveWindowTexts& t = driveWindowTexts();
  setWindowTitle(qtx(t.sLetterCaption));
  FlblIntro->setText(qtx(t.sLetterIntro));
  QStringList legend;
  for (const TText& l : t.aLegend) legend << qtx(l);
  FlblLegend->setText(legend.join(QLatin1Char('\n')));
  FlblFinish->setText(qtx(t.sLetterFinish));
  FbtnBack->setText(qtx(generalStrings().sBack));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
  // The order must match the folder index f of aLabels, aFields and aDrives; onNext() relies on
  // the same order.
  const TText* shorts[] = {&t.sSourceShort, &t.sDestShort, &t.sBackupShort};
  for (TRowWidgets& r : FaRows)
    for (size_t f = 0; f < 3; ++f) {
      if (r.aLabels[f]) r.aLabels[f]->setText(qtx(*shorts[f]) + QStringLiteral(":"));
      if (r.aFields[f]) r.aFields[f]->setAccessibleName(qtx(*shorts[f]));
    }
  update();
}

void TfrmDriveLetterChange::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void TfrmDriveLetterChange::prepare() {
  // One row per profile, in columns: the box, then label and field of each folder.
  for (TRowWidgets& r : FaRows) {
    // Deleting a widget also takes it out of FpRowGrid. For a folder the profile does not have the
    // pointers are null, and delete does nothing.
    delete r.pBox;
    for (size_t f = 0; f < 3; ++f) {
      delete r.aLabels[f];
      delete r.aFields[f];
    }
  }
  FaRows.clear();
  int line = 0;
  for (const TDriveLetterRow& row : driveLetterRows()) {
    TRowWidgets w;
    // The row as read now stays with its widgets: onNext() compares the typed text with it, and
    // save() passes it on as the old drives.
    w.aRow = row;
    w.pBox = new QCheckBox(toDisplay(row.sProfile), FpRowHost);
    FpRowGrid->addWidget(w.pBox, line, 0);
    for (size_t f = 0; f < 3; ++f) {
      // Both pointers stay null for such a folder, so loops over aFields and aLabels have to test
      // them first.
      if (!row.aDrives[f]) continue;
      w.aLabels[f] = new QLabel(FpRowHost);
      w.aFields[f] = new QLineEdit(QString::fromStdString(*row.aDrives[f]), FpRowHost);
      w.aFields[f]->setObjectName(QStringLiteral("edDrive%1").arg(f));
      w.aFields[f]->setEnabled(false);
      // Mount points are long: show where they begin, the whole path as a tip.
      w.aFields[f]->setCursorPosition(0);
      w.aFields[f]->setToolTip(w.aFields[f]->text());
      w.aFields[f]->setMinimumWidth(w.aFields[f]->fontMetrics().horizontalAdvance(QStringLiteral("/media/user/VOLUME")));
      if (row.aDrives[f]->empty()) w.aFields[f]->setPlaceholderText(QStringLiteral("-"));
      // Folder f takes columns 1 + 2f and 2 + 2f, so the third one (f = 2) lands in 5 and 6.
      FpRowGrid->addWidget(w.aLabels[f], line, 1 + int(f) * 2, Qt::AlignRight);
      FpRowGrid->addWidget(w.aFields[f], line, 2 + int(f) * 2);
      // textEdited reports typing but not setText(), so filling a field from code does not count
      // as an unsaved change.
      connect(w.aFields[f], &QLineEdit::textEdited, this, [this] {
        FbSaved = false;
        update();
      });
    }
    connect(w.pBox, &QCheckBox::toggled, this, [this] {
      FbSaved = false;
      update();
    });
    FaRows.push_back(std::move(w));
    ++line;
  }
  FpPages->setCurrentIndex(0);
  FbSaved = true;
  retranslate();
}

// Hides QWidget::update(), which is not virtual: a call inside this class recomputes the widget
// states here and does not ask for a repaint.
void TfrmDriveLetterChange::update() {
  const TDriveWindowTexts& t = driveWindowTexts();
  bool anyTicked = false, allValid = true;
  for (TRowWidgets& r : FaRows) {
    const bool ticked = r.pBox->isChecked();
    anyTicked |= ticked;
    for (size_t f = 0; f < 3; ++f) {
      QLineEdit* e = r.aFields[f];
      if (!e) continue;
      // A folder on no drive of its own is never moved.
      e->setEnabled(ticked && !r.aRow.aDrives[f]->empty());
      // Fields of unticked rows are coloured as well, but a bad path there does not block the Next
      // button; in a ticked row it does.
      const bool valid = isAcceptableDriveRoot(e->text().toStdString());
      e->setStyleSheet(valid ? QString() : QStringLiteral("color: #c00000;"));
      e->setToolTip(valid ? QString() : qtx(t.sBadRoot));
      if (ticked && !valid) allValid = false;
    }
  }
  // The stack counts from 0 and the step text from 1: index 1 is step 2, where Next becomes Save.
  const int pageNo = FpPages->currentIndex() + 1;
  FgbStep->setTitle(QString::fromStdString(driveLetterStepText(pageNo, 2)));
  FbtnBack->setEnabled(pageNo > 1);
  FbtnNext->setText(qtx(pageNo == 2 ? generalStrings().sSave : generalStrings().sNext));
  FbtnNext->setEnabled(!FaRows.empty() && anyTicked && allValid);
}

void TfrmDriveLetterChange::onBack() {
  FbSaved = false;
  FpPages->setCurrentIndex(0);
  update();
}

void TfrmDriveLetterChange::onNext() {
  FbSaved = false;
  if (FpPages->currentIndex() == 1) {
    save();
    return;
  }
  // The second step lists what will change.
  QStringList lines;
  const TDriveWindowTexts& t = driveWindowTexts();
  const TText* shorts[] = {&t.sSourceShort, &t.sDestShort, &t.sBackupShort};
  for (const TRowWidgets& r : FaRows) {
    if (!r.pBox->isChecked()) continue;
    for (size_t f = 0; f < 3; ++f) {
      if (!r.aFields[f] || r.aRow.aDrives[f]->empty()) continue;
      const QString typed = r.aFields[f]->text().trimmed();
      // A blank or unchanged field is left out of the list. If this holds for each ticked row, the
      // second page still opens, with an empty summary.
      if (typed.isEmpty() || typed == QString::fromStdString(*r.aRow.aDrives[f])) continue;
      // The four values go in with a single arg() call, so a "%1" inside a name or path is not
      // taken for a place marker.
      lines << QStringLiteral("%1 (%2) %3 \u2192 %4")
                   .arg(toDisplay(r.aRow.sProfile), qtx(*shorts[f]), QString::fromStdString(*r.aRow.aDrives[f]), typed);
    }
  }
  FlblSummary->setText(lines.join(QLatin1Char('\n')));
  FpPages->setCurrentIndex(1);
  update();
}

// Makes one edit per ticked row, with old and new drives under the same folder index. A folder
// without a field keeps the default value in aNewDrives.
void TfrmDriveLetterChange::save() {
  std::vector<TDriveLetterEdit> edits;
  for (const TRowWidgets& r : FaRows) {
    if (!r.pBox->isChecked()) continue;
    TDriveLetterEdit e;
    e.sProfile = r.aRow.sProfile;
    e.aOldDrives = r.aRow.aDrives;
    for (size_t f = 0; f < 3; ++f)
      if (r.aFields[f]) e.aNewDrives[f] = r.aFields[f]->text().toStdString();
    edits.push_back(std::move(e));
  }
  const TMountRewriteResult result = saveDriveLetters(edits);
  // On failure the dialog stays on the summary page with FbSaved still false, so the user can try
  // again, go back, or cancel by way of the close question.
  if (!result.bOk) {
    uiObserver().ask(editorNotice(tx(driveWindowTexts().sSaveFailed) + "\r\n" + result.sError, mkError));
    return;
  }
  FbSaved = true;
  // The callback is optional and runs while the dialog is still open, after the store has been
  // written.
  if (aSaved) aSaved();
  QDialog::accept();
}

// Cancel, Escape and the window's close button all end up here. Returning without the base call
// keeps the dialog open; with FbSaved true the question is not asked.
void TfrmDriveLetterChange::reject() {
  if (!FbSaved && uiObserver().ask(driveLetterCloseQuestion()) != mbYes) return;
  QDialog::reject();
}

}  // namespace vorsa
