// The current language is process-wide: each test that switches it puts the
// previous one back.
#pragma once

#include <gtest/gtest.h>

#include "text/language.h"

namespace vorsa::test {

class TLanguageGuard {
public:
  TLanguageGuard() : FaSaved(currentLanguage()) {}
  ~TLanguageGuard() { setLanguage(FaSaved); }
  TLanguageGuard(const TLanguageGuard&) = delete;
  TLanguageGuard& operator=(const TLanguageGuard&) = delete;

private:
  TLanguageList FaSaved;
};

inline const char* languageLabel(TLanguageList n) { return n == DE ? "DE" : n == EN ? "EN" : "FR"; }

}  // namespace vorsa::test
