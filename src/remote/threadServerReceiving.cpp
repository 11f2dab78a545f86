/*
 * Runs the accept loop of the command server on a background thread and gives each admitted
 * connection a thread of its own. Every round first joins the connection threads that have
 * finished, then waits a short step for a new client, until the core's stop flag is set. That flag
 * must be set before stop() is called, since stop() only wakes the listener and joins the loop.
 */
#include "remote/threadServerReceiving.h"

#include <algorithm>
#include <exception>

#include "logging/_functions_log.h"
#include "remote/threadServerConnection.h"
#include "remote/uServerCore.h"
#include "remote/uServerProtocol.h"

namespace vorsa {

namespace {
constexpr int kAcceptStepMs = 250;
}

TReceivingThread::TReceivingThread(std::shared_ptr<TServerCore> core, std::unique_ptr<TTcpListener> listener)
    : FaCore(std::move(core)), FaListener(std::move(listener)) {}

TReceivingThread::~TReceivingThread() { stop(); }

void TReceivingThread::start() {
  FaThread = std::thread([this] {
    // An exception that left the thread function would end the whole program, so it is logged
    // here.
    try {
      run();
    } catch (const std::exception& e) {
      writeExceptionLog(e.what(), "command server receiving thread");
    } catch (...) {
      writeExceptionLog("unknown exception", "command server receiving thread");
    }
  });
}

void TReceivingThread::stop() {
  if (!FaThread.joinable()) return;
  FaListener->wake();
  FaThread.join();
  // Closed only after the join, because the loop uses the listener until then.
  FaListener->close();
}

void TReceivingThread::run() {
  while (!FaCore->bStopping) {
    reapFinished();
    std::optional<TTcpConnection> c = FaListener->accept(kAcceptStepMs);
    if (c && !FaCore->bStopping) accept(std::move(*c));
  }
}

void TReceivingThread::accept(TTcpConnection connection) {
  const std::string peer = connection.peerAddress();
  if (FaCore->aReach == srLocal && !isLocalNetworkAddress(peer)) {
    FaCore->line(lcError, "Connection from " + peer + " refused: not in a local network (server runs \"local\")");
    return;  // closed as it goes out of scope
  }
  // Held until the slot is filled, so nobody else taking this lock finds an entry without its
  // connection or thread.
  std::lock_guard<std::mutex> g(FaCore->aConnectionLock);
  // A connection that has ended but is not yet joined holds no slot: a client that was just let go
  // may connect again at once.
  int live = 0, fromPeer = 0;
  for (const auto& [id, slot] : FaCore->aConnections) {
    if (slot.aConnection->ended()) continue;
    ++live;
    if (slot.aConnection->peerAddress() == peer) ++fromPeer;
  }
  if (live >= FaCore->aLimits.iMaxConnections ||
      fromPeer >= FaCore->aLimits.iMaxConnectionsPerAddress) {
    FaCore->line(lcError, "Connection from " + peer + " refused: too many connections");
    return;
  }
  const uint64_t id = FaCore->iNextConnection++;
  auto conn = std::make_shared<TServerConnection>(FaCore, id, std::make_shared<TTcpConnection>(std::move(connection)));
  auto done = std::make_shared<std::atomic<bool>>(false);
  TServerCore::TConnectionThread& slot = FaCore->aConnections[id];
  slot.aConnection = conn;
  slot.bDone = done;
  // The lambda shares ownership of both objects, so they outlive the slot if the thread is
  // detached.
  slot.aThread = std::thread([conn, done] {
    conn->run();
    *done = true;
  });
}

void TReceivingThread::reapFinished() {
  std::lock_guard<std::mutex> g(FaCore->aConnectionLock);
  for (auto it = FaCore->aConnections.begin(); it != FaCore->aConnections.end();) {
    if (*it->second.bDone) {
      // Destroying a joinable std::thread terminates the program, so the join comes before the
      // erase.
      it->second.aThread.join();
      it = FaCore->aConnections.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vorsa
