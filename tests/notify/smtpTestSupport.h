// A real SMTP server on loopback for the mail tests: smtpTestServer.py run
// with /usr/bin/python3, stopped when the object goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cstdlib>

#include <string>
#include <vector>

namespace vorsa::test {

// Starts a Python SMTP server as a child process and reads back what it received; a second class
// gives a port that accepts connections but stays silent. TSmtpServer passes its options as
// arguments and waits for a "ready" line with the port. After that, results come through files in
// the output folder, read anew at each call. Neither class throws when its start fails, so callers
// must check port() for 0 first.
enum TSmtpServerMode { smPlain, smStartTls, smImplicitTls };

struct TSmtpServerOptions {
  TSmtpServerMode aMode = smPlain;
  bool bRequireTls = false;   // STARTTLS before anything but EHLO
  bool bAuthRequired = false;
  std::string sUser = "backup@example.com";
  std::string sPassword = "S3cret-Pa55!";
};


// Owns the child process and kills it on destruction, hence no copying.
class TSmtpServer {
public:
  // Starts the server with its own message folder; port() is 0 when it failed.
  TSmtpServer(const std::string& sOutDir, const TSmtpServerOptions& options);
  ~TSmtpServer();
  TSmtpServer(const TSmtpServer&) = delete;
  TSmtpServer& operator=(const TSmtpServer&) = delete;

  int port() const { return FiPort; }
  const std::string& startError() const { return FsError; }
  std::vector<QJsonObject> messages() const;  // msg-N.json in order
  std::string rawMessage(int iIndex) const;   // msg-(index+1).eml
  std::vector<QJsonObject> authAttempts() const;

private:
  std::string FsOutDir;
  QProcess FaProcess;
  int FiPort = 0;
  std::string FsError;
};

// A listener that accepts connections and never says anything.
class TSilentListener {
public:
  TSilentListener();
  ~TSilentListener();
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;
  int port() const { return FiPort; }

private:
  // -1 means no socket. The destructor closes it, so a copy would close it twice.
  int FiFd = -1;
  int FiPort = 0;
};

// tests/notify/fixtures/<name>
inline std::string notifyFixture(const std::string& sName) {
  return std::string(VORSA_TEST_SOURCE_DIR) + "/notify/fixtures/" + sName;
}

inline TSmtpServer::TSmtpServer(const std::string& sOutDir, const TSmtpServerOptions& o) : FsOutDir(sOutDir) {
  // The folder should be new, since msg files already in it would be counted as received.
  QDir().mkpath(QString::fromStdString(sOutDir));
  const std::string script = std::string(VORSA_TEST_SOURCE_DIR) + "/notify/smtpTestServer.py";
  // The arguments go to the process as a list without a shell, so characters like the "!" in the
  // password need no quoting.
  QStringList args{QString::fromStdString(script), "--out", QString::fromStdString(sOutDir), "--mode",
                   o.aMode == smPlain ? "plain" : o.aMode == smStartTls ? "starttls" : "smtps",
                   "--cert", QString::fromStdString(notifyFixture("server.pem")),
                   "--key", QString::fromStdString(notifyFixture("server.key")),
                   "--user", QString::fromStdString(o.sUser), "--password", QString::fromStdString(o.sPassword),
                   "--lifetime", "60"};
  if (o.bRequireTls) args << "--require-tls";
  if (o.bAuthRequired) args << "--auth-required";
  // Standard output must begin with the ready line, so error output is kept apart and used only
  // for the failure text.
  FaProcess.setProcessChannelMode(QProcess::SeparateChannels);
  FaProcess.start("/usr/bin/python3", args);
  if (!FaProcess.waitForStarted(5000)) {
    FsError = "python3 did not start";
    return;
  }
  std::string out;
  // Up to 100 waits of 100 ms, about 10 seconds. A wait that merely times out goes on; one that
  // fails because the process has ended stops the loop.
  for (int i = 0; i < 100 && out.find('\n') == std::string::npos; ++i) {
    if (!FaProcess.waitForReadyRead(100) && FaProcess.state() != QProcess::Running) break;
    out += FaProcess.readAllStandardOutput().toStdString();
  }
  if (out.rfind("ready ", 0) == 0) {
    // Skips the six characters of "ready ": "ready 40123" gives 40123.
    FiPort = std::atoi(out.c_str() + 6);
  } else {
    FsError = "server not ready: " + out + FaProcess.readAllStandardError().toStdString();
  }
}

inline TSmtpServer::~TSmtpServer() {
  if (FaProcess.state() != QProcess::NotRunning) {
    FaProcess.kill();
    // Waits for the killed process to end before the QProcess member is destroyed.
    FaProcess.waitForFinished(3000);
  }
}

namespace detail {
// An unreadable file or invalid JSON gives an empty object.
inline QJsonObject readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}
}  // namespace detail

inline std::vector<QJsonObject> TSmtpServer::messages() const {
  std::vector<QJsonObject> result;
  for (int i = 1;; ++i) {
    const QString path = QString::fromStdString(FsOutDir) + QString("/msg-%1.json").arg(i);
    // Numbering starts at 1 and the first missing number ends the list.
    if (!QFile::exists(path)) break;
    result.push_back(detail::readJson(path));
  }
  return result;
}

// The index counts from 0: index 0 reads msg-1.eml. A missing file gives an empty string.
inline std::string TSmtpServer::rawMessage(int iIndex) const {
  QFile f(QString::fromStdString(FsOutDir) + QString("/msg-%1.eml").arg(iIndex + 1));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

inline std::vector<QJsonObject> TSmtpServer::authAttempts() const {
  std::vector<QJsonObject> result;
  QFile f(QString::fromStdString(FsOutDir) + "/auth.jsonl");
  // No file is taken as no login attempt.
  if (!f.open(QIODevice::ReadOnly)) return result;
  // One JSON object per line; the blank piece after the last line break is skipped.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) result.push_back(QJsonDocument::fromJson(line).object());
  return result;
}

inline TSilentListener::TSilentListener() {
  // Close-on-exec keeps child processes from inheriting the socket and holding the port open.
  FiFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FiFd < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port stays 0 from the initialisation, so the system picks a free one and getsockname
  // reports it.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Nothing calls accept: the kernel completes connections in the backlog, so a client connects
  // and then waits in vain. On failure the port stays 0 and the destructor still closes the
  // socket.
  if (::bind(FiFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FiFd, 8) != 0 ||
      ::getsockname(FiFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  FiPort = ntohs(a.sin_port);
}

inline TSilentListener::~TSilentListener() {
  if (FiFd >= 0) ::close(FiFd);
}

}  // namespace vorsa::test
