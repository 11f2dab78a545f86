// Wiring of the log viewer: the main window's command opens today's log, the
// filter and the calendar reload it, delete asks first, exports and print
// write their files, a run's save reloads the open window, and the window's
// place is stored in [logform].
#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimer>

#include <cerrno>

#include "common/_functions_string_utils.h"
#include "logging/_functions_log.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "logging/uLogViewer.h"
#include "platform/_functions_files.h"
#include "ui/frmLog.h"
#include "ui/frmMessageBox.h"
#include "ui/uLanguageSwitch.h"
#include "ui/uWindowObserver.h"
#include "uiTestSupport.h"

using namespace vorsa;
using namespace vorsa::test;

namespace {

// The day the tests take as today. A fixed date keeps day file names and calendar marks the same
// on every run.
const QDate kDay{2026, 3, 14};

// Runs the log window against a fixed date and an emptied run buffer. writeRun() fills the day
// file through the real run log functions, openLog() opens the window through the main window's
// command, and waitLoaded() has to come between a change that reloads and a look at the text.
class TLogWindowTest : public TWindowTest {
protected:
  void SetUp() override {
    // Set before the base class starts, so that whatever it creates already sees the fixed day.
    // TearDown() undoes it after the base class is finished.
    setLogTodayForTest([] { return kDay; });
    TWindowTest::SetUp();
    appState().aEventLogging = elLogEverything;
    // The buffer is shared through appState(), so lines left in it would end up in this test's day
    // file.
    appState().slRunLog.clear();
  }
  void TearDown() override {
    windowObserver()->aOnBoxShown = nullptr;
    TWindowTest::TearDown();
    setLogTodayForTest(nullptr);
    setRunNumberSourceForTest(nullptr);
    appState().slRunLog.clear();
  }
  // A run's block as the run log writes it, saved to the day file.
  static void writeRun(const std::string& sProfile, const std::string& sError, bool bQuiet = true) {
    // saveRunLog() is given no buffer, so the lines have to go into the shared one.
    TThreadStringList* buf = &appState().slRunLog;
    beginRunLog(sProfile, buf);
    // errno keeps the value of the last call that failed. Resetting it lets each block start from
    // the same state.
    errno = 0;
    addLogLine("kopiert Grüße.txt", lkAction, buf);
    // An empty sError stands for a successful run: no error line, and endRunLog() gets 0 instead
    // of 1.
    if (!sError.empty()) addLogLine(errorTag() + " " + sError, lkError, buf);
    endRunLog(sProfile, 0, sError.empty() ? 0 : 1, buf, 0);
    // A failed ASSERT leaves this helper only; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(saveRunLog(bQuiet));
    // Without this the next writeRun() would save this run's block a second time.
    buf->clear();
  }
  static TfrmLog* openLog() {
    main().action(mcShowLog)->trigger();
    // Null when the command opened no window, so callers check the result before they use it.
    TfrmLog* w = existingLogWindow();
    if (w) waitLoaded(w);
    return w;
  }
  static void waitLoaded(TfrmLog* w) {
    // Gives a reload that is still queued the chance to start. Otherwise isLoading() could be
    // false because nothing has begun yet.
    QApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
  }
  static std::string dayFile(const QDate& d = kDay) { return dataFilePath("logs/" + dayLogFileName(d)); }
  static std::string shownText(TfrmLog* w) { return w->view()->toPlainText().toStdString(); }
};

TEST_F(TLogWindowTest, TheCommandShowsTodaysLogWithItsDaysInBold) {
  writeRun("Fotos", "");
  ASSERT_TRUE(main().action(mcShowLog)->isEnabled());
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Log"));
  EXPECT_EQ(w->currentLogFile(), dayFile());
  // The window has to hold the same lines that reading the day file directly gives, with none lost
  // or added on the way.
  EXPECT_EQ(w->shownLines(), readDayLogText(dayFile()));
  EXPECT_NE(shownText(w).find("kopiert Grüße.txt"), std::string::npos);
  for (QPushButton* b : {w->saveAsButton(), w->saveHtmlButton(), w->printButton(), w->deleteButton()})
    EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  EXPECT_EQ(w->calendar()->dateTextFormat(kDay).fontWeight(), QFont::Bold);
  EXPECT_NE(w->calendar()->dateTextFormat(kDay.addDays(-1)).fontWeight(), QFont::Bold);

  // Another day: nothing logged, the empty-log line and no buttons.
  w->calendar()->setSelectedDate(kDay.addDays(-1));
  waitLoaded(w);
  // This line is made for display, so there is nothing to export, print or delete and the buttons
  // go off.
  EXPECT_EQ(shownText(w), "[Information] Das aktuelle Log ist leer");
  for (QPushButton* b : {w->saveAsButton(), w->saveHtmlButton(), w->printButton(), w->deleteButton()})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(TLogWindowTest, TheErrorFilterReloadsWithOnlyTheFailedRun) {
  // One run without and one with an error, both with the same "kopiert" line.
  writeRun("Heil", "");
  writeRun("Kaputt", "Datei fehlt");
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  w->onlyErrorsBox()->click();
  waitLoaded(w);
  const std::string text = shownText(w);
  EXPECT_NE(text.find("Datei fehlt"), std::string::npos) << text;
  EXPECT_EQ(text.find("Heil"), std::string::npos) << text;
  // The filter also drops the ordinary lines of the failed run, not just the whole successful run.
  EXPECT_EQ(text.find("kopiert"), std::string::npos) << text;
  // The second click takes the filter off again, and the reload has to bring back the run that was
  // hidden.
  w->onlyErrorsBox()->click();
  waitLoaded(w);
  EXPECT_NE(shownText(w).find("Heil"), std::string::npos);
}

TEST_F(TLogWindowTest, DeleteOnlyAfterYes) {
  writeRun("Fotos", "");
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  bool bNoWasDefault = false;
  windowObserver()->aOnBoxShown = [&](TfrmMessageBox& box) {
    // No has to be the default button, so that pressing Enter by accident does not delete the log.
    // The first half guards against a box without that button.
    bNoWasDefault = box.button(mbNo) && box.button(mbNo)->isDefault();
    box.button(mbNo)->click();
  };
  w->deleteButton()->click();
  EXPECT_TRUE(bNoWasDefault);
  EXPECT_TRUE(fileExists(dayFile()));

  windowObserver()->aOnBoxShown = [](TfrmMessageBox& box) { box.button(mbYes)->click(); };
  w->deleteButton()->click();
  EXPECT_FALSE(pathExists(dayFile()));
  // Checked without waitLoaded(): the window has to show the empty log by the time click()
  // returns.
  EXPECT_EQ(shownText(w), "[Information] Das aktuelle Log ist leer");
  EXPECT_FALSE(w->deleteButton()->isEnabled());
  // With its file gone the day also loses its bold mark in the calendar.
  EXPECT_NE(w->calendar()->dateTextFormat(kDay).fontWeight(), QFont::Bold);
}

TEST_F(TLogWindowTest, ExportsAndPrintWriteTheirFiles) {
  writeRun("Büro & Co", "Zugriff verweigert");
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  const std::string textFile = FaTemp.path() + "/export.txt", htmlFile = FaTemp.path() + "/Bericht März.html";
  std::vector<QString> suffixes;
  // Stands in for the file dialog. It records which suffix was asked for and answers with the
  // matching path.
  w->aAskSaveFile = [&](const TfrmLog::TSaveRequest& r) {
    suffixes.push_back(r.sSuffix);
    EXPECT_EQ(r.sFileName, QStringLiteral("Vorsa Backup - Log-Export"));
    return QString::fromStdString(r.sSuffix == "txt" ? textFile : htmlFile);
  };
  w->saveAsButton()->click();
  EXPECT_FALSE(w->saveAsButton()->isEnabled());  // while its export runs
  QTRY_VERIFY_WITH_TIMEOUT(fileExists(textFile), 10000);
  // The file can exist before it is fully written, so the content is read only after the button is
  // enabled again.
  QTRY_VERIFY(w->saveAsButton()->isEnabled());
  EXPECT_EQ(w->saveAsButton()->text(), QStringLiteral("Speichern unter..."));
  const std::string plain = readWholeFile(textFile).value_or("");
  EXPECT_EQ(plain, logPlainText(joinStrings(w->shownLines(), "\r\n")));
  // The ampersand must appear as typed, not as an HTML entity, since this is the plain text
  // export.
  EXPECT_NE(plain.find("Start: Büro & Co"), std::string::npos) << plain;

  w->saveHtmlButton()->click();
  // Read right after the click: unlike the text export, this one has to be complete when click()
  // returns.
  const std::string html = readWholeFile(htmlFile).value_or("");
  EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
  // The title comes from the chosen file's name, here with a space and an umlaut to cover both.
  EXPECT_NE(html.find("<title>Bericht März.html</title>"), std::string::npos);
  EXPECT_NE(html.find("Zugriff verweigert"), std::string::npos);
  EXPECT_EQ(suffixes, (std::vector<QString>{"txt", "html"}));

  const std::string pdf = FaTemp.path() + "/log.pdf";
  // Replaces the choice of a printer with one that writes a PDF. The window receives ownership
  // through the returned pointer.
  w->aMakePrinter = [&] {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QString::fromStdString(pdf));
    return p;
  };
  w->printButton()->click();
  const std::string printed = readWholeFile(pdf).value_or("");
  // PDF files begin with these characters. On failure the size is printed, as the binary content
  // would be unreadable.
  EXPECT_TRUE(startsWith(printed, "%PDF")) << printed.size();
  EXPECT_TRUE(w->printButton()->isEnabled());
}

TEST_F(TLogWindowTest, ARunsSaveReloadsTheOpenWindow) {
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  // The single line is the message that the log is empty.
  EXPECT_EQ(w->shownLines().size(), 1u);
  // With bQuiet false the save also reaches the open window, which then reloads by itself.
  writeRun("Nachzügler", "", false);
  QTRY_VERIFY_WITH_TIMEOUT(shownText(w).find("Nachzügler") != std::string::npos, 20000);
  // A quiet save leaves the window as it is.
  writeRun("Still", "", true);
  QApplication::processEvents();
  // A wrongly started reload would be finished by now, so the missing text really shows that none
  // took place.
  waitLoaded(w);
  EXPECT_EQ(shownText(w).find("Still"), std::string::npos);
}

TEST_F(TLogWindowTest, ALanguageSwitchRetranslatesAndReloads) {
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  applyLanguage(EN);
  waitLoaded(w);
  EXPECT_EQ(w->onlyErrorsBox()->text(), QStringLiteral("Show only errors"));
  EXPECT_EQ(w->saveAsButton()->text(), QStringLiteral("Save as..."));
  // The empty-log line is made when the log loads, so its English text shows that the switch also
  // reloaded.
  EXPECT_EQ(shownText(w), "[Information] The current log is empty");
  // The other tests compare German captions, so the language is set back.
  applyLanguage(DE);
}

TEST_F(TLogWindowTest, TheViewLoadsNoFileALineNames) {
  // A real, readable picture, so that a null resource below cannot be explained by a missing file.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const std::string png = FaTemp.path() + "/secret.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(png)));
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(png));
  ASSERT_TRUE(ensureDirectory(dataFilePath("logs")));
  // The markup goes into the day file as it is, with an image and a link that a rich text view
  // could follow.
  ASSERT_TRUE(appendToDayLog(kDay, "<span class=\"action\"><img src=\"" + url.toString().toStdString() +
                                       "\" /> <a href=\"https://example.invalid/\">x</a></span><br />\r\nzweite Zeile"));
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  // Painting the view forces its layout, the point at which a text document asks for its images.
  w->view()->grab();
  EXPECT_TRUE(w->view()->document()->resource(QTextDocument::ImageResource, url).isNull());
  EXPECT_FALSE(w->view()->openLinks());
  EXPECT_FALSE(w->view()->openExternalLinks());
}

TEST_F(TLogWindowTest, ThePlaceIsStoredInLogform) {
  TfrmLog* w = openLog();
  ASSERT_NE(w, nullptr);
  w->setGeometry(40, 50, 900, 500);
  main().saveWindowState();
  // Opened after the save, so the values come from the file and not from the window.
  const TIniFile settings(dataFilePath("settings.dat"));
  EXPECT_EQ(settings.readInteger("logform", "width", 0), 900);
  EXPECT_EQ(settings.readInteger("logform", "height", 0), 500);
  EXPECT_EQ(settings.readInteger("logform", "posx", 0), 40);
  EXPECT_EQ(settings.readInteger("logform", "posy", 0), 50);
}

// Measures how long the window's event loop stands still while a large day
// loads (set VORSA_LOG_MEGABYTES; 50 for the figure in the notes).
TEST_F(TLogWindowTest, DISABLED_LargeDayKeepsTheWindowResponsive) {
  // An unset variable and one that is not a number both read as 0 and lead to the default of 10.
  const int iMegabytes = qEnvironmentVariableIntValue("VORSA_LOG_MEGABYTES") > 0
                             ? qEnvironmentVariableIntValue("VORSA_LOG_MEGABYTES") : 10;
  std::string block;
  for (int i = 0; i < 500; ++i)
    block += "\r\n<span class=\"action\">14.03.2026 10:00:01&nbsp;&nbsp;&nbsp;|&nbsp;&nbsp;&nbsp;kopiert "
             "/home/anna/Bilder/Urlaub/2026/IMG_" + std::to_string(i) + ".jpg =&gt; /media/backup/Bilder</span><br />";
  std::string text;
  int iRun = 0;
  // Shifting by 20 turns megabytes into bytes: 10 becomes 10485760. Whole runs are added, so the
  // text ends a little above that.
  while (text.size() < size_t(iMegabytes) << 20) {
    // The run number stays within 0 to 125, and the end marker below gets the same one so that the
    // two match.
    const std::string start = startLogMarker("20260314", "Fotos", iRun % 126);
    text += (text.empty() ? "" : "\r\n") + start + "\r\n<div style=\"white-space:nowrap;\">\r\n<span class=\"summary\">S</span><br />" +
            block + "\r\n<span class=\"summary\">Verarbeitete Daten: <b>500</b>, Fehler: <b>0</b></span><br />\r\n"
            "<span class=\"summary\">E</span><br />\r\n</div>\r\n" + endLogMarker("20260314", "Fotos", iRun % 126);
    ++iRun;
  }
  ASSERT_TRUE(ensureDirectory(dataFilePath("logs")));
  ASSERT_TRUE(writeFileAtomic(dayFile(), text));
  QElapsedTimer clock, tick;
  qint64 iWorst = 0;
  QTimer timer;
  // The timer is due every 10 ms. While the event loop is blocked it cannot fire, so the longest
  // gap between two ticks, say 200 ms, is about the longest time the window stood still.
  QObject::connect(&timer, &QTimer::timeout, [&] { iWorst = std::max(iWorst, tick.restart()); });
  clock.start();
  tick.start();
  timer.start(10);
  main().action(mcShowLog)->trigger();
  TfrmLog* w = existingLogWindow();
  // An empty log shows one line, so more than one means that the day's text has arrived. The limit
  // is ten minutes.
  QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading() && w->shownLines().size() > 1, 600000);
  const qint64 iLoaded = clock.elapsed();
  const qint64 iWorstWhileLoading = iWorst;
  // Starts a second measurement, for work the view still does after loading is reported as
  // finished.
  iWorst = 0;
  QTest::qWait(15000);
  std::printf("%d MB: shown after %lld ms, longest stall while loading %lld ms, in the 15 s after %lld ms\n",
              iMegabytes, iLoaded, iWorstWhileLoading, iWorst);
}

}  // namespace
