// The command server's wire protocol as command clients speak it: 4-byte
// little-endian signed integers and text lines ended by CR LF (UTF-8), the
// request and answer codes, and the reading of a request's fields with a
// length limit and deadlines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uTcpSocket.h"

namespace vorsa {

enum TRequestCode : int32_t {
  rcLogIn = 0,
  rcLogOut = 1,
  rcRunProfile = 2,
  rcCancel = 3,
  rcPoll = 4,
  rcProfileList = 5,
  rcRestartProgram = 6,
  rcRestartServer = 7,
  rcMessageReceived = 8
};

enum TAnswerCode : int32_t {
  acKeepAlive = -1,
  acCancelled = 3,
  acMessage = 8,  // a message from the operator follows as one line
  acLoginAccepted = 9,
  acNameInUse = 10,
  acVersionTooOld = 11,
  acNotWhitelisted = 12,
  acBlacklisted = 13,
  acBanned = 14,
  acRunBegins = 15,
  acRunInProgress = 16,
  acRunStarted = 17,
  acRunFinished = 18,
  acProfileMissing = 19,
  acNothingPending = 20,
  acKicked = 21,
  acServerRestarting = 22,
  acProgramRestarting = 23,
  acServerShuttingDown = 24,
  acListFollows = 25,
  acListFailed = 26,
  acMessageAcknowledged = 27,  // the integer a client sends with request 8
  acAccepted = 28,
  acBlocked = 30,
  acNoPermission = 31,
  acTooSoon = 32,
  acRunError = 33
};

inline constexpr const char* kMinClientVersion = "1.0.1";
inline constexpr int kMaxLineBytes = 4096;

std::string encodeInt(int32_t iValue);
std::string encodeLine(std::string_view sText);

// Client versions compare number by number ("1.1" and "2.0" are newer than
// "1.0.1"; a missing number counts as 0). Empty when the text is not a
// version made of numbers and dots.
std::optional<int> compareVersions(std::string_view sVersion, std::string_view sMinimum);

// "local" servers take only peers of the own networks: loopback, private
// IPv4 ranges, link-local and unique local IPv6 addresses.
bool isLocalNetworkAddress(const std::string& sAddress);

// Text for one protocol line: control characters (a CR LF would end the
// line early) become blanks.
std::string lineSafe(std::string_view sText);

enum TReadResult { rdOk, rdTimeout, rdClosed, rdTooLong, rdStopped };

// One connection's reading side and its writes; the write lock keeps each
// frame whole whichever thread writes.
class TProtocolStream {
public:
  TProtocolStream(std::shared_ptr<TTcpConnection> connection, std::function<bool()> shouldStop);

  // Waits for a request up to iMs: rdOk when bytes are waiting (or buffered).
  TReadResult waitForData(int iMs);
  TReadResult readInt(int32_t& iValue, int iTimeoutMs);
  // A line without its CR LF, trimmed; longer than kMaxLineBytes is rdTooLong.
  TReadResult readLine(std::string& sLine, int iTimeoutMs);
  // The next request code if one has fully arrived, without waiting; the
  // code stays unread unless bTake.
  std::optional<int32_t> peekInt(bool bTake);
  // The peer has closed (checked without waiting).
  bool peerClosed();

  bool write(std::string_view data, int iTimeoutMs);
  const std::string& peerAddress() const { return FaConnection->peerAddress(); }
  void shutdown() { FaConnection->shutdown(); }

private:
  TReadResult fill(size_t iNeeded, int iTimeoutMs, bool bLine);
  TReadResult readMore(int iTimeoutMs);

  std::shared_ptr<TTcpConnection> FaConnection;
  std::function<bool()> FaShouldStop;
  std::string FsBuffer;
  bool FbClosed = false;
  std::mutex FaWriteLock;
};

}  // namespace vorsa
