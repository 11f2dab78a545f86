// Small path operations shared by the run and its worker, in their Linux form.
// Paths are bytes; nothing here touches QString.
#pragma once

#include <string>
#include <string_view>

namespace vorsa {

// Trim; empty stays empty; "//" collapsed; "/./" and a trailing "/." removed;
// a trailing "/" dropped unless the path is "/". Names that begin or end with
// dots or blanks are kept as they are, and ".." is left alone (resolving it
// by text would be wrong across symlinks).
std::string normalizePath(std::string_view sPath);

// Linux has no long-path prefix: both return the path unchanged.
std::string withLongPathPrefix(std::string_view sPath);
std::string withoutLongPathPrefix(std::string_view sPath);

// "a" -> "a/", "" stays "" (an empty folder must never turn into "/").
std::string withSlash(std::string s);
// Trailing "/" removed, except for "/" itself.
std::string withoutSlash(std::string s);
// A real directory, links not followed.
bool isRealFolder(const std::string& sPath);

// The last name of the path; "root" for "/"; empty for an empty path.
std::string lastPathComponent(std::string_view sPath);

// True when the folder holds nothing but "." and "..". A folder that cannot
// be read is not known to be empty, so it gives false.
bool isDirectoryEmpty(const std::string& sFolder);

// Equal to the folder or below it on a "/" boundary ("/d/Backup2" is not
// inside "/d/Backup"). Both are normalised first; an empty folder holds nothing.
bool isInsideFolder(std::string_view sPath, std::string_view sFolder);
// The same for two paths already in the form normalizePath gives.
bool isInsideNormalFolder(std::string_view sPath, std::string_view sFolder);

// $NAME, ${NAME}, %NAME% and a leading "~/" (or a lone "~") expanded from the
// environment, without a shell. A variable that is not set is left as written,
// so a missing variable never turns a path into a shorter, different one.
std::string expandPathVariables(std::string_view sPath);

}  // namespace vorsa
