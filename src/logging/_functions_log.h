// The program's diagnostic logs in the data directory: "system.log" (fixed
// English event lines) and "exceptions.log" (texts of caught exceptions).
// Both are UTF-8 with CR LF line ends, mode 0600, and only ever appended to.
#pragma once

#include <string>
#include <string_view>

namespace vorsa {

// Appends to a log file: CR LF in front when the file already has content, so
// each append starts on a new line; a new file is created with mode 0600.
bool appendToLogFile(const std::string& sPath, std::string_view sText);
// Appends as it stands (the rest of a text whose start appendToLogFile wrote).
bool appendRawToLogFile(const std::string& sPath, std::string_view sText);

// Serialised: concurrent callers never interleave their lines.
void writeSystemLog(std::string_view sText);
// Nothing is written when both are blank; the context wins over the message.
void writeExceptionLog(std::string_view sMessage, std::string_view sContext = {});

// Now in the current language's short date and long time.
const std::string& logTimeStamp();  // valid until the next call on the same thread

// A name or path made safe for an HTML log line: control characters and
// invalid UTF-8 escaped (escapeForLog), then "&", "<", ">" and both quotes as
// entities, so no file or profile name can add markup or a block marker.
std::string logHtml(std::string_view s);
// The same, added to the end of sOut without a string in between.
void appendLogHtml(std::string& sOut, std::string_view s);

}  // namespace vorsa
