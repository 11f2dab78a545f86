// What the command server's window shows and does, without widgets: its
// texts, the info box, the user list's icons and menu captions, the start
// button's command, and the list pages ("White- und Blacklist",
// "Benutzerrechte") that edit the access files.
#pragma once

#include <string>
#include <vector>

#include "remote/uCommandServer.h"
#include "remote/uServerLists.h"
#include "text/language.h"

namespace vorsa {

struct TServerWindowTexts {
  TText sCaption;
  TText sGeneralPage;
  TText sUsers;
  TText sSend;
  TText sTemplates;
  TText sServerInfo;
  TText sStartServer;
  TText sStopServer;
  TText sRestartServer;
  TText sExitProgram;
  TText sAutoScroll;
  TText sListsPage;
  TText sRightsPage;
  TText sWhitelist;
  TText sBlacklist;
  TText sSave;
  TText sRemove;
  TText sBannedUsers;
  TText sUserColumn;
  TText sAddressColumn;
  TText sRightColumn;
  TText sAdministrator;
  TText sUserLevel;
  TText sMenuCommand;  // the main window's "Vorsa Backup Server starten"
};
const TServerWindowTexts& serverWindowTexts();

// The four labels of "Server-Info"; "-" each while stopped.
struct TServerInfo {
  std::string sAddress, sPort, sUptime, sUsers;
};
TServerInfo serverInfo(const TCommandServer& server);

enum TUserIconKind { ukAdministrator = 0, ukUser = 1, ukBlocked = 2 };
TUserIconKind userIconKind(const TUser& aUser);
// The user list's menu: "Block commands" or "Unblock commands", and "IP: " + address.
std::string blockMenuCaption(const TUser& aUser);
std::string addressMenuCaption(const TUser& aUser);

// The console command of the "Server starten"/"Server stoppen" button.
std::string startButtonCommand(const TCommandServer& server);

// The list pages. The lists are read again whenever a page is shown.
class TServerListPages {
public:
  explicit TServerListPages(TCommandServer& server) : FaServer(server) {}
  void reload();
  const std::vector<std::string>& entries(TServerListFile aFile) const;
  const std::vector<TPermission>& permissions() const { return FaPermissions; }

  // "Speichern": the trimmed input, lower-cased; false for a blank input or a failed write.
  bool saveEntry(TServerListFile aFile, const std::string& sInput);
  // "Entfernen": the selected entry (case-insensitive).
  bool removeEntry(TServerListFile aFile, const std::string& sEntry);
  // A logged-in user of the name takes the level at once; the protocol says so.
  bool savePermission(const std::string& sName, const std::string& sAddress, int iLevel);
  bool removePermission(const std::string& sName);

private:
  TCommandServer& FaServer;
  std::vector<std::string> FslWhitelist, FslBlacklist, FslBanned;
  std::vector<TPermission> FaPermissions;
};

}  // namespace vorsa
