/*
 * Provides TCP over IPv4 and IPv6: a listener that binds several addresses to one port, and the
 * connections it hands out. Calls on the sockets do not block; waiting is done in poll, through
 * pollRetry, which keeps to the caller's timeout. The listener polls a pipe next to its sockets,
 * so wake() can end a wait in accept(). Listening has to succeed before accept() can return a
 * connection.
 */
#include "platform/uTcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorsa {

namespace {

// Signals do not lengthen the wait: 1000 ms interrupted after 300 goes on with about 700. A
// deadline already passed counts as a timeout, 0.
int pollRetry(pollfd* fds, nfds_t n, int iMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
  for (;;) {
    const int rc = ::poll(fds, n, iMs);
    if (rc >= 0 || errno != EINTR) return rc;
    iMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (iMs < 0) return 0;
  }
}

std::string addressText(const sockaddr_storage& sa) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (sa.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&sa);
    ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
  } else if (sa.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    // The last four of the 16 bytes hold the IPv4 address, so such a peer gets the same text as
    // over an IPv4 socket.
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) ::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buf, sizeof buf);
    else ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Fills sa for a numeric IPv4 or IPv6 address; its length, 0 when the text is none.
socklen_t socketAddress(const std::string& sAddress, int iPort, sockaddr_storage& sa) {
  // A colon occurs in numeric IPv6 addresses but not in IPv4 ones. listen() picks the socket's
  // family by the same test, and the two must agree or bind fails.
  if (sAddress.find(':') != std::string::npos) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&sa);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(uint16_t(iPort));
    return ::inet_pton(AF_INET6, sAddress.c_str(), &in6->sin6_addr) == 1 ? sizeof(sockaddr_in6) : 0;
  }
  auto* in = reinterpret_cast<sockaddr_in*>(&sa);
  in->sin_family = AF_INET;
  in->sin_port = htons(uint16_t(iPort));
  return ::inet_pton(AF_INET, sAddress.c_str(), &in->sin_addr) == 1 ? sizeof(sockaddr_in) : 0;
}

std::string errnoText(const std::string& sWhat, int iErr) { return sWhat + ": " + std::strerror(iErr); }

}  // namespace

TTcpConnection::TTcpConnection(TFd fd, std::string sPeerAddress) : FaFd(std::move(fd)), FsPeer(std::move(sPeerAddress)) {}

TIoResult TTcpConnection::waitReadable(int iMs) const {
  pollfd p{FaFd.get(), POLLIN, 0};
  const int rc = pollRetry(&p, 1, iMs);
  if (rc < 0) return irError;
  if (rc == 0) return irTimeout;
  if (p.revents & (POLLIN | POLLHUP)) return irOk;  // a close reads as 0 bytes
  return irError;
}

// Returns 0 when the peer has closed, and -1 also when nothing has arrived yet, so call
// waitReadable() first.
long TTcpConnection::readSome(char* pBuffer, size_t iSize) {
  for (;;) {
    const ssize_t n = ::recv(FaFd.get(), pBuffer, iSize, MSG_DONTWAIT);
    if (n >= 0) return long(n);
    if (errno != EINTR) return -1;
  }
}

// The bytes stay queued: the next readSome() gets them again.
long TTcpConnection::peek(char* pBuffer, size_t iSize) const {
  for (;;) {
    const ssize_t n = ::recv(FaFd.get(), pBuffer, iSize, MSG_DONTWAIT | MSG_PEEK);
    if (n >= 0) return long(n);
    if (errno != EINTR) return -1;
  }
}

// The timeout covers the whole text, not each send. After false, part of it may already be sent
// and the count is not reported, so the text cannot be resumed.
bool TTcpConnection::writeAll(std::string_view data, int iTimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would by default end the process.
    const ssize_t n = ::send(FaFd.get(), data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{FaFd.get(), POLLOUT, 0};
    if (pollRetry(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

void TTcpConnection::shutdown() {
  // Ends both directions but keeps the descriptor open, so its number cannot be reused while
  // another call still waits on it.
  if (FaFd) ::shutdown(FaFd.get(), SHUT_RDWR);
}

TTcpListener::TTcpListener() {
  int fds[2];
  // Both ends are non-blocking: the drain loop in accept() ends once the pipe is empty, and wake()
  // cannot hang on a full one.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    FaWakeRead = TFd(fds[0]);
    FaWakeWrite = TFd(fds[1]);
  }
}

bool TTcpListener::listen(const std::vector<std::string>& slAddresses, int iPort, std::string* psError) {
  // All or nothing: earlier sockets go first, and a failure at one address also closes those bound
  // before it.
  close();
  int port = iPort;
  for (const std::string& addr : slAddresses) {
    sockaddr_storage sa{};
    const bool v6 = addr.find(':') != std::string::npos;
    const socklen_t len = socketAddress(addr, port, sa);
    if (len == 0) {
      if (psError) *psError = "not an address: " + addr;
      close();
      return false;
    }
    TFd fd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
      if (psError) *psError = errnoText("socket", errno);
      close();
      return false;
    }
    const int one = 1;
    // A restart binds again at once, while connections of the old server linger.
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Otherwise an IPv6 wildcard socket could claim the IPv4 port too, and binding the IPv4
    // wildcard to it would fail.
    if (v6) ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(fd.get(), 16) != 0) {
      if (psError) *psError = errnoText(addr + " port " + std::to_string(port), errno);
      close();
      return false;
    }
    if (port == 0) {  // the port the system chose holds for the further addresses too
      sockaddr_storage bound{};
      socklen_t blen = sizeof bound;
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &blen);
      port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    FaSockets.push_back(std::move(fd));
  }
  FiPort = port;
  return !FaSockets.empty();
}

std::optional<TTcpConnection> TTcpListener::accept(int iMs) {
  std::vector<pollfd> fds;
  for (const TFd& s : FaSockets) fds.push_back({s.get(), POLLIN, 0});
  // The pipe must stay last: fds.back() and the loop bound below rely on it.
  fds.push_back({FaWakeRead.get(), POLLIN, 0});
  if (pollRetry(fds.data(), nfds_t(fds.size()), iMs) <= 0) return std::nullopt;
  // A wake-up wins over waiting connections, which stay queued for the next call. Draining merges
  // several wake-ups into one.
  if (fds.back().revents & POLLIN) {
    char drain[64];
    while (::read(FaWakeRead.get(), drain, sizeof drain) > 0) {
    }
    return std::nullopt;
  }
  for (size_t i = 0; i + 1 < fds.size(); ++i) {
    if (!(fds[i].revents & POLLIN)) continue;
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    TFd fd(::accept4(fds[i].fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC | SOCK_NONBLOCK));
    // The connection may have gone since poll reported it; the next socket is tried.
    if (!fd) continue;
    const int one = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return TTcpConnection(std::move(fd), addressText(sa));
  }
  return std::nullopt;
}

void TTcpListener::wake() {
  const char c = 1;
  // The byte stays in the pipe, so a wake-up sent before accept() starts is not lost. If the pipe
  // is full, the failed write does no harm, as a wake-up is already pending.
  [[maybe_unused]] ssize_t n = ::write(FaWakeWrite.get(), &c, 1);
}

void TTcpListener::close() {
  // The wake pipe stays open, so the listener can listen again.
  FaSockets.clear();
  FiPort = 0;
}

}  // namespace vorsa
