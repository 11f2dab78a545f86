#include "run/uRunTexts.h"

#include "common/_functions_string_utils.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {
std::string textProgramNotFound(const std::string& sPath) {
  return substitute(tx(generalStrings().sProgramNotFound), {escapeForLog(sPath)});
}
std::string textProgramNotStarted(const std::string& sPath) {
  return substitute(tx(generalStrings().sProgramNotStarted), {escapeForLog(sPath)});
}
}  // namespace vorsa
