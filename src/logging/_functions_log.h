// The program's diagnostic logs in the data directory: "system.log" (fixed
// English event lines) and "exceptions.log" (texts of caught exceptions).
#pragma once

#include <string>
#include <string_view>

namespace vorsa {

// Appends to a log file: CR LF line ends, each append on a new line.
bool appendToLogFile(const std::string& sPath, std::string_view sText);

void writeSystemLog(std::string_view sText);
void writeExceptionLog(std::string_view sMessage, std::string_view sContext = {});

// "dd.MM.yyyy HH:mm:ss"-style stamp in the current language's short date and long time.
std::string logTimeStamp();

}  // namespace vorsa
