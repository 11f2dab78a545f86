// The command server: command clients on other machines log in over TCP,
// fetch the profile list, run a profile and follow it, and (administrators)
// restart the program or the server. The protocol is cleartext without
// passwords, so the feature is built only on request (VORSA_COMMAND_SERVER).
//
// Threads: the receiving thread accepts, each connection is served on its own
// thread, the user list and the followed run are shared under locks. Nothing
// of a connection ever waits for the main thread: runs, restarts and cancels
// are posted to it, and its answers come back through the run reports.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorsa {

inline constexpr bool kCommandServerEnabled = VORSA_COMMAND_SERVER != 0;

enum TCurrentServerAction { saNone, saRestarting, saRestartingVorsa, saExiting };
enum TServerMode { svNormal = 0, svWhitelist = 1, svBlacklist = 2 };
// "local": only peers of the own networks may connect; "online": any peer.
enum TServerReach { srLocal, srOnline };
enum TLineColor { lcPlain, lcInfo, lcSuccess, lcError };

struct TServerLine {
  int64_t aTime = 0;  // local Unix seconds
  std::string sText;
  TLineColor aColor = lcPlain;
};
// Local date and time + "   -   " + text.
std::string serverLineText(const TServerLine& aLine);

// One logged-in client.
struct TUser {
  std::string sUserIP;  // the connection's real peer address
  std::string sUserName;
  std::string sLoggedInTime;
  bool bLoggedIn = false;
  bool bKick = false;
  bool bCommandsBlocked = false;
  bool bCanReceiveMessages = true;
  int32_t iUserID = 0;
  int32_t iPermission = 1;
  int32_t iPingErrorCnt = 0;
  int32_t iBlockReason = -1;
  int32_t iExecutes = 0;
  int64_t iLastCommandDate = 0;
  uint64_t iConnection = 0;  // the connection the user logged in on
};

struct TServerRestartSender {
  bool bRestartingByUser = false;
  std::string aUIP;
  std::string aUName;
};

// Bounds that keep one slow or hostile client from holding anything up.
struct TServerLimits {
  int iLoginTimeoutMs = 30 * 1000;       // from connect to the log-in request
  int iIdleTimeoutMs = 10 * 60 * 1000;   // between two requests of a logged-in client
  int iRequestTimeoutMs = 30 * 1000;     // for the fields of a request once its code came
  int iSendTimeoutMs = 10 * 1000;        // for one answer or message
  int iMaxConnections = 32;
  int iMaxConnectionsPerAddress = 8;
  int iLoginAttemptsPerMinute = 10;      // per peer address
  int iPolledDisconnectDelayMs = 5000;   // after a kick or action was answered
  int iKeepAliveMs = 2500;
  int iUserWaitOnStopMs = 10 * 1000;     // for connected clients to poll before a stop
  int iThreadStopWaitMs = 5000;          // for the connection threads when stopping
  int iMinCommandIntervalSecs = 5;
};

struct TServerCore;
struct TServerOwner;
struct TCommandServerThreads;

class TCommandServer : public QObject {
  Q_OBJECT
public:
  explicit TCommandServer(QObject* pParent = nullptr);
  ~TCommandServer() override;

  // Start (main thread): binds the port on the server address and loopback.
  // False with a protocol line when it is running already or the bind fails;
  // "Server started" (or "restarted") goes to the system log only after the bind.
  bool startServer(int iPort, TServerReach aReach);
  // Stop: connected clients are told at their next poll (bounded wait), then
  // every connection is closed.
  void stopServer(bool bWithMessages);
  // Stop without messages and start again on the same port and reach.
  void restartServer(const TServerRestartSender& aSender);

  bool isRunning() const { return FaCore != nullptr; }
  bool isBusy() const { return FbBusy; }
  int port() const { return FiPort; }
  TServerReach reach() const { return FaReach; }
  std::string serverAddress() const;
  int64_t uptime() const;
  TServerMode mode() const { return FaMode; }
  void setMode(TServerMode aMode);
  TCurrentServerAction pendingAction() const;

  // Arguments that make a restarted program start the server as it runs now;
  // empty while stopped.
  std::vector<std::string> restartArguments() const;

  // The protocol (main thread).
  void addLine(TLineColor aColor, const std::string& sText);
  const std::deque<TServerLine>& lines() const { return FaLines; }
  void clearLines();

  // Logged-in users, a snapshot.
  std::vector<TUser> users() const;
  // The first user whose name or address equals the text (case-insensitive).
  std::optional<TUser> findUser(const std::string& sNameOrAddress) const;
  // Operator actions on one user; false when it is no longer logged in.
  bool kickUser(int32_t iUserID, int32_t iBlockReason);
  bool blockUser(int32_t iUserID, bool bBlocked, int32_t iBlockReason);
  // A logged-in user of that name takes the new level at once; false when none is.
  bool applyPermission(const std::string& sName, int iLevel);
  // Queues the message for every user that can receive one (all, or those of
  // the name); each connection sends it between requests. The number queued.
  int sendMessage(const std::string& sRecipient, const std::string& sText);

  void setLimits(const TServerLimits& aLimits) { FaLimits = aLimits; }
  const TServerLimits& limits() const { return FaLimits; }
  // Restarting the program for an administrator's request; set by the shell.
  void setRestartProgram(std::function<void()> aRestart) { FaRestartProgram = std::move(aRestart); }

  // Called on the main thread by the connections' posts; iGeneration names the
  // start of the server they come from (a post of an earlier one does nothing).
  void requestRun(uint64_t iGeneration, const std::string& sProfile);
  void cancelFollowedRun(uint64_t iGeneration, uint64_t iConnection);
  void restartProgramFor(uint64_t iGeneration, const TServerRestartSender& aSender);
  void restartServerFor(uint64_t iGeneration, const TServerRestartSender& aSender);
  void notifyUsersChanged();

signals:
  void lineAdded(const vorsa::TServerLine& aLine);
  void linesCleared();
  void usersChanged();
  void stateChanged();

private:
  void onRunStage(const std::string& sName, int iStage);
  void onRunFinished(const std::string& sName, int iCode);
  void checkDroppedRun();
  bool waitForUsersToLeave();
  void shutdownCore();
  void startAfterRestart(int iPort, TServerReach aReach);

  std::shared_ptr<TServerOwner> FaOwner;
  std::shared_ptr<TServerCore> FaCore;  // while running
  std::unique_ptr<TCommandServerThreads> FaThreads;
  TServerLimits FaLimits;
  TServerMode FaMode = svNormal;
  TServerReach FaReach = srLocal;
  int FiPort = 0;
  std::string FsAddress;
  int64_t FiStartedAt = 0;
  bool FbBusy = false;
  bool FbRestarting = false;
  std::deque<TServerLine> FaLines;
  std::function<void()> FaRestartProgram;
  TServerRestartSender FaRestartSender;
  int FiStageListener = -1;
  int FiFinishListener = -1;
  QTimer FaDroppedRunTimer;
};

// The program's one server (created on first use, owned by the application).
TCommandServer& commandServer();
bool commandServerExists();

// The address the server binds: the first IPv4 address of an interface that
// is up and not loopback, else "127.0.0.1". Loopback is always bound as well.
std::string defaultServerAddress();

}  // namespace vorsa
