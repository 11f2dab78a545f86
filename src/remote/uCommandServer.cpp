/*
 * Starts, stops and restarts the command server and carries out what its clients ask for, such as
 * runs, cancels and restarts. Each start builds a new core that is shared with the receiving and
 * connection threads; while FaCore is null no server is running. Requests carry the generation of
 * the core they came from, so one left over from an earlier start is dropped. A requested run is
 * tracked in the core's aFollow, where the run listeners leave reports and then signal
 * aFollowChanged. Users, connections and the followed run each have their own lock.
 */
#include "remote/uCommandServer.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/_functions_pump.h"
#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "profiles/_functions_load_profiles.h"
#include "remote/threadServerConnection.h"
#include "remote/uParameterProcessing.h"
#include "remote/threadServerReceiving.h"
#include "remote/uServerCore.h"
#include "remote/uServerLists.h"
#include "remote/uServerProtocol.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {
constexpr int kLineLimit = 5000;  // protocol lines kept for the window
constexpr int kDroppedRunCheckMs = 250;
constexpr int kProgramRestartDelayMs = 1500;
constexpr int kServerRestartDelayMs = 2000;
constexpr int kRestartStartDelayMs = 1000;

TCommandServer* gServer = nullptr;
// Raised with each new core and never reset: a request made under generation 3 is ignored once
// generation 4 is running.
uint64_t gGeneration = 0;

// Waits for done() up to iMs: dispatching events while the loop runs, plain sleeps after it.
bool waitUntil(const std::function<bool()>& done, int iMs) {
  // Pumping can deliver timers and other calls to this object in the middle of the wait, which is
  // why stopServer sets FbBusy around it.
  if (!appState().bTerminating && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread())
    return pumpUntil(done, iMs, 25);
  // The steady clock keeps the limit right when the system time is changed. done() is tested
  // before the time, so a condition that already holds succeeds even with iMs 0.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QThread::msleep(10);
  }
  return true;
}

// Maps the result of a run to the final code for the client. A run with errors or with nothing to
// do still counts as finished; a result outside the cases is reported as a run error.
int reportFor(const TRunOutcome& outcome) {
  switch (outcome.aResult) {
    case rrDone:
    case rrDoneWithErrors:
    case rrNothingToDo: return acRunFinished;
    case rrCancelled:
    case rrDeclined: return acCancelled;
    case rrMissing: return acProfileMissing;
    case rrRefused: return acRunError;
  }
  return acRunError;
}
}  // namespace

// The receiving thread of one start; kept apart from the header so the
// window sees nothing of the threads.
struct TCommandServerThreads {
  std::unique_ptr<TReceivingThread> aReceiving;
};

std::string serverLineText(const TServerLine& aLine) { return formatDateTime(aLine.aTime) + "   -   " + aLine.sText; }

std::string defaultServerAddress() {
  // The host name often resolves to 127.0.1.1 on Debian: ask the interfaces instead.
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    // The first IPv4 address of an interface that is up, running and not loopback wins. A machine
    // with only IPv6 addresses falls through to 127.0.0.1.
    const auto flags = i.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
        return e.ip().toString().toStdString();
  }
  return "127.0.0.1";
}

TCommandServer::TCommandServer(QObject* pParent) : QObject(pParent), FaOwner(std::make_shared<TServerOwner>()) {
  // The cores hold this shared owner instead of the server object itself. The destructor clears p,
  // so a connection thread that outlives the server finds null there rather than a dangling
  // pointer.
  FaOwner->p = this;
  FaDroppedRunTimer.setInterval(kDroppedRunCheckMs);
  connect(&FaDroppedRunTimer, &QTimer::timeout, this, [this] { checkDroppedRun(); });
  // Both listeners stay registered for the life of this object, not of one start, so their
  // handlers return at once when there is no core.
  FiStageListener = addRunStageListener([this](const std::string& sName, TRunStage aStage) { onRunStage(sName, aStage); });
  FiFinishListener = addRunFinishedListener(
      [this](const std::string& sName, const TRunOutcome& outcome) { onRunFinished(sName, reportFor(outcome)); });
}

TCommandServer::~TCommandServer() {
  // The listeners go first, because shutdownCore may dispatch events while it waits and no run
  // event should arrive during the teardown.
  removeRunStageListener(FiStageListener);
  removeRunFinishedListener(FiFinishListener);
  if (FaCore) shutdownCore();
  FaOwner->p = nullptr;
  if (gServer == this) gServer = nullptr;
}

std::string TCommandServer::serverAddress() const { return FsAddress; }

int64_t TCommandServer::uptime() const { return FaCore ? std::time(nullptr) - FiStartedAt : 0; }

TCurrentServerAction TCommandServer::pendingAction() const {
  return FaCore ? TCurrentServerAction(FaCore->aAction.load()) : saNone;
}

void TCommandServer::setMode(TServerMode aMode) {
  // Kept here for the next start as well; a running core gets its own copy updated.
  FaMode = aMode;
  if (FaCore) FaCore->iMode = aMode;
  emit stateChanged();
}

// Arguments that bring the server up again as it runs now: port 8000, mode 1 and srOnline give
// "-startserver", "8000", "1", "online". Empty when no server is running.
std::vector<std::string> TCommandServer::restartArguments() const {
  if (!FaCore) return {};
  return {"-startserver", std::to_string(FiPort), std::to_string(int(FaMode)), FaReach == srOnline ? "online" : "local"};
}

void TCommandServer::addLine(TLineColor aColor, const std::string& sText) {
  TServerLine line{localUnixNow(), sText, aColor};
  FaLines.push_back(line);
  while (FaLines.size() > size_t(kLineLimit)) FaLines.pop_front();
  emit lineAdded(line);
}

void TCommandServer::clearLines() {
  FaLines.clear();
  emit linesCleared();
}

bool TCommandServer::startServer(int iPort, TServerReach aReach) {
  if (FbBusy) return false;
  if (FaCore) {
    addLine(lcError, "Can not start server: server is already running!");
    return false;
  }
  const std::string port = std::to_string(iPort);
  addLine(lcInfo, "Starting server on port " + port + " ...");
  const std::string address = defaultServerAddress();
  std::vector<std::string> addresses{address};
  // Loopback as well: clients on this machine and SSH tunnels arrive there.
  if (address != "127.0.0.1") addresses.push_back("127.0.0.1");
  auto listener = std::make_unique<TTcpListener>();
  std::string error;
  // Listening comes before any member is changed, so after a failure FaCore is still null and a
  // new start can be tried.
  if (!listener->listen(addresses, iPort, &error)) {
    addLine(lcError, "Can not start server on port " + port + ": " + error);
    return false;
  }
  auto core = std::make_shared<TServerCore>();
  core->aLimits = FaLimits;
  core->aReach = aReach;
  core->iMode = FaMode;
  core->aOwner = FaOwner;
  core->iGeneration = ++gGeneration;
  FaThreads = std::make_unique<TCommandServerThreads>();
  FaThreads->aReceiving = std::make_unique<TReceivingThread>(core, std::move(listener));
  // Taken from the listener, so messages and a later restart use the port it reports.
  FiPort = FaThreads->aReceiving->port();
  FaThreads->aReceiving->start();
  FaCore = core;
  FaReach = aReach;
  FsAddress = address;
  FiStartedAt = std::time(nullptr);
  addLine(lcSuccess, "Server listening on port " + std::to_string(FiPort) + " started");
  // Only now is it known that the server listens.
  writeSystemLog(FbRestarting ? "Server restarted" : "Server started");
  emit stateChanged();
  emit usersChanged();
  return true;
}

bool TCommandServer::waitForUsersToLeave() {
  // Clients are told at their next poll and go 5 s later; a silent one does not hold the stop up for long.
  return waitUntil([this] { return FaCore->userCount() == 0; }, FaLimits.iUserWaitOnStopMs);
}

// The order matters: the stop flag is set before the waiting threads are woken, and the receiving
// thread is joined before the connection table is taken, so no connection can be added afterwards.
// Sockets are shut down next, and the threads then share one time limit to end.
void TCommandServer::shutdownCore() {
  const std::shared_ptr<TServerCore> core = FaCore;
  core->bStopping = true;
  core->aFollowChanged.notify_all();
  if (FaThreads) FaThreads->aReceiving->stop();
  std::map<uint64_t, TServerCore::TConnectionThread> connections;
  {
    std::lock_guard<std::mutex> g(core->aConnectionLock);
    // Moved into a local map so that the lock is not held during the wait below; others who take
    // it find an empty table.
    connections.swap(core->aConnections);
  }
  for (auto& [id, c] : connections) c.aConnection->shutdown();
  waitUntil(
      [&] {
        return std::all_of(connections.begin(), connections.end(), [](const auto& e) { return e.second.bDone->load(); });
      },
      FaLimits.iThreadStopWaitMs);
  // Each thread must be joined or detached here, because destroying the map with a joinable thread
  // in it would terminate the program. Only threads that have set bDone are joined, which keeps a
  // hanging one from blocking the stop.
  for (auto& [id, c] : connections) {
    if (c.bDone->load()) {
      c.aThread.join();
    } else {
      // Its socket is shut and it holds the core itself: it ends on its own.
      writeSystemLog("Command server connection " + std::to_string(id) + " did not end in time");
      c.aThread.detach();
    }
  }
  {
    std::lock_guard<std::mutex> g(core->aUserLock);
    core->aUsers.clear();
  }
  FaThreads.reset();
  FaCore.reset();
  FaDroppedRunTimer.stop();
}

void TCommandServer::stopServer(bool bWithMessages) {
  if (!FaCore) {
    if (bWithMessages) addLine(lcError, "Error. Can not shut down server. Server is not started yet");
    return;
  }
  if (FbBusy) return;
  FbBusy = true;
  // Only an unset action is replaced, so the saRestarting that restartServer has set stays visible
  // to the clients while they are waited for.
  if (FaCore->userCount() > 0 && FaCore->aAction == saNone) FaCore->aAction = saExiting;
  if (bWithMessages)
    addLine(lcError, FbRestarting ? "Restarting server. One moment please ..." : "Shutting down server. One moment please ...");
  // The result is not used: when the time is up, the stop goes on and the remaining users are cut
  // off.
  if (FaCore->userCount() > 0) waitForUsersToLeave();
  const int port = FiPort;
  shutdownCore();
  FbBusy = false;
  if (bWithMessages) addLine(lcSuccess, "Server listening on port " + std::to_string(port) + " stopped");
  if (!FbRestarting) writeSystemLog("Server stopped");
  emit stateChanged();
  emit usersChanged();
}

void TCommandServer::restartServer(const TServerRestartSender& aSender) {
  if (!FaCore || FbBusy) return;
  if (FaCore->userCount() > 0) FaCore->aAction = saRestarting;
  addLine(lcError, aSender.bRestartingByUser
                       ? upperText(aSender.aUName) + " with IP " + aSender.aUIP + " is restarting Server. One moment please ..."
                       : std::string("Restarting Server. One moment please ..."));
  // Set before stopServer, which then leaves out its "Server stopped" entry; startServer later
  // writes "Server restarted" instead of "Server started".
  FbRestarting = true;
  const int port = FiPort;
  const TServerReach reach = FaReach;
  stopServer(false);
  startAfterRestart(port, reach);
}

void TCommandServer::startAfterRestart(int iPort, TServerReach aReach) {
  // With this object as context the timer does not fire after its destruction. Port and reach
  // travel as copies from the stopped server.
  QTimer::singleShot(kRestartStartDelayMs, this, [this, iPort, aReach] {
    if (FbBusy) return startAfterRestart(iPort, aReach);  // a console command is being carried out: the next tick
    // startServer reads FbRestarting for its log entry, so the flag is cleared only afterwards,
    // whether the start succeeded or not.
    startServer(iPort, aReach);
    FbRestarting = false;
  });
}

// Returns a copy made under the lock. Changing an entry has no effect on the server; kickUser and
// blockUser look the user up again by ID.
std::vector<TUser> TCommandServer::users() const {
  if (!FaCore) return {};
  std::lock_guard<std::mutex> g(FaCore->aUserLock);
  return FaCore->aUsers;
}

std::optional<TUser> TCommandServer::findUser(const std::string& sNameOrAddress) const {
  const std::string key = trim(sNameOrAddress);
  for (const TUser& u : users())
    if (u.bLoggedIn && (sameTextNoCase(u.sUserName, key) || sameTextNoCase(u.sUserIP, key))) return u;
  return std::nullopt;
}

// Only marks the user, the socket is not closed here. The kick fields in the core hold one user,
// so a second kick overwrites the first there, while each user's own bKick stays set.
bool TCommandServer::kickUser(int32_t iUserID, int32_t iBlockReason) {
  if (!FaCore) return false;
  std::lock_guard<std::mutex> g(FaCore->aUserLock);
  for (TUser& u : FaCore->aUsers) {
    if (u.iUserID != iUserID) continue;
    u.iBlockReason = iBlockReason;
    u.bKick = true;
    FaCore->iKickUserID = iUserID;
    FaCore->sKickUserName = upperText(u.sUserName);
    return true;
  }
  return false;
}

bool TCommandServer::blockUser(int32_t iUserID, bool bBlocked, int32_t iBlockReason) {
  if (!FaCore) return false;
  {
    // The block ends before the signal is emitted: a slot that calls users() takes the same lock,
    // and a std::mutex can not be locked twice by one thread.
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    auto it = std::find_if(FaCore->aUsers.begin(), FaCore->aUsers.end(), [&](const TUser& u) { return u.iUserID == iUserID; });
    if (it == FaCore->aUsers.end()) return false;
    it->iBlockReason = iBlockReason;
    it->bCommandsBlocked = bBlocked;
  }
  emit usersChanged();
  return true;
}

bool TCommandServer::applyPermission(const std::string& sName, int iLevel) {
  if (!FaCore) return false;
  bool found = false;
  {
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    for (TUser& u : FaCore->aUsers)
      if (sameTextNoCase(u.sUserName, trim(sName))) {
        // Any level other than plAdministrator becomes plUser. The loop does not stop at the first
        // match, so every log-in under that name is changed.
        u.iPermission = iLevel == plAdministrator ? int(plAdministrator) : int(plUser);
        found = true;
      }
  }
  if (found) emit usersChanged();
  return found;
}

// An empty recipient means every user able to receive. Returns how many messages were queued: with
// two users chosen and one connection gone by the time it is looked up, the result is 1.
int TCommandServer::sendMessage(const std::string& sRecipient, const std::string& sText) {
  if (!FaCore) return 0;
  std::vector<uint64_t> targets;
  {
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    for (TUser& u : FaCore->aUsers) {
      if (!u.bCanReceiveMessages || (!sRecipient.empty() && !sameTextNoCase(u.sUserName, sRecipient))) continue;
      u.bCanReceiveMessages = false;  // until the client acknowledges it
      targets.push_back(u.iConnection);
    }
  }
  int queued = 0;
  for (uint64_t id : targets) {
    if (const std::shared_ptr<TServerConnection> c = FaCore->connection(id)) {
      c->queueMessage(sText);
      ++queued;
    }
  }
  return queued;
}

void TCommandServer::requestRun(uint64_t iGeneration, const std::string& sProfile) {
  if (!FaCore || FaCore->iGeneration != iGeneration) return;
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    // The client may have gone, or another run may be followed by now; then nothing is started.
    if (!FaCore->aFollow.bActive || !sameTextNoCase(FaCore->aFollow.sProfile, sProfile)) return;
  }
  // Looked up in the whole list: a group tab or a search never hides a profile from a client.
  std::string stored;
  {
    TProfileStore store = openStore();
    stored = storedProfileName(store, trim(sProfile));
  }
  if (stored.empty()) {
    // Sent as the final report, so the client does not wait for a run that will never come.
    FaCore->report(acProfileMissing, true);
    return;
  }
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    FaCore->aFollow.sProfile = stored;
    // Must be set before the run is requested, because the listeners ignore all events until then.
    // The stored spelling replaces the client's, and later comparisons use it.
    FaCore->aFollow.bRequested = true;
  }
  requestProfileRun(stored, rtRemote);
  FaDroppedRunTimer.start();
}

void TCommandServer::onRunStage(const std::string& sName, int iStage) {
  if (!FaCore) return;
  bool cancel = false;
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    TRunFollow& f = FaCore->aFollow;
    if (!f.bActive || !f.bRequested || f.bFinished || !sameTextNoCase(f.sProfile, sName)) return;
    if (iStage == stBegun) {
      f.bBegun = true;
      f.aReports.push_back(acRunBegins);
      // A cancel that came in before the run began was only noted by cancelFollowedRun. It is read
      // here and carried out below, after the lock is released, as the handler for the end of a
      // run takes the same lock.
      cancel = f.bCancelAsked;
    } else if (iStage == stConfirmed) {
      f.aReports.push_back(acRunStarted);
    }
  }
  FaCore->aFollowChanged.notify_all();
  if (cancel) TRunProfileFunctions::cancelRun(false);
}

void TCommandServer::onRunFinished(const std::string& sName, int iCode) {
  if (!FaCore) return;
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    const TRunFollow& f = FaCore->aFollow;
    // bBegun is not required: a run that was refused or declined before it began must still give
    // the client its final report.
    if (!f.bActive || !f.bRequested || f.bFinished || !sameTextNoCase(f.sProfile, sName)) return;
  }
  FaCore->report(iCode, true);
}

void TCommandServer::checkDroppedRun() {
  if (!FaCore) {
    FaDroppedRunTimer.stop();
    return;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    const TRunFollow& f = FaCore->aFollow;
    // The timer ends itself once nothing is left to watch; the next requestRun starts it again.
    if (!f.bActive || f.bFinished) {
      FaDroppedRunTimer.stop();
      return;
    }
    if (!f.bRequested) return;
    name = f.sProfile;
  }
  // A cancel of all runs empties the queue: a run that never starts ends as cancelled.
  const std::vector<std::string> queued = queuedProfiles();
  const bool waiting = std::any_of(queued.begin(), queued.end(), [&](const std::string& n) { return sameTextNoCase(n, name); });
  // A run that is neither waiting nor running, and has not been reported as finished, was dropped
  // from the queue.
  if (!waiting && !sameTextNoCase(runningQueuedProfile(), name)) FaCore->report(acCancelled, true);
}

void TCommandServer::cancelFollowedRun(uint64_t iGeneration, uint64_t iConnection) {
  if (!FaCore || FaCore->iGeneration != iGeneration) return;
  bool cancelNow = false;
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    TRunFollow& f = FaCore->aFollow;
    if (!f.bActive || f.iConnection != iConnection || f.bFinished) return;
    std::string running;
    {
      // Taken while aFollowLock is held; code that needs both locks must keep this order to avoid
      // a deadlock.
      std::lock_guard<std::mutex> t(appState().aTextLock);
      running = appState().sRunningProfile;
    }
    // Only the run this client asked for; until it begins, the cancel waits for it.
    cancelNow = f.bBegun && isRunInProgress() && sameTextNoCase(running, f.sProfile);
    // onRunStage picks this up when the run reports stBegun.
    if (!cancelNow) f.bCancelAsked = true;
  }
  if (cancelNow) TRunProfileFunctions::cancelRun(false);
}

void TCommandServer::restartProgramFor(uint64_t iGeneration, const TServerRestartSender& aSender) {
  if (!FaCore || FaCore->iGeneration != iGeneration) return;
  QTimer::singleShot(kProgramRestartDelayMs, this, [this, iGeneration] {
    // Checked a second time, because the server may have been stopped or started anew during the
    // delay.
    if (!FaCore || FaCore->iGeneration != iGeneration) return;
    FaCore->aAction = saRestartingVorsa;
    if (FaRestartProgram) FaRestartProgram();
  });
}

void TCommandServer::restartServerFor(uint64_t iGeneration, const TServerRestartSender& aSender) {
  if (!FaCore || FaCore->iGeneration != iGeneration) return;
  // The sender is captured by value, since the caller's object may be gone when the timer fires.
  QTimer::singleShot(kServerRestartDelayMs, this, [this, iGeneration, aSender] {
    if (FaCore && FaCore->iGeneration == iGeneration) restartServer(aSender);
  });
}

void TCommandServer::notifyUsersChanged() { emit usersChanged(); }

TCommandServer& commandServer() {
  // Created on first use. The destructor clears gServer, so a call after that would build a new
  // server.
  if (!gServer) {
    // Owned by the application object; without one (tests) it lives to the end.
    gServer = new TCommandServer(QCoreApplication::instance());
    gServer->setRestartProgram([] { restartProgramForServer(); });
    if (appState().bHeadless) {
      // Without a window the protocol goes to standard output, a client's text never as control characters.
      QObject::connect(gServer, &TCommandServer::lineAdded, gServer, [](const TServerLine& line) {
        // Line breaks are split off before escaping, so a text of several lines is printed as
        // several lines, while other control characters reach escapeForLog.
        for (const std::string& part : splitString(replaceAll(serverLineText(line), "\r\n", "\n"), '\n'))
          std::printf("%s\n", escapeForLog(part).c_str());
        // Standard output is buffered when it goes to a pipe or a file; the flush makes each line
        // appear at once.
        std::fflush(stdout);
      });
    }
  }
  return *gServer;
}

// Lets a caller ask without creating the server, which commandServer() would do.
bool commandServerExists() { return gServer != nullptr; }

}  // namespace vorsa
