// The log viewer: one day's run log as HTML, a calendar with the days that
// have a log in bold, the two filters, exports, print and delete. The rules
// (reading, filtering, exports, what is enabled) are the engine's
// (logging/uLogViewer.h); this window binds widgets to them. A day is read,
// filtered and parsed into a document off the main thread, so a large day
// file never freezes the window.
#pragma once

#include <QDate>
#include <QDialog>
#include <QFutureWatcher>
#include <QTextBrowser>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profiles/uGlobalSettings.h"

class QCalendarWidget;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace vorsa {

// A document that loads nothing from outside: no file, no network, no image.
class TLogDocument : public QTextDocument {
  Q_OBJECT
public:
  using QTextDocument::QTextDocument;

protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The HTML view: follows no link, loads no resource, offers "Kopieren".
class TLogBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit TLogBrowser(QWidget* pParent = nullptr);
  QVariant loadResource(int, const QUrl&) override { return {}; }
  QAction* copyAction() const { return FpCopy; }

protected:
  void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
  QAction* FpCopy = nullptr;
};

struct TLoadedLogDay;

class TfrmLog : public QDialog {
  Q_OBJECT
public:
  explicit TfrmLog(QWidget* pParent = nullptr);
  ~TfrmLog() override;

  void retranslate();
  // Loads the calendar's day again ("Aktualisieren", a filter, a save of a run).
  void reload();
  bool isLoading() const { return !FbLoadingDone; }
  // The window's size and place once it has been placed; nothing before.
  std::optional<TWindowPlacement> placement() const;

  void exportText();
  void exportHtml();
  void printLog();
  void deleteLog();

  // Seams for tests: the file an export goes to (empty: cancelled), and the printer.
  struct TSaveRequest {
    QString sCaption, sFileName, sFilter, sSuffix;
  };
  std::function<QString(const TSaveRequest&)> aAskSaveFile;
  std::function<std::unique_ptr<QPrinter>()> aMakePrinter;

  TLogBrowser* view() const { return FpView; }
  QCalendarWidget* calendar() const { return FpCalendar; }
  QCheckBox* onlyErrorsBox() const { return FcbOnlyErrors; }
  QCheckBox* onlyInformationBox() const { return FcbOnlyInformation; }
  QPushButton* saveAsButton() const { return FbtnSaveAs; }
  QPushButton* saveHtmlButton() const { return FbtnSaveHtml; }
  QPushButton* printButton() const { return FbtnPrint; }
  QPushButton* deleteButton() const { return FbtnDelete; }
  QPushButton* refreshButton() const { return FbtnRefresh; }
  QPushButton* closeButton() const { return FbtnClose; }
  const std::vector<std::string>& shownLines() const { return FslShown; }
  const std::string& currentLogFile() const { return FsCurrentLogFile; }

protected:
  void showEvent(QShowEvent* pEvent) override;
  void hideEvent(QHideEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void placeOnce();
  void startLoad();
  void finishLoad(std::shared_ptr<TLoadedLogDay> aDay);
  void showLines(std::vector<std::string> slLines, std::unique_ptr<TLogDocument> pDocument);
  void updateButtons();
  void markLogDays();
  void onDateChosen();
  void stickToEnd();
  void writeExport(bool bHtml, const std::string& sContent);
  QString askSaveFile(const TSaveRequest& r);

  TLogBrowser* FpView = nullptr;
  std::unique_ptr<TLogDocument> FpDocument;
  QStackedWidget* FpStack = nullptr;
  QLabel* FlblLoading = nullptr;
  QProgressBar* FpProgress = nullptr;
  QGroupBox* FgbOptions = nullptr;
  QGroupBox* FgbFilter = nullptr;
  QCalendarWidget* FpCalendar = nullptr;
  QCheckBox* FcbOnlyErrors = nullptr;
  QCheckBox* FcbOnlyInformation = nullptr;
  QPushButton* FbtnSaveAs = nullptr;
  QPushButton* FbtnSaveHtml = nullptr;
  QPushButton* FbtnPrint = nullptr;
  QPushButton* FbtnDelete = nullptr;
  QPushButton* FbtnRefresh = nullptr;
  QPushButton* FbtnClose = nullptr;

  std::vector<std::string> FslShown;
  std::string FsCurrentLogFile;
  QDate FaCurrentDateSelected;
  bool FbLoadingDone = true;
  bool FbLogLoaded = false;
  bool FbWindowPositionSet = false;
  bool FbTextExportRunning = false;
  bool FbHtmlExportRunning = false;
  bool FbStickToEnd = true;
  uint64_t FiLoad = 0;  // the newest load; older results are dropped
  QFutureWatcher<std::shared_ptr<TLoadedLogDay>> FaLoad;
  QFutureWatcher<std::string> FaTextExport;
};

// The one log window of the program, made when first asked for.
TfrmLog* logWindow();
TfrmLog* existingLogWindow();
// "Log anzeigen": ignored until start-up has finished.
void showLogWindow();
void destroyLogWindow();
std::optional<TWindowPlacement> logWindowPlacement();

}  // namespace vorsa
