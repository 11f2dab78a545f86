// The four side files of a profile beside "profiles.dat": include list
// (".ifl.dat"), exclude list (".efl.dat"), programs before (".rbp.dat") and
// programs after (".rap.dat"). The public readers and writers take the store
// lock, so a file is never read half-way through a profile save.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/_functions_files.h"
#include "profiles/_shared_variables.h"

namespace vorsa {

enum TSideFile { sfIncludeList, sfExcludeList, sfProgramsBefore, sfProgramsAfter };
inline constexpr std::array<TSideFile, 4> AllSideFiles = {sfIncludeList, sfExcludeList, sfProgramsBefore,
                                                          sfProgramsAfter};

// "<data directory>/<profile name><suffix>".
std::string sideFilePath(std::string_view sProfileName, TSideFile aKind);

// Include or exclude list: lines joined by "\n" (read with LF or CR LF);
// empty when the file is absent.
std::string readListFile(std::string_view sProfileName, TSideFile aKind);
// Writes the text one entry a line; an empty text removes the file, so an
// emptied list leaves nothing behind that a later reader would pick up.
TFileResult writeListFile(std::string_view sProfileName, TSideFile aKind, std::string_view sText);

// True for this program's own executable (by path, or a file named
// "vorsa-backup"): a profile must not start the program itself.
bool isOwnExecutable(std::string_view sPath);

// One line per program: path, parameters, delay, [force,] wait, show command.
// Lines with another field count and entries naming this program are dropped.
std::vector<TRunAppBeforeAfter> parseProgramList(std::string_view sText, TRunAppOn aOn);
std::string formatProgramList(const std::vector<TRunAppBeforeAfter>& aPrograms, TRunAppOn aOn);
// Why the list cannot be stored (a field with "," or a line break), or nothing.
std::optional<std::string> programListProblem(const std::vector<TRunAppBeforeAfter>& aPrograms);

std::vector<TRunAppBeforeAfter> readProgramList(std::string_view sProfileName, TRunAppOn aOn);
// Refuses a list that programListProblem rejects; an empty list removes the file.
TFileResult writeProgramList(std::string_view sProfileName, TRunAppOn aOn,
                             const std::vector<TRunAppBeforeAfter>& aPrograms);

// Removes all four side files of a profile. Callers hold the store lock.
TFileResult removeSideFiles(std::string_view sProfileName);
// Moves every side file of sFrom that exists to sTo, replacing sTo's. Callers hold the store lock.
TFileResult moveSideFiles(std::string_view sFrom, std::string_view sTo);

}  // namespace vorsa
