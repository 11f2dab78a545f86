// Log off, restart and shut down through systemd-logind. The call goes to the
// system bus through busctl (the engine does not link a D-Bus library), run
// as an argument list without a shell.
#pragma once

#include <string>
#include <vector>

namespace vorsa {

// Tags of the tray menu's "Programm beenden und ..." entries.
enum TSessionEnd { seLogOff = 0, seReboot = 1, sePowerOff = 2 };

// The busctl argument list for the choice: log off ends the caller's session
// (XDG_SESSION_ID) or, without one, all of the user's sessions; restart and
// shut down go without an interactive authorisation prompt.
std::vector<std::string> sessionEndArguments(TSessionEnd aKind);

// True when a system bus socket is there to talk to.
bool systemBusAvailable();

// Runs busctl (found on PATH) and waits up to iTimeoutMs. The error text on failure.
std::string requestSessionEnd(TSessionEnd aKind, int iTimeoutMs = 15000);

}  // namespace vorsa
