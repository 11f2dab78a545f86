#include "platform/uHandOver.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/_functions_files.h"

namespace vorsa {

namespace {
void putU32(QByteArray& out, uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

bool getU32(const QByteArray& in, qsizetype& pos, uint32_t& v) {
  if (in.size() - pos < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(in.constData() + pos);
  v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  pos += 4;
  return true;
}

constexpr const char* kPeerProperty = "vorsaBuffer";
}  // namespace

QByteArray encodeHandOver(const std::vector<std::string>& slItems) {
  QByteArray out;
  putU32(out, uint32_t(slItems.size()));
  for (const std::string& s : slItems) {
    putU32(out, uint32_t(s.size()));
    out.append(s.data(), qsizetype(s.size()));
  }
  return out;
}

TDecodeState decodeHandOver(const QByteArray& data, std::vector<std::string>& slItems) {
  if (data.size() > qsizetype(kHandOverMaxBytes) + 8) return dsInvalid;
  qsizetype pos = 0;
  uint32_t count = 0;
  if (!getU32(data, pos, count)) return dsIncomplete;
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

long peerUid(int iSocketFd) {
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (iSocketFd < 0 || ::getsockopt(iSocketFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return long(cred.uid);
}

THandOverServer::THandOverServer(THandler handler) : FaHandler(std::move(handler)) {}

THandOverServer::~THandOverServer() {
  if (FaServer) FaServer->close();
}

bool THandOverServer::listen(const std::string& sPath, std::string* psError) {
  FaServer = std::make_unique<QLocalServer>();
  FaServer->setSocketOptions(QLocalServer::UserAccessOption);
  ::unlink(sPath.c_str());  // stale socket of an instance that did not close
  if (!FaServer->listen(QString::fromLocal8Bit(sPath.data(), qsizetype(sPath.size())))) {
    if (psError) *psError = FaServer->errorString().toStdString();
    FaServer.reset();
    return false;
  }
  QObject::connect(FaServer.get(), &QLocalServer::newConnection, FaServer.get(), [this] { onConnection(); });
  return true;
}

void THandOverServer::onConnection() {
  while (QLocalSocket* socket = FaServer->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Only this user's processes may steer the program.
    if (peerUid(int(socket->socketDescriptor())) != long(::geteuid())) {
      socket->abort();
      continue;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { onData(socket); });
    if (socket->bytesAvailable() > 0) onData(socket);
  }
}

void THandOverServer::onData(QLocalSocket* socket) {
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
  QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
  if (!FbReady) {
    FaHeld.push_back({QPointer<QLocalSocket>(socket), std::move(args)});
    return;
  }
  carryOut(socket, args);
}

void THandOverServer::carryOut(QLocalSocket* socket, const std::vector<std::string>& slArgs) {
  QPointer<QLocalSocket> guard(socket);
  const std::vector<std::string> reply = FaHandler ? FaHandler(slArgs) : std::vector<std::string>{};
  // The sender may have given up meanwhile; what it asked for is done all the same.
  if (!guard || guard->state() != QLocalSocket::ConnectedState) return;
  guard->write(encodeHandOver(reply));
  guard->flush();
  guard->disconnectFromServer();
}

void THandOverServer::setReady() {
  if (FbReady) return;
  FbReady = true;
  while (!FaHeld.empty()) {
    THeld held = std::move(FaHeld.front());
    FaHeld.pop_front();
    carryOut(held.aSocket.data(), held.slArgs);
  }
}

std::optional<std::vector<std::string>> sendHandOver(const std::string& sPath, const std::vector<std::string>& slArgs,
                                                     int iTimeoutMs, std::string* psError) {
  QDeadlineTimer deadline(iTimeoutMs);
  QLocalSocket socket;
  const QString name = QString::fromLocal8Bit(sPath.data(), qsizetype(sPath.size()));
  auto fail = [&](const std::string& why) -> std::optional<std::vector<std::string>> {
    if (psError) *psError = why;
    return std::nullopt;
  };
  // The running instance takes its lock before it listens: keep trying a while.
  while (true) {
    socket.connectToServer(name);
    if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) break;
    if (deadline.hasExpired()) return fail("no answer from the running instance: " + socket.errorString().toStdString());
    socket.abort();
    QThread::msleep(50);
  }
  socket.write(encodeHandOver(slArgs));
  if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
    return fail("sending failed: " + socket.errorString().toStdString());
  QByteArray buffer;
  std::vector<std::string> reply;
  while (true) {
    buffer += socket.readAll();
    const TDecodeState st = decodeHandOver(buffer, reply);
    if (st == dsComplete) return reply;
    if (st == dsInvalid) return fail("the answer of the running instance is malformed");
    if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
      return fail("the running instance closed the connection");
    if (deadline.hasExpired()) return fail("the running instance did not answer in time");
    socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
  }
}

}  // namespace vorsa
