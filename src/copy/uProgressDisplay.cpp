/*
 * Turns the shared run counters into the figures and texts of a progress display. While the
 * feeder's timer runs, each tick copies the counters into a snapshot, works out the display choice
 * and thread count, and passes them to the tracker's step(). The tracker keeps the state between
 * ticks: the bar position, the clock marks and the chosen kind. It answers with something to show
 * or with nothing, and only an answer reaches uiObserver(). The text functions keep no state and
 * format the values they are given, so they can be called in any order.
 */
#include "copy/uProgressDisplay.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "run/_functions_pause.h"
#include "copy/threadCopyProcess.h"
#include "run/_functions_paths.h"
#include "run/_functions_run_profile.h"
#include "run/uRunTypes.h"
#include "text/_functions_format.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// Each entry holds German, English and French in that order. The number of "%s" in a text must
// match the values its function passes to substitute(): three for a title, two for a found text,
// one for the speed. Designated initialisers must follow the order of the fields in
// TProgressTexts.
constexpr TProgressTexts kTexts{
    .sVerbProcess{"Verarbeiten", "Processing", "Traitement"},
    .sVerbMove{"Verschieben", "Moving", "Déplacement"},
    .sVerbCompress{"Komprimieren", "Compressing", "Compression"},
    .sVerbSynchronise{"Synchronisieren", "Synchronising", "Synchronisation"},
    .sTitleOne{"%s von %s Element (%s)", "%s of %s item (%s)", "%s de %s élément (%s)"},
    .sTitleMany{"%s von %s Elementen (%s)", "%s of %s items (%s)", "%s de %s éléments (%s)"},
    .sFoundOne{"%s Element (%s) wurde gefunden ...", "%s item (%s) was found ...", "%s élément (%s) a été trouvé ..."},
    .sFoundMany{"%s Elemente (%s) wurden gefunden ...", "%s items (%s) were found ...",
                "%s éléments (%s) ont été trouvés ..."},
    .sProfileName{"Profilname", "Profile name", "Nom du profil"},
    .sCalculating{"Wird berechnet ...", "Calculating ...", "Calcul en cours ..."},
    .sMoreInfo{"Zeige mehr Informationen", "Show more information", "Afficher plus d'informations"},
    .sLessInfo{"Zeige weniger Informationen", "Show less information", "Afficher moins d'informations"},
    .sPause{"Pausieren", "Pause", "Pause"},
    .sCancel{"Abbrechen", "Cancel", "Annuler"},
    .sCancelAll{"Alle abbrechen", "Cancel all", "Tout annuler"},
    .sApproximately{"Ungefähr", "Approximately", "Environ"},
    .sPerSecond{"%s / Sekunde", "%s / second", "%s / seconde"},
    .sThread{"Thread", "thread", "thread"},
    .sThreads{"Threads", "threads", "threads"},
    .sCompressing{"Komprimiere", "Compressing", "Compression de"},
    .sArchiveCreating{"Archiv wird erstellt", "Creating archive", "Création de l'archive"},
    .sArchiveMoving{"Archiv wird verschoben", "Moving archive", "Déplacement de l'archive"},
    .sArchiveSplitting{"Archiv wird geteilt", "Splitting archive", "Découpage de l'archive"},
    .sHoldOnTop{"Fenster fixieren", "Hold window on top", "Garder la fenêtre au premier plan"},
    .sReleaseOnTop{"Fixierung lösen", "Release on top", "Ne plus garder au premier plan"},
    .sShowProgram{"%s anzeigen", "Show %s", "Afficher %s"},
};

// Two passes: escapeForLog() first, then Qt turns the markup characters into entities. The result
// may go straight into rich text.
QString htmlEscaped(const std::string& s) { return QString::fromUtf8(escapeForLog(s)).toHtmlEscaped(); }
}  // namespace

const TProgressTexts& progressTexts() { return kTexts; }

// The order of the tests is the rule: the off switch beats everything, then the run's own place,
// then the set kind.
TProgressKind chooseProgressDisplay(const TProgressChoice& c) {
  if (!c.bShowProgress) return pkNone;
  // The places 0 to 2 lie one below the enum values, so place 1 becomes pkDetails (2). This return
  // comes before the tests for silent mode and for work to do, so neither can change a place given
  // by the run.
  if (c.iRunPlace >= 0 && c.iRunPlace <= 2) return TProgressKind(c.iRunPlace + 1);
  const bool mainKind = c.aType == ptProgressOnlyOnMainForm;
  const bool detailsKind = c.aType == ptProgressWithDetails && !c.bSilentMode;
  const bool trayKind = c.aType == ptProgressInSystemTray && !c.bSilentMode;
  if (mainKind) return pkMainForm;
  if (trayKind) return pkTray;
  // 104857599 is 100 MiB less one byte, so exactly 100 MiB already counts. A single item to
  // process or delete is enough whatever its size.
  if (detailsKind)
    return c.iBytesToProcess > 104857599 || c.iItemsToProcess >= 1 || c.iItemsToDelete >= 1 ? pkDetails : pkMainForm;
  return pkMainForm;
}

// Rounds to the nearest whole number, so 100 can appear before the end: 997 of 1000 gives 99.7 +
// 0.5, cut to 100. The cap holds the bar at 100 when more bytes are done than were planned.
// Dividing as double also avoids an overflow that multiplying large byte counts by 100 first could
// cause.
int progressPercent(int64_t iDone, int64_t iTotal) {
  if (iDone <= 0 || iTotal <= 0) return 0;
  return std::min(int(std::trunc(double(iDone) / double(iTotal) * 100.0 + 0.5)), 100);
}

std::string progressVerb(int iCopyMode) {
  switch (iCopyMode) {
    case _Move: case _ExactMove: return tx(kTexts.sVerbMove);
    case _Compress: case _ExactCompress: return tx(kTexts.sVerbCompress);
    case _Synchronise: return tx(kTexts.sVerbSynchronise);
    default: return tx(kTexts.sVerbProcess);
  }
}

// Only a count of exactly 1 takes the singular text; 0 uses the plural.
std::string progressTitle(int iCopyMode, int64_t iItems, int64_t iBytes) {
  return substitute(tx(iItems == 1 ? kTexts.sTitleOne : kTexts.sTitleMany),
                    {progressVerb(iCopyMode), formatCount(iItems), formatSize(iBytes, 2, false)});
}

std::string progressFoundText(int64_t iItems, int64_t iBytes) {
  return substitute(tx(iItems == 1 ? kTexts.sFoundOne : kTexts.sFoundMany),
                    {formatCount(iItems), formatSize(iBytes, 2, false)});
}

// The limit covers the whole line with its translated label, so the room for the name depends on
// the language. "Profilname: " takes 12 characters: a name of 35 still fits whole at 47, while one
// of 36 reaches 48 and keeps its first 34 characters before the dots.
std::string progressProfileLine(const std::string& sProfile) {
  const std::string line = tx(kTexts.sProfileName) + ": " + sProfile;
  return charCount(line) >= 48 ? leftChars(line, 46) + " ..." : line;
}

std::string progressSpeedText(int64_t iBytesPerSecond, int iThreads) {
  const int decimals = iBytesPerSecond >= 10485760 ? 0 : 2;
  const std::string threads = std::to_string(iThreads) + " " + tx(iThreads == 1 ? kTexts.sThread : kTexts.sThreads);
  return substitute(tx(kTexts.sPerSecond), {formatSize(iBytesPerSecond, decimals, false)}) + " (" + threads + ")";
}

// Exactly 10 seconds already gives the short text, and so does the tracker's -1 for an unknown
// time. A caller that wants to show the unknown case differently has to test for it before the
// call.
std::string progressTimeLeftText(int64_t iSecondsLeft, int iPercent) {
  if (iSecondsLeft > 10 && iPercent < 100)
    return tx(kTexts.sApproximately) + " " + formatDuration(iSecondsLeft, false);
  return tx(detailedProgressStrings().sFewSecondsLeft);
}

std::string progressItemsLeftText(int64_t iItemsLeft, int64_t iBytesLeft) {
  const int decimals = iBytesLeft >= 10737418240LL ? 1 : 2;
  return formatCount(std::max<int64_t>(iItemsLeft, 1)) + " (" + formatSize(iBytesLeft, decimals, false) + ")";
}

std::string progressTrayHint(const std::string& sProfile, int iPercent) {
  return substitute(tx(generalStrings().sRunning), {sProfile}) + ": " + std::to_string(iPercent) + "%";
}

// Cuts at slashes, not at a length. For "/a/b/c/d/e" with 2 and 2 the second slash is at 2 and the
// second last at 6, which leaves "/a" and "/d/e" and gives "/a/.../d/e".
std::string shortenPath(const std::string& sPath, int iLead, int iTrail) {
  std::vector<size_t> seps;
  for (size_t i = 0; i < sPath.size(); ++i)
    if (sPath[i] == '/') seps.push_back(i);
  // These tests also protect the two index calculations below: with both counts at least 1 and
  // their sum within the number of slashes, each index lies inside the list and head comes before
  // tail.
  if (seps.size() <= 3 || int(seps.size()) < iLead + iTrail || iLead < 1 || iTrail < 1) return sPath;
  const size_t head = seps[size_t(iLead - 1)];
  const size_t tail = seps[seps.size() - size_t(iTrail)];
  if (tail <= head) return sPath;
  return sPath.substr(0, head) + "/..." + sPath.substr(tail);
}

std::string folderLink(const std::string& sFolder) {
  // Trailing slashes are dropped so that the last component is a name and not empty. The size test
  // keeps "/" itself.
  std::string folder = sFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const QString href = QUrl::fromLocalFile(QString::fromLocal8Bit(folder.c_str())).toString(QUrl::FullyEncoded);
  const bool root = folder == "/";
  const std::string label = root ? folder : lastPathComponent(folder);
  // Both values go into one arg() call on purpose. Percent-encoding leaves sequences such as "%20"
  // in the link, and a second, chained arg() would take their "%2" or "%20" for a placeholder. The
  // encoded link is still HTML-escaped because a URL may contain "&".
  QString html = QStringLiteral("<b><a href=\"%1\">%2</a></b>").arg(href.toHtmlEscaped(), htmlEscaped(label));
  if (!root) html += QStringLiteral(" (%1)").arg(htmlEscaped(shortenPath(folder, 2, 2)));
  return html.toStdString();
}

// Each counter is loaded by itself while the run goes on, so the figures can lie a moment apart.
// Code that uses a snapshot should not expect them to add up exactly.
TProgressSnapshot takeProgressSnapshot() {
  TProgressSnapshot s;
  TAppState& app = appState();
  const TRunCounters& rc = app.runCounters;
  s.bRunInProgress = isRunInProgress();
  s.bCancelled = app.bCancelPending.load() || app.bCancelAll.load();
  s.bPaused = app.bPaused.load();
  s.iBytesToProcess = rc.iBytesToProcess.load();
  s.iBytesDone = rc.iBytesProcessed.load();
  s.iItemsToProcess = rc.iItemsToProcess.load();
  s.iItemsToDelete = rc.iItemsToDelete.load();
  s.iItemsDone = rc.iItemsDone.load();
  s.iCopyMode = rc.iCopyMode.load();
  {
    // The profile name and the folder texts have different locks. The inner block releases this
    // one before the next is taken, so the two are never held together here and no lock order
    // arises.
    std::lock_guard<std::mutex> g(app.aTextLock);
    s.sProfile = app.sRunningProfile;
  }
  std::lock_guard<std::mutex> g(rc.aTextLock);
  s.sSourceDir = rc.sSourceDir;
  s.sDestinationDir = rc.sDestinationDir;
  s.sArchivePath = rc.sArchivePath;
  return s;
}

// ---- TProgressTracker ----------------------------------------------------------

TProgressInfo TProgressTracker::base(const TProgressSnapshot& snap) const {
  // Counts and texts come from the snapshot; percent, speed and times come from the tracker's last
  // calculation and may be older. The caller sets aPhase, and iThreads where it applies.
  TProgressInfo p;
  p.iKind = FaKind;
  p.sProfile = snap.sProfile;
  p.iCopyMode = snap.iCopyMode;
  p.iPercent = FiShownPercent;
  p.iItemsDone = snap.iItemsDone;
  p.iItemsTotal = snap.iItemsToProcess;
  p.iItemsToDelete = snap.iItemsToDelete;
  p.iBytesDone = snap.iBytesDone;
  p.iBytesTotal = snap.iBytesToProcess;
  p.iBytesPerSecond = FiSpeed;
  p.iSecondsLeft = FiSecondsLeft;
  p.iElapsedSeconds = FiElapsed;
  p.bPaused = snap.bPaused;
  p.sSourceDir = snap.sSourceDir;
  p.sDestinationDir = snap.sDestinationDir;
  p.sArchivePath = snap.sArchivePath;
  return p;
}

// Goes through idle, start, updates and end, one result at most per call. An empty result means
// that nothing visible changed. iNowMs must come from one steadily rising clock, since it is
// compared with the times stored by earlier calls.
std::optional<TProgressInfo> TProgressTracker::step(int64_t iNowMs, const TProgressSnapshot& snap,
                                                    const TProgressChoice& choice, int iThreads) {
  if (!FbActive) {
    // A run shows its progress once its plan is known.
    const bool planned = snap.iItemsToProcess + snap.iItemsToDelete > 0 || snap.iBytesToProcess > 0;
    // A run that is cancelled or ends before this point never becomes active, so it produces
    // neither a start nor an end.
    if (!snap.bRunInProgress || !planned || snap.bCancelled) return std::nullopt;
    *this = TProgressTracker();
    // Must follow the reset above, which would clear it again. Without that reset the bar, which
    // only rises, would keep the percentage of the run before.
    FbActive = true;
    TProgressChoice c = choice;
    c.iBytesToProcess = snap.iBytesToProcess;
    c.iItemsToProcess = snap.iItemsToProcess;
    c.iItemsToDelete = snap.iItemsToDelete;
    // Chosen once and kept until the run ends, even if the settings change meanwhile. With pkNone
    // the tracker still becomes active and reports, and the receiver sees the kind in iKind.
    FaKind = chooseProgressDisplay(c);
    FiStartMs = FiLastSecondMs = iNowMs;
    FiLastBarMs = iNowMs - 500;  // the first figures show at once
    TProgressInfo p = base(snap);
    p.aPhase = ppStart;
    p.iThreads = iThreads;
    return p;
  }
  if (!snap.bRunInProgress) {
    // The last figures are taken without the 500 ms wait. A run that stopped early ends with the
    // percentage it reached, not with 100.
    FiShownPercent = std::max(FiShownPercent, progressPercent(snap.iBytesDone, snap.iBytesToProcess));
    // Built before FaKind is cleared below, so the end message still names the display it belongs
    // to.
    TProgressInfo p = base(snap);
    p.aPhase = ppEnd;
    FbActive = false;
    FaKind = pkNone;
    return p;
  }
  bool changed = false;
  // The bar: forwards only, at most every 500 ms.
  if (iNowMs - FiLastBarMs >= 500 || snap.iBytesDone >= snap.iBytesToProcess) {
    // Reached without waiting as soon as all planned bytes are done, so a full bar shows at once.
    // In a run without bytes, such as one that only deletes, this holds on every call, but the
    // percentage stays 0 and nothing is reported.
    const int percent = progressPercent(snap.iBytesDone, snap.iBytesToProcess);
    if (percent > FiShownPercent) {
      FiShownPercent = percent;
      changed = true;
    }
    // Set even if the percentage did not rise, so the next look is again 500 ms away.
    FiLastBarMs = iNowMs;
  }
  // Speed and time left once a second of work; a pause stops the clock.
  if (snap.bPaused) {
    // Moving the mark along keeps paused time out of FiElapsed. The started fraction of a second
    // before the pause is dropped with it.
    FiLastSecondMs = iNowMs;
  } else if (iNowMs - FiLastSecondMs >= 1000) {
    // Adds whole seconds and leaves the rest for later: after 2350 ms, 2 seconds are counted and
    // the mark moves by 2000, so 350 ms carry over. This line must run before the mark moves, as
    // both use the same difference.
    FiElapsed += (iNowMs - FiLastSecondMs) / 1000;
    FiLastSecondMs += ((iNowMs - FiLastSecondMs) / 1000) * 1000;
    const bool archive = isArchiveMode(snap.iCopyMode);
    // The average over all unpaused time, not the momentary speed, in whole bytes per second. With
    // 900 of 1500 bytes done after 3 seconds it is 300, and the 600 bytes left give 2 seconds.
    FiSpeed = (snap.iBytesDone > 0 || archive) && FiElapsed > 0 ? snap.iBytesDone / FiElapsed : 0;
    const int64_t left = snap.iBytesToProcess - snap.iBytesDone;
    // 0 means that nothing is left, -1 that bytes are left but no speed is known yet.
    FiSecondsLeft = FiSpeed > 0 && left > 0 ? left / FiSpeed : (left <= 0 ? 0 : -1);
    changed = true;
  }
  // A change of the pause state is reported on the next call, without waiting for the bar or the
  // second.
  if (snap.bPaused != FbPausedShown) {
    FbPausedShown = snap.bPaused;
    changed = true;
  }
  if (!changed) return std::nullopt;
  TProgressInfo p = base(snap);
  p.aPhase = ppUpdate;
  p.iThreads = iThreads;
  return p;
}

// ---- TProgressFeeder -----------------------------------------------------------

TProgressFeeder::TProgressFeeder(QObject* parent) : QObject(parent), FpTimer(new QTimer(this)) {
  // Shorter than the tracker's steps of 500 and 1000 ms, so those are met to within about one
  // tick. The timer is a child of this object and is destroyed with it.
  FpTimer->setInterval(100);
  connect(FpTimer, &QTimer::timeout, this, &TProgressFeeder::onTick);
}

TProgressFeeder::~TProgressFeeder() = default;

void TProgressFeeder::start() {
  // The clock must run before the first tick reads it. Starting it again during a run would set
  // the time back behind the marks the tracker has stored.
  FaClock.start();
  FpTimer->start();
}

// Sends no end message and leaves the tracker as it is; a display that is active at this moment
// stays active in FaTracker.
void TProgressFeeder::stop() { FpTimer->stop(); }

void TProgressFeeder::onTick() {
  const TProgressSnapshot snap = takeProgressSnapshot();
  // Both conditions are needed: after a run ends the tracker is still active for one more tick,
  // and that tick sends the end message.
  if (!FaTracker.active() && !snap.bRunInProgress) return;  // nothing to read while idle
  const TGlobalSettings g = globalSettings();
  TProgressChoice choice;
  choice.bShowProgress = g.bShowProgress;
  choice.aType = g.aProgressType;
  choice.bSilentMode = appState().bSilentMode.load();
  const TEngineOptions o = engineOptions();
  // An archive run counts as one thread. For the others the item sum is raised to at least 0
  // before the cast, because a negative value would become a huge size_t.
  const int threads = isArchiveMode(snap.iCopyMode)
                          ? 1
                          : copyThreadCount(o.bUseMultithreading, o.iMaxThreads, o.iMinCopyVolume, snap.iBytesToProcess,
                                            TCopyModes(snap.iCopyMode),
                                            size_t(std::max<int64_t>(snap.iItemsToProcess + snap.iItemsToDelete, 0)));
  if (auto info = FaTracker.step(FaClock.elapsed(), snap, choice, threads))
    uiObserver().onProgress(*info);
}

// The three values are written within one change of the settings file, and the result of that
// change goes back to the caller.
TFileResult storeDetailsFormPlacement(int iWidth, int iPosX, int iPosY) {
  return changeSettingsFile([&](TIniFile& ini) {
    ini.writeInteger("detailsform", "width", iWidth);
    ini.writeInteger("detailsform", "posx", iPosX);
    ini.writeInteger("detailsform", "posy", iPosY);
  });
}

}  // namespace vorsa
