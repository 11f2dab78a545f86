// The one-instance lock, the private runtime folder and the hand-over socket.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "common/_functions_pump.h"
#include "platform/_functions_files.h"
#include "platform/uHandOver.h"
#include "platform/uInstanceLock.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {
// The tests expect the runtime folder below FaTemp, so the lock and the socket used here are not
// those of an instance already running for this user.
class TInstanceLockTest : public test::TDataDirTest {};

// Sends from a helper thread so that the server's event loop can run here.
struct TAsyncSend {
  std::optional<std::vector<std::string>> aReply;
  std::string sError;
  std::thread aThread;
  // Path and arguments are captured by value because the thread can outlast the caller's
  // temporaries. The thread also writes through "this", so the object must stay where it is; the
  // std::thread member rules out copying, and the declared destructor suppresses the implicit
  // move.
  TAsyncSend(const std::string& sPath, std::vector<std::string> args, int iTimeoutMs) {
    aThread = std::thread([this, sPath, args, iTimeoutMs] { aReply = sendHandOver(sPath, args, iTimeoutMs, &sError); });
  }
  // Destroying a std::thread that is still joinable ends the whole process. The join here
  // therefore also covers a test that returns early from a failed ASSERT, and the check allows for
  // tests that have joined already.
  ~TAsyncSend() {
    if (aThread.joinable()) aThread.join();
  }
};
}  // namespace

TEST(HandOverFrames, RoundTripKeepsEveryByte) {
  // The explicit length 3 keeps the zero byte inside "a\0b"; without it the string would end after
  // "a". The last item is longer than 65535 bytes, so a 16-bit length would not hold it.
  const std::vector<std::string> items = {"-destinationdir", "/media/USB|Disk/Ünïcode", "", std::string("a\0b", 3),
                                          "\xff\xfe not utf-8", std::string(70000, 'x')};
  std::vector<std::string> out;
  ASSERT_EQ(decodeHandOver(encodeHandOver(items), out), dsComplete);
  EXPECT_EQ(out, items);
}

TEST(HandOverFrames, PartialOversizedAndTrailingData) {
  const QByteArray frame = encodeHandOver({"-runprofile", "A"});
  std::vector<std::string> out;
  // Each proper prefix, the empty buffer included, means "wait for more", so a receiver can try to
  // decode after every chunk it gets.
  for (qsizetype n = 0; n < frame.size(); ++n) EXPECT_EQ(decodeHandOver(frame.left(n), out), dsIncomplete) << n;
  EXPECT_EQ(decodeHandOver(frame + "x", out), dsInvalid);
  // Read as a big-endian count, these four bytes announce 2147483647 items. The answer has to be
  // invalid rather than incomplete, or a receiver would go on collecting data for it.
  QByteArray tooMany;
  tooMany.append("\x7f\xff\xff\xff", 4);
  EXPECT_EQ(decodeHandOver(tooMany, out), dsInvalid);
  // One item with an announced length of 2147483647. The size 8 is passed because the data starts
  // with a zero byte, at which a plain C string would end.
  QByteArray tooLong("\x00\x00\x00\x01\x7f\xff\xff\xff", 8);
  EXPECT_EQ(decodeHandOver(tooLong, out), dsInvalid);
}

TEST_F(TInstanceLockTest, OnlyOneHolderAndTheWaiterGetsItAfterwards) {
  // Held in an optional so that the lock can be given up in the middle of the test, separately in
  // the child and in the parent.
  std::optional<TInstanceLock> first(std::in_place);
  TInstanceLock second;
  ASSERT_TRUE(first->tryAcquire()) << first->error();
  EXPECT_FALSE(second.tryAcquire());
  EXPECT_FALSE(second.folderFailed());
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(second.acquireWithin(200));
  // Ten milliseconds below the requested 200 leave room for coarse timers, while an immediate
  // return would still be noticed.
  EXPECT_GE(t.elapsed(), 190);

  // A child process holding the lock: released by its end, not by a flag.
  const pid_t child = ::fork();
  // The child reports through its exit status. It leaves by _exit, so the exit handlers and test
  // results copied from the parent do not run a second time.
  if (child == 0) {
    first.reset();  // the inherited descriptor would hold the lock for this child too
    TInstanceLock mine;
    ::_exit(mine.acquireWithin(5000) ? 0 : 1);
  }
  ::usleep(200 * 1000);
  // The child's waiting acquire can succeed only from here on, after both processes have closed
  // their copy of the first holder's descriptor.
  first.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child left without running the destructor of its lock object, so success here shows that
  // the end of a process is enough to free the lock.
  EXPECT_TRUE(second.tryAcquire());
}

TEST_F(TInstanceLockTest, RuntimeFolderIsPrivateAndNeverALink) {
  const std::string folder = instanceFolderPath();
  EXPECT_EQ(folder, FaTemp.path() + "/runtime/vorsa");
  ASSERT_EQ(ensurePrivateFolder(folder), "");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(folder.c_str(), 0777);
  // A folder that already exists with wider rights is tightened back to 0700, not just accepted.
  ASSERT_EQ(ensurePrivateFolder(folder), "");
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted where the folder belongs is refused, not followed.
  ensureDirectory(FaTemp.file("elsewhere"));
  // The link leads to a usable folder of the same user, so only the check of the link itself can
  // cause the refusal.
  ASSERT_EQ(::symlink(FaTemp.file("elsewhere").c_str(), FaTemp.file("planted").c_str()), 0);
  EXPECT_NE(ensurePrivateFolder(FaTemp.file("planted")), "");

  // Without the variable the name carries the user id, for example /tmp/vorsa-1000, so two users
  // do not share one folder. Only the path is computed here; nothing is created in /tmp.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(instanceFolderPath(), "/tmp/vorsa-" + std::to_string(::geteuid()));
}

TEST_F(TInstanceLockTest, AnotherUsersFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const std::string folder = FaTemp.file("foreign");
  ensureDirectory(folder);
  ASSERT_EQ(::chown(folder.c_str(), test::kNobodyUid, test::kNobodyGid), 0);
  EXPECT_NE(ensurePrivateFolder(folder).find("another user"), std::string::npos);
}

TEST_F(TInstanceLockTest, RequestsBeforeReadyAreHeldAndCarriedOutInOrder) {
  std::vector<std::vector<std::string>> seen;
  THandOverServer server([&](const std::vector<std::string>& args) {
    seen.push_back(args);
    // The reply repeats the first argument, which lets the test tell whose request was answered.
    return std::vector<std::string>{"ok", args.empty() ? "" : args[0]};
  });
  ASSERT_EQ(ensurePrivateFolder(instanceFolderPath()), "");
  std::string err;
  ASSERT_TRUE(server.listen(handOverSocketPath(), &err)) << err;

  TAsyncSend first(handOverSocketPath(), {"-runprofile", "A|B"}, 10000);
  // The second request starts only after the first is held. Two threads started together could
  // connect in either order, and the order check below would mean nothing.
  ASSERT_TRUE(pumpUntil([&] { return server.heldCount() == 1; }, 5000, 5));
  TAsyncSend second(handOverSocketPath(), {"-pause"}, 10000);
  ASSERT_TRUE(pumpUntil([&] { return server.heldCount() == 2; }, 5000, 5));
  pumpWait(100);
  EXPECT_TRUE(seen.empty());

  // The held requests run inside this call: both are in the list before the event loop gets
  // another turn.
  server.setReady();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"-runprofile", "A|B"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"-pause"}));
  // The loop is pumped until both replies are in, and only then are the threads joined. A join
  // blocks this thread, and with it the server that has to answer.
  ASSERT_TRUE(pumpUntil([&] { return first.aReply.has_value() && second.aReply.has_value(); }, 5000, 5));
  first.aThread.join();
  second.aThread.join();
  EXPECT_EQ(*first.aReply, (std::vector<std::string>{"ok", "-runprofile"}));

  // Once ready, a request is carried out as it arrives.
  TAsyncSend third(handOverSocketPath(), {"-exit"}, 10000);
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 3; }, 5000, 5));
}

TEST_F(TInstanceLockTest, SenderGivesUpWhenNobodyAnswers) {
  ASSERT_EQ(ensurePrivateFolder(instanceFolderPath()), "");
  QElapsedTimer t;
  t.start();
  std::string err;
  // No server listens on the path, so the sender must return with an error text, well within a
  // bounded time.
  EXPECT_FALSE(sendHandOver(handOverSocketPath(), {"-exit"}, 300, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_LT(t.elapsed(), 3000);
}

TEST_F(TInstanceLockTest, AnotherUserIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // A socket anyone could reach, to see that the peer check alone turns them away.
  const test::TTempDir shared(test::taOthersCanEnter);
  ASSERT_TRUE(shared.ok()) << shared.error();
  const std::string open = shared.file("open");
  ASSERT_TRUE(ensureDirectory(open));
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string path = open + "/handover";
  ASSERT_LT(path.size(), sizeof(sockaddr_un::sun_path)) << path;
  int calls = 0;
  THandOverServer server([&](const std::vector<std::string>&) {
    ++calls;
    return std::vector<std::string>{"ok"};
  });
  ASSERT_TRUE(server.listen(path));
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  // With the server ready, a request that was let through would be carried out at once, so a count
  // of zero cannot come from holding it back.
  server.setReady();

  const QByteArray frame = encodeHandOver({"-exit"});
  // The second lambda gives the event loop its turns. Without them the server could not look at
  // the connection, and "not answered" would prove nothing.
  const std::string sStranger = test::runAsNobody(
      [&]() -> std::string {
        // Plain POSIX in the child: nothing of the parent's threads is needed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return "socket: " + std::string(std::strerror(errno));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        // A failed connect gives a text of its own, so a socket the other user cannot reach fails
        // the test instead of passing as a refusal.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
          return "connect: " + std::string(std::strerror(errno));
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size()) return "not answered";  // dropped
        timeval tv{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        char buf[16];
        // Zero means the server closed the connection, and a negative result an error or the
        // three-second timeout; both count as no answer.
        return ::read(fd, buf, sizeof(buf)) > 0 ? "answered" : "not answered";  // only the closed connection
      },
      [] { pumpWait(0); });
  EXPECT_EQ(sStranger, "not answered");
  EXPECT_EQ(calls, 0);

  // The same user is heard.
  TAsyncSend mine(open + "/handover", {"-exit"}, 5000);
  ASSERT_TRUE(pumpUntil([&] { return calls == 1; }, 5000, 5));
}
