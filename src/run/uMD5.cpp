/*
 * Computes MD5 digests with Qt's hash class, from a file streamed through a raw descriptor or from
 * text in memory; both ways end in the same hexadecimal conversion. File errors travel as errno
 * values beside an empty result.
 */
#include "run/uMD5.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/uFd.h"

namespace vorsa {

namespace {
constexpr size_t kBlockSize = 65536;

std::string toHex(const QByteArray& digest) { return digest.toHex().toStdString(); }
}  // namespace

std::optional<std::string> md5OfFile(const std::string& sPath, int* piErrno) {
  auto fail = [&](int iErr) -> std::optional<std::string> {
    if (piErrno) *piErrno = iErr;
    return std::nullopt;
  };
  // O_NONBLOCK: a FIFO given by mistake must not hang the caller.
  TFd fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return fail(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(errno);
  // The check runs on the open descriptor, so the type tested belongs to the very file read below,
  // even if the path is replaced meanwhile.
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

  QCryptographicHash hash(QCryptographicHash::Md5);
  std::vector<char> block(kBlockSize);
  for (;;) {
    const ssize_t n = ::read(fd.get(), block.data(), block.size());
    if (n < 0) {
      // A signal interrupted the read before it delivered bytes, so repeating it loses nothing.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    hash.addData(QByteArrayView(block.data(), n));
  }
  if (piErrno) *piErrno = 0;
  return toHex(hash.result());
}

std::string md5OfText(std::string_view sText) {
  return toHex(QCryptographicHash::hash(QByteArrayView(sText.data(), qsizetype(sText.size())),
                                        QCryptographicHash::Md5));
}

}  // namespace vorsa
