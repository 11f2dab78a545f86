// The screenshot renderer's list of windows: each entry makes one window in a
// prepared state from the fixture data folder; the renderer shows it
// offscreen in each language and saves a PNG. A new window adds its entry here.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorsa {

struct TScreenshot {
  std::string sName;  // file name part: "<name>-<de|en|fr>.png"
  // Makes the window (owned by the caller) or returns nullptr to skip.
  std::function<std::unique_ptr<QWidget>()> aMake;
  // Called once the window has settled, just before the picture is taken.
  std::function<void()> aBeforeGrab = nullptr;
};

std::vector<TScreenshot> screenshots();

// Renders every entry in German, English and French into sOutDir. The data
// directory must be set. The number of pictures written.
int renderScreenshots(const std::string& sOutDir);

}  // namespace vorsa
