// The report and the test mail against a real SMTP server on loopback.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <string>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uScrambler.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "notify/uSendMail.h"
#include "platform/_functions_files.h"
#include "smtpTestSupport.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

const std::string kUser = "backup@example.com";
const std::string kPassword = "S3cret-Pa55!";
const std::string kRecipient = "admin@example.org";

std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// The parts of a received message as the server's MIME parser saw them.
QJsonObject partOf(const QJsonObject& msg, const std::string& sDisposition) {
  for (const QJsonValue& p : msg["parts"].toArray())
    if (str(p.toObject()["disposition"]) == sDisposition) return p.toObject();
  return {};
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class TSendMailTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    TAppState& app = appState();
    app.slRunLog.clear();
    app.runCounters.resetRun();
    app.runCounters.iBatchProcessed = 0;
    app.runCounters.iBatchErrors = 0;
    app.statistics.clear();
    app.bCancelPending = false;
    app.bTerminating = false;
    app.aEventLogging = elLogEverything;
    setProfileLogEnabledQuery([](const std::string&) { return true; });
    clearReportProfiles();
  }
  void TearDown() override {
    appState().bCancelPending = false;
    appState().slRunLog.clear();
    setProfileLogEnabledQuery({});
    TDataDirTest::TearDown();
  }

  TMailSettings settingsFor(int iPort, bool bUseSsl, int iTlsMode) const {
    TMailSettings s;
    s.sRecipient = kRecipient;
    s.sHost = "127.0.0.1";
    s.iPort = iPort;
    s.bLoginRequired = true;
    s.sUsername = kUser;
    s.sPassword = kPassword;
    s.bUseSsl = bUseSsl;
    s.iTlsMode = iTlsMode;
    s.sCaFile = notifyFixture("ca.pem");
    s.iConnectTimeoutMs = 3000;
    s.iTotalTimeoutMs = 10000;
    return s;
  }

  // "settings.dat" as the options dialog writes it: the four texts scrambled.
  void writeSettings(const TMailSettings& s, bool bOnlyOnErrors) const {
    auto scrambled = [](const std::string& sText) { return scramble(sText, 0, 5).sText; };
    std::string ini = "[settings]\nnotenabled=1\n";
    ini += "notemail=" + scrambled(s.sRecipient) + "\n";
    ini += "notsmtp=" + scrambled(s.sHost) + "\n";
    ini += "notport=" + std::to_string(s.iPort) + "\n";
    ini += std::string("notloginrequired=") + (s.bLoginRequired ? "1" : "0") + "\n";
    ini += "notusername=" + scrambled(s.sUsername) + "\n";
    ini += "notpassword=" + scrambled(s.sPassword) + "\n";
    ini += std::string("usessl=") + (s.bUseSsl ? "1" : "0") + "\n";
    ini += "tlsmode=" + std::to_string(s.iTlsMode) + "\n";
    ini += "notcafile=" + s.sCaFile + "\n";
    ini += std::string("notonlyonerrors=") + (bOnlyOnErrors ? "1" : "0") + "\n";
    ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), ini).bOk);
  }

  // A finished earlier run's block, then the open block of the running one.
  void prepareBatchLog(const std::string& sRunning) {
    TAppState& app = appState();
    beginRunLog("Earlier", &app.slRunLog);
    addLogLine("earlier action", lkAction, &app.slRunLog);
    endRunLog("Earlier", 1, 0, &app.slRunLog, 0);
    {
      std::lock_guard<std::mutex> g(app.aTextLock);
      app.sRunningProfile = sRunning;
    }
    beginRunLog(sRunning, &app.slRunLog);
    addLogLine("Datei kopiert: f\xC3\xBCr.txt", lkAction, &app.slRunLog);
    app.runCounters.iProcessed = 1;
  }

  std::vector<std::string> dataFilesNamed(const std::string& sPart) const {
    std::vector<std::string> found;
    for (const QString& n : QDir(QString::fromStdString(FsDataDir)).entryList(QDir::Files))
      if (contains(n.toStdString(), sPart)) found.push_back(n.toStdString());
    return found;
  }

  std::string allLogs() const {
    std::string all = appState().slRunLog.text();
    for (const char* name : {"system.log", "exceptions.log"}) all += readWholeFile(dataFilePath(name)).value_or("");
    for (const std::string& day : listDayLogFiles()) all += readWholeFile(day).value_or("");
    return all;
  }

  std::string serverDir(const std::string& sName) const { return FaTemp.path() + "/smtp-" + sName; }
};

TEST_F(TSendMailTest, BatchReportOverStartTlsWithLogin) {
  TSmtpServerOptions o;
  o.aMode = smStartTls;
  o.bRequireTls = true;
  o.bAuthRequired = true;
  TSmtpServer server(serverDir("a"), o);
  ASSERT_GT(server.port(), 0) << server.startError();
  writeSettings(settingsFor(server.port(), true, 2), false);

  addProfileToReport("A");
  addProfileToReport("B");
  prepareBatchLog("C");
  appState().runCounters.iBatchProcessed = 7;
  const int iNumber = runLogNumber();
  const std::vector<std::string> before = appState().slRunLog.lines();

  sendReportAfterBatch();

  const std::vector<QJsonObject> msgs = server.messages();
  ASSERT_EQ(msgs.size(), 1u);
  const QJsonObject& m = msgs[0];
  EXPECT_TRUE(m["tls"].toBool());
  EXPECT_EQ(str(m["auth_login"]), kUser);
  EXPECT_EQ(str(m["mail_from"]), kUser);
  EXPECT_EQ(str(m["rcpt_tos"].toArray()[0]), kRecipient);
  const std::string subject = str(m["subject"]);
  EXPECT_TRUE(startsWith(subject, "Aktionsbericht vom ")) << subject;
  EXPECT_TRUE(endsWith(subject, " von Vorsa Backup")) << subject;

  const QJsonObject body = partOf(m, "");
  EXPECT_EQ(str(body["content_type"]), "text/html");
  EXPECT_EQ(toLowerAscii(str(body["charset"])), "utf-8");
  const std::string html = str(body["text"]);
  EXPECT_TRUE(contains(html, "Profil-log f\xC3\xBCr <i>A, B und C</i>")) << html;
  EXPECT_TRUE(contains(html, "Verarbeitete Daten: <b>7</b>"));
  EXPECT_TRUE(contains(html, "Datei kopiert: f\xC3\xBCr.txt"));  // the log's UTF-8 arrives intact
  EXPECT_TRUE(contains(html, "earlier action"));
  EXPECT_TRUE(contains(html, "<b>&raquo; Zusammenfassung</b>")) << "the running block's summary";
  EXPECT_TRUE(contains(html, "<title>" + subject + "</title>"));

  const QJsonObject attachment = partOf(m, "attachment");
  EXPECT_EQ(str(attachment["content_type"]), "text/html");
  EXPECT_EQ(toLowerAscii(str(attachment["charset"])), "utf-8");
  EXPECT_EQ(str(attachment["text"]), html);
  const std::string fileName = str(attachment["filename"]);
  EXPECT_TRUE(startsWith(fileName, "Aktionsbericht vom ") && endsWith(fileName, " im HTML-Format.html")) << fileName;
  EXPECT_EQ(fileName.find_first_of("/:"), std::string::npos);
  EXPECT_TRUE(dataFilesNamed("Aktionsbericht").empty()) << "attachment file left behind";

  // The buffer gained exactly the information line; the block stays open.
  const std::vector<std::string> after = appState().slRunLog.lines();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_TRUE(contains(after.back(), "E-Mail-Bericht wurde an folgende Adresse gesendet: " + kRecipient));
  EXPECT_EQ(runLogNumber(), iNumber);
  EXPECT_EQ(appState().statistics.get(scEmailsSent), 1);
  EXPECT_EQ(appState().statistics.get(scErrors), 0);
  EXPECT_EQ(appState().runCounters.iErrors.load(), 0);

  // The list belonged to this batch: the next report names only its own run.
  appState().slRunLog.clear();
  prepareBatchLog("D");
  sendReportAfterBatch();
  ASSERT_EQ(server.messages().size(), 2u);
  EXPECT_TRUE(contains(str(partOf(server.messages()[1], "")["text"]), "Profil-log f\xC3\xBCr <i>D</i>"));
}

TEST_F(TSendMailTest, WrongPasswordGivesTheFailureLineAndOneErrorAndKeepsEarlierRuns) {
  TSmtpServerOptions o;
  o.aMode = smStartTls;
  o.bRequireTls = true;
  o.bAuthRequired = true;
  TSmtpServer server(serverDir("b"), o);
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), true, 2);
  s.sPassword = "Wr0ng-Secret-Word";
  writeSettings(s, false);
  prepareBatchLog("C");
  appState().runCounters.iErrors = 2;
  const std::vector<std::string> before = appState().slRunLog.lines();

  sendReportAfterBatch();

  EXPECT_TRUE(server.messages().empty());
  ASSERT_EQ(server.authAttempts().size(), 1u);
  EXPECT_TRUE(server.authAttempts()[0]["tls"].toBool());
  const std::vector<std::string> after = appState().slRunLog.lines();
  ASSERT_EQ(after.size(), before.size() + 1);
  // The earlier run's summary, end line and END marker are all still there.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_TRUE(contains(after.back(), "Bericht konnte nicht per E-Mail gesendet werden"));
  EXPECT_FALSE(contains(after.back(), "Fehlercode"));
  EXPECT_EQ(appState().runCounters.iErrors.load(), 3);
  EXPECT_EQ(appState().statistics.get(scErrors), 1);
  EXPECT_EQ(appState().statistics.get(scEmailsSent), 0);
  EXPECT_TRUE(dataFilesNamed("Aktionsbericht").empty());
  EXPECT_TRUE(contains(readWholeFile(dataFilePath("system.log")).value_or(""), "E-mail report could not be sent"));

  // Close and save the block as the run's end does: no credential anywhere.
  endRunLog("C", 1, 3, &appState().slRunLog, 0);
  ASSERT_TRUE(saveRunLog(true));
  const std::string logs = allLogs();
  EXPECT_FALSE(contains(logs, s.sPassword));
  EXPECT_FALSE(contains(logs, kPassword));
}

TEST_F(TSendMailTest, OnlyOnErrorsAndACancelCountedOnce) {
  TSmtpServer server(serverDir("c"), {});
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), false, -1);
  s.bLoginRequired = false;
  writeSettings(s, true);

  struct TCase {
    const char* sName;
    int iBatchErrors;
    bool bCancelled;
    bool bWorkerLine;  // the copy worker wrote and counted the cancel line first
    bool bSent;
  };
  const TCase cases[] = {{"clean", 0, false, false, false},
                         {"failing", 2, false, false, true},
                         {"cancelled", 0, true, false, true},
                         {"cancelledAfterWorkerLine", 0, true, true, true}};
  size_t iSent = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sName);
    appState().slRunLog.clear();
    appState().statistics.clear();
    appState().runCounters.iErrors = 0;
    prepareBatchLog(c.sName);
    appState().runCounters.iBatchErrors = c.iBatchErrors;
    appState().bCancelPending = c.bCancelled;
    if (c.bWorkerLine) {
      addLogLine(errorTag() + " Vorgang abgebrochen", lkError, &appState().slRunLog);
      appState().runCounters.iErrors = 1;
    }
    const int iErrors = appState().runCounters.iErrors.load();
    const size_t iLines = size_t(appState().slRunLog.count());

    sendReportAfterBatch();

    if (c.bSent) ++iSent;
    const std::vector<QJsonObject> msgs = server.messages();
    ASSERT_EQ(msgs.size(), iSent);
    EXPECT_EQ(size_t(appState().slRunLog.count()), iLines + (c.bSent ? 1 : 0)) << "no mail, no line";
    if (c.bSent) {
      EXPECT_FALSE(msgs.back()["tls"].toBool());
    }
    if (c.bCancelled) {
      // Shown once in the mail; counted only by the copy worker.
      const std::string html = str(partOf(msgs.back(), "")["text"]);
      const size_t iFirst = html.find("Vorgang abgebrochen");
      EXPECT_NE(iFirst, std::string::npos);
      EXPECT_EQ(html.find("Vorgang abgebrochen", iFirst + 1), std::string::npos);
      EXPECT_EQ(appState().runCounters.iErrors.load(), iErrors);
      EXPECT_EQ(appState().statistics.get(scErrors), 0);
      EXPECT_EQ(appState().slRunLog.text().find("Vorgang abgebrochen") == std::string::npos, !c.bWorkerLine);
    }
    appState().bCancelPending = false;
  }
}

// Each row: a server, the stored TLS choice, and whether the mail may arrive.
struct TTransportCase {
  const char* sName;
  TSmtpServerMode aServer;
  bool bUseSsl;
  int iTlsMode;
  bool bLogin;
  const char* sCaFile;  // fixture name; "" the system store
  bool bDelivered;
  bool bTlsUsed;
};

class TTransportTest : public TSendMailTest, public ::testing::WithParamInterface<TTransportCase> {};

TEST_P(TTransportTest, DeliversOnlyAsTheSettingsAllow) {
  const TTransportCase& c = GetParam();
  TSmtpServerOptions o;
  o.aMode = c.aServer;
  TSmtpServer server(serverDir(c.sName), o);
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), c.bUseSsl, c.iTlsMode);
  s.bLoginRequired = c.bLogin;
  s.sCaFile = *c.sCaFile ? notifyFixture(c.sCaFile) : "";

  const std::string error = sendTestMail(s);

  const std::vector<QJsonObject> msgs = server.messages();
  if (!c.bDelivered) {
    EXPECT_NE(error, "");
    EXPECT_TRUE(msgs.empty());
    // Nothing that reached the server in the clear may carry the login.
    for (const QJsonObject& a : server.authAttempts()) EXPECT_TRUE(a["tls"].toBool());
    EXPECT_FALSE(contains(error, kPassword));
    return;
  }
  EXPECT_EQ(error, "");
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["tls"].toBool(), c.bTlsUsed);
  EXPECT_EQ(str(msgs[0]["subject"]), "Test-E-Mail von Vorsa Backup");
  EXPECT_TRUE(contains(str(partOf(msgs[0], "")["text"]), "Dies ist eine Test-E-Mail von Vorsa Backup!"));
  EXPECT_EQ(str(msgs[0]["auth_login"]), c.bLogin ? kUser : "");
}

INSTANTIATE_TEST_SUITE_P(
    Mail, TTransportTest,
    ::testing::Values(
        TTransportCase{"plain", smPlain, false, -1, false, "ca.pem", true, false},
        TTransportCase{"implicitTls", smImplicitTls, true, 1, true, "ca.pem", true, true},
        TTransportCase{"startTlsRequired", smStartTls, true, 2, true, "ca.pem", true, true},
        TTransportCase{"startTlsWhenOffered", smStartTls, true, 3, true, "ca.pem", true, true},
        TTransportCase{"whenOfferedPlainServerNoLogin", smPlain, true, 3, false, "ca.pem", true, false},
        // TLS asked for, the server has none: nothing goes out.
        TTransportCase{"requiredAgainstPlainServer", smPlain, true, 2, false, "ca.pem", false, false},
        TTransportCase{"defaultModeAgainstPlainServer", smPlain, true, -1, false, "ca.pem", false, false},
        // The server would take the login in the clear; "when offered" must not give it.
        TTransportCase{"whenOfferedPlainServerLogin", smPlain, true, 3, true, "ca.pem", false, false},
        TTransportCase{"unknownCaInBundle", smStartTls, true, 2, false, "other-ca.pem", false, false},
        TTransportCase{"unknownCaSystemStore", smImplicitTls, true, 1, false, "", false, false}),
    [](const ::testing::TestParamInfo<TTransportCase>& i) { return test::caseName(i.param.sName); });

TEST_F(TSendMailTest, ASilentServerTimesOut) {
  TSilentListener listener;
  ASSERT_GT(listener.port(), 0);
  TMailSettings s = settingsFor(listener.port(), false, -1);
  s.iConnectTimeoutMs = 1000;
  s.iTotalTimeoutMs = 3000;
  const auto start = std::chrono::steady_clock::now();
  const std::string error = sendTestMail(s);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NE(error, "");
  EXPECT_LT(seconds, 4.0);
}

TEST_F(TSendMailTest, BadSettingsFailBeforeAnyConnection) {
  TSilentListener listener;  // would stall a send that got this far
  struct TCase {
    const char* sName;
    void (*change)(TMailSettings&);
  };
  const TCase cases[] = {
      {"recipient", [](TMailSettings& s) { s.sRecipient = "nobody"; }},
      {"recipient injection", [](TMailSettings& s) { s.sRecipient = "a@b.cd>\r\nRCPT TO:<x@y.zz"; }},
      {"sender", [](TMailSettings& s) { s.sUsername = "me@x.org>\r\nDATA"; }},
      {"host path", [](TMailSettings& s) { s.sHost = "127.0.0.1/evil"; }},
      {"host user", [](TMailSettings& s) { s.sHost = "user@127.0.0.1"; }},
      {"host empty", [](TMailSettings& s) { s.sHost = ""; }},
      {"port", [](TMailSettings& s) { s.iPort = 70000; }},
      {"ca file", [](TMailSettings& s) { s.sCaFile = "/nonexistent/ca.pem"; }},
  };
  for (const TCase& c : cases) {
    TMailSettings s = settingsFor(listener.port(), false, -1);
    s.iConnectTimeoutMs = 5000;
    c.change(s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(sendTestMail(s), "") << c.sName;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << c.sName;
  }
}

TEST_F(TSendMailTest, DisabledOrInvalidRecipientSendsNothingAndLogsNothing) {
  TSmtpServer server(serverDir("d"), {});
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), false, -1);
  s.sRecipient = "not-an-address";
  writeSettings(s, false);
  prepareBatchLog("C");
  const int iLines = appState().slRunLog.count();
  sendReportAfterBatch();
  EXPECT_EQ(appState().slRunLog.count(), iLines);

  // A setting that cannot be descrambled fails the address check the same way.
  ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\nnotenabled=1\nnotemail=!!!\n").bOk);
  sendReportAfterBatch();
  EXPECT_EQ(appState().slRunLog.count(), iLines);
  EXPECT_TRUE(server.messages().empty());
}

}  // namespace
}  // namespace vorsa::test
