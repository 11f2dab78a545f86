/*
 * Turns integers and text lines into bytes and back, and checks client versions and peer
 * addresses. For reading, readInt() and readLine() ask fill() for a complete field, fill() asks
 * readMore() for bytes, and readMore() appends what the socket gives to FsBuffer; the field is
 * then cut from the front and the rest waits for the next read. FbClosed stays set once it is
 * true. Only write() takes a lock, so the reading methods, peekInt() and peerClosed() must not run
 * on two threads at once.
 */
#include "remote/uServerProtocol.h"

#include <QHostAddress>

#include <chrono>
#include <cstring>
#include <vector>

#include "common/_functions_string_utils.h"

namespace vorsa {

namespace {
constexpr int kStopCheckMs = 100;

// Cut to whole milliseconds: with 0.9 ms left this gives 0, which the callers take as a timeout.
int msLeft(std::chrono::steady_clock::time_point end) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
}
}  // namespace

std::string encodeInt(int32_t iValue) {
  const uint32_t u = uint32_t(iValue);
  std::string s(4, '\0');
  // Lowest byte first: 300 is 0x12C and goes out as 2C 01 00 00, -1 as four bytes FF.
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((u >> (8 * i)) & 0xFF);
  return s;
}

std::string encodeLine(std::string_view sText) { return std::string(sText) + "\r\n"; }

std::optional<int> compareVersions(std::string_view sVersion, std::string_view sMinimum) {
  auto parts = [](std::string_view s) -> std::optional<std::vector<int64_t>> {
    std::vector<int64_t> out;
    for (const std::string& p : splitString(s, '.')) {
      // At most nine digits per number, so std::stoll below cannot overflow and throw.
      if (p.empty() || p.size() > 9 || p.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      out.push_back(std::stoll(p));
    }
    return out;
  };
  const auto a = parts(trim(sVersion));
  const auto b = parts(sMinimum);
  if (!a || !b) return std::nullopt;
  // The shorter version is padded with zeros: "1.0" against "1.0.1" differs at the third number, 0
  // < 1, and gives -1.
  for (size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
    const int64_t x = i < a->size() ? (*a)[i] : 0;
    const int64_t y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool isLocalNetworkAddress(const std::string& sAddress) {
  QHostAddress a(QString::fromStdString(sAddress));
  if (a.isNull()) return false;
  bool mapped = false;
  const quint32 v4 = a.toIPv4Address(&mapped);
  if (a.protocol() == QAbstractSocket::IPv4Protocol || mapped) {
    const QHostAddress four(v4);
    return four.isLoopback() || four.isInSubnet(QHostAddress("10.0.0.0"), 8) ||
           four.isInSubnet(QHostAddress("172.16.0.0"), 12) || four.isInSubnet(QHostAddress("192.168.0.0"), 16) ||
           four.isInSubnet(QHostAddress("169.254.0.0"), 16);
  }
  return a.isLoopback() || a.isInSubnet(QHostAddress("fe80::"), 10) || a.isInSubnet(QHostAddress("fc00::"), 7);
}

std::string lineSafe(std::string_view sText) {
  std::string s(sText);
  // The cast keeps UTF-8 bytes from 0x80 up out of the test where char is signed and they would be
  // negative.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return s;
}

TProtocolStream::TProtocolStream(std::shared_ptr<TTcpConnection> connection, std::function<bool()> shouldStop)
    : FaConnection(std::move(connection)), FaShouldStop(std::move(shouldStop)) {}

TReadResult TProtocolStream::readMore(int iTimeoutMs) {
  if (FbClosed) return rdClosed;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  for (;;) {
    if (FaShouldStop && FaShouldStop()) return rdStopped;
    const int left = msLeft(end);
    if (left <= 0) return rdTimeout;
    // Waiting in slices of kStopCheckMs lets a stop request be noticed after about 100 ms, even
    // under a long timeout.
    const TIoResult r = FaConnection->waitReadable(std::min(left, kStopCheckMs));
    if (r == irTimeout) continue;
    if (r != irOk) {
      FbClosed = true;
      return rdClosed;
    }
    char buf[4096];
    const long n = FaConnection->readSome(buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      FbClosed = true;
      return rdClosed;
    }
    if (n > 0) {
      FsBuffer.append(buf, size_t(n));
      return rdOk;
    }
  }
}

TReadResult TProtocolStream::waitForData(int iMs) {
  if (!FsBuffer.empty()) return rdOk;
  return readMore(iMs);
}

TReadResult TProtocolStream::fill(size_t iNeeded, int iTimeoutMs, bool bLine) {
  // One deadline for the whole field: a peer sending byte by byte gets no fresh timeout with each
  // piece.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
  for (;;) {
    if (bLine) {
      if (FsBuffer.find('\n') != std::string::npos) return rdOk;
      // The limit counts the text; CR LF come on top.
      if (FsBuffer.size() > size_t(kMaxLineBytes) + 1) return rdTooLong;
    } else if (FsBuffer.size() >= iNeeded) {
      return rdOk;
    }
    const int left = msLeft(end);
    if (left <= 0) return rdTimeout;
    if (const TReadResult r = readMore(left); r != rdOk) return r;
  }
}

TReadResult TProtocolStream::readInt(int32_t& iValue, int iTimeoutMs) {
  if (const TReadResult r = fill(4, iTimeoutMs, false); r != rdOk) return r;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<unsigned char>(FsBuffer[size_t(i)])) << (8 * i);
  FsBuffer.erase(0, 4);
  iValue = int32_t(u);
  return rdOk;
}

TReadResult TProtocolStream::readLine(std::string& sLine, int iTimeoutMs) {
  if (const TReadResult r = fill(0, iTimeoutMs, true); r != rdOk) return r;
  const size_t lf = FsBuffer.find('\n');
  std::string line = FsBuffer.substr(0, lf);
  FsBuffer.erase(0, lf + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > size_t(kMaxLineBytes)) return rdTooLong;
  sLine = trim(line);
  return rdOk;
}

std::optional<int32_t> TProtocolStream::peekInt(bool bTake) {
  // Bytes read here go into FsBuffer, so part of a code is kept and can be completed by a later
  // call.
  if (FsBuffer.size() < 4 && !FbClosed) {
    char buf[4096];
    const long n = FaConnection->readSome(buf, sizeof buf);
    if (n > 0) FsBuffer.append(buf, size_t(n));
    else if (n == 0) FbClosed = true;
  }
  if (FsBuffer.size() < 4) return std::nullopt;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<unsigned char>(FsBuffer[size_t(i)])) << (8 * i);
  if (bTake) FsBuffer.erase(0, 4);
  return int32_t(u);
}

bool TProtocolStream::peerClosed() {
  if (!FbClosed) {
    char c;
    const long n = FaConnection->peek(&c, 1);
    if (n == 0) FbClosed = true;
  }
  // Bytes still buffered when the peer closed keep this false until they are taken.
  return FbClosed && FsBuffer.empty();
}

bool TProtocolStream::write(std::string_view data, int iTimeoutMs) {
  // A code and the line that belongs to it must go in one call, or another thread's frame could
  // land between them.
  std::lock_guard<std::mutex> g(FaWriteLock);
  return FaConnection->writeAll(data, iTimeoutMs);
}

}  // namespace vorsa
