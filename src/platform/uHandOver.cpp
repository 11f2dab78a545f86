/*
 * Carries a list of strings to another process over a Unix socket and brings a list back. On the
 * receiving side the listening descriptor's notifier leads to accept, an owner check and a buffer
 * per socket; a complete frame then goes to the handler, or waits in the held queue until
 * setReady. The sending side blocks and reconnects until its deadline. Both sides share one
 * encoder and decoder, so a change to the frame changes request and answer alike. The lists hold
 * guarded pointers because a socket deletes itself once it disconnects.
 */
#include "platform/uHandOver.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/_functions_files.h"

namespace vorsa {

namespace {
// The shifts fix the byte order on any machine: 258 is appended as 00 00 01 02.
void putU32(QByteArray& out, uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

// With fewer than four bytes left, pos and v stay untouched.
bool getU32(const QByteArray& in, qsizetype& pos, uint32_t& v) {
  if (in.size() - pos < 4) return false;
  // Read as unsigned: a signed byte of 0x80 or more would extend its sign into the higher bytes of
  // v.
  const auto* p = reinterpret_cast<const unsigned char*>(in.constData() + pos);
  v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  pos += 4;
  return true;
}

// Dynamic property holding the bytes of a partial request, so they go away with their socket.
constexpr const char* kPeerProperty = "vorsaBuffer";
}  // namespace

// {"ab"} becomes 4 + 4 + 2 = 10 bytes. An empty list becomes four zero bytes, which is still a
// complete frame.
QByteArray encodeHandOver(const std::vector<std::string>& slItems) {
  QByteArray out;
  putU32(out, uint32_t(slItems.size()));
  for (const std::string& s : slItems) {
    putU32(out, uint32_t(s.size()));
    out.append(s.data(), qsizetype(s.size()));
  }
  return out;
}

// Parses from the first byte on every call, so callers pass all they have received so far. slItems
// changes only on dsComplete.
TDecodeState decodeHandOver(const QByteArray& data, std::vector<std::string>& slItems) {
  // The 8 bytes are the count and one length, so a single item of 1048576 bytes just fits. Further
  // length fields use up the same allowance.
  if (data.size() > qsizetype(kHandOverMaxBytes) + 8) return dsInvalid;
  qsizetype pos = 0;
  uint32_t count = 0;
  if (!getU32(data, pos, count)) return dsIncomplete;
  // Checked before reserve, so a wrong count never sizes an allocation.
  if (count > kHandOverMaxItems) return dsInvalid;
  std::vector<std::string> items;
  items.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0;
    if (!getU32(data, pos, len)) return dsIncomplete;
    if (len > kHandOverMaxBytes) return dsInvalid;
    if (data.size() - pos < qsizetype(len)) return dsIncomplete;
    items.emplace_back(data.constData() + pos, len);
    pos += len;
  }
  if (pos != data.size()) return dsInvalid;  // one request per connection
  slItems = std::move(items);
  return dsComplete;
}

// The kernel recorded these credentials when the connection was made; they do not depend on what
// the peer sends.
long peerUid(int iSocketFd) {
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (iSocketFd < 0 || ::getsockopt(iSocketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return long(cred.uid);
}

THandOverServer::THandOverServer(THandler handler)
    : FaHandler(std::move(handler)), FaOwner(std::make_unique<QObject>()) {}

THandOverServer::~THandOverServer() { close(); }

bool THandOverServer::listen(const std::string& sPath, std::string* psError) {
  close();
  auto fail = [&](const char* sWhat) {
    // Saved first, because building the text or closing the descriptor may change errno.
    const int iErr = errno;
    if (psError) *psError = std::string(sWhat) + ": " + std::strerror(iErr);
    if (FiListenFd >= 0) ::close(FiListenFd);
    FiListenFd = -1;
    return false;
  };
  sockaddr_un addr{};
  // Equal length is refused too, as the closing NUL needs a byte of its own.
  if (sPath.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return fail("listen");
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, sPath.c_str(), sPath.size() + 1);
  // Non-blocking, because onAcceptable calls accept until nothing is waiting and must not hang on
  // the last call.
  FiListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (FiListenFd < 0) return fail("socket");
  ::unlink(sPath.c_str());  // stale socket of an instance that did not close
  if (::bind(FiListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return fail("bind");
  ::chmod(sPath.c_str(), 0600);  // the folder is private already; the socket too
  // Connections are refused until this call, so the file mode is set before the first peer gets
  // in.
  if (::listen(FiListenFd, 128) != 0) return fail("listen");
  FsPath = sPath;
  FaNotifier = new QSocketNotifier(FiListenFd, QSocketNotifier::Read, FaOwner.get());  // owned by FaOwner
  QObject::connect(FaNotifier, &QSocketNotifier::activated, FaOwner.get(), [this] { onAcceptable(); });
  return true;
}

// Does nothing harmful when not listening, and listen relies on that. Held requests are forgotten,
// and replacing the owner also cancels its timers. FbReady keeps its value.
void THandOverServer::close() {
  // The notifier goes before its descriptor, whose number could be reused once closed.
  if (FaNotifier) {
    FaNotifier->setEnabled(false);
    delete FaNotifier;
    FaNotifier = nullptr;
  }
  if (FiListenFd >= 0) {
    ::close(FiListenFd);
    FiListenFd = -1;
    ::unlink(FsPath.c_str());
  }
  FaOpen.clear();
  FaHeld.clear();
  // Every connection is a child of the owner.
  FaOwner = std::make_unique<QObject>();
}

// Drops entries whose socket has been deleted before it counts, so it changes the list.
size_t THandOverServer::openCount() {
  std::erase_if(FaOpen, [](const QPointer<QLocalSocket>& s) { return s.isNull(); });
  return FaOpen.size();
}

// The condition is tested anew each round because adopt can reach the handler, and that may close
// the server.
void THandOverServer::onAcceptable() {
  while (FiListenFd >= 0) {
    const int fd = ::accept4(FiListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      adopt(fd);
      continue;
    }
    switch (errno) {
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
      case EPERM:
        continue;  // that one connection is gone; the next may be fine
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM: {
        // Out of descriptors or memory: free one, and try again in a moment
        // instead of spinning on a socket that stays readable.
        closeOneSilent();
        FaNotifier->setEnabled(false);
        // Tied to FaOwner, so close() cancels the pending retry.
        QTimer::singleShot(200, FaOwner.get(), [this] {
          if (FaNotifier) FaNotifier->setEnabled(true);
        });
        return;
      }
      default:
        return;  // EAGAIN: nothing more waiting
    }
  }
}

// Responsible for iFd from here: it is closed on either refusal, and belongs to the QLocalSocket
// after success.
void THandOverServer::adopt(int iFd) {
  // Only this user's processes may steer the program.
  if (peerUid(iFd) != long(::geteuid())) {
    ::close(iFd);
    return;
  }
  auto* socket = new QLocalSocket(FaOwner.get());  // owned by FaOwner until it disconnects
  if (!socket->setSocketDescriptor(iFd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
    ::close(iFd);
    delete socket;
    return;
  }
  // Room is made before the new socket joins the list, so it cannot be the one chosen.
  if (openCount() >= kHandOverMaxOpen) closeOneSilent();
  FaOpen.push_back(socket);
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { onData(socket); });
  // A connection that says nothing in time is closed.
  QTimer::singleShot(kHandOverSilentMs, socket, [this, socket] {
    // Being in FaOpen means the request is still incomplete; held and answered connections have
    // left it and are spared. The time runs from adoption, not from the last byte.
    if (std::find(FaOpen.begin(), FaOpen.end(), socket) != FaOpen.end()) socket->abort();
  });
  // Handles bytes that arrived before readyRead was connected; the zero timeout only looks and
  // does not wait.
  if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(0)) onData(socket);
}

void THandOverServer::closeOneSilent() {
  // Called for its pruning: the loop below dereferences the entries.
  openCount();
  if (FaOpen.empty()) return;
  // The oldest connection that has sent nothing at all; a sender that has
  // written its request is not the one to go.
  auto victim = FaOpen.begin();
  for (auto it = FaOpen.begin(); it != FaOpen.end(); ++it) {
    int iPending = 0;
    QLocalSocket* s = it->data();
    // Unread bytes can sit in Qt's buffer, in the saved property or still in the kernel, so all
    // three must be empty. If no connection qualifies, the oldest one goes.
    if (s->bytesAvailable() == 0 && s->property(kPeerProperty).toByteArray().isEmpty() &&
        ::ioctl(int(s->socketDescriptor()), FIONREAD, &iPending) == 0 && iPending == 0) {
      victim = it;
      break;
    }
  }
  QPointer<QLocalSocket> s = *victim;
  FaOpen.erase(victim);
  if (s) s->abort();
}

void THandOverServer::onData(QLocalSocket* socket) {
  // A 10-byte request arriving as 6 and 4 bytes is saved after the first call and decoded whole in
  // the second.
  QByteArray buffer = socket->property(kPeerProperty).toByteArray() + socket->readAll();
  std::vector<std::string> args;
  switch (decodeHandOver(buffer, args)) {
    case dsIncomplete:
      socket->setProperty(kPeerProperty, buffer);
      return;
    case dsInvalid:
      socket->abort();
      return;
    case dsComplete:
      break;
  }
  socket->setProperty(kPeerProperty, QByteArray());
  // Bytes sent after the request no longer trigger parsing.
  QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
  std::erase(FaOpen, QPointer<QLocalSocket>(socket));
  if (!FbReady) {
    FaHeld.push_back({QPointer<QLocalSocket>(socket), std::move(args)});
    return;
  }
  carryOut(socket, args);
}

// The socket may be null or vanish while the handler runs; the handler is called in either case.
void THandOverServer::carryOut(QLocalSocket* socket, const std::vector<std::string>& slArgs) {
  QPointer<QLocalSocket> guard(socket);
  // Without a handler the answer is an empty list, which the sender still receives as a valid
  // frame.
  const std::vector<std::string> reply = FaHandler ? FaHandler(slArgs) : std::vector<std::string>{};
  // The sender may have given up meanwhile; what it asked for is done all the same.
  if (!guard || guard->state() != QLocalSocket::ConnectedState) return;
  guard->write(encodeHandOver(reply));
  guard->flush();
  guard->disconnectFromServer();
}

void THandOverServer::setReady() {
  if (FbReady) return;
  // Set before the loop, so a request completed during a handler call is carried out directly
  // instead of being queued.
  FbReady = true;
  while (!FaHeld.empty()) {
    // Taken off the queue before the handler runs, so no nested call can see it twice.
    THeld held = std::move(FaHeld.front());
    FaHeld.pop_front();
    carryOut(held.aSocket.data(), held.slArgs);
  }
}

// An empty list is a real answer; nullopt means failure, with the reason in psError.
std::optional<std::vector<std::string>> sendHandOver(const std::string& sPath, const std::vector<std::string>& slArgs,
                                                     int iTimeoutMs, std::string* psError) {
  QDeadlineTimer deadline(iTimeoutMs);
  const QString name = QString::fromLocal8Bit(sPath.data(), qsizetype(sPath.size()));
  auto fail = [&](const std::string& why) -> std::optional<std::vector<std::string>> {
    if (psError) *psError = why;
    return std::nullopt;
  };
  // At least 1 ms, so a wait never gets zero or a negative time; the expiry tests end the loops.
  auto remaining = [&] { return int(std::max<qint64>(1, deadline.remainingTime())); };
  const QByteArray request = encodeHandOver(slArgs);
  while (true) {
    QLocalSocket socket;
    // The running instance takes its lock before it listens: keep trying a while.
    while (true) {
      socket.connectToServer(name);
      if (socket.waitForConnected(remaining())) break;
      if (deadline.hasExpired()) return fail("no answer from the running instance: " + socket.errorString().toStdString());
      socket.abort();
      QThread::msleep(50);
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(remaining())) return fail("sending failed: " + socket.errorString().toStdString());
    QByteArray buffer;
    std::vector<std::string> reply;
    while (true) {
      buffer += socket.readAll();
      const TDecodeState st = decodeHandOver(buffer, reply);
      if (st == dsComplete) return reply;
      if (st == dsInvalid) return fail("the answer of the running instance is malformed");
      // Ends the loop only when the peer is gone and nothing is left to read, so an answer sent
      // just before closing still counts.
      if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) break;
      if (deadline.hasExpired()) return fail("the running instance did not answer in time");
      socket.waitForReadyRead(remaining());
    }
    // Closed before a word of the answer: the request was not carried out
    // (a busy instance closes silent connections), so it goes again.
    if (!buffer.isEmpty()) return fail("the running instance closed the connection");
    if (deadline.hasExpired()) return fail("the running instance closed the connection");
    QThread::msleep(50);
  }
}

}  // namespace vorsa
