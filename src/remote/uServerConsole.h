// The command server's operator console: typed commands (start, stop,
// restart, kick, ban, block, modes, lists, messages), their history and
// templates, and the user list's menu actions. The window and, without one,
// standard input feed it; everything it says goes to the server's protocol.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "remote/uCommandServer.h"

namespace vorsa {

class TServerConsole {
public:
  explicit TServerConsole(TCommandServer& server) : FaServer(server) {}

  // One input line; ignored while another command is being carried out.
  void execute(const std::string& sInput);
  bool isBusy() const { return FbParsingCommand; }

  // History of the trimmed inputs; Up and Down browse it.
  const std::vector<std::string>& history() const { return FslUsedCommands; }
  std::string historyUp();
  std::string historyDown();
  void reset();  // mode normal, no action, empty protocol and history

  // The block reason the next kick, block or unblock gives the user.
  void setBlockReason(int iReason) { FiBlockReasonTmp = iReason; }
  // "exit" closes the window through this (the program keeps running).
  void setCloseWindow(std::function<void()> aClose) { FaCloseWindow = std::move(aClose); }

  // The user list's menu: "Kick", "Ban", "Block commands"/"Unblock commands".
  void menuKick(const TUser& aUser);
  void menuBan(const TUser& aUser);
  void menuToggleBlock(const TUser& aUser);
  // An input text with the part to select (bytes of the UTF-8 text).
  struct TInputTemplate {
    std::string sText;
    size_t iSelStart = 0;
    size_t iSelLength = 0;
  };
  // "Send message": the input it prepares, with "<message>" selected.
  static TInputTemplate messageTemplate(const TUser& aUser);
  // A chosen template with its first placeholder ("<" to the next ">") selected.
  static TInputTemplate templateInput(const std::string& sTemplate);

  // One template per command; the start templates carry the given port.
  static std::vector<std::string> templates(int iPort);
  // A port as the "Server starten" button takes it: 1 to 65534.
  static int randomPort();

private:
  void carryOut(const std::string& sInput, const std::vector<std::string>& slWords);
  void serverCommand(const std::vector<std::string>& slWords);
  void clientCommand(const std::string& sVerb, const std::string& sTarget);
  void modeCommand(const std::string& sMode);
  void listCommand(const std::string& sList, const std::string& sAction, const std::string& sEntry);
  void sendCommand(const std::string& sInput, const std::vector<std::string>& slWords);
  void clientList();
  void print(TLineColor aColor, const std::string& sText) { FaServer.addLine(aColor, sText); }

  TCommandServer& FaServer;
  std::vector<std::string> FslUsedCommands;
  int FiUsedCmdIndex = 0;
  bool FbParsingCommand = false;
  int FiBlockReasonTmp = -1;
  std::function<void()> FaCloseWindow;
};

// Parses "server start port:<n>": the port, or the protocol error it printed.
std::optional<int> parseServerPort(TCommandServer& server, const std::string& sWord);

// "-startserver [port] [mode] [local|online]": silent mode on and the server
// started unless it runs (a stored mode 1 or 2 applied first; no port: a
// random one). Without windows the console reads standard input.
void startServerFromCommandLine(const std::string& sPort, int iMode, const std::string& sReach, bool bSelfRestart);
// "-stopserver": silent mode off and the server stopped.
void stopServerFromCommandLine();
// The console of the program's one server.
TServerConsole& serverConsole();
// With windows: "-startserver" shows the server's window, "-stopserver" hides it.
void setServerWindowHooks(std::function<void()> aShow, std::function<void()> aHide);

}  // namespace vorsa
