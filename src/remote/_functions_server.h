// Stateless pieces of the command server's answers.
#pragma once

#include <optional>
#include <string>

namespace vorsa {

// The profile list of request 5: per listed profile (sorted, at most the
// profile limit) index + "," + name + "," + last run + "," + next run + ","
// + mode + "," + source + "," + destination + ";", all joined and trimmed.
// Texts as the main list shows them. Empty when the store cannot be read.
std::optional<std::string> buildServerProfileList();

// The name of the run in progress or waiting first, for the "is running" refusal.
std::string busyProfileName();

}  // namespace vorsa
