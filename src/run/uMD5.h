// MD5 digests (RFC 1321) of a file or a text, as lower-case hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorsa {

// Streams the file in blocks, never loading it whole. Symbolic links are
// followed (a digest describes content). Empty when the file cannot be read
// (piErrno, when given, then holds the reason).
std::optional<std::string> md5OfFile(const std::string& sPath, int* piErrno = nullptr);
std::string md5OfText(std::string_view sText);

}  // namespace vorsa
