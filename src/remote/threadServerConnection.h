// One client connection of the command server, served on its own thread:
// the log-in binds the user to the connection, every later request must
// name that user, and every answer and message is written by this thread in
// whole frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "remote/uServerProtocol.h"

namespace vorsa {

struct TServerCore;
struct TUser;

class TServerConnection {
public:
  TServerConnection(std::shared_ptr<TServerCore> core, uint64_t iId, std::shared_ptr<TTcpConnection> connection);

  // The thread body; returns when the connection is closed. Never throws.
  void run();
  // Ends the connection from another thread (stop, kick after its poll).
  void shutdown() { FaStream.shutdown(); }
  // An operator message, sent between requests.
  void queueMessage(const std::string& sText);
  uint64_t id() const { return FiId; }
  const std::string& peerAddress() const { return FaStream.peerAddress(); }
  // Set before the socket is shut down, so a peer that has seen the close never finds it still counted.
  bool ended() const { return FbEnded.load(); }

private:
  enum TNext { nxContinue, nxClose };

  void serve();
  TNext handle(int32_t iCode);
  TNext logIn();
  TNext logOut();
  TNext runProfile();
  TNext poll();
  TNext profileList();
  TNext restart(bool bServer);
  TNext messageReceived();

  // Reads the IP and name lines every request after the log-in carries;
  // false (close) when the name is not this connection's user.
  bool readOwnIdentity();
  bool readLines(std::string* pLines[], int iCount);
  // Blocked, no permission (when asked), too soon: answered and logged here.
  bool refused(const std::string& sAction, bool bNeedsAdmin);
  std::optional<TUser> user() const;

  // Following the requested run until its final report.
  void followRun(const std::string& sProfile);
  std::optional<int> nextReport(bool bKeepAlive);
  bool serviceWhileFollowing();

  bool send(int32_t iCode);
  bool sendLine(const std::string& sText);
  bool flushMessages();
  // Waits up to iMs, sending queued messages meanwhile; false when stopping.
  bool pause(int iMs);
  bool stopping() const;

  std::shared_ptr<TServerCore> FaCore;
  uint64_t FiId;
  TProtocolStream FaStream;
  std::optional<int32_t> FiUserID;
  std::string FsUserName;
  bool FbWriteFailed = false;
  std::atomic<bool> FbEnded{false};
  std::mutex FaOutboxLock;
  std::deque<std::string> FaOutbox;
};

}  // namespace vorsa
