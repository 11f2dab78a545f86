#include "copy/uFastFileCopy.h"

namespace vorsa {

// Placeholder until the copy primitive lands: every copy fails loudly.
TCopyItemResult copyActionItem(const TFileEntry_CopyProcess&, const TCopyItemOptions&) {
  return {false, 95, "copying is not available yet"};
}
TCopyItemResult copyFileChecked(const std::string&, const std::string&, const TCopyItemOptions&) {
  return {false, 95, "copying is not available yet"};
}
bool isFileInUse(const std::string&) { return false; }

}  // namespace vorsa
