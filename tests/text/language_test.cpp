/*
 * Checks that the program's texts are complete in German, English and French, and that switching,
 * detecting and storing the language behave as the rest of the program expects. The table tests
 * walk each text table as a flat row of TText; the other tests run fixed cases through setLanguage
 * and the lookup functions. The current language and the locale variables belong to the whole
 * process, so tests that change them hold a TLanguageGuard or a TLocaleEnv, which put the old
 * values back. The startup tests combine both with a settings file and open that file again to see
 * what was stored.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"
#include "text/lang_tables.h"
#include "text/language.h"
#include "text/textTestSupport.h"

using namespace vorsa;

namespace {

// A text can only be made whole: all three languages, at compile time. The
// consteval constructor also rejects empty texts and translations whose
// %-arguments or "|" slots differ; those cases cannot be written as a test
// that compiles, so the build itself is the test.
static_assert(!std::is_default_constructible_v<TText>);
static_assert(!std::is_constructible_v<TText, const char*, const char*>);
// An aggregate could be filled member by member in braces, which would go round the checking
// constructor.
static_assert(!std::is_aggregate_v<TText>);
// A table made of texts inherits the rule: a field added without a value stops the build instead
// of showing up as a missing text.
static_assert(!std::is_default_constructible_v<TGeneralStrings>);
static_assert(!std::is_default_constructible_v<TLanguage>);

// Every table holds nothing but texts, so it can be walked as a row of them.
template <class TTable>
std::span<const TText> textsOf(const TTable& table) {
  // The cast below treats the table as an array of TText, so nothing else may lie between or after
  // the texts. One extra pointer in a table, for example, makes its size no whole number of texts
  // and fails the modulo check.
  static_assert(std::is_standard_layout_v<TTable> && sizeof(TTable) % sizeof(TText) == 0 &&
                alignof(TTable) == alignof(TText));
  // Lists inside a table, such as aIntervalModeNames, are flattened as well, so each of their
  // entries counts as one text. The span only points into the table, which therefore has to
  // outlive it.
  return {reinterpret_cast<const TText*>(&table), sizeof(TTable) / sizeof(TText)};
}

struct TNamedTable {
  // Printed with the index when a check fails, because a position in a flat row does not tell
  // which table it belongs to.
  const char* sName;
  std::span<const TText> aTexts;
};

// A new table has to be added here by hand, or the walk below does not cover it.
std::vector<TNamedTable> allTables() {
  return {{"TBalloonHints", textsOf(balloonHints())},
          {"TMessageDialogs", textsOf(messageDialogs())},
          {"TMessageDialogsButtons", textsOf(messageDialogsButtons())},
          {"TDriveTypes", textsOf(driveTypes())},
          {"TGeneralStrings", textsOf(generalStrings())},
          {"TUpdaterStrings", textsOf(updaterStrings())},
          {"TDetailedProgressStrings", textsOf(detailedProgressStrings())},
          {"TMenuStrings", textsOf(menuStrings())},
          {"TLanguage", textsOf(languageStrings())}};
}

// Only these four ASCII characters count. A no-break space takes two bytes in UTF-8, so neither of
// its bytes is seen as blank.
bool isBlankChar(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

TEST(TextTables, EveryTextIsCompleteAndSwitchesWithTheLanguage) {
  test::TLanguageGuard guard;
  for (const TNamedTable& table : allTables()) {
    // An empty span would let the loop pass without having checked a single text.
    ASSERT_FALSE(table.aTexts.empty()) << table.sName;
    for (size_t i = 0; i < table.aTexts.size(); ++i) {
      const TText& t = table.aTexts[i];
      // The order must match the enum values, because n indexes this array: 0 is DE, 1 is EN, 2 is
      // FR.
      const char* byLanguage[] = {t.de, t.en, t.fr};
      for (int n = DE; n <= FR; ++n) {
        // Leaves the test before a null pointer reaches the std::string constructor, which would
        // be undefined behaviour.
        ASSERT_NE(byLanguage[n], nullptr) << table.sName << "[" << i << "]";
        const std::string s = byLanguage[n];
        EXPECT_FALSE(s.empty()) << table.sName << "[" << i << "]";
        EXPECT_TRUE(isValidUtf8(s)) << table.sName << "[" << i << "] " << escapeForLog(s);
        // tx follows the current language, so it is switched on each pass; txIn is told the
        // language and has to agree with it.
        setLanguage(n);
        EXPECT_EQ(tx(t), s) << table.sName << "[" << i << "] in " << test::languageLabel(TLanguageList(n));
        EXPECT_EQ(txIn(t, TLanguageList(n)), s);
      }
      // Texts are joined with names and other texts at run time: a blank at
      // either end must be there in every language or in none.
      const std::string de = t.de;
      for (const std::string& other : {std::string(t.en), std::string(t.fr)}) {
        EXPECT_EQ(isBlankChar(de.front()), isBlankChar(other.front())) << table.sName << "[" << i << "] " << other;
        // German ": " against English ":" fails here, since only one of them ends blank. The kind
        // of blank is not compared: a space matches a line break.
        EXPECT_EQ(isBlankChar(de.back()), isBlankChar(other.back())) << table.sName << "[" << i << "] " << other;
      }
    }
  }
}

TEST(TextTables, SwitchingChangesListsAndWords) {
  test::TLanguageGuard guard;
  // One reference serves all three languages: the table holds every translation, and the lookup
  // picks one at the time of the call.
  const TLanguage& lists = languageStrings();
  setLanguage(DE);
  EXPECT_EQ(txAt(lists.aIntervalModeNames, 0), "Manuell");
  EXPECT_EQ(tx(generalStrings().sCopyNameNumbered), "(Kopie %d)");
  EXPECT_EQ(boolToText(true), "Ja");
  setLanguage(EN);
  EXPECT_EQ(txAt(lists.aIntervalModeNames, 0), "Manually");
  EXPECT_EQ(tx(generalStrings().sCopyNameNumbered), "(copy %d)");
  EXPECT_EQ(boolToText(false), "No");
  // Comparing the whole vector checks the order and the number of entries as well as the words.
  EXPECT_EQ(txList(lists.aProfilePriorityNames),
            (std::vector<std::string>{"Very low profile priority", "Normal profile priority", "High profile priority",
                                      "Very high profile priority"}));
  setLanguage(FR);
  EXPECT_EQ(txList(lists.aIntervalModeNames),
            (std::vector<std::string>{"Manuelle", "Toutes les quelques minutes", "Toutes les quelques heures",
                                      "Une fois par jour", "Tous les quelques jours", "Quand les fichiers changent"}));
  EXPECT_EQ(tx(generalStrings().sCopyNameNumbered), "(copie %d)");
  EXPECT_EQ(boolToText(true), "Oui");
  // A stored number that names no entry gives no text rather than a crash.
  EXPECT_EQ(txAt(lists.aCopyModeNames, 8), "");
  // A negative index needs a lower bound of its own: in a signed comparison, -1 would pass a check
  // against the number of entries.
  EXPECT_EQ(txAt(lists.aCopyModeNames, -1), "");
}

TEST(Language, SetLanguageFallsBackToGerman) {
  test::TLanguageGuard guard;
  struct TCase {
    int n;
    TLanguageList aExpected;
    const char* sCode;
  };
  // Whatever lies outside 0 to 2 gives German. That includes 3, although pickStartupLanguage takes
  // a stored 3 as English, so that mapping cannot be left to setLanguage.
  for (const TCase& c : {TCase{0, DE, "de"}, TCase{1, EN, "en"}, TCase{2, FR, "fr"}, TCase{3, DE, "de"},
                         TCase{-1, DE, "de"}, TCase{255, DE, "de"}}) {
    // If the expected language were already current, a setLanguage that did nothing would pass. EN
    // therefore starts from FR, and DE and FR start from EN.
    setLanguage(EN == c.aExpected ? FR : EN);  // start from another language
    setLanguage(c.n);
    EXPECT_EQ(currentLanguage(), c.aExpected) << c.n;
    EXPECT_EQ(languageCode(), c.sCode) << c.n;
  }
}

TEST(Language, CountWordsAndCaptions) {
  test::TLanguageGuard guard;
  struct TCase {
    TLanguageList aLang;
    int iCount;
    const char* sCountText;
    const char* sRun;
    const char* sDelete;
  };
  // Zero is where the rules part: German counts "0 Profile" in the plural, French "0 Profil" in
  // the singular. The German captions take the singular for zero, so the count text and the
  // captions cannot share one plural rule.
  for (const TCase& c : {TCase{DE, 0, "0 Profile", "Profil ausführen", "Profil löschen"},
                         TCase{DE, 1, "1 Profil", "Profil ausführen", "Profil löschen"},
                         TCase{DE, 2, "2 Profile", "Profile ausführen", "Profile löschen"},
                         TCase{EN, 1, "1 Profile", "Run profile", "Delete profile"},
                         TCase{EN, 5, "5 Profiles", "Run profiles", "Delete profiles"},
                         TCase{FR, 0, "0 Profil", "Exécuter le profil", "Supprimer le profil"},
                         TCase{FR, 3, "3 Profils", "Exécuter les profils", "Supprimer les profils"}}) {
    setLanguage(c.aLang);
    EXPECT_EQ(profileCountText(c.iCount), c.sCountText) << test::languageLabel(c.aLang) << c.iCount;
    EXPECT_EQ(runCommandCaption(c.iCount), c.sRun) << test::languageLabel(c.aLang) << c.iCount;
    EXPECT_EQ(deleteCommandCaption(c.iCount), c.sDelete) << test::languageLabel(c.aLang) << c.iCount;
  }
}

TEST(LanguageDetection, FromTheFirstTwoLettersOfTheSystemName) {
  struct TCase {
    const char* sName;
    TLanguageList aExpected;
  };
  // Case is ignored, and whatever starts with neither "de" nor "fr" gives English. That covers
  // empty and one-letter names as well as bytes that are not valid UTF-8.
  for (const TCase& c : {TCase{"Deutsch (Deutschland)", DE}, TCase{"Deutsch (Österreich)", DE},
                         TCase{"Français (France)", FR}, TCase{"français (Canada)", FR}, TCase{"FRANÇAIS", FR},
                         // The system's name is taken in its own words: an English
                         // name for German does not start with "de".
                         TCase{"German (Germany)", EN}, TCase{"French (France)", FR}, TCase{"English", EN},
                         TCase{"Dansk", EN}, TCase{"", EN}, TCase{"d", EN}, TCase{"de", DE},
                         TCase{"\xC3\x84gyptisch", EN}, TCase{"\xFF\xFE", EN}}) {
    EXPECT_EQ(detectLanguageFromName(c.sName), c.aExpected) << escapeForLog(c.sName);
  }
}

TEST(LanguageDetection, LocaleNamesFromTheEnvironment) {
  // The two functions are tested as a chain, which leaves the exact wording of the name in between
  // open.
  EXPECT_EQ(detectLanguageFromName(languageNameForLocale("fr_FR.UTF-8")), FR);
  EXPECT_EQ(detectLanguageFromName(languageNameForLocale("de_DE@euro")), DE);
  EXPECT_EQ(detectLanguageFromName(languageNameForLocale("de_AT")), DE);
  EXPECT_EQ(detectLanguageFromName(languageNameForLocale("en_US.UTF-8")), EN);
  EXPECT_EQ(detectLanguageFromName(languageNameForLocale("da_DK.UTF-8")), EN);
  // These locales stand for no language. The empty name then leads to English, as the "" case of
  // the test above shows.
  EXPECT_EQ(languageNameForLocale("C"), "");
  EXPECT_EQ(languageNameForLocale("C.UTF-8"), "");
  EXPECT_EQ(languageNameForLocale("POSIX"), "");
  EXPECT_EQ(languageNameForLocale(""), "");
}

// Sets locale variables for one test and puts the old values back.
class TLocaleEnv {
public:
  // A null argument removes the variable, while "" sets it to an empty value; the cases below use
  // both.
  TLocaleEnv(const char* sLcAll, const char* sLcMessages, const char* sLang) {
    const char* aValues[] = {sLcAll, sLcMessages, sLang};
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      // The value is copied at once, because the setenv that follows may invalidate the pointer
      // from getenv. nullopt records that the variable was unset, so that it is not restored as an
      // empty one.
      FaSaved[i] = old ? std::optional<std::string>(old) : std::nullopt;
      if (aValues[i]) setenv(kNames[i], aValues[i], 1);
      else unsetenv(kNames[i]);
    }
  }
  // Also runs when a failed ASSERT leaves the test early, so the next test still finds the old
  // environment.
  ~TLocaleEnv() {
    for (int i = 0; i < 3; ++i) {
      if (FaSaved[i]) setenv(kNames[i], FaSaved[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

private:
  // The same order as the constructor's parameters and the slots of FaSaved.
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> FaSaved[3];
};

TEST(LanguageDetection, SystemNameFollowsPosixPrecedence) {
  struct TCase {
    const char* sLcAll;
    const char* sLcMessages;
    const char* sLang;
    TLanguageList aExpected;
  };
  // With fr_BE, de_DE and en_GB set together, LC_ALL wins and the result is French. An empty value
  // counts as unset, so "", "" and de_CH give German.
  for (const TCase& c : {TCase{nullptr, nullptr, "fr_FR.UTF-8", FR}, TCase{nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", DE},
                         TCase{"fr_BE.UTF-8", "de_DE.UTF-8", "en_GB", FR}, TCase{"", "", "de_CH.UTF-8", DE},
                         TCase{nullptr, nullptr, "C", EN}, TCase{nullptr, nullptr, nullptr, EN}}) {
    TLocaleEnv env(c.sLcAll, c.sLcMessages, c.sLang);
    EXPECT_EQ(detectLanguageFromName(systemLanguageName()), c.aExpected)
        << (c.sLcAll ? c.sLcAll : "-") << " " << (c.sLcMessages ? c.sLcMessages : "-") << " "
        << (c.sLang ? c.sLang : "-") << " -> " << systemLanguageName();
  }
}

class TStartupLanguageTest : public test::TDataDirTest {
protected:
  std::string settingsPath() const { return FsDataDir + "/settings.dat"; }
  // A new fixture object is made for each test, so this saves the language before the body runs
  // and restores it afterwards.
  test::TLanguageGuard FaGuard;
};

TEST_F(TStartupLanguageTest, DetectsAndStoresWhenTheSettingIsMissingOrInvalid) {
  struct TCase {
    const char* sFile;  // nullptr: no settings file
    const char* sLang;
    TLanguageList aExpected;
  };
  // 7 and -1 name no language, "abc" is no number and the last value is empty, so LANG decides
  // each time. The last case also spells the section "Settings", and it must still be found as
  // "settings".
  for (const TCase& c : {TCase{nullptr, "fr_FR.UTF-8", FR}, TCase{"[settings]\nlanguage=7\n", "de_DE.UTF-8", DE},
                         TCase{"[settings]\nlanguage=-1\n", "fr_CA", FR},
                         TCase{"[settings]\nlanguage=abc\n", "C", EN},
                         TCase{"[Settings]\nLanguage=\nother=x\n", "en_US.UTF-8", EN}}) {
    // Otherwise a case could read the number that an earlier one stored.
    removeFileIfExists(settingsPath());
    if (c.sFile) writeFileAtomic(settingsPath(), c.sFile);
    TLocaleEnv env(nullptr, nullptr, c.sLang);
    setLanguage(c.aExpected == DE ? EN : DE);
    TIniFile settings(settingsPath());
    EXPECT_EQ(pickStartupLanguage(settings), c.aExpected) << c.sLang;
    EXPECT_EQ(currentLanguage(), c.aExpected) << c.sLang;
    // The number is written back to the file, not only to the open object.
    EXPECT_EQ(TIniFile(settingsPath()).readInteger("settings", "language", -1), int(c.aExpected)) << c.sLang;
    // Storing the language must leave the other keys of the file as they were.
    if (c.sFile && std::string(c.sFile).find("other=x") != std::string::npos) {
      EXPECT_EQ(TIniFile(settingsPath()).readString("settings", "other"), "x");
    }
  }
}

TEST_F(TStartupLanguageTest, KeepsAStoredLanguage) {
  // 3 is "also English": a choice of its own, never overwritten by detection.
  for (const int stored : {1, 3}) {
    writeFileAtomic(settingsPath(), "[settings]\nlanguage=" + std::to_string(stored) + "\n");
    // French matches neither the stored choice nor the language set below, so a detection that ran
    // anyway would show.
    TLocaleEnv env(nullptr, nullptr, "fr_FR.UTF-8");
    setLanguage(DE);
    EXPECT_EQ(pickStartupLanguage(), EN) << stored;  // from "settings.dat" of the data directory
    EXPECT_EQ(currentLanguage(), EN) << stored;
    // A stored 3 stays 3 in the file, although the active language is EN, which is 1.
    EXPECT_EQ(TIniFile(settingsPath()).readInteger("settings", "language", -1), stored);
  }
}

TEST_F(TStartupLanguageTest, DoesNothingWithoutADataDirectory) {
  const std::string missing = FaTemp.path() + "/gone";
  // Only the path is set and the directory is not created, so there is no place to store a choice.
  // The language set below must then stay, whatever LANG says.
  setDataDirectory(missing);
  TLocaleEnv env(nullptr, nullptr, "fr_FR.UTF-8");
  setLanguage(EN);
  EXPECT_EQ(pickStartupLanguage(), EN);
  EXPECT_FALSE(pathExists(missing));
}

}  // namespace
