// The window tests' fixture: a data folder with a few profiles, the windows
// created as the program creates them, start-up marked as finished.
#pragma once

#include <QApplication>
#include <QTest>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "profiles/uGlobalSettings.h"
#include "support/uTestSupport.h"
#include "text/language.h"
#include "ui/frmMain.h"
#include "ui/frmProfilePreview.h"
#include "ui/uWindowsFrontEnd.h"

namespace vorsa::test {

class TWindowTest : public TDataDirTest {
protected:
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
    ASSERT_TRUE(ensureSettingsFile());
    TIniFile profiles(dataFilePath("profiles.dat"));
    for (const char* n : {"Alpha", "Beta", "Gamma"}) {
      profiles.writeString(n, "sourcedir", FaTemp.path());
      profiles.writeString(n, "destinationdir", FaTemp.path() + "/dst-" + n);
    }
    ASSERT_TRUE(profiles.save());
    prepareData();
    readGlobalSettings(true, true);
    appState().bStartupFinished = true;
    appState().bSilentMode = false;
    createWindows();
    // A run's preview goes on at once unless a test answers it itself.
    TfrmProfilePreview::onShown() = [](TfrmProfilePreview& w) { w.accept(); };
    mainForm()->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    TfrmProfilePreview::onShown() = nullptr;
    destroyWindows();
    appState().bSilentMode = false;
    readGlobalSettings(false, false);
    TDataDirTest::TearDown();
  }
  // Further files before the windows read them.
  virtual void prepareData() {}
  static TfrmMain& main() { return *mainForm(); }
  static bool storedBool(const char* key, bool def) {
    return TIniFile(dataFilePath("settings.dat")).readBool("settings", key, def);
  }
  static std::string storedString(const char* key) {
    return TIniFile(dataFilePath("settings.dat")).readString("settings", key);
  }
};

}  // namespace vorsa::test
