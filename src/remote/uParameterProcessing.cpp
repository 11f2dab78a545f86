#include "remote/uParameterProcessing.h"

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "profiles/_functions_load_profiles.h"
#include "run/_functions_run_profile.h"

namespace vorsa {

namespace {
// "-runprofile" -> "runprofile"; anything not starting with a switch character gives "".
std::string keyword(const std::string& arg) {
  if (arg.size() < 2) return {};
  size_t start = 0;
  if (arg[0] == '-' || arg[0] == '/') start = 1;
  else return {};
  if (arg[0] == '-' && arg[1] == '-') start = 2;
  return toLowerAscii(arg.substr(start));
}

// A profile named with a "," is run as it stands; otherwise "a,b" names two.
void addProfileNames(const std::string& text, std::vector<std::string>& out) {
  const std::string whole = trim(text);
  if (whole.empty()) return;
  if (findProfileIndex(whole) >= 0 || whole.find(',') == std::string::npos) {
    out.push_back(whole);
    return;
  }
  for (const std::string& part : splitString(whole, ',')) {
    std::string t = trim(part);
    if (!t.empty()) out.push_back(t);
  }
}
}  // namespace

TCommandLine parseCommandLine(const std::vector<std::string>& args) {
  TCommandLine cmd;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string k = keyword(args[i]);
    if (k == "runprofile") {
      while (i + 1 < args.size() && keyword(args[i + 1]).empty()) addProfileNames(args[++i], cmd.slProfiles);
    } else if (k == "nopreview") {
      cmd.bNoPreview = true;
    } else if (k == "exit") {
      cmd.bExit = true;
      if (i + 1 < args.size() && toLowerAscii(args[i + 1]) == "force") ++i;
    } else if (k == "silent") {
      cmd.bSilent = true;
    } else if (k == "destinationdir") {
      if (i + 1 < args.size()) cmd.sDestinationDir = args[++i];
    } else if (k == "headless" || k == "noportabledialogue") {
      // handled at start
    } else {
      cmd.slUnknown.push_back(args[i]);
    }
  }
  return cmd;
}

int runCommandLineProfiles(const TCommandLine& cmd) {
  bool anyFailed = false;
  TRunOptions options;
  options.bNoPreview = cmd.bNoPreview;
  options.sDestinationOverride = cmd.sDestinationDir;
  for (const std::string& name : cmd.slProfiles) {
    if (appState().bTerminating || appState().bCancelAll) {
      anyFailed = true;
      break;
    }
    const TRunOutcome out = TRunProfileFunctions::runProfile(findProfileIndex(name), name, options);
    if (out.failed()) anyFailed = true;
  }
  return anyFailed ? 2 : 0;
}

}  // namespace vorsa
