// The report and the test mail against a real SMTP server on loopback.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <string>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/_functions_pump.h"
#include "common/uIniFile.h"
#include "common/uScrambler.h"
#include "copy/threadCopyProcess.h"
#include "logging/_functions_statistics.h"
#include "logging/_functions_log_files.h"
#include "logging/_functions_run_log.h"
#include "notify/uCurlLoader.h"
#include "notify/uSendMail.h"
#include "platform/_functions_files.h"
#include "run/_functions_run_profile.h"
#include "run/uRunObserver.h"
#include "schedule/uRunQueue.h"
#include "smtpTestSupport.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

// Runs whole backup batches and single test mails against a loopback SMTP server and judges them
// by what that server stored and by the logs, statistics and profile file. The report tests first
// write settings.dat and profiles.dat into the test's data directory, then queue profiles with
// runBatch, which pumps until the queue is idle. The transport tests skip the queue and hand a
// TMailSettings to sendTestMail, whose returned text is empty on success. Application state is
// shared by the whole process, so the fixture resets it before a test and lets a running batch end
// after it.
const std::string kUser = "backup@example.com";
// User and password equal the defaults in TSmtpServerOptions, so a server started with default
// options gets the same login that settingsFor sends. Change both places together.
const std::string kPassword = "S3cret-Pa55!";
const std::string kRecipient = "admin@example.org";

// A missing or non-string field gives "", so a check against real text fails instead of crashing.
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// The parts of a received message as the server's MIME parser saw them.
QJsonObject partOf(const QJsonObject& msg, const std::string& sDisposition) {
  // The first match wins. The mail body carries no disposition, so "" finds it, while "attachment"
  // finds the attached report.
  for (const QJsonValue& p : msg["parts"].toArray())
    if (str(p.toObject()["disposition"]) == sDisposition) return p.toObject();
  // Without a match the empty object makes each later field read as "".
  return {};
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Matches do not overlap: "aa" is counted once in "aaa". The searched text must not be empty, or
// the position would stop advancing.
size_t countOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

class TSendMailTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    // The tests compare German wording, and TCancellingObserver waits for a German status text.
    setLanguage(DE);
    TAppState& app = appState();
    app.slRunLog.clear();
    app.runCounters.resetRun();
    // The batch totals are zeroed beside the run's counters, because the tests expect exact
    // figures such as 3 processed files for three profiles.
    app.runCounters.iBatchProcessed = 0;
    app.runCounters.iBatchErrors = 0;
    app.statistics.clear();
    app.bCancelPending = false;
    app.bTerminating = false;
    app.aEventLogging = elLogEverything;
    installCopyWorker();
    installReportMail();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, possibly with its observer still installed, so it is
    // taken out before anything else is pumped.
    setUiObserver(nullptr);
    // Emptying the queue first leaves at most the current run to wait for. That run must end
    // before the base class tears down the data directory it works in.
    clearRunQueue();
    pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, 20000, 10);
    appState().bCancelPending = false;
    appState().slRunLog.clear();
    TDataDirTest::TearDown();
  }

  // Gives a complete, valid set from which a test changes single fields. In the cases below mode 1
  // is used with implicit TLS, 2 insists on STARTTLS, 3 takes it when offered, and -1 leaves the
  // default, which with bUseSsl on also refuses a server without TLS.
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
    // The two timeouts have no key here, so the values from settingsFor apply to sendTestMail but
    // do not reach a report sent by a run.
    std::string ini = "[settings]\nnotenabled=1\n";
    ini += "notemail=" + scrambled(s.sRecipient) + "\n";
    ini += "notsmtp=" + scrambled(s.sHost) + "\n";
    ini += "notport=" + std::to_string(s.iPort) + "\n";
    // The std::string starts the concatenation. A literal plus the chosen "1" or "0" would add two
    // pointers and not compile.
    ini += std::string("notloginrequired=") + (s.bLoginRequired ? "1" : "0") + "\n";
    ini += "notusername=" + scrambled(s.sUsername) + "\n";
    ini += "notpassword=" + scrambled(s.sPassword) + "\n";
    ini += std::string("usessl=") + (s.bUseSsl ? "1" : "0") + "\n";
    ini += "tlsmode=" + std::to_string(s.iTlsMode) + "\n";
    ini += "notcafile=" + s.sCaFile + "\n";
    ini += std::string("notonlyonerrors=") + (bOnlyOnErrors ? "1" : "0") + "\n";
    // A failed ASSERT in a helper returns from the helper alone; the calling test carries on with
    // its failure recorded.
    ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), ini).bOk);
  }

  // A profile copying its own source folder (one file "für.txt") into its own destination.
  void addProfile(const std::string& sName, const std::vector<std::pair<std::string, std::string>>& keys = {}) {
    // Profile "A" copies from src-A to dst-A, so profiles of one batch do not touch each other's
    // files.
    const std::string src = FaTemp.file("src-" + sName);
    ensureDirectory(src);
    // The name is spelled as UTF-8 bytes, C3 BC for the umlaut. The following r is no hex digit
    // and so ends the escape.
    FaTemp.write("src-" + sName + "/f\xC3\xBCr.txt", "data of " + sName);
    TIniFile ini(dataFilePath("profiles.dat"));
    ini.writeString(sName, "sourcedir", src);
    ini.writeString(sName, "destinationdir", FaTemp.file("dst-" + sName));
    ini.writeString(sName, "askmebeforerunning", "0");
    ini.writeString(sName, "enablestatistics", "1");  // the figures below are read from the statistics
    // Extra keys are written last and replace the values above, as the "Refused" profile does with
    // its destinationdir.
    for (const auto& [k, v] : keys) ini.writeString(sName, k, v);
    ASSERT_TRUE(ini.save());
  }

  // The names go into the run queue together, as one batch, and are run.
  void runBatch(const std::vector<std::string>& slNames) {
    // All names are requested before the event loop is pumped, which is what lets them form one
    // batch.
    for (const std::string& n : slNames) requestProfileRun(n, rtUser);
    // Both conditions are needed, since the queue can be empty while the last profile taken from
    // it is still running. After 60 seconds the wait counts as failed.
    ASSERT_TRUE(pumpUntil([] { return isRunQueueIdle() && !isRunInProgress(); }, 60000, 10));
  }

  // Looks at files directly in the data directory and matches the text anywhere in the name. The
  // tests use it to see that the report's attachment file is gone.
  std::vector<std::string> dataFilesNamed(const std::string& sPart) const {
    std::vector<std::string> found;
    for (const QString& n : QDir(QString::fromStdString(FsDataDir)).entryList(QDir::Files))
      if (contains(n.toStdString(), sPart)) found.push_back(n.toStdString());
    return found;
  }

  // The day files are joined into one text so that tests can compare positions in it. An
  // unreadable file counts as empty.
  std::string dayLogs() const {
    std::string all;
    for (const std::string& day : listDayLogFiles()) all += readWholeFile(day).value_or("");
    return all;
  }

  // Adds the system and exception logs for checks that a password appears nowhere. A log that does
  // not exist adds nothing.
  std::string allLogs() const {
    std::string all = dayLogs();
    for (const char* name : {"system.log", "exceptions.log"}) all += readWholeFile(dataFilePath(name)).value_or("");
    return all;
  }

  // Each server needs a folder of its own, because TSmtpServer counts the msg-N files it finds
  // there.
  std::string serverDir(const std::string& sName) const { return FaTemp.path() + "/smtp-" + sName; }
};

// Three profiles queued together must give one mail, and a fourth run alone a second one. The
// server insists on TLS and a login, so an arriving mail also shows that the stored, scrambled
// settings were read back correctly.
TEST_F(TSendMailTest, BatchReportCarriesEveryRunOfTheBatch) {
  TSmtpServerOptions o;
  o.aMode = smStartTls;
  o.bRequireTls = true;
  o.bAuthRequired = true;
  TSmtpServer server(serverDir("a"), o);
  ASSERT_GT(server.port(), 0) << server.startError();
  writeSettings(settingsFor(server.port(), true, 2), false);
  for (const char* n : {"A", "B", "C", "D"}) addProfile(n);

  runBatch({"A", "B", "C"});

  // This is a snapshot: messages() reads the folder anew at each call, so the second batch below
  // does not change it and the reference m stays valid.
  const std::vector<QJsonObject> msgs = server.messages();
  ASSERT_EQ(msgs.size(), 1u) << "one report for the whole batch";
  const QJsonObject& m = msgs[0];
  EXPECT_TRUE(m["tls"].toBool());
  EXPECT_EQ(str(m["auth_login"]), kUser);
  EXPECT_EQ(str(m["mail_from"]), kUser);
  EXPECT_EQ(str(m["rcpt_tos"].toArray()[0]), kRecipient);
  const std::string subject = str(m["subject"]);
  // The middle of the subject varies with the time of the run, so only its fixed start and end are
  // compared.
  EXPECT_TRUE(startsWith(subject, "Aktionsbericht vom ")) << subject;
  EXPECT_TRUE(endsWith(subject, " von Vorsa Backup")) << subject;

  const QJsonObject body = partOf(m, "");
  EXPECT_EQ(str(body["content_type"]), "text/html");
  // Charset names are case-insensitive in MIME, hence the lower-casing.
  EXPECT_EQ(toLowerAscii(str(body["charset"])), "utf-8");
  const std::string html = str(body["text"]);
  // Names are joined with commas and a final "und": three give "A, B und C", while the single run
  // further down gives just "D".
  EXPECT_TRUE(contains(html, "Profil-log f\xC3\xBCr <i>A, B und C</i>")) << html;
  // The figures are the batch's, the last run included.
  EXPECT_TRUE(contains(html, "Verarbeitete Daten: <b>3</b>")) << html;
  EXPECT_TRUE(contains(html, "f\xC3\xBCr.txt"));  // the log's UTF-8 arrives intact
  EXPECT_TRUE(contains(html, "<title>" + subject + "</title>"));
  // Every run's block, each closed by its real end block: summary with the
  // rate part, end line, END marker.
  for (const char* n : {"A", "B", "C"}) {
    // Names the profile in the message of any check that fails inside this loop.
    SCOPED_TRACE(n);
    const size_t start = html.find(std::string("<!-- START LOG ") + runLogDate(logToday()) + " \"" + n + "\"");
    const size_t end = html.find(std::string("<!-- END LOG ") + runLogDate(logToday()) + " \"" + n + "\"");
    // Both positions must be real before the cut below, as substr throws when its start lies past
    // the end of the text.
    ASSERT_NE(start, std::string::npos) << html;
    ASSERT_NE(end, std::string::npos) << html;
    const std::string block = html.substr(start, end - start);
    EXPECT_TRUE(contains(block, "<b>&raquo; Zusammenfassung</b>"));
    EXPECT_TRUE(contains(block, "</b> / Sekunde")) << block;
    EXPECT_TRUE(contains(block, "class=\"logend\""));
  }

  const QJsonObject attachment = partOf(m, "attachment");
  EXPECT_EQ(str(attachment["content_type"]), "text/html");
  // The attachment must be the same document as the body, character for character.
  EXPECT_EQ(str(attachment["text"]), html);
  const std::string fileName = str(attachment["filename"]);
  EXPECT_TRUE(startsWith(fileName, "Aktionsbericht vom ") && endsWith(fileName, " im HTML-Format.html")) << fileName;
  // The name must be usable as a plain file name, so a date or time in it may not bring in slashes
  // or colons.
  EXPECT_EQ(fileName.find_first_of("/:"), std::string::npos);
  EXPECT_TRUE(dataFilesNamed("Aktionsbericht").empty()) << "attachment file left behind";

  // The day file: one START and one END per run; the report's line stands in
  // the last run's block, before its summary.
  const std::string day = dayLogs();
  EXPECT_EQ(countOf(day, "<!-- START LOG "), 3u);
  EXPECT_EQ(countOf(day, "<!-- END LOG "), 3u);
  const size_t sent = day.find("E-Mail-Bericht wurde an folgende Adresse gesendet: " + kRecipient);
  ASSERT_NE(sent, std::string::npos);
  // A missing START marker fails here too: npos is the largest size_t and cannot be less than a
  // found position.
  EXPECT_LT(day.find("<!-- START LOG " + runLogDate(logToday()) + " \"C\""), sent);
  // rfind takes the last summary in the log, which belongs to C as the last profile run.
  EXPECT_LT(sent, day.rfind("<b>&raquo; Zusammenfassung</b>"));
  // Mails are counted, not runs: three runs with one report give 1.
  EXPECT_EQ(readStatistics()[scEmailsSent], 1);

  // The next batch starts at zero and names only its own run.
  runBatch({"D"});
  ASSERT_EQ(server.messages().size(), 2u);
  const std::string second = str(partOf(server.messages()[1], "")["text"]);
  EXPECT_TRUE(contains(second, "Profil-log f\xC3\xBCr <i>D</i>")) << second;
  // The figure is 1 and not 4, so the first batch's three files are no longer counted.
  EXPECT_TRUE(contains(second, "Verarbeitete Daten: <b>1</b>")) << second;
  // The quotes matter. They match the name as it stands in a log marker, not any capital A in the
  // text.
  EXPECT_FALSE(contains(second, "\"A\""));
}

// The copy itself succeeds, so the one error expected in the summary, the profile's flag and the
// statistics can come only from the refused login.
TEST_F(TSendMailTest, WrongPasswordGivesTheFailureLineAndOneErrorOfTheRun) {
  TSmtpServerOptions o;
  o.aMode = smStartTls;
  o.bRequireTls = true;
  o.bAuthRequired = true;
  TSmtpServer server(serverDir("b"), o);
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), true, 2);
  // A distinctive word, so that finding it in a log can only mean the password was written there.
  s.sPassword = "Wr0ng-Secret-Word";
  writeSettings(s, false);
  addProfile("C");

  runBatch({"C"});

  EXPECT_TRUE(server.messages().empty());
  // Exactly one attempt: a refused password is not tried again.
  ASSERT_EQ(server.authAttempts().size(), 1u);
  EXPECT_TRUE(server.authAttempts()[0]["tls"].toBool());
  const std::string day = dayLogs();
  const size_t failed = day.find("Bericht konnte nicht per E-Mail gesendet werden");
  ASSERT_NE(failed, std::string::npos) << day;
  // Only the failure line is searched, from its text up to the next line break, because other
  // lines of the log are of no interest here.
  EXPECT_FALSE(contains(day.substr(failed, day.find('\n', failed) - failed), "Fehlercode"));
  // The failure is one error of the run: in its summary, its mark and the statistics.
  EXPECT_LT(failed, day.find("Fehler: <b>1</b>"));
  EXPECT_EQ(countOf(day, "<!-- END LOG "), 1u);
  // The default is false, so a flag that was never written fails the check as well.
  EXPECT_TRUE(TIniFile(dataFilePath("profiles.dat")).readBool("C", "errorflag", false));
  EXPECT_EQ(readStatistics()[scErrors], 1);
  EXPECT_EQ(readStatistics()[scEmailsSent], 0);
  EXPECT_TRUE(dataFilesNamed("Aktionsbericht").empty());
  // The system log has its message in English, although the day log is in German.
  EXPECT_TRUE(contains(readWholeFile(dataFilePath("system.log")).value_or(""), "E-mail report could not be sent"));
  const std::string logs = allLogs();
  EXPECT_FALSE(contains(logs, s.sPassword));
  EXPECT_FALSE(contains(logs, kPassword));
}

// Cancels the run as soon as it starts comparing.
class TCancellingObserver : public THeadlessObserver {
public:
  // Every status text holding the word cancels again, so the test using this also covers repeated
  // cancels of one run. The word is German and needs the language set in SetUp.
  void setStatusText(const std::string& sText) override {
    if (contains(sText, "vorbereitet")) TRunProfileFunctions::cancelRun(false);
  }
};

// One server takes all three batches, so its message count adds up: 0 after the clean batch, 1
// after the refused one, 2 after the cancelled one.
TEST_F(TSendMailTest, OnlyOnErrorsSendsForFailedOrCancelledBatchesAndShowsACancelOnce) {
  TSmtpServer server(serverDir("c"), {});
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), false, -1);
  s.bLoginRequired = false;
  writeSettings(s, true);
  addProfile("Clean");
  // Source and destination are one folder: the run is refused, an error.
  addProfile("Refused", {{"destinationdir", FaTemp.file("src-Refused")}});
  addProfile("Cancelled");

  runBatch({"Clean"});
  EXPECT_TRUE(server.messages().empty()) << "a clean batch sends nothing";
  // A report held back is not mentioned in the log either. The searched word begins the line that
  // a sent report leaves there.
  EXPECT_FALSE(contains(dayLogs(), "E-Mail-Bericht"));

  // A single failing run is reason enough, and its figures are in the report.
  runBatch({"Refused"});
  ASSERT_EQ(server.messages().size(), 1u);
  const std::string refused = str(partOf(server.messages()[0], "")["text"]);
  EXPECT_TRUE(contains(refused, "Fehler: <b>1</b>")) << refused;
  EXPECT_FALSE(server.messages()[0]["tls"].toBool());

  setUiObserver(std::make_shared<TCancellingObserver>());
  runBatch({"Cancelled"});
  // Taken out before the assertions, since a failing one would end the test with the observer
  // still active.
  setUiObserver(nullptr);
  ASSERT_EQ(server.messages().size(), 2u);
  const std::string html = str(partOf(server.messages()[1], "")["text"]);
  const size_t iFirst = html.find("Vorgang abgebrochen");
  EXPECT_NE(iFirst, std::string::npos) << html;
  // The search resumes one character after the first hit. Had there been none, npos + 1 wraps to 0
  // and the whole text is searched again without a hit, leaving the check above as the one that
  // fails.
  EXPECT_EQ(html.find("Vorgang abgebrochen", iFirst + 1), std::string::npos) << "shown once";
}

TEST_F(TSendMailTest, DisabledOrInvalidRecipientSendsNothingAndLogsNothing) {
  TSmtpServer server(serverDir("d"), {});
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), false, -1);
  s.sRecipient = "not-an-address";
  writeSettings(s, false);
  addProfile("C");
  runBatch({"C"});

  // A setting that cannot be descrambled fails the address check the same way.
  ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\nnotenabled=1\nnotemail=!!!\n").bOk);
  runBatch({"C"});
  // Server and day logs accumulate, so these checks cover both batches at once.
  EXPECT_TRUE(server.messages().empty());
  // The two words together cover the line for a sent report as well as the one for a failed
  // report.
  EXPECT_FALSE(contains(dayLogs(), "E-Mail"));
  EXPECT_FALSE(contains(dayLogs(), "Bericht"));
}

// Each row: a server, the stored TLS choice, and whether the mail may arrive.
struct TTransportCase {
  // Also names the server's folder and the test instance, so it must be unique in the table.
  const char* sName;
  TSmtpServerMode aServer;
  bool bUseSsl;
  int iTlsMode;
  // Whether the client logs in. The server is not told to demand it, so a mail without login can
  // be delivered.
  bool bLogin;
  const char* sCaFile;  // fixture name; "" the system store
  bool bDelivered;
  // Looked at only when the mail is delivered.
  bool bTlsUsed;
};

class TTransportTest : public TSendMailTest, public ::testing::WithParamInterface<TTransportCase> {};

// Sends straight from the settings object, without settings.dat or the run queue. A refused case
// must return an error text and leave no message on the server.
TEST_P(TTransportTest, DeliversOnlyAsTheSettingsAllow) {
  const TTransportCase& c = GetParam();
  TSmtpServerOptions o;
  o.aMode = c.aServer;
  TSmtpServer server(serverDir(c.sName), o);
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), c.bUseSsl, c.iTlsMode);
  s.bLoginRequired = c.bLogin;
  // An empty name has to stay empty, because notifyFixture would turn it into the path of the
  // fixtures folder.
  s.sCaFile = *c.sCaFile ? notifyFixture(c.sCaFile) : "";

  const std::string error = sendTestMail(s);

  const std::vector<QJsonObject> msgs = server.messages();
  if (!c.bDelivered) {
    EXPECT_NE(error, "");
    EXPECT_TRUE(msgs.empty());
    // Nothing that reached the server in the clear may carry the login.
    for (const QJsonObject& a : server.authAttempts()) EXPECT_TRUE(a["tls"].toBool());
    // The returned text is meant for display, so it must not quote the password.
    EXPECT_FALSE(contains(error, kPassword));
    return;
  }
  EXPECT_EQ(error, "");
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["tls"].toBool(), c.bTlsUsed);
  EXPECT_EQ(str(msgs[0]["subject"]), "Test-E-Mail von Vorsa Backup");
  EXPECT_TRUE(contains(str(partOf(msgs[0], "")["text"]), "Dies ist eine Test-E-Mail von Vorsa Backup!"));
  // Without a login the field is empty or absent; str gives "" for both.
  EXPECT_EQ(str(msgs[0]["auth_login"]), c.bLogin ? kUser : "");
}

// The two whenOffered cases on a plain server differ only in bLogin: without a login the mail goes
// out unencrypted, with one it is refused. The last two cases fail on the certificate, once with a
// bundle holding another CA and once with the system store. Names pass through caseName, as gtest
// restricts the characters a test name may have.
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

// The listener lets the connection succeed, so what has to end the wait for a greeting is the
// total limit: 3000 ms, checked against 4.0 seconds to leave room for a slow machine.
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
  // The lambdas below capture nothing and therefore convert to this plain function pointer.
  struct TCase {
    const char* sName;
    void (*change)(TMailSettings&);
  };
  // A line break ends an SMTP command, so an address containing one would start a further command.
  // A slash or @ in the host would change the meaning of a URL built from it, and 70000 lies above
  // the highest port, 65535.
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
    // Fresh settings for each case, so exactly one field is wrong at a time.
    TMailSettings s = settingsFor(listener.port(), false, -1);
    // Far above the 1.0 second allowed below. A send that reached the silent listener would stall
    // past that limit, so a quick failure shows that the settings were rejected first.
    s.iConnectTimeoutMs = 5000;
    c.change(s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(sendTestMail(s), "") << c.sName;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0) << c.sName;
  }
}


// The mail library is opened only when a mail goes out; one that cannot be
// had fails that mail with the reason, as any other transport failure.
struct TMissingLibraryCase {
  const char* sName;
  const char* sLibrary;
  // The text directly after the library name in the error; what follows it is left unchecked.
  const char* sReason;
};

class TMissingLibraryTest : public TSendMailTest, public ::testing::WithParamInterface<TMissingLibraryCase> {};

TEST_P(TMissingLibraryTest, TheTestMailFailsWithTheReason) {
  // The server works and needs no login, which leaves the library as the only cause of failure.
  TSmtpServer server(serverDir("lib"), {});
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), false, -1);
  s.bLoginRequired = false;
  TCurlLoader loader(GetParam().sLibrary);
  // Declared after the loader and therefore destroyed before it, so the override does not outlive
  // the object it refers to.
  TCurlLoaderOverride use(loader);

  const std::string error = sendTestMail(s);

  EXPECT_TRUE(startsWith(error, std::string(GetParam().sLibrary) + GetParam().sReason)) << error;
  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(sendTestMail(s), error) << "the next mail fails the same way";
}

// The first library does not exist. The second can be loaded on Linux but lacks curl's functions,
// which leads to the other reason text.
INSTANTIATE_TEST_SUITE_P(
    Mail, TMissingLibraryTest,
    ::testing::Values(TMissingLibraryCase{"missing", "libvorsa-no-such-curl.so.4", " could not be loaded: "},
                      // A library that loads but is no libcurl.
                      TMissingLibraryCase{"withoutCurlFunctions", "libc.so.6", " could not be used: "}),
    [](const ::testing::TestParamInfo<TMissingLibraryCase>& i) { return test::caseName(i.param.sName); });

// The mail fails after the work is done: the file must still be copied, and the run ends with the
// mail as its single error.
TEST_F(TSendMailTest, AMissingMailLibraryFailsTheReportAndTheRunGoesOn) {
  TSmtpServer server(serverDir("nolib"), {});
  ASSERT_GT(server.port(), 0) << server.startError();
  TMailSettings s = settingsFor(server.port(), false, -1);
  s.bLoginRequired = false;
  writeSettings(s, false);
  addProfile("C");
  TCurlLoader loader("libvorsa-no-such-curl.so.4");
  TCurlLoaderOverride use(loader);

  runBatch({"C"});

  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(readWholeFile(FaTemp.file("dst-C/f\xC3\xBCr.txt")).value_or(""), "data of C");
  EXPECT_TRUE(contains(dayLogs(), "Bericht konnte nicht per E-Mail gesendet werden"));
  EXPECT_EQ(readStatistics()[scErrors], 1);
  // The system log carries the loader's reason, while the day log is checked only for the general
  // failure line.
  EXPECT_TRUE(contains(readWholeFile(dataFilePath("system.log")).value_or(""),
                       "E-mail report could not be sent: libvorsa-no-such-curl.so.4 could not be loaded: "));
  EXPECT_TRUE(dataFilesNamed("Aktionsbericht").empty());
}

}  // namespace
}  // namespace vorsa::test
