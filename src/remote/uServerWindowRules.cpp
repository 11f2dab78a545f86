/*
 * Derives what the window shows from the server's state and keeps copies of the four access lists
 * for its pages. The list pages change a file through the functions of uServerLists, then call
 * reload() whether or not that worked, so a page shows what the file holds and not what was asked
 * for. Only savePermission() also passes the change on to the server object.
 */
#include "remote/uServerWindowRules.h"

#include "common/_functions_string_utils.h"
#include "remote/uServerConsole.h"

namespace vorsa {

namespace {
// Each entry is German, English, French in that order. The initialisers must follow the order of
// the members in TServerWindowTexts, as C++ requires.
constexpr TServerWindowTexts kTexts{
    .sCaption{"Vorsa Backup Server", "Vorsa Backup Server", "Serveur Vorsa Backup"},
    .sGeneralPage{"Allgemein", "General", "Général"},
    .sUsers{"Benutzer", "Users", "Utilisateurs"},
    .sSend{"Senden", "Send", "Envoyer"},
    .sTemplates{"Befehlsvorlagen", "Command templates", "Modèles de commandes"},
    .sServerInfo{"Server-Info", "Server info", "Infos serveur"},
    .sStartServer{"Server starten", "Start server", "Démarrer le serveur"},
    .sStopServer{"Server stoppen", "Stop server", "Arrêter le serveur"},
    .sRestartServer{"Server neustarten", "Restart server", "Redémarrer le serveur"},
    .sExitProgram{"Programm beenden", "Exit program", "Quitter le programme"},
    .sAutoScroll{"Auto scroll server protocol", "Auto scroll server protocol", "Défilement automatique du protocole"},
    .sListsPage{"White- und Blacklist", "White- and blacklist", "Liste blanche et liste noire"},
    .sRightsPage{"Benutzerrechte", "User rights", "Droits des utilisateurs"},
    .sWhitelist{"Whitelist", "Whitelist", "Liste blanche"},
    .sBlacklist{"Blacklist", "Blacklist", "Liste noire"},
    .sSave{"Speichern", "Save", "Enregistrer"},
    .sRemove{"Entfernen", "Remove", "Supprimer"},
    .sBannedUsers{"Gesperrte Benutzer", "Banned users", "Utilisateurs bannis"},
    .sUserColumn{"Benutzer", "User", "Utilisateur"},
    .sAddressColumn{"IP", "IP", "IP"},
    .sRightColumn{"Recht", "Right", "Droit"},
    .sAdministrator{"Administrator", "Administrator", "Administrateur"},
    .sUserLevel{"Benutzer", "User", "Utilisateur"},
    .sMenuCommand{"Vorsa Backup Server starten", "Start Vorsa Backup Server", "Démarrer le serveur Vorsa Backup"},
};
}  // namespace

const TServerWindowTexts& serverWindowTexts() { return kTexts; }

TServerInfo serverInfo(const TCommandServer& server) {
  if (!server.isRunning()) return {"Server-IP: -", "Server Port: -", "Server uptime: -", "Connected users: -"};
  return {"Server-IP: " + server.serverAddress(),
          "Server Port: " + std::to_string(server.port()) + " - " + (server.reach() == srOnline ? "online" : "local"),
          "Server uptime: " + std::to_string(server.uptime()),
          "Connected users: " + std::to_string(server.users().size())};
}

TUserIconKind userIconKind(const TUser& aUser) {
  // Blocking is tested first, so a blocked administrator shows the blocked icon.
  if (aUser.bCommandsBlocked) return ukBlocked;
  return aUser.iPermission == plAdministrator ? ukAdministrator : ukUser;
}

std::string blockMenuCaption(const TUser& aUser) { return aUser.bCommandsBlocked ? "Unblock commands" : "Block commands"; }

std::string addressMenuCaption(const TUser& aUser) { return "IP: " + aUser.sUserIP; }

std::string startButtonCommand(const TCommandServer& server) {
  if (server.isRunning()) return "server stop";
  // The port is asked for on each call, so two calls may give different commands; use one result
  // for one click.
  return "server start port:" + std::to_string(TServerConsole::randomPort());
}

void TServerListPages::reload() {
  FslWhitelist = readServerList(lfWhitelist);
  FslBlacklist = readServerList(lfBlacklist);
  FslBanned = readServerList(lfBanned);
  FaPermissions = readPermissions();
}

// The reference is to a list that reload() replaces, so copy an entry that must outlive the next
// edit. lfPermissions has no text list and gets the banned one; its rows come from permissions().
const std::vector<std::string>& TServerListPages::entries(TServerListFile aFile) const {
  switch (aFile) {
    case lfWhitelist: return FslWhitelist;
    case lfBlacklist: return FslBlacklist;
    case lfBanned:
    case lfPermissions: break;
  }
  return FslBanned;
}

bool TServerListPages::saveEntry(TServerListFile aFile, const std::string& sInput) {
  // A plain entry would not fit the "name;address;level" lines, so the permissions file is refused
  // here.
  if (trim(sInput).empty() || aFile == lfPermissions) return false;
  const bool ok = addServerListEntry(aFile, sInput) == leDone;
  reload();
  return ok;
}

bool TServerListPages::removeEntry(TServerListFile aFile, const std::string& sEntry) {
  if (aFile == lfPermissions) return false;
  // Every equal line goes, also in the banned list, where unbanClient() would take only the last.
  const bool ok = removeServerListEntry(aFile, sEntry) == leDone;
  reload();
  return ok;
}

bool TServerListPages::savePermission(const std::string& sName, const std::string& sAddress, int iLevel) {
  if (trim(sName).empty()) return false;
  const bool ok = vorsa::savePermission({sName, sAddress, iLevel});
  reload();
  // applyPermission() is reached only after a successful write, so a level that could not be saved
  // is not applied. sName is read again after reload(), so it must not refer into permissions().
  if (ok && FaServer.applyPermission(sName, iLevel)) {
    const TServerWindowTexts& t = serverWindowTexts();
    FaServer.addLine(lcInfo, upperText(trim(sName)) + " is now \"" +
                                 tx(iLevel == plAdministrator ? t.sAdministrator : t.sUserLevel) + "\"");
  }
  return ok;
}

// Edits the file and reads the lists again; unlike savePermission() it makes no call to the server
// object.
bool TServerListPages::removePermission(const std::string& sName) {
  const bool ok = vorsa::removePermission(sName);
  reload();
  return ok;
}

}  // namespace vorsa
