#include "run/uRunTexts.h"
#include "common/_functions_string_utils.h"
namespace vorsa {
std::string textProgramNotFound(const std::string& sPath) { return "Program not found: " + escapeForLog(sPath); }
std::string textProgramNotStarted(const std::string& sPath) {
  return "Program could not be started: " + escapeForLog(sPath);
}
}  // namespace vorsa
