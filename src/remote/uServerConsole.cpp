/*
 * Turns operator text into calls on the command server and writes the outcome to the server's
 * protocol through addLine. Typed lines, the user list's menu actions and the start options of the
 * command line all pass through execute, which cleans the text, records it in the history and lets
 * carryOut pick a handler by the first word. A busy flag keeps commands from nesting. The console
 * object keeps the block reason and history position between commands, so a reason has to be set
 * before the command that uses it. In headless mode a socket notifier feeds in standard input line
 * by line.
 */
#include "remote/uServerConsole.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "remote/uServerLists.h"
#include "remote/uServerTexts.h"
#include "run/uSilentMode.h"

namespace vorsa {

namespace {
constexpr const char* kSeparator = " -------------------------------------------------------------";

// Leaves exactly one blank between words, which sendCommand relies on when it computes where the
// message begins. Runs of blanks inside a quoted message shrink to one as well.
std::string collapseBlanks(const std::string& s) {
  std::string out;
  for (char c : trim(s)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// Rejoins the words from iFirst on, so a name holding blanks survives the split: "kick client Anna
// Lee" with iFirst 2 gives "Anna Lee". The std::min keeps the iterator within the vector when
// iFirst lies past the end, and the result is then empty.
std::string joinFrom(const std::vector<std::string>& words, size_t iFirst) {
  std::vector<std::string> rest(words.begin() + std::ptrdiff_t(std::min(iFirst, words.size())), words.end());
  return joinStrings(rest, " ");
}

void tooMuch(TCommandServer& s) {
  s.addLine(lcError, "Too much parameters: type /? for help\"");
  s.addLine(lcPlain, "");
}

void unknown(TCommandServer& s) {
  s.addLine(lcError, "Unknown parameter(s): type /? for help\"");
  s.addLine(lcPlain, "");
}
}  // namespace

// A failure has already been written to the protocol when this returns nothing, so callers just
// stop. Parsing into 64 bits first lets a number such as 70000 reach the range message instead of
// being cut down to fit a port.
std::optional<int> parseServerPort(TCommandServer& server, const std::string& sText) {
  const std::optional<int64_t> n = parseInt64(sText);
  if (!n) {
    server.addLine(lcError, "Parameter \"" + sText + "\" incorrect: port must be a number!");
    return std::nullopt;
  }
  if (*n < 1 || *n > 65535) {
    server.addLine(lcError, "Parameter \"" + sText + "\" incorrect: port must be a valid port between 1 and 65535!");
    return std::nullopt;
  }
  return int(*n);
}

// A line that arrives while another command runs is dropped, not queued, and does not enter the
// history. Lines that are empty after trimming are dropped too.
void TServerConsole::execute(const std::string& sInput) {
  if (FbParsingCommand) return;
  const std::string input = collapseBlanks(sInput);
  if (input.empty()) return;
  FslUsedCommands.push_back(input);
  // One past the newest entry, so the first historyUp returns the command just entered.
  FiUsedCmdIndex = int(FslUsedCommands.size());
  FbParsingCommand = true;
  // The destructor clears the busy flag on every way out, an exception included. Otherwise one
  // failing command would leave the console ignoring all later input.
  struct TDone {
    bool& b;
    ~TDone() { b = false; }
  } done{FbParsingCommand};
  carryOut(input, splitString(input, ' '));
}

// The words come from collapsed, non-empty input, so words[0] exists. Verbs are compared in lower
// case, while names and messages are passed on with their letter case. Single-word commands are
// settled first, which lets the branches below read words[1] without a check.
void TServerConsole::carryOut(const std::string& sInput, const std::vector<std::string>& words) {
  const std::string verb = toLowerAscii(words[0]);
  if (words.size() == 1) {
    if (verb == "/?") {
      print(lcPlain, serverHelpText());
      print(lcPlain, "");
    } else if (verb == "clientlist") {
      clientList();
    } else if (verb == "cls") {
      FaServer.clearLines();
    } else if (verb == "exit") {
      if (FaServer.isRunning()) FaServer.stopServer(true);
      if (FaCloseWindow) FaCloseWindow();
    } else if (verb != "start" && verb != "stop") {
      print(lcInfo, "Parameter \"" + words[0] + "\" unknown: type /? for help\"");
    }
    return;
  }
  if (verb == "server") {
    serverCommand(words);
  } else if (verb == "kick" || verb == "ban" || verb == "unban" || verb == "block" || verb == "unblock") {
    if (words.size() < 3) print(lcError, "Error. Not enough parameters. Name of client or IP missing");
    else if (toLowerAscii(words[1]) != "client") unknown(FaServer);
    else clientCommand(verb, joinFrom(words, 2));
  } else if (verb == "mode") {
    if (words.size() > 2) tooMuch(FaServer);
    else modeCommand(toLowerAscii(words[1]));
  } else if (verb == "whitelist" || verb == "blacklist") {
    if (words.size() < 3) print(lcError, "Error. Not enough parameters. Name of client or IP missing");
    else listCommand(verb, toLowerAscii(words[1]), joinFrom(words, 2));
  } else if (verb == "send") {
    sendCommand(sInput, words);
  } else {
    unknown(FaServer);
  }
}

// Called with at least two words. The form is "server start port:<n> [local|online]", and without
// the last word the reach is local.
void TServerConsole::serverCommand(const std::vector<std::string>& words) {
  const std::string action = toLowerAscii(words[1]);
  if (action == "stop" || action == "restart") {
    if (words.size() > 2) return tooMuch(FaServer);
    if (action == "stop") return FaServer.stopServer(true);
    if (FaServer.isRunning()) FaServer.restartServer({});
    return;
  }
  if (action != "start" || words.size() < 3 || !startsWith(toLowerAscii(words[2]), "port:")) return unknown(FaServer);
  if (words.size() > 4) return tooMuch(FaServer);
  TServerReach reach = srLocal;
  if (words.size() == 4) {
    const std::string r = toLowerAscii(words[3]);
    if (r == "online") reach = srOnline;
    else if (r != "local") return unknown(FaServer);
  }
  // Tested before the port is parsed, so a running server is reported even when the port is wrong
  // too.
  if (FaServer.isRunning()) {
    print(lcError, "Can not start server: server is already running!");
    return;
  }
  // The 5 skips "port:", so "port:8080" hands "8080" to parseServerPort.
  if (const std::optional<int> port = parseServerPort(FaServer, words[2].substr(5))) FaServer.startServer(*port, reach);
}

// Ban and unban work on the given text and need no connected user. Kick, block and unblock must
// first find the user among the server's clients, because the server calls take the user's id.
void TServerConsole::clientCommand(const std::string& sVerb, const std::string& sTarget) {
  if (sVerb == "ban") {
    if (banClient(sTarget)) print(lcInfo, "Client " + sTarget + " banned");
    return;
  }
  if (sVerb == "unban") {
    if (const std::optional<std::string> line = unbanClient(sTarget)) print(lcInfo, "Client " + *line + " unbanned");
    return;
  }
  if (sVerb == "kick" && FaServer.users().empty()) {
    print(lcInfo, "No clients connected");
    return;
  }
  const std::optional<TUser> user = FaServer.findUser(sTarget);
  if (!user) {
    print(lcError, "No client \"" + trim(sTarget) + "\" found");
    return;
  }
  if (sVerb == "kick") {
    // The success line depends on the server's answer; when it refuses, nothing is printed here.
    if (FaServer.kickUser(user->iUserID, FiBlockReasonTmp)) print(lcInfo, "Kicking client " + user->sUserName + " ...");
  } else if (FaServer.blockUser(user->iUserID, sVerb == "block", FiBlockReasonTmp)) {
    print(lcInfo, "Client " + user->sUserName + (sVerb == "block" ? " blocked" : " unblocked"));
  }
}

void TServerConsole::modeCommand(const std::string& sMode) {
  if (sMode == "normal") {
    FaServer.setMode(svNormal);
    print(lcInfo, "Mode changed. All users can connect to this server now");
  } else if (sMode == "whitelist") {
    FaServer.setMode(svWhitelist);
    print(lcInfo, "Mode changed. Only whitelisted users can connect now");
    print(lcInfo, "Users whitelisted: " + std::to_string(serverListLineCount(lfWhitelist)));
  } else if (sMode == "blacklist") {
    FaServer.setMode(svBlacklist);
    print(lcInfo, "Mode changed. All users but blacklisted can connect now");
    print(lcInfo, "Users blacklisted: " + std::to_string(serverListLineCount(lfBlacklist)));
  } else {
    unknown(FaServer);
  }
}

// Entries are trimmed and put in lower case for both adding and removing, so "Anna" added and
// "ANNA" removed mean the same entry.
void TServerConsole::listCommand(const std::string& sList, const std::string& sAction, const std::string& sEntry) {
  const TServerListFile file = sList == "whitelist" ? lfWhitelist : lfBlacklist;
  const std::string entry = lowerText(trim(sEntry));
  if (sAction == "add") {
    if (addServerListEntry(file, entry) == leDone)
      print(lcInfo, "Client \"" + entry + "\" successfully added to the " + sList);
    else
      print(lcError, "Error. Could not save " + serverListPath(file));
  } else if (sAction == "remove") {
    switch (removeServerListEntry(file, entry)) {
      case leDone: print(lcInfo, "Client \"" + entry + "\" successfully removed from the " + sList); break;
      case leNotFound: print(lcError, "Error. Client \"" + entry + "\" not found."); break;
      case leFailed: print(lcError, "Error. Could not save " + serverListPath(file)); break;
    }
  } else {
    unknown(FaServer);
  }
}

void TServerConsole::sendCommand(const std::string& sInput, const std::vector<std::string>& words) {
  if (words.size() < 3) {
    print(lcError, "Error. Not enough parameters. Message and/or Client missing");
    return;
  }
  // The recipient is a single word; whatever follows it belongs to the message.
  const std::string recipient = words[1];
  // The text after "send <recipient> ": in double quotes it may hold blanks, else only its first word counts.
  const std::string rest = sInput.substr(words[0].size() + 1 + recipient.size() + 1);
  std::string message;
  // At least three words guarantee that rest is not empty, so front() is valid. For send Bob "hi
  // there" the offset is 4+1+3+1 = 9, the closing quote stands at 9 within rest, and the 8
  // characters between the quotes are sent. Without a closing quote everything after the opening
  // one counts.
  if (rest.front() == '"') {
    const size_t close = rest.find('"', 1);
    message = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    message = words[2];
  }
  FaServer.sendMessage(toLowerAscii(recipient) == "broadcast" ? std::string() : recipient, message);
}

void TServerConsole::clientList() {
  if (!FaServer.isRunning()) {
    print(lcError, "Server is not running");
    return;
  }
  print(lcPlain, kSeparator);
  const std::vector<TUser> users = FaServer.users();
  if (users.empty()) print(lcError, "No clients connected");
  for (const TUser& u : users) {
    std::string text = u.sUserName;
    // A user whose name is just the address is listed with it once instead of twice.
    if (!sameTextNoCase(u.sUserName, u.sUserIP)) text += " (" + u.sUserIP + ")";
    print(lcPlain, text + " since " + u.sLoggedInTime);
  }
  print(lcPlain, kSeparator);
}

// With two entries the index starts at 2, goes to 1 for the newest and 0 for the oldest, and then
// stays there.
std::string TServerConsole::historyUp() {
  if (FslUsedCommands.empty()) return {};
  FiUsedCmdIndex = std::max(0, FiUsedCmdIndex - 1);
  return FslUsedCommands[size_t(FiUsedCmdIndex)];
}

// Stepping past the newest entry returns an empty text, which stands for a fresh input line.
std::string TServerConsole::historyDown() {
  if (FslUsedCommands.empty()) return {};
  FiUsedCmdIndex = std::min(int(FslUsedCommands.size()), FiUsedCmdIndex + 1);
  return FiUsedCmdIndex < int(FslUsedCommands.size()) ? FslUsedCommands[size_t(FiUsedCmdIndex)] : std::string();
}

void TServerConsole::reset() {
  FaServer.setMode(svNormal);
  FaServer.clearLines();
  FslUsedCommands.clear();
  FiUsedCmdIndex = 0;
  FiBlockReasonTmp = -1;
}

// The reason has to be stored before execute, since clientCommand reads it while carrying out the
// command: 0 goes with a block, -1 with an unblock.
void TServerConsole::menuToggleBlock(const TUser& aUser) {
  const bool block = !aUser.bCommandsBlocked;
  setBlockReason(block ? 0 : -1);
  execute(std::string(block ? "block" : "unblock") + " client " + aUser.sUserName);
}

void TServerConsole::menuKick(const TUser& aUser) {
  menuToggleBlock(aUser);
  execute("kick client " + aUser.sUserName);
}

// Runs three separate commands, so each one also lands in the history.
void TServerConsole::menuBan(const TUser& aUser) {
  menuToggleBlock(aUser);
  execute("ban client " + aUser.sUserName);
  execute("kick client " + aUser.sUserName);
}

// For a user named Bob the head is 10 bytes long, so the selection starts at 10 and covers the 9
// bytes of "<message>"; typing replaces the placeholder and keeps the closing quote.
TServerConsole::TInputTemplate TServerConsole::messageTemplate(const TUser& aUser) {
  const std::string head = "send " + aUser.sUserName + " \"";
  return {head + "<message>\"", head.size(), std::string("<message>").size()};
}

std::vector<std::string> TServerConsole::templates(int iPort) {
  const std::string port = std::to_string(iPort);
  return {"/?",
          "clientlist",
          "cls",
          "exit",
          "server start port:" + port + " local",
          "server start port:" + port + " online",
          "server stop",
          "server restart",
          "kick client <name | ip>",
          "ban client <name | ip>",
          "unban client <name | ip>",
          "block client <name | ip>",
          "unblock client <name | ip>",
          "mode normal",
          "mode whitelist",
          "mode blacklist",
          "whitelist add <name | ip>",
          "whitelist remove <name | ip>",
          "blacklist add <name | ip>",
          "blacklist remove <name | ip>",
          "send broadcast \"<message>\"",
          "send <username> \"<message>\""};
}

// In "kick client <name | ip>" the selection starts at 12 and is 11 long, brackets included.
// Without a placeholder the cursor goes to the end with nothing selected.
TServerConsole::TInputTemplate TServerConsole::templateInput(const std::string& sTemplate) {
  const size_t open = sTemplate.find('<');
  if (open == std::string::npos) return {sTemplate, sTemplate.size(), 0};
  const size_t close = sTemplate.find('>', open);
  return {sTemplate, open, close == std::string::npos ? sTemplate.size() - open : close - open + 1};
}

// The upper bound of bounded() is exclusive.
int TServerConsole::randomPort() { return QRandomGenerator::global()->bounded(1, 65535); }

TServerConsole& serverConsole() {
  static TServerConsole console(commandServer());
  return console;
}

namespace {
std::function<void()> gShowWindow, gHideWindow;

// Without a window, console commands come as lines on standard input.
void readConsoleFromStdin() {
  // Both statics outlive the call: a set notifier makes repeated starts harmless, and pending
  // keeps an unfinished line until its remainder arrives.
  static QSocketNotifier* notifier = nullptr;
  static std::string pending;
  if (notifier || !QCoreApplication::instance()) return;
  // A program started in the background of a terminal would be stopped by reading it.
  if (::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
  // The application object is the parent, so it must exist first and deletes the notifier when it
  // goes.
  notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {  // end of input: no console any more
      notifier->setEnabled(false);
      return;
    }
    pending.append(buf, size_t(n));
    // One read may bring several lines or only part of one. Each complete line is taken out of
    // pending before it is executed, and the remainder waits for the next read.
    for (size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, lf);
      pending.erase(0, lf + 1);
      serverConsole().execute(replaceAll(line, "\r", ""));
    }
    // Limits what input without a line break can pile up; the text collected so far is discarded.
    if (pending.size() > 65536) pending.clear();
  });
}
}  // namespace

void setServerWindowHooks(std::function<void()> aShow, std::function<void()> aHide) {
  gShowWindow = std::move(aShow);
  gHideWindow = std::move(aHide);
}

// Silent mode and the window are set even when the server already runs; mode, port and reach then
// have no effect.
void startServerFromCommandLine(const std::string& sPort, int iMode, const std::string& sReach, bool bSelfRestart) {
  setSilentMode(true, scCommandLine);
  if (gShowWindow) gShowWindow();
  TCommandServer& server = commandServer();
  if (server.isRunning()) return;
  TServerConsole& console = serverConsole();
  // The mode is set before the start, so the server does not first open under a different one.
  if (iMode == svWhitelist) console.execute("mode whitelist");
  else if (iMode == svBlacklist) console.execute("mode blacklist");
  const std::string port = sPort.empty() ? std::to_string(TServerConsole::randomPort()) : sPort;
  // Going through the console gives a bad port or reach the same protocol message as typed input.
  console.execute("server start port:" + port + (sReach.empty() ? "" : " " + sReach));
  // The start may have failed, hence the second look at isRunning().
  if (bSelfRestart && server.isRunning()) server.addLine(lcSuccess, "Server successfully restarted");
  if (appState().bHeadless) readConsoleFromStdin();
}

void stopServerFromCommandLine() {
  setSilentMode(false, scCommandLine);
  if (commandServerExists() && commandServer().isRunning()) commandServer().stopServer(true);
  if (gHideWindow) gHideWindow();
}

}  // namespace vorsa
