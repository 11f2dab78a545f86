// vorsa-screenshots DATADIR OUTDIR: renders every window of the program from
// the data folder DATADIR into PNG files in OUTDIR (German, English, French).
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "common/_global_vars.h"
#include "profiles/uGlobalSettings.h"
#include "ui/uScreenshots.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vorsa-screenshots DATADIR OUTDIR\n");
    return 1;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  vorsa::setDataDirectory(argv[1]);
  vorsa::readGlobalSettings(true, true);
  {
    std::lock_guard<std::mutex> g(vorsa::appState().aTextLock);
    vorsa::appState().sRunningProfile = std::getenv("VORSA_SCREENSHOT_RUNNING") ? std::getenv("VORSA_SCREENSHOT_RUNNING") : "";
  }
  vorsa::appState().bStartupFinished = true;
  return vorsa::renderScreenshots(argv[2]) > 0 ? 0 : 1;
}
