// Plain TCP sockets for the command server: listeners that wait with a
// wake-up pipe, and connections read and written with deadlines, so no
// thread ever blocks on a peer without a bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uFd.h"

namespace vorsa {

enum TIoResult { irOk, irTimeout, irClosed, irError };

class TTcpConnection {
public:
  TTcpConnection(TFd fd, std::string sPeerAddress);

  // The peer's numeric address ("192.168.1.5", "::1"); an IPv4 peer on an
  // IPv6 socket is given as plain IPv4.
  const std::string& peerAddress() const { return FsPeer; }

  // Waits up to iMs for data or the peer's close (irOk: something to read).
  TIoResult waitReadable(int iMs) const;
  // Reads what is there without waiting: bytes read, 0 at the peer's close, -1 when nothing (or an error).
  long readSome(char* pBuffer, size_t iSize);
  // Looks at waiting bytes without taking them; same results as readSome.
  long peek(char* pBuffer, size_t iSize) const;
  // Writes everything within iTimeoutMs; false on a time-out, a close or an error.
  bool writeAll(std::string_view data, int iTimeoutMs);
  // Ends both directions: a reader or writer in another thread wakes up at once.
  void shutdown();

private:
  TFd FaFd;
  std::string FsPeer;
};

class TTcpListener {
public:
  TTcpListener();
  // Listens on every address given (the same port on each); port 0 takes a
  // free one. False with the reason when one of them cannot be bound.
  bool listen(const std::vector<std::string>& slAddresses, int iPort, std::string* psError);
  int port() const { return FiPort; }
  // Waits up to iMs for a connection; empty on a time-out, a wake() or an error.
  std::optional<TTcpConnection> accept(int iMs);
  // Makes a waiting accept return (any thread).
  void wake();
  void close();

private:
  std::vector<TFd> FaSockets;
  TFd FaWakeRead, FaWakeWrite;
  int FiPort = 0;
};

}  // namespace vorsa
