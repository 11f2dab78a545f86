// The language choice: the process-wide current language, the text record
// every user-facing text is made of, and the start-up detection.
#pragma once

#include <string>
#include <string_view>

namespace vorsa {

class TIniFile;

// The stored number of each language ("language" in section "settings").
enum TLanguageList { DE = 0, EN = 1, FR = 2 };
constexpr int kLanguageCount = 3;
// A stored "language" of 3 means English as well.
constexpr int kAlsoEnglish = 3;

namespace detail {
// The printf conversions of a text in order ("%d von %d" gives "dd"), so that
// a translation cannot drop or reorder an argument. "%%" is no conversion.
consteval int conversionSignature(const char* s, char* out, int iMax) {
  int n = 0;
  for (const char* p = s; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && !((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) ++p;  // flags, width
    if (!*p) throw "text ends inside a % conversion";
    if (n < iMax) out[n] = *p;
    ++n;
  }
  return n;
}

consteval int countChar(const char* s, char c) {
  int n = 0;
  for (; *s; ++s)
    if (*s == c) ++n;
  return n;
}

consteval bool sameConversions(const char* a, const char* b) {
  char sa[16] = {}, sb[16] = {};
  const int na = conversionSignature(a, sa, 16), nb = conversionSignature(b, sb, 16);
  if (na != nb) return false;
  for (int i = 0; i < na && i < 16; ++i)
    if (sa[i] != sb[i]) return false;
  return true;
}
}  // namespace detail

// One text in the three languages, side by side. Only constant expressions
// can make one, and they must give all three languages: a missing or empty
// language, or a translation whose %-arguments or "|" slots differ from the
// German text, stops the build. There is no default constructor, so a table
// field left out of its initializer does not compile either.
struct TText {
  const char* de;
  const char* en;
  const char* fr;

  consteval TText(const char* sDe, const char* sEn, const char* sFr) : de(sDe), en(sEn), fr(sFr) {
    if (!sDe || !sEn || !sFr) throw "a text needs German, English and French";
    if (!*sDe || !*sEn || !*sFr) throw "a text must not be empty in any language";
    if (!detail::sameConversions(sDe, sEn) || !detail::sameConversions(sDe, sFr))
      throw "the translations must keep the German text's % arguments in order";
    if (detail::countChar(sDe, '|') != detail::countChar(sEn, '|') ||
        detail::countChar(sDe, '|') != detail::countChar(sFr, '|'))
      throw "the translations must keep the German text's | slots";
  }
};

TLanguageList currentLanguage();
std::string languageCode();                  // "de", "en" or "fr"
std::string languageCodeOf(TLanguageList n);
// Switches every text at once: texts are looked up on use, nothing is cached.
// Anything but 0, 1 or 2 gives German.
void setLanguage(int n);

const char* txPtr(const TText& t, TLanguageList n);
std::string txIn(const TText& t, TLanguageList n);
std::string tx(const TText& t);  // in the current language, UTF-8

// "de..." gives DE, "fr..." gives FR, anything else (empty too) EN, by the
// first two characters lower-cased.
TLanguageList detectLanguageFromName(std::string_view sSystemLanguageName);
// The user's language as the system names it in that language, for example
// "Deutsch (Deutschland)" or "français (France)", taken from LC_ALL,
// LC_MESSAGES or LANG (the first that is set); empty for C/POSIX or none.
std::string systemLanguageName();
std::string languageNameForLocale(std::string_view sLocale);  // "fr_FR.UTF-8" -> "français (France)"

// Reads "language" of section "settings" (missing: -1); 3 is English too and
// stays stored as it is; any other value but 0..2 makes it detect the
// language from the system's name and store the number (the file is saved).
// Then switches to it. A detected language that could not be stored is
// said in *psError (the caller logs it).
TLanguageList pickStartupLanguage(TIniFile& settings, std::string* psError = nullptr);
// The same with "settings.dat" of the data directory; does nothing (and
// returns the current language) when the data directory does not exist.
TLanguageList pickStartupLanguage(std::string* psError = nullptr);

// Words that depend on a count: "Profil"/"Profile", and the main window's
// per-selection captions ("Profil ausführen"/"Profile ausführen", ...).
std::string profileWord(int iCount);
std::string profileCountText(int iCount);  // "1 Profil", "5 Profile"
std::string runCommandCaption(int iSelected);
std::string deleteCommandCaption(int iSelected);
// The language's words for booleans ("Ja"/"Nein", "Yes"/"No", "Oui"/"Non").
std::string boolToText(bool b);

}  // namespace vorsa
