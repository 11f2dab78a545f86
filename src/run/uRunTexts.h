// Run texts that carry values, built from the text tables.
#pragma once
#include <string>
namespace vorsa {
std::string textProgramNotFound(const std::string& sPath);
std::string textProgramNotStarted(const std::string& sPath);
}  // namespace vorsa
