/*
 * Keeps the console's help text and the translated texts as constants that live for the whole
 * program, so the returned pointer and reference stay valid and can be read from any thread
 * without a lock.
 */
#include "remote/uServerTexts.h"

namespace vorsa {

namespace {
constexpr TServerTexts kTexts{
    .sNever{"Nie", "Never", "Jamais"},
};
}  // namespace

// The adjacent literals join into one string, with CR LF between the lines and none after the
// last; a line added at the end therefore needs "\r\n" put on the line before it.
const char* serverHelpText() {
  return "Server start/stop:    [server [start | stop]] [port]:[n] [local | online]\r\n"
         "      example:     server start port:4021 online\r\n"
         "      local: only machines in the same network can connect (default)\r\n"
         "      online: machines within the same network and machines outside can connect\r\n"
         "\r\n"
         "Other options:\r\n"
         "    server restart            restarts the server\r\n"
         "    clientlist                Shows a list of all connected clients\r\n"
         "    cls                       Clears the screen\r\n"
         "    exit                      Exists this program and shuts down the server if running\r\n"
         "    kick client [name | ip]   Disconnects a client from the server\r\n"
         "    [ban | unban] client [name | ip]   Bans or unbans a client from the server\r\n"
         "    mode [normal | whitelist | blacklist]  activates normal, white or blacklist mode\r\n"
         "    whitelist [add | remove] [name | ip]   white lists a user with his name or ip\r\n"
         "    blacklist [add | remove] [name | ip]   black lists a user with his name or ip\r\n"
         "    send [broadcast | username] [message]   sends a message to all clients or to a specific client";
}

const TServerTexts& serverTexts() { return kTexts; }

}  // namespace vorsa
