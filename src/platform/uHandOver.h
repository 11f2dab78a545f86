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

class QLocalServer;
class QLocalSocket;

namespace vorsa {

inline constexpr uint32_t kHandOverMaxItems = 4096;
inline constexpr uint32_t kHandOverMaxBytes = 1 << 20;

QByteArray encodeHandOver(const std::vector<std::string>& slItems);

enum TDecodeState { dsIncomplete, dsComplete, dsInvalid };
// dsComplete fills slItems; dsInvalid for a frame over the limits.
TDecodeState decodeHandOver(const QByteArray& data, std::vector<std::string>& slItems);

// The uid of the process at the other end of a connected local socket, -1 when unknown.
long peerUid(int iSocketFd);

// Receives on the main thread. Requests that arrive before setReady() are
// held in their order and carried out then; none is dropped.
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
  void setReady();
  bool isReady() const { return FbReady; }
  size_t heldCount() const { return FaHeld.size(); }

private:
  struct THeld {
    QPointer<QLocalSocket> aSocket;
    std::vector<std::string> slArgs;
  };
  void onConnection();
  void onData(QLocalSocket* socket);
  void carryOut(QLocalSocket* socket, const std::vector<std::string>& slArgs);

  THandler FaHandler;
  std::unique_ptr<QLocalServer> FaServer;
  std::deque<THeld> FaHeld;
  bool FbReady = false;
};

// Connects (retrying while the running instance is not listening yet), sends
// the items and waits for the answer, at most iTimeoutMs in all.
std::optional<std::vector<std::string>> sendHandOver(const std::string& sPath, const std::vector<std::string>& slArgs,
                                                     int iTimeoutMs, std::string* psError = nullptr);

}  // namespace vorsa
