#include "text/language.h"

#include <QLocale>

#include <atomic>
#include <cstdlib>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "text/lang_tables.h"

namespace vorsa {

namespace {
// German until the start-up choice: the window designs are German too.
std::atomic<int> gLanguage{DE};

TLanguageList toLanguage(int n) { return (n >= DE && n <= FR) ? TLanguageList(n) : DE; }
}  // namespace

TLanguageList currentLanguage() { return toLanguage(gLanguage.load(std::memory_order_relaxed)); }

std::string languageCodeOf(TLanguageList n) {
  switch (n) {
    case EN: return "en";
    case FR: return "fr";
    default: return "de";
  }
}

std::string languageCode() { return languageCodeOf(currentLanguage()); }

void setLanguage(int n) { gLanguage.store(toLanguage(n), std::memory_order_relaxed); }

const char* txPtr(const TText& t, TLanguageList n) {
  switch (n) {
    case EN: return t.en;
    case FR: return t.fr;
    default: return t.de;
  }
}

std::string txIn(const TText& t, TLanguageList n) { return txPtr(t, n); }

std::string tx(const TText& t) { return txPtr(t, currentLanguage()); }

TLanguageList detectLanguageFromName(std::string_view sSystemLanguageName) {
  const std::string prefix = toLowerAscii(leftChars(trim(sSystemLanguageName), 2));
  if (prefix == "de") return DE;
  if (prefix == "fr") return FR;
  return EN;
}

std::string languageNameForLocale(std::string_view sLocale) {
  std::string code(sLocale);
  code = code.substr(0, code.find_first_of(".@"));  // drop ".UTF-8" and "@euro"
  if (code.empty() || code == "C" || code == "POSIX") return {};
  const QLocale locale(toQString(code));
  if (locale.language() == QLocale::C) return code;  // unknown to Qt: the code is the best name we have
  // The base language's own name, as the system names a language ("Deutsch
  // (Schweiz)"): a variant's name ("Schweizer Hochdeutsch") would lose "de".
  std::string name = fromQString(QLocale(locale.language()).nativeLanguageName());
  const std::string territory = fromQString(locale.nativeTerritoryName());
  if (!territory.empty()) name += " (" + territory + ")";
  return name;
}

std::string systemLanguageName() {
  // POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return languageNameForLocale(value);
  }
  return {};
}

TLanguageList pickStartupLanguage(TIniFile& settings, std::string* psError) {
  int n = settings.readInteger("settings", "language", -1);
  if (n == kAlsoEnglish) {
    n = EN;  // a stored choice like any other: kept as it is
  } else if (n < DE || n > FR) {
    n = detectLanguageFromName(systemLanguageName());
    settings.writeInteger("settings", "language", n);
    if (const TFileResult saved = settings.save(); !saved && psError)
      *psError = "Could not store the detected language: " + saved.sError;
  }
  setLanguage(n);
  return currentLanguage();
}

TLanguageList pickStartupLanguage(std::string* psError) {
  const std::string dir = dataDirectory();
  if (dir.empty() || !directoryExists(dir)) return currentLanguage();
  TIniFile settings(dataFilePath("settings.dat"));
  return pickStartupLanguage(settings, psError);
}

std::string profileWord(int iCount) {
  // French takes the singular for zero as well.
  const bool bSingular = currentLanguage() == FR ? (iCount == 0 || iCount == 1) : iCount == 1;
  return tx(bSingular ? generalStrings().sProfile : generalStrings().sProfiles);
}

std::string profileCountText(int iCount) { return std::to_string(iCount) + " " + profileWord(iCount); }

std::string runCommandCaption(int iSelected) {
  return tx(iSelected > 1 ? menuStrings().sRunProfiles : menuStrings().sRunProfile);
}

std::string deleteCommandCaption(int iSelected) {
  return tx(iSelected > 1 ? menuStrings().sDeleteProfiles : menuStrings().sDeleteProfile);
}

std::string boolToText(bool b) { return tx(languageStrings().aBoolWords[b ? 1 : 0]); }

}  // namespace vorsa
