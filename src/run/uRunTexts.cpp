/*
 * Fills values into translated run messages: program paths, escaped first, and the forbidden
 * characters of a profile name.
 */
#include "run/uRunTexts.h"

#include <algorithm>
#include <vector>

#include "common/_functions_string_utils.h"
#include "profiles/_shared_variables.h"
#include "text/lang_tables.h"
#include "text/language.h"

namespace vorsa {
namespace {
constexpr TText kForbiddenNameReason{
    "Der Profilname enthält Zeichen, die in Profilnamen nicht erlaubt sind: %s",
    "The profile name contains characters that profile names must not contain: %s",
    "Le nom du profil contient des caractères interdits dans les noms de profil : %s"};
}  // namespace

std::string textProgramNotFound(const std::string& sPath) {
  return substitute(tx(generalStrings().sProgramNotFound), {escapeForLog(sPath)});
}
std::string textProgramNotStarted(const std::string& sPath) {
  return substitute(tx(generalStrings().sProgramNotStarted), {escapeForLog(sPath)});
}
std::string textForbiddenNameReason(const std::string& sName) {
  std::vector<std::string_view> found;
  // The outer loop runs over the forbidden list, so the result follows that list's order, not the
  // order in the name, and names each entry once however often it occurs.
  for (std::string_view c : ForbiddenNameChars)
    if (sName.find(c) != std::string::npos && std::find(found.begin(), found.end(), c) == found.end())
      found.push_back(c);
  std::string list;
  // The separator is added only before later entries, so two finds give one space between them and
  // none at the ends.
  for (std::string_view c : found) list += (list.empty() ? "" : " ") + std::string(c);
  return substitute(tx(kForbiddenNameReason), {list});
}
}  // namespace vorsa
