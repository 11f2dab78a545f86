// Run texts that carry values, built from the text tables.
#pragma once
#include <string>
namespace vorsa {
std::string textProgramNotFound(const std::string& sPath);
std::string textProgramNotStarted(const std::string& sPath);
// Why a stored section is no profile that can run: the characters of its
// name that profile names must not contain; not escaped for HTML.
std::string textForbiddenNameReason(const std::string& sName);
}  // namespace vorsa
