// Log off, restart and shut down reach logind through busctl as an argument
// list; a stub placed first on PATH records what would have been sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/_functions_files.h"
#include "shell/uSessionEnd.h"
#include "support/uTestSupport.h"

using namespace vorsa;

namespace {
class TSessionEndTest : public test::TDataDirTest {
protected:
  void SetUp() override {
    test::TDataDirTest::SetUp();
    FsOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ensureDirectory(FaTemp.file("bin"));
    // Each argument goes on its own line, so a split or merged argument changes the record. The >
    // empties the file at each call, and without STUB_EXIT the stub succeeds.
    FaTemp.write("bin/busctl", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + FaTemp.file("args") +
                                   "\"\nexit ${STUB_EXIT:-0}\n");
    ::chmod(FaTemp.file("bin/busctl").c_str(), 0755);
    // The old PATH stays behind the stub's folder, so other programs are still found.
    setenv("PATH", (FaTemp.file("bin") + ":" + FsOldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", FsOldPath.c_str(), 1);
    unsetenv("STUB_EXIT");
    unsetenv("XDG_SESSION_ID");
    test::TDataDirTest::TearDown();
  }
  std::string FsOldPath;
};
}  // namespace

TEST_F(TSessionEndTest, EachChoiceCallsLogindWithoutAShell) {
  const std::string head = "--system\ncall\norg.freedesktop.login1\n/org/freedesktop/login1\norg.freedesktop.login1.Manager\n";
  struct TCase {
    TSessionEnd aKind;
    const char* sSession;
    std::string sTail;
  };
  // The tails all differ, so a record left by the row before cannot satisfy the next one. An empty
  // session id must end up at TerminateUser with the numeric uid, not at TerminateSession with an
  // empty argument.
  const TCase cases[] = {
      {sePowerOff, nullptr, "PowerOff\nb\nfalse\n"},
      {seReboot, nullptr, "Reboot\nb\nfalse\n"},
      // A session id is passed as one argument, whatever it holds.
      {seLogOff, "c2; rm -rf ~", "TerminateSession\ns\nc2; rm -rf ~\n"},
      {seLogOff, "", "TerminateUser\nu\n" + std::to_string(::getuid()) + "\n"},
  };
  for (const TCase& c : cases) {
    if (c.sSession) setenv("XDG_SESSION_ID", c.sSession, 1);
    else unsetenv("XDG_SESSION_ID");
    EXPECT_EQ(requestSessionEnd(c.aKind), "") << c.sTail;
    EXPECT_EQ(FaTemp.read("args"), head + c.sTail);
  }
}

TEST_F(TSessionEndTest, AFailureIsReportedAsOne) {
  // The stub now exits with 1, which has to come back as a text, since "" means success.
  setenv("STUB_EXIT", "1", 1);
  EXPECT_NE(requestSessionEnd(sePowerOff), "");
  // PATH holds only a folder that the fixture does not create, so the lookup itself fails.
  setenv("PATH", FaTemp.file("empty").c_str(), 1);
  EXPECT_EQ(requestSessionEnd(sePowerOff), "busctl was not found");
}
