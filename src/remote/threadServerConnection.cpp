/*
 * Serves one client of the command server from log-in to close. run calls serve, which reads one
 * request code at a time; handle passes it to a method that reads the rest of the request,
 * answers, and says whether the connection goes on. Before the log-in only rcLogIn is taken.
 * Users, the followed run and the kick mark sit in the shared core under aUserLock and
 * aFollowLock, while runs and restarts are handed to the command server with post. Messages for
 * the client wait in an outbox until the connection's own loop sends them.
 */
#include "remote/threadServerConnection.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "common/_functions_string_utils.h"
#include "common/_functions_time.h"
#include "common/_global_vars.h"
#include "logging/_functions_log.h"
#include "remote/_functions_server.h"
#include "remote/uServerCore.h"
#include "remote/uServerLists.h"
#include "remote/uServerTexts.h"
#include "run/_functions_run_profile.h"
#include "schedule/uRunQueue.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {
using TClock = std::chrono::steady_clock;
constexpr int kStepMs = 100;

int elapsedMs(TClock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - since).count());
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

TServerConnection::TServerConnection(std::shared_ptr<TServerCore> core, uint64_t iId,
                                     std::shared_ptr<TTcpConnection> connection)
    : FaCore(std::move(core)), FiId(iId), FaStream(std::move(connection), [this] { return stopping(); }) {}

bool TServerConnection::stopping() const { return FaCore->bStopping.load(); }

// Exceptions from serve end here, so that the clean-up below runs however it ended: socket,
// followed run, user row.
void TServerConnection::run() {
  try {
    serve();
  } catch (const std::exception& e) {
    writeExceptionLog(e.what(), "command server connection " + FaStream.peerAddress());
  } catch (...) {
    writeExceptionLog("unknown exception", "command server connection " + FaStream.peerAddress());
  }
  FbEnded = true;
  FaStream.shutdown();
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    // Frees a claim left by runProfile when its acAccepted could not be sent or an exception cut
    // it short. The id check keeps a run followed by another connection untouched.
    if (FaCore->aFollow.bActive && FaCore->aFollow.iConnection == FiId) FaCore->aFollow = TRunFollow{};
  }
  TUser gone;
  // logOut and poll clear FiUserID after removing the row, so this covers connections that ended
  // in another way. removeUser tells whether the row was still there, which keeps the line from
  // being logged for a user already gone.
  if (FiUserID && FaCore->removeUser(*FiUserID, &gone))
    FaCore->line(lcInfo, gone.sUserName + " with IP " + gone.sUserIP + " disconnected");
}

// Only stores the text; flushMessages writes it from the connection's own loop, so a message
// cannot land in the middle of another answer.
void TServerConnection::queueMessage(const std::string& sText) {
  std::lock_guard<std::mutex> g(FaOutboxLock);
  FaOutbox.push_back(sText);
}

void TServerConnection::serve() {
  const TServerLimits& lim = FaCore->aLimits;
  TClock::time_point idleSince = TClock::now();
  while (!stopping() && !FbWriteFailed) {
    if (!flushMessages()) return;
    const int limit = FiUserID ? lim.iIdleTimeoutMs : lim.iLoginTimeoutMs;
    // With a limit of 30000 ms and 29950 ms gone, 50 remain, and the wait below is 50 ms instead
    // of 100. The short waits let the loop send queued messages and notice a stop.
    const int left = limit - elapsedMs(idleSince);
    if (left <= 0) {
      FaCore->line(lcInfo, (FiUserID ? FsUserName : "Connection from " + FaStream.peerAddress()) +
                               " closed after " + std::to_string(limit / 1000) + " seconds without a request");
      return;
    }
    const TReadResult r = FaStream.waitForData(std::min(left, kStepMs));
    if (r == rdTimeout) continue;
    if (r != rdOk) return;
    int32_t code = 0;
    if (FaStream.readInt(code, lim.iRequestTimeoutMs) != rdOk) return;
    if (!FiUserID && code != rcLogIn) {
      FaCore->line(lcError, "Connection from " + FaStream.peerAddress() + " closed: request " + std::to_string(code) +
                                " before the log-in");
      return;
    }
    // A closing program still answers polls, so clients hear why they are let go, but takes no new work.
    if (appState().bClosing && code != rcPoll && code != rcLogOut && code != rcMessageReceived) {
      FaCore->line(lcInfo, "Connection from " + FaStream.peerAddress() + " closed: the program is closing");
      return;
    }
    if (handle(code) == nxClose) return;
    // Counted from the end of the request, so the time spent following a long run is not taken as
    // idleness. A refused log-in that returns nxContinue also gets a fresh iLoginTimeoutMs.
    idleSince = TClock::now();
  }
}

// The methods called from here other than logIn may use *FiUserID, because serve lets no other
// code pass before the log-in.
TServerConnection::TNext TServerConnection::handle(int32_t iCode) {
  switch (iCode) {
    case rcLogIn: return logIn();
    case rcLogOut: return logOut();
    case rcRunProfile: return runProfile();
    case rcCancel: return nxContinue;  // only a run this connection follows can be cancelled, and then while it runs
    case rcPoll: return poll();
    case rcProfileList: return profileList();
    case rcRestartProgram: return restart(false);
    case rcRestartServer: return restart(true);
    case rcMessageReceived: return messageReceived();
    default: return nxContinue;  // unknown codes are ignored
  }
}

// Fills the strings in the order of the array, which must be the order in which the client sends
// them. On false some may already be filled; callers then close the connection, since the position
// in the stream is lost.
bool TServerConnection::readLines(std::string* pLines[], int iCount) {
  for (int i = 0; i < iCount; ++i) {
    const TReadResult r = FaStream.readLine(*pLines[i], FaCore->aLimits.iRequestTimeoutMs);
    if (r == rdTooLong)
      FaCore->line(lcError, "Connection from " + FaStream.peerAddress() + " closed: line longer than " +
                                std::to_string(kMaxLineBytes) + " bytes");
    if (r != rdOk) return false;
  }
  return true;
}

// The address line is read to stay in step with the client but is not compared. The name must
// match the logged-in one, letter case aside.
bool TServerConnection::readOwnIdentity() {
  std::string ip, name;
  std::string* lines[] = {&ip, &name};
  if (!readLines(lines, 2)) return false;
  if (sameTextNoCase(name, FsUserName)) return true;
  FaCore->line(lcError, FsUserName + " with IP " + FaStream.peerAddress() + " sent a request in the name of " +
                            quoted(lineSafe(name)) + ": connection closed");
  return false;
}

// Returns a copy, so the caller can look at the row after the lock is gone. Empty before the
// log-in and when the row has been removed meanwhile.
std::optional<TUser> TServerConnection::user() const {
  if (!FiUserID) return std::nullopt;
  std::lock_guard<std::mutex> g(FaCore->aUserLock);
  for (const TUser& u : FaCore->aUsers)
    if (u.iUserID == *FiUserID) return u;
  return std::nullopt;
}

TServerConnection::TNext TServerConnection::logIn() {
  const std::string address = FaStream.peerAddress();
  if (FiUserID) {
    FaCore->line(lcError, FsUserName + " with IP " + address + " tried to log in again: connection closed");
    return nxClose;
  }
  if (!FaCore->allowLoginAttempt(address)) {
    FaCore->line(lcError, "Too many log-in attempts from " + address + ": connection closed");
    return nxClose;
  }
  std::string claimedIP, name, version;
  std::string* lines[] = {&claimedIP, &name, &version};
  if (!readLines(lines, 3)) return nxClose;
  // A name that lineSafe would change is refused, so the log lines further down can use it as it
  // is.
  if (name.empty() || lineSafe(name) != name) {
    FaCore->line(lcError, "Connection from " + address + " closed: no usable user name");
    return nxClose;
  }
  // Every decision goes by the connection's real address, never by the address the client claims.
  const int mode = FaCore->iMode.load();
  // Takes no lock itself: aUserLock must be held by the caller, as it is at both uses.
  const auto nameInUse = [&] {
    return std::any_of(FaCore->aUsers.begin(), FaCore->aUsers.end(),
                       [&](const TUser& u) { return sameTextNoCase(u.sUserName, name); });
  };
  {
    // The lock is released before the lists are read, which is why the name is checked again
    // further down.
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    if (nameInUse()) return send(acNameInUse) ? nxContinue : nxClose;
  }
  if (listNamesClient(readServerList(lfBanned), name, address)) {
    FaCore->line(lcError, name + " tried to login (banned)");
    return send(acBanned) ? nxContinue : nxClose;
  }
  if (mode == svWhitelist && !listNamesClient(readServerList(lfWhitelist), name, address)) {
    FaCore->line(lcError, name + " tried to login (not whitelisted)");
    return send(acNotWhitelisted) ? nxContinue : nxClose;
  }
  if (mode == svBlacklist && listNamesClient(readServerList(lfBlacklist), name, address)) {
    FaCore->line(lcError, name + " tried to login (blacklisted)");
    return send(acBlacklisted) ? nxContinue : nxClose;
  }
  const std::optional<int> newer = compareVersions(version, kMinClientVersion);
  if (!newer) {
    FaCore->line(lcError, "Connection from " + address + " closed: client version " + quoted(lineSafe(version)) +
                              " is not a number");
    return nxClose;
  }
  if (*newer < 0) {
    FaCore->line(lcError, name + " tried to connect with version " + version + " (version " + kMinClientVersion +
                              " required)");
    return send(acVersionTooOld) ? nxContinue : nxClose;
  }
  FaCore->line(lcInfo, name + " with IP " + address + " connecting ...");
  // The administrator level needs the name and the real address to match.
  const int permission = permissionLevel(name, address);
  TUser u;
  {
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    // Checked under the same lock as the push_back: without this, two connections that both passed
    // the first check could enter the same name.
    if (nameInUse()) return send(acNameInUse) ? nxContinue : nxClose;  // logged in meanwhile elsewhere
    u.sUserIP = address;
    u.sUserName = name;
    u.sLoggedInTime = formatDateTime(localUnixNow());
    u.bLoggedIn = true;
    u.iUserID = FaCore->iNextUserID++;
    u.iPermission = permission;
    // Dated back by the minimum interval so that the first command need not wait: with 10 seconds
    // and a log-in at 100 the date is 90, and refused computes 10 - (100 - 90) = 0.
    u.iLastCommandDate = std::time(nullptr) - FaCore->aLimits.iMinCommandIntervalSecs;
    u.iConnection = FiId;
    FaCore->aUsers.push_back(u);
  }
  FiUserID = u.iUserID;
  FsUserName = name;
  FaCore->usersChanged();
  FaCore->line(lcSuccess, name + " with IP " + address + " connected");
  return send(acLoginAccepted) && sendLine("_" + std::to_string(u.iUserID)) ? nxContinue : nxClose;
}

TServerConnection::TNext TServerConnection::logOut() {
  std::string ip, name;
  std::string* lines[] = {&ip, &name};
  int32_t id = -1;
  if (!readLines(lines, 2) || FaStream.readInt(id, FaCore->aLimits.iRequestTimeoutMs) != rdOk) return nxClose;
  if (!sameTextNoCase(name, FsUserName) || id != *FiUserID) {
    // Only the own session ends; anything else ends this connection, never another one.
    FaCore->line(lcError, FsUserName + " with IP " + FaStream.peerAddress() + " tried to log out " +
                              quoted(lineSafe(name)) + " (id " + std::to_string(id) + "): connection closed");
    return nxClose;
  }
  TUser gone;
  if (FaCore->removeUser(*FiUserID, &gone))
    FaCore->line(lcInfo, gone.sUserName + " with IP " + gone.sUserIP + " disconnected");
  // Cleared so that run does not try to remove the user a second time.
  FiUserID.reset();
  return nxClose;
}

// Returns true when the command must not be carried out; an answer has then been sent or tried,
// unless the user's row is gone. The order decides the answer: a block comes before missing
// rights, and these before the waiting time. A command let through starts the interval anew, a
// refused one does not.
bool TServerConnection::refused(const std::string& sAction, bool bNeedsAdmin) {
  int answer = 0;
  int32_t reason = -1;
  std::string text;
  {
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    auto it = std::find_if(FaCore->aUsers.begin(), FaCore->aUsers.end(),
                           [&](const TUser& u) { return u.iUserID == *FiUserID; });
    if (it == FaCore->aUsers.end()) return true;  // removed meanwhile: nothing is carried out
    const int64_t now = std::time(nullptr);
    // With an interval of 10, a last command at 100 and now at 104, wait is 6 seconds; zero or
    // less lets the command pass.
    const int64_t wait = FaCore->aLimits.iMinCommandIntervalSecs - (now - it->iLastCommandDate);
    if (it->bCommandsBlocked) {
      answer = acBlocked;
      reason = it->iBlockReason;
      text = sAction + " (blocked)";
    } else if (bNeedsAdmin && it->iPermission != plAdministrator) {
      answer = acNoPermission;
      text = sAction + " (no permission)";
    } else if (wait > 0) {
      answer = acTooSoon;
      text = it->sUserName + " spamming (needs to wait " + std::to_string(wait) + " seconds)";
    } else {
      it->iLastCommandDate = now;
    }
  }
  // Logging and sending come after the lock is released, so that a slow client does not keep
  // others from the user list.
  if (answer == 0) return false;
  FaCore->line(lcError, text);
  if (send(answer) && answer == acBlocked) send(reason);
  return true;
}

// Keeps the connection busy until the following ends: the claim in aFollow is set, the run is
// asked for through post, followRun passes on the reports, and the claim is released.
TServerConnection::TNext TServerConnection::runProfile() {
  std::string profile;
  std::string* lines[] = {&profile};
  // The whole request is read before any refusal; otherwise the leftover lines would be taken for
  // the next request code.
  if (!readLines(lines, 1) || !readOwnIdentity()) return nxClose;
  const std::string shown = lineSafe(profile);
  if (refused(FsUserName + " tried to start profile " + quoted(shown), false)) return FbWriteFailed ? nxClose : nxContinue;
  std::string busy;
  bool claimed = false;
  {
    // Claimed under the lock: of two requests at the same moment only one follows a run.
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    if (FaCore->aFollow.bActive) {
      busy = FaCore->aFollow.sProfile;
    } else if (isRunInProgress() || !isRunQueueIdle()) {
      busy = busyProfileName();
    } else {
      // A fresh TRunFollow also drops reports left from an earlier run, which nextReport would
      // otherwise return for this one.
      FaCore->aFollow = TRunFollow{};
      FaCore->aFollow.bActive = true;
      FaCore->aFollow.iConnection = FiId;
      FaCore->aFollow.sProfile = profile;
      FaCore->aFollow.sUser = FsUserName;
      claimed = true;
    }
  }
  if (!claimed) {
    FaCore->line(lcInfo, FsUserName + " tried to start profile " + quoted(shown) + " but there is currently " +
                             quoted(lineSafe(busy)) + " running.");
    return send(acRunInProgress) ? nxContinue : nxClose;
  }
  if (!send(acAccepted)) return nxClose;
  FaCore->line(lcInfo, FsUserName + " is starting profile " + quoted(shown));
  // Copied into a local so that the posted function holds values and not this; it does not depend
  // on the connection still being there.
  const uint64_t generation = FaCore->iGeneration;
  FaCore->post([generation, profile](TCommandServer& s) { s.requestRun(generation, profile); });
  followRun(shown);
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    if (FaCore->aFollow.iConnection == FiId) FaCore->aFollow = TRunFollow{};
  }
  return FbWriteFailed ? nxClose : nxContinue;
}

// Turns the reports of the run into answers. The first goes out as a line, "_" and the code, the
// later ones as plain integers. A run that goes through reports acRunBegins, acRunStarted,
// acRunFinished. An empty result of nextReport or a failed send ends the following early.
void TServerConnection::followRun(const std::string& sProfile) {
  const std::string who = FsUserName;
  const std::optional<int> first = nextReport(false);
  if (!first) return;
  if (!sendLine("_" + std::to_string(*first))) return;
  if (*first == acProfileMissing) {
    FaCore->line(lcError, who + " tried to start profile " + quoted(sProfile) + " (profile does not exist)");
    send(acProfileMissing);
    return;
  }
  if (*first != acRunBegins) {
    FaCore->line(lcError, who + " tried to start profile " + quoted(sProfile) + " (unknown error)");
    send(acRunError);
    return;
  }
  std::optional<int> next = nextReport(false);
  if (!next) return;
  // acRunStarted may be missing; the report in hand is then taken as the final one. Keep-alives
  // begin only after acRunStarted has been sent.
  if (*next == acRunStarted) {
    if (!send(acRunStarted)) return;
    FaCore->line(lcInfo, who + " started profile " + quoted(sProfile));
    next = nextReport(true);
    if (!next) return;
  }
  if (*next == acRunFinished) {
    if (send(acRunFinished)) FaCore->line(lcSuccess, who + " finished profile " + quoted(sProfile));
  } else if (*next == acCancelled) {
    if (send(acCancelled)) FaCore->line(lcError, who + " has cancelled profile " + quoted(sProfile));
  } else {
    // A refused run is a failure, not a finished one.
    if (send(acRunError)) FaCore->line(lcError, "An unknown error occured while processing profile " + quoted(sProfile));
  }
}

// Waits for the next report of the run, with no time limit of its own, and serves the client
// between the waits. The result is empty when the server stops, the client is gone or a write
// failed.
std::optional<int> TServerConnection::nextReport(bool bKeepAlive) {
  TClock::time_point lastSent = TClock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(FaCore->aFollowLock);
      FaCore->aFollowChanged.wait_for(lk, std::chrono::milliseconds(kStepMs),
                                      [&] { return !FaCore->aFollow.aReports.empty() || stopping(); });
      // Looked at before stopping, so a report already queued is still returned.
      if (!FaCore->aFollow.aReports.empty()) {
        const int code = FaCore->aFollow.aReports.front();
        FaCore->aFollow.aReports.pop_front();
        return code;
      }
    }
    if (stopping()) {
      // The run goes on without its follower; the client hears why it ends.
      send(acServerShuttingDown);
      return std::nullopt;
    }
    // Called outside the lock, since it writes to the client and may block, while aFollowLock
    // guards the reports.
    if (!serviceWhileFollowing()) return std::nullopt;
    if (bKeepAlive && elapsedMs(lastSent) >= FaCore->aLimits.iKeepAliveMs) {
      if (!send(acKeepAlive)) return std::nullopt;
      lastSent = TClock::now();
    }
  }
}

// False ends the following: a failed write, a closed peer or a message receipt that could not be
// read.
bool TServerConnection::serviceWhileFollowing() {
  if (!flushMessages() || FaStream.peerClosed()) return false;
  // Cancel, poll and message receipts are taken while the run goes; any other
  // request waits unread until the run has ended.
  while (const std::optional<int32_t> code = FaStream.peekInt(false)) {
    if (*code == rcCancel) {
      // Taken out of the stream first; the continue for a blocked user would otherwise find the
      // same code again and again.
      FaStream.peekInt(true);
      const std::optional<TUser> u = user();
      if (!u || u->bCommandsBlocked) {
        FaCore->line(lcError, FsUserName + " tried to cancel a profile (blocked)");
        continue;
      }
      const uint64_t generation = FaCore->iGeneration, connection = FiId;
      FaCore->post([generation, connection](TCommandServer& s) { s.cancelFollowedRun(generation, connection); });
    } else if (*code == rcPoll) {
      FaStream.peekInt(true);  // no answer while a client-requested run is followed
    } else if (*code == rcMessageReceived) {
      FaStream.peekInt(true);
      if (messageReceived() == nxClose) return false;
    } else {
      break;
    }
  }
  return true;
}

// Tells the client whether it may stay. A kick counts before a restart or shutdown; each of these
// removes the user and closes the connection, otherwise the answer is acNothingPending.
TServerConnection::TNext TServerConnection::poll() {
  {
    std::lock_guard<std::mutex> g(FaCore->aFollowLock);
    if (FaCore->aFollow.bActive) return nxContinue;  // no answer while a client-requested run is followed
  }
  const std::optional<TUser> u = user();
  if (!u) return nxClose;
  int answer = acNothingPending;
  if (u->bKick) {
    answer = acKicked;
  } else {
    switch (TCurrentServerAction(FaCore->aAction.load())) {
      case saRestarting: answer = acServerRestarting; break;
      case saRestartingVorsa: answer = acProgramRestarting; break;
      case saExiting: answer = acServerShuttingDown; break;
      case saNone: break;
    }
    if (answer != acNothingPending) FaCore->line(lcInfo, "Disconnecting user " + quoted(u->sUserName) + " ...");
  }
  if (answer != acNothingPending) {
    send(answer);
    // The row and the connection stay for this delay after the answer, which leaves the client
    // time to read it; a server stop cuts the delay short.
    pause(FaCore->aLimits.iPolledDisconnectDelayMs);
    TUser gone;
    if (FaCore->removeUser(u->iUserID, &gone)) {
      FaCore->line(lcInfo, u->bKick ? "Client " + gone.sUserName + " has been kicked from the server"
                                    : gone.sUserName + " with IP " + gone.sUserIP + " disconnected");
    }
    {
      std::lock_guard<std::mutex> g(FaCore->aUserLock);
      if (FaCore->iKickUserID == u->iUserID) {
        FaCore->iKickUserID = -1;
        FaCore->sKickUserName.clear();
      }
    }
    FiUserID.reset();
    return nxClose;
  }
  std::string gone;
  {
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    const int32_t kick = FaCore->iKickUserID;
    // A marked id without a row means the user left before the kick took effect. The name is
    // copied under the lock and logged after it, and the mark is cleared so that the next poll
    // does not report it again.
    if (kick >= 0 && std::none_of(FaCore->aUsers.begin(), FaCore->aUsers.end(),
                                  [&](const TUser& x) { return x.iUserID == kick; }))
      gone = FaCore->sKickUserName;
    FaCore->iKickUserID = -1;
    FaCore->sKickUserName.clear();
  }
  if (!gone.empty()) FaCore->line(lcInfo, "Can not kick client " + gone + ". User seems to be disconnected.");
  return send(acNothingPending) ? nxContinue : nxClose;
}

TServerConnection::TNext TServerConnection::profileList() {
  if (!readOwnIdentity()) return nxClose;
  if (refused(FsUserName + " tried to get " + quoted(kServerDisplayName) + " profile list", false))
    return FbWriteFailed ? nxClose : nxContinue;
  if (!send(acAccepted)) return nxClose;
  // A missing store file gives an empty text, which is sent as a normal list; only nullopt becomes
  // acListFailed. acAccepted has already gone out, so a second code follows in both cases.
  const std::optional<std::string> list = buildServerProfileList();
  if (!list) return send(acListFailed) ? nxContinue : nxClose;
  return send(acListFollows) && sendLine(*list) ? nxContinue : nxClose;
}

TServerConnection::TNext TServerConnection::restart(bool bServer) {
  if (!readOwnIdentity()) return nxClose;
  const std::string what = std::string(kServerDisplayName) + (bServer ? " Server" : "");
  if (refused(FsUserName + " tried to restart " + quoted(what), true)) return FbWriteFailed ? nxClose : nxContinue;
  // Sent before the request is posted, because the restart may close this connection before a
  // later answer gets out.
  if (!send(acAccepted)) return nxClose;
  TServerRestartSender sender{true, FaStream.peerAddress(), FsUserName};
  const uint64_t generation = FaCore->iGeneration;
  if (bServer) {
    FaCore->post([generation, sender](TCommandServer& s) { s.restartServerFor(generation, sender); });
  } else {
    FaCore->line(lcError, FsUserName + " is restarting " + kServerDisplayName);
    FaCore->post([generation, sender](TCommandServer& s) { s.restartProgramFor(generation, sender); });
  }
  return nxContinue;
}

TServerConnection::TNext TServerConnection::messageReceived() {
  int32_t ack = 0;
  // The integer is read whatever its value, to stay in step with the client; one other than
  // acMessageAcknowledged changes nothing.
  if (!readOwnIdentity() || FaStream.readInt(ack, FaCore->aLimits.iRequestTimeoutMs) != rdOk) return nxClose;
  if (ack == acMessageAcknowledged) {
    std::lock_guard<std::mutex> g(FaCore->aUserLock);
    for (TUser& u : FaCore->aUsers)
      if (u.iUserID == *FiUserID) u.bCanReceiveMessages = true;
  }
  return nxContinue;
}

// After one failed write the later ones return false at once, since the client may have got part
// of a code and could not tell where the next begins. serve sees FbWriteFailed and ends.
bool TServerConnection::send(int32_t iCode) {
  if (FbWriteFailed) return false;
  FbWriteFailed = !FaStream.write(encodeInt(iCode), FaCore->aLimits.iSendTimeoutMs);
  return !FbWriteFailed;
}

bool TServerConnection::sendLine(const std::string& sText) {
  if (FbWriteFailed) return false;
  FbWriteFailed = !FaStream.write(encodeLine(lineSafe(sText)), FaCore->aLimits.iSendTimeoutMs);
  return !FbWriteFailed;
}

// Each message is taken out under the lock but written after it, so queueMessage does not wait for
// a slow client.
bool TServerConnection::flushMessages() {
  for (;;) {
    std::string text;
    {
      std::lock_guard<std::mutex> g(FaOutboxLock);
      if (FaOutbox.empty()) return !FbWriteFailed;
      text = std::move(FaOutbox.front());
      FaOutbox.pop_front();
    }
    // One frame: code and line go out together, nothing can come between them.
    if (FbWriteFailed) return false;
    FbWriteFailed = !FaStream.write(encodeInt(acMessage) + encodeLine(lineSafe(text)), FaCore->aLimits.iSendTimeoutMs);
  }
}

// Sleeps in steps so that a server stop is noticed: 250 ms become about 100, 100 and 51. The added
// 1 makes up for elapsedMs dropping fractions of a millisecond. False means the pause was cut
// short.
bool TServerConnection::pause(int iMs) {
  const TClock::time_point start = TClock::now();
  while (elapsedMs(start) < iMs) {
    if (stopping()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStepMs, iMs - elapsedMs(start) + 1)));
  }
  return true;
}

}  // namespace vorsa
