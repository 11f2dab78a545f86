// The hand-over of a second start's arguments to the running instance over a
// local socket in the private runtime folder. Frames: a 32-bit big-endian
// count, then per item a 32-bit big-endian length and its bytes (arguments
// are kept as given: Linux paths may hold "|" or any other byte but NUL).
// The receiver answers with a frame of the same kind once it has acted.
#pragma once

#include <QByteArray>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLocalSocket;
class QSocketNotifier;

namespace vorsa {

inline constexpr uint32_t kHandOverMaxItems = 4096;
inline constexpr uint32_t kHandOverMaxBytes = 1 << 20;

QByteArray encodeHandOver(const std::vector<std::string>& slItems);

enum TDecodeState { dsIncomplete, dsComplete, dsInvalid };
// dsComplete fills slItems; dsInvalid for a frame over the limits.
TDecodeState decodeHandOver(const QByteArray& data, std::vector<std::string>& slItems);

// The uid of the process at the other end of a connected local socket, -1 when unknown.
long peerUid(int iSocketFd);

// Connections that have not delivered their request yet, at most; a new one
// beyond closes the oldest silent one.
inline constexpr size_t kHandOverMaxOpen = 32;
// A connection that has not delivered its request in this time is closed.
inline constexpr int kHandOverSilentMs = 10000;

// Receives on the main thread. Requests that arrive before setReady() are
// held in their order and carried out then; none is dropped. The listening
// socket is never given up: a failed accept (out of descriptors) pauses
// accepting for a moment, and silent connections are capped and timed out.
class THandOverServer {
public:
  using THandler = std::function<std::vector<std::string>(const std::vector<std::string>& slArgs)>;
  explicit THandOverServer(THandler handler);
  ~THandOverServer();
  THandOverServer(const THandOverServer&) = delete;
  THandOverServer& operator=(const THandOverServer&) = delete;

  // The caller holds the instance lock, so a socket file left at sPath by a
  // crashed instance is stale and is replaced.
  bool listen(const std::string& sPath, std::string* psError = nullptr);
  // Stops listening and removes the socket file; open connections are closed.
  void close();
  void setReady();
  bool isReady() const { return FbReady; }
  size_t heldCount() const { return FaHeld.size(); }
  // Connections whose request is not complete yet.
  size_t openCount();

private:
  struct THeld {
    QPointer<QLocalSocket> aSocket;
    std::vector<std::string> slArgs;
  };
  void onAcceptable();
  void adopt(int iFd);
  void closeOneSilent();
  void onData(QLocalSocket* socket);
  void carryOut(QLocalSocket* socket, const std::vector<std::string>& slArgs);

  THandler FaHandler;
  std::unique_ptr<QObject> FaOwner;  // parent of the notifier, timers and connections
  int FiListenFd = -1;
  QSocketNotifier* FaNotifier = nullptr;
  std::string FsPath;
  std::deque<QPointer<QLocalSocket>> FaOpen;  // not yet complete, oldest first
  std::deque<THeld> FaHeld;
  bool FbReady = false;
};

// Connects (retrying while the running instance is not listening yet, or
// when it closed the connection before reading the request), sends the items
// and waits for the answer, at most iTimeoutMs in all.
std::optional<std::vector<std::string>> sendHandOver(const std::string& sPath, const std::vector<std::string>& slArgs,
                                                     int iTimeoutMs, std::string* psError = nullptr);

}  // namespace vorsa
