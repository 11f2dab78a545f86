/*
 * Ends the session, restarts or powers off by handing logind a method call through a busctl child
 * process. requestSessionEnd gets its arguments from sessionEndArguments and blocks until the
 * process ends or time runs out. An empty result means success; anything else is the error text.
 */
#include "shell/uSessionEnd.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdlib>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "platform/_functions_files.h"

namespace vorsa {

std::vector<std::string> sessionEndArguments(TSessionEnd aKind) {
  // Service, object path and interface; the switch appends the method, its D-Bus signature and one
  // value.
  std::vector<std::string> a = {"--system", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager"};
  switch (aKind) {
    case seLogOff: {
      const char* session = std::getenv("XDG_SESSION_ID");
      if (session && *session) {
        a.insert(a.end(), {"TerminateSession", "s", session});
      } else {
        // The signature changes with the value: "u" is an unsigned number, "s" above a string.
        a.insert(a.end(), {"TerminateUser", "u", std::to_string(::getuid())});
      }
      break;
    }
    case seReboot: a.insert(a.end(), {"Reboot", "b", "false"}); break;
    case sePowerOff: a.insert(a.end(), {"PowerOff", "b", "false"}); break;
  }
  return a;
}

bool systemBusAvailable() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (address && *address) return true;
  return pathExists("/run/dbus/system_bus_socket") || pathExists("/var/run/dbus/system_bus_socket");
}

std::string requestSessionEnd(TSessionEnd aKind, int iTimeoutMs) {
  const QString program = QStandardPaths::findExecutable("busctl");
  if (program.isEmpty()) return "busctl was not found";
  QStringList args;
  for (const std::string& s : sessionEndArguments(aKind)) args << toQString(s);
  QProcess p;
  // Puts busctl's error output into what readAll returns below.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForStarted(iTimeoutMs)) return "busctl could not be started";
  // The limit applies anew here, so 15000 can mean nearly 30 seconds in all.
  if (!p.waitForFinished(iTimeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    return "busctl did not finish in time";
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return "busctl failed: " + trim(fromQString(QString::fromLocal8Bit(p.readAll())));
  return {};
}

}  // namespace vorsa
