// Whether this process may raise its threads' priority (a negative nice
// value): as root, with CAP_SYS_NICE, or within the RLIMIT_NICE ceiling.
// Lowering is always allowed.
#pragma once

namespace vorsa {

bool canUseNiceValue(int iNice);
// The nice value the copy threads use for a "copypriority" of 0 to 3.
int niceValueOfCopyPriority(int iCopyPriority);
// True when that priority can be had here (0 and 1 always).
bool canUseCopyPriority(int iCopyPriority);

}  // namespace vorsa
