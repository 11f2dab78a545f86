// Placeholder until the text module lands: the log time stamp.
#pragma once
#include <string>
namespace vorsa {
std::string formatLogTimeStamp();
}
