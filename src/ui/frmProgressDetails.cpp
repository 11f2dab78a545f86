/*
 * Shows a run's progress in its own window, with a short and a detailed view. showForRun() resets
 * the form and opens it, update() then brings in new figures, setPhaseText() swaps the
 * current-work line for a phase message, and runFinished() closes the window. FbCurrentRunFinished
 * decides whether a close is carried out or turned into a stop request. FlblElapsedCaption serves
 * both views: it is the caption of the elapsed time in the detailed view and carries FsRemaining
 * in the short one, so update() and setPhaseText() look at FbDetailedInfo before writing to it.
 */
#include "ui/frmProgressDetails.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "run/_functions_pause.h"
#include "copy/uProgressDisplay.h"
#include "profiles/uGlobalSettings.h"
#include "platform/_functions_files.h"
#include "run/_functions_paths.h"
#include "run/_functions_run_profile.h"
#include "run/uRunTypes.h"
#include "shell/_functions_main_form.h"
#include "shell/uMainFormTexts.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"
#include "ui/uUiSupport.h"

namespace vorsa {

namespace {
// Fixed window heights in pixels for the short and the detailed view; setDetailedView() switches
// between them, so a new row in the details needs a larger second value.
constexpr int kShortHeight = 220;
constexpr int kLongHeight = 315;

// The label shows HTML and its links work by mouse and keyboard. Text that is not meant as markup
// must therefore be escaped before it is set here, as showFolders() and setPhaseText() do.
QLabel* richLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::RichText);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(l, &QLabel::linkActivated, l, [](const QString& link) {
    // Only an existing folder is handed to the desktop, never a file.
    const std::string folder = existingFolderToOpen(QUrl(link).toLocalFile().toStdString());
    // An empty result means there is no folder to open, and the click then does nothing.
    if (!folder.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(folder.c_str())));
  });
  return l;
}

// "Von:" without its colon, "Nach:" without its colon in small letters.
QString captionWord(const TText& t, bool bLower) {
  // Colons and spaces are cut from the end one at a time in whichever order they come, so "Von: "
  // loses the space, then the colon, and gives "Von". An empty text ends the loop at once.
  QString s = qtx(t);
  while (!s.isEmpty() && (s.endsWith(QLatin1Char(':')) || s.endsWith(QLatin1Char(' ')))) s.chop(1);
  return bLower ? s.toLower() : s;
}
}  // namespace

// Builds the widgets from top to bottom and ends with resetForm(), which writes to nearly all of
// them and so can only run once they exist.
TfrmProgressDetails::TfrmProgressDetails(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmProgressDetails"));
  setWindowIcon(programIcon(false));
  auto* layout = new QVBoxLayout(this);
  FlblTitle = new QLabel(this);
  FlblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont f = FlblTitle->font();
  f.setPointSizeF(f.pointSizeF() + 2);
  f.setBold(true);
  FlblTitle->setFont(f);
  layout->addWidget(FlblTitle);

  auto* current = new QHBoxLayout;
  FlblCurrentCaption = new QLabel(this);
  FlblCurrent = richLabel(this);
  FlblCurrent->setObjectName(QStringLiteral("lblCurrent"));
  current->addWidget(FlblCurrentCaption);
  current->addWidget(FlblCurrent, 1);
  layout->addLayout(current);

  FpDetails = new QWidget(this);
  FpForm = new QFormLayout(FpDetails);
  FpForm->setContentsMargins(0, 0, 0, 0);
  FlblFrom = richLabel(FpDetails);
  FlblTo = richLabel(FpDetails);
  FlblTimeLeft = new QLabel(FpDetails);
  FlblTimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
  FlblSpeed = new QLabel(FpDetails);
  FlblSpeed->setObjectName(QStringLiteral("lblSpeed"));
  FlblItemsLeft = new QLabel(FpDetails);
  // The caption labels start empty. retranslate() fills them by row number, so the order here must
  // stay the same as in its captions array.
  for (QLabel* v : {FlblFrom, FlblTo, FlblTimeLeft, FlblSpeed, FlblItemsLeft}) FpForm->addRow(new QLabel(FpDetails), v);
  layout->addWidget(FpDetails);

  auto* elapsed = new QHBoxLayout;
  FlblElapsedCaption = new QLabel(this);
  FlblElapsedCaption->setObjectName(QStringLiteral("lblElapsedCaption"));
  FlblElapsed = new QLabel(this);
  elapsed->addWidget(FlblElapsedCaption);
  elapsed->addWidget(FlblElapsed, 1);
  layout->addLayout(elapsed);

  FpBar = new QProgressBar(this);
  FpBar->setObjectName(QStringLiteral("pbDetails"));
  FpBar->setRange(0, 100);
  layout->addWidget(FpBar);
  layout->addStretch(1);

  auto* bottom = new QHBoxLayout;
  auto makeButton = [this](const char* icon, const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(themedIcon(icon));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    return b;
  };
  FbtnDetails = makeButton("go-next", "btnDetails");
  FbtnPause = makeButton("media-playback-pause", "btnPause");
  FbtnStop = makeButton("process-stop", "btnStop");
  FlblProfile = new QLabel(this);
  FlblProfile->setObjectName(QStringLiteral("lblProfile"));
  bottom->addWidget(FbtnDetails);
  bottom->addWidget(FlblProfile, 1);
  bottom->addWidget(FbtnPause);
  bottom->addWidget(FbtnStop);
  layout->addLayout(bottom);

  connect(FbtnDetails, &QToolButton::clicked, this, [this] {
    // Once the bar stands at 100 the view can no longer be switched with this button.
    if (FpBar->value() < 100) setDetailedView(!FbDetailedInfo);
  });
  // The button shows the paused state only if togglePause() returned true and the run really is
  // paused afterwards.
  connect(FbtnPause, &QToolButton::clicked, this, [this] { updatePauseButton(togglePause() && isRunPaused()); });
  connect(FbtnStop, &QToolButton::clicked, this, [] { stopRun(false); });
  resetForm();
}

void TfrmProgressDetails::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

// Sets the texts that depend on the language only, not on the figures of a run. It is also called
// by resetForm() and setDetailedView(), because the details button's hint depends on the current
// view.
void TfrmProgressDetails::retranslate() {
  const TDetailedProgressStrings& d = detailedProgressStrings();
  const TProgressTexts& p = progressTexts();
  FlblCurrentCaption->setText(qtx(d.sCurrentItem));
  // One entry for each form row, in the order the constructor added them: from, to, time left,
  // speed, items left. A row added there needs an entry here and a higher loop limit.
  const TText* captions[] = {&d.sFrom, &d.sTo, &d.sTimeLeft, &d.sSpeed, &d.sItemsLeft};
  for (int i = 0; i < 5; ++i)
    if (auto* l = qobject_cast<QLabel*>(FpForm->itemAt(i, QFormLayout::LabelRole)->widget())) l->setText(qtx(*captions[i]));
  FbtnDetails->setToolTip(qtx(FbDetailedInfo ? p.sLessInfo : p.sMoreInfo));
  FbtnDetails->setAccessibleName(FbtnDetails->toolTip());
  FbtnStop->setToolTip(qtx(p.sCancel));
  FbtnStop->setAccessibleName(qtx(p.sCancel));
  updatePauseButton(isRunPaused());
}

// The icon and hint name what a click will do, not the present state: a paused run shows the start
// symbol and the resume text.
void TfrmProgressDetails::updatePauseButton(bool bPaused) {
  const TProgressTexts& p = progressTexts();
  FbtnPause->setIcon(themedIcon(bPaused ? "media-playback-start" : "media-playback-pause"));
  FbtnPause->setToolTip(bPaused ? qtx(mainFormTexts().sResume) : qtx(p.sPause));
  FbtnPause->setAccessibleName(FbtnPause->toolTip());
}

// Brings the form back to its idle state so that nothing of an earlier run remains. FsRemaining is
// cleared before setDetailedView(false), which would otherwise put the old remaining time back
// into the caption.
void TfrmProgressDetails::resetForm() {
  const QString calculating = qtx(progressTexts().sCalculating);
  for (QWidget* b : {static_cast<QWidget*>(FbtnDetails), static_cast<QWidget*>(FbtnPause), static_cast<QWidget*>(FbtnStop)})
    b->setEnabled(true);
  for (QLabel* v : {FlblTimeLeft, FlblSpeed, FlblItemsLeft, FlblElapsed}) v->setText(calculating);
  FlblFrom->clear();
  FlblTo->clear();
  FlblCurrent->setText(calculating);
  FlblElapsedCaption->setText(qtx(detailedProgressStrings().sElapsed));
  // With no run active the window may really close; showForRun() sets this to false after the
  // reset.
  FbCurrentRunFinished = true;
  FbPlacementSet = false;
  FbDetailedInfo = false;
  // No real elapsed time is -1, so the first update() gets past its once-a-second check even at 0
  // seconds.
  FiLastElapsed = -1;
  FsRemaining.clear();
  FpBar->setRange(0, 100);
  FpBar->setValue(0);
  FpBar->setFormat(QStringLiteral("%p%"));
  retranslate();
  setDetailedView(false);
}

void TfrmProgressDetails::setDetailedView(bool bDetailed) {
  FbDetailedInfo = bDetailed;
  FpDetails->setVisible(bDetailed);
  FlblElapsed->setVisible(bDetailed);
  FbtnDetails->setIcon(themedIcon(bDetailed ? "go-previous" : "go-next"));
  // Returning to the short view restores the last remaining text at once instead of waiting for
  // the next update(). If there is none yet, the caption stays as it is.
  if (bDetailed) FlblElapsedCaption->setText(qtx(detailedProgressStrings().sElapsed));
  else if (!FsRemaining.empty()) FlblElapsedCaption->setText(QString::fromUtf8(FsRemaining));
  setFixedHeight(bDetailed ? kLongHeight : kShortHeight);
  retranslate();
}

// Must run before the first update() of a run: the bar only moves upwards there, and the reset
// here is what takes it back to 0.
void TfrmProgressDetails::showForRun(const TProgressInfo& info) {
  resetForm();
  FbCurrentRunFinished = false;
  // Deletions count as items too: 40 to copy and 5 to delete are announced as 45.
  const int64_t items = info.iItemsTotal + info.iItemsToDelete;
  const QString title = QString::fromUtf8(progressTitle(info.iCopyMode, items, info.iBytesTotal));
  FlblTitle->setText(title);
  setWindowTitle(title);
  // Until a remaining time is known, the short view shows what was found, and switching the views
  // brings this text back.
  FsRemaining = progressFoundText(items, info.iBytesTotal);
  FlblElapsedCaption->setText(QString::fromUtf8(FsRemaining));
  FlblProfile->setText(toDisplay(progressProfileLine(info.sProfile)));
  showFolders(info);
  // resetForm() clears this flag, so the stored placement is applied again for each run. Only the
  // width is taken from it, with 465 if none is stored; the height belongs to the view.
  if (!FbPlacementSet) {
    FbPlacementSet = true;
    const TWindowPlacement p = globalSettings().aDetailsForm;
    resize(p.iWidth > 0 ? p.iWidth : 465, kShortHeight);
    if (p.bHasPosition) move(p.iPosX, p.iPosY);
  }
  show();
}

// Source and destination are set as links. For an archive run the destination link leads to the
// folder holding the archive, and the current-work line names the archive file instead of both
// folders.
void TfrmProgressDetails::showFolders(const TProgressInfo& info) {
  const QString src = QString::fromStdString(folderLink(info.sSourceDir));
  const bool archive = isArchiveMode(info.iCopyMode) && !info.sArchivePath.empty();
  const QString dst = archive ? QString::fromStdString(folderLink(parentPath(info.sArchivePath)))
                              : QString::fromStdString(folderLink(info.sDestinationDir));
  const TDetailedProgressStrings& d = detailedProgressStrings();
  FlblFrom->setText(src);
  FlblTo->setText(dst);
  if (archive)
    FlblCurrent->setText(qtx(progressTexts().sCompressing) + QStringLiteral(": ") +
                         QString::fromUtf8(escapeForLog(lastPathComponent(info.sArchivePath))).toHtmlEscaped());
  else
    FlblCurrent->setText(captionWord(d.sFrom, false) + QLatin1Char(' ') + src + QLatin1Char(' ') +
                         captionWord(d.sTo, true) + QLatin1Char(' ') + dst);
}

// The bar and the pause button follow every call, while the texts below change only when the
// elapsed seconds do. Several calls within one second therefore cost little and do not make the
// figures flicker.
void TfrmProgressDetails::update(const TProgressInfo& info) {
  // The bar never moves back during a run, even if the total grows and the percentage falls.
  if (info.iPercent > FpBar->value()) FpBar->setValue(info.iPercent);
  updatePauseButton(info.bPaused);
  if (info.iElapsedSeconds == FiLastElapsed) return;
  FiLastElapsed = info.iElapsedSeconds;
  const int64_t bytesLeft = info.iBytesTotal - info.iBytesDone;
  const QString calculating = qtx(progressTexts().sCalculating);
  if (info.iBytesPerSecond > 0 && bytesLeft > 0) {
    // The bar's value is passed rather than info.iPercent, so the text rests on the same
    // percentage the user sees; the bar must be set before this.
    const std::string left = progressTimeLeftText(info.iSecondsLeft, FpBar->value());
    FlblTimeLeft->setText(QString::fromUtf8(left));
    FlblSpeed->setText(QString::fromUtf8(progressSpeedText(info.iBytesPerSecond, info.iThreads)));
    const bool few = info.iSecondsLeft <= 10;
    // The short view changes its line only every five seconds, so it can be read.
    if (few || info.iSecondsLeft % 5 == 0) {
      FsRemaining = few ? left : left + " " + tx(detailedProgressStrings().sRemaining);
      setWindowTitle(QString::fromUtf8(FsRemaining));
      if (!FbDetailedInfo) FlblElapsedCaption->setText(QString::fromUtf8(FsRemaining));
    }
  } else if (FlblSpeed->text() != calculating && bytesLeft > 0) {
    FlblTimeLeft->setText(calculating);
    FlblSpeed->setText(calculating);
  }
  // If more bytes were done than were planned, the difference is negative and the last text is
  // kept.
  if (bytesLeft >= 0)
    FlblItemsLeft->setText(QString::fromUtf8(
        progressItemsLeftText(info.iItemsTotal + info.iItemsToDelete - info.iItemsDone, bytesLeft)));
  FlblElapsed->setText(info.iElapsedSeconds < 1 ? calculating : QString::fromUtf8(formatDuration(info.iElapsedSeconds, true)));
}

// The label reads HTML and gets the escaped text, while the window title and the caption take it
// as it is.
void TfrmProgressDetails::setPhaseText(const std::string& sText) {
  const QString text = QString::fromUtf8(sText);
  FlblCurrent->setText(text.toHtmlEscaped());
  setWindowTitle(text);
  if (!FbDetailedInfo) FlblElapsedCaption->setText(text);
}

// The flag must be set before close(), or closeEvent() would take this for a close during the run
// and ask for a stop. The stop button is enabled again for the next run.
void TfrmProgressDetails::runFinished() {
  FbtnStop->setEnabled(true);
  FbCurrentRunFinished = true;
  close();
}

void TfrmProgressDetails::closeEvent(QCloseEvent* event) {
  if (!FbCurrentRunFinished) {
    // Closing during a run is a request to stop it; the window stays until the run ends.
    event->ignore();
    // A disabled stop button means no request is sent from here. Going through click() keeps one
    // path for both ways of stopping.
    if (FbtnStop->isEnabled()) FbtnStop->click();
    return;
  }
  // Size and position are saved only when the window really closes; showForRun() reads them back
  // for the next run.
  storeDetailsFormPlacement(width(), x(), y());
  event->accept();
}

}  // namespace vorsa
