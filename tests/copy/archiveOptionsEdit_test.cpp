// The archive options dialog's rules: one reading of every stored value, the
// password typed twice and kept scrambled, the name example.
#include <gtest/gtest.h>

#include "common/_global_vars.h"
#include "common/uIniFile.h"
#include "common/uScrambler.h"
#include "copy/uArchiveOptionsEdit.h"
#include "platform/_functions_files.h"
#include "profiles/_functions_load_profiles.h"
#include "profiles/uProfileEditState.h"
#include "support/uTestSupport.h"
#include "text/language.h"

namespace vorsa {
namespace {

// Drives the editing model behind the archive options dialog from stored text to stored text,
// without a window. Store-based tests write profiles.dat, load it into a TProfileEditState and let
// a TArchiveOptionsEdit work on its settings; the rest give the editor a bare TProfileSettings.
// The editor changes the settings it was given, so results are read from that same object. Nothing
// reaches the file until accept() has succeeded and the state has been saved, and the checks then
// read the file again.
class TArchiveOptionsTest : public test::TDataDirTest {
protected:
  // The base class sets up the data folder first; the language is fixed because several checks
  // compare German texts.
  void SetUp() override {
    TDataDirTest::SetUp();
    setLanguage(DE);
  }
  // Replaces the whole store. ASSERT_TRUE leaves only this helper when it fails; the calling test
  // is marked failed but runs on.
  void writeStore(const std::string& s) { ASSERT_TRUE(writeFileAtomic(dataFilePath("profiles.dat"), s)); }
  std::string storeText() const { return readWholeFile(dataFilePath("profiles.dat")).value_or(""); }
  // Loads an existing profile the way an edit starts. The returned state owns the settings, so it
  // must outlive the editor built on them.
  TProfileEditState edit(const std::string& sName) {
    TProfileEditState st;
    TEditRequest r;
    r.aEntry = eeEdit;
    r.sProfileName = sName;
    st.begin(r, 1750000000);
    return st;
  }
  // The order matters: the state is told of a change, moved to the finish page and only then
  // saved. Callers check bSaved on the result.
  static TEditSaveResult save(TProfileEditState& st) {
    st.changed();
    st.goToPage(epFinish);
    return st.save();
  }
  // Must follow a section header such as "[A]\n". It ends with a newline so that more keys can be
  // appended directly.
  std::string paths() const { return "sourcedir=" + FaTemp.path() + "\ndestinationdir=" + FaTemp.path() + "-dst\n"; }
};

// The dialog shows what the store reads, and an untouched value is written back as it was read.
TEST_F(TArchiveOptionsTest, StoredValuesReadOnceAndKeepTheirForm) {
  writeStore("[A]\n" + paths() +
             "archivecompressthreads=-1\narchivecompresslevel=12\narchivetype=7Z\narchivecompressmethod=cmLZMA2\n"
             "archiveencryptionmethod=emZipCrypto\narchivedirectorysize=\n");
  TProfileEditState st = edit("A");
  TArchiveOptionsEdit a(st.aSettings);
  a.open();
  EXPECT_EQ(st.aSettings.iArchiveCompressThreads, 1) << "-1 is no count: the default, as everywhere";
  // A level above the range is cut to the top: 12 reads as 9.
  EXPECT_EQ(st.aSettings.iArchiveCompressLevel, 9);
  EXPECT_TRUE(a.is7z());
  // methodIndex() points into methodEntries(); the stored cmLZMA2 is shown as the cmLZMA entry.
  EXPECT_EQ(a.methodEntries()[size_t(a.methodIndex())], "cmLZMA");
  EXPECT_EQ(a.encryptionEntries().size(), 5u) << "ZipCrypto is shown while stored";
  // Index 4 is the last of the five entries, right after emAES256 at index 3.
  EXPECT_EQ(a.encryptionIndex(), 4);
  // The key is present but empty, and that reads as the default of 16384.
  EXPECT_EQ(a.dictionaryText(), "16384");
  ASSERT_TRUE(a.accept());
  ASSERT_TRUE(save(st).bSaved);
  // Untouched, every one keeps the text it had: it already says what the dialog showed.
  const TIniFile ini(dataFilePath("profiles.dat"));
  // Read through TIniFile and not readProfileSettings, which would turn -1 into 1 and hide whether
  // the text itself was kept.
  for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{{"archivecompressthreads", "-1"},
                                                                            {"archivecompresslevel", "12"},
                                                                            {"archivetype", "7Z"},
                                                                            {"archivecompressmethod", "cmLZMA2"},
                                                                            {"archiveencryptionmethod", "emZipCrypto"},
                                                                            {"archivedirectorysize", ""}})
    EXPECT_EQ(ini.readString("A", k), v) << k;
  EXPECT_EQ(readProfileSettings("A").iArchiveCompressThreads, 1) << "the run reads what the dialog showed";

  // A choice in the dialog is written in the store's form.
  TProfileEditState again = edit("A");
  // The second round starts from the file just saved, so the level still stands there as 12 and is
  // loaded as 9.
  TArchiveOptionsEdit b(again.aSettings);
  b.open();
  b.setThreads(4);
  b.setLevel(9);
  ASSERT_TRUE(b.accept());
  ASSERT_TRUE(save(again).bSaved);
  const TIniFile twice(dataFilePath("profiles.dat"));
  EXPECT_EQ(twice.readString("A", "archivecompressthreads"), "4");
  EXPECT_EQ(twice.readString("A", "archivecompresslevel"), "12") << "9 is what 12 reads as: no change";
}

TEST_F(TArchiveOptionsTest, ThreadsZeroStaysAutomatic) {
  TProfileSettings p;
  p.iArchiveCompressThreads = 0;
  TArchiveOptionsEdit a(p);
  EXPECT_EQ(TArchiveOptionsEdit::threadsText(0), "automatisch");
  // The thread count is capped at 10, so 14 becomes 10; 0 is a value of its own and shows as
  // automatic.
  a.setThreads(14);
  EXPECT_EQ(p.iArchiveCompressThreads, 10);
  a.setDictionaryText("");
  EXPECT_EQ(p.iArchiveDirectorySize, 16384) << "an empty field is the default";
  // Text that is no number gives 0 for the volume size.
  a.setVolumeText("abc");
  EXPECT_EQ(p.iArchiveVolumeSize, 0);
}

TEST_F(TArchiveOptionsTest, PasswordsTypedTwice) {
  TProfileSettings p;
  TArchiveOptionsEdit a(p);
  a.open();
  EXPECT_FALSE(a.passwordEnabled()) << "zip without encryption";
  a.setEncryptionIndex(3);
  EXPECT_EQ(p.sArchiveEncryptionMethod, "emAES256");
  EXPECT_TRUE(a.passwordEnabled());
  a.sPassword = "geheim";
  // The two password fields are plain members, so the editor has to be told after they were typed
  // into.
  a.passwordsEdited();
  EXPECT_TRUE(a.passwordsDiffer());
  EXPECT_FALSE(a.okEnabled());
  EXPECT_FALSE(a.accept());
  a.sRepeat = "geheim";
  // No passwordsEdited() after the repeat was filled in: accept() compares the fields as they are
  // now.
  ASSERT_TRUE(a.accept());
  EXPECT_EQ(p.sArchivePassword, "geheim");
  a.sPassword = "other";
  a.sRepeat = "other";
  a.passwordsEdited();
  // Cancel goes back to the last accepted state, in the settings as well as in the typed field.
  a.cancel();
  EXPECT_EQ(p.sArchivePassword, "geheim") << "Abbrechen keeps what OK took";
  EXPECT_EQ(a.sPassword, "geheim");
  a.set7z(true);
  // Index 0 is no encryption for zip, yet with 7z the password field stays enabled.
  a.setEncryptionIndex(0);
  EXPECT_TRUE(a.passwordEnabled()) << "7z always";
  a.set7z(false);
  a.setEncryptionIndex(1);
  // Two letters outside ASCII, as UTF-8 bytes. Index 1 encrypts a zip, so the note about the ASCII
  // limit appears.
  a.sPassword = a.sRepeat = "gr\xC3\xBC\xC3\x9F";
  a.passwordsEdited();
  EXPECT_EQ(a.passwordNote(), "ZIP-Passwörter dürfen nur ASCII-Zeichen enthalten.");
}

// The password is kept scrambled over its UTF-8 bytes with the "scramblerkey"
// setting; one that cannot be read with the key in force is never used and never lost.
TEST_F(TArchiveOptionsTest, UnreadablePasswordIsKeptAndNeverUsed) {
  // Scrambled with another key: a text the default key cannot read.
  const std::string otherKey = "/+zyxwvuABCD0123";
  std::string scrambled;
  // Keeps the first result the default key fails on. A text that happened to read under it would
  // not reach the unreadable case, and the check after the loop stops the test if none was found.
  for (int i = 0; i < 1000 && scrambled.empty(); ++i) {
    const std::string s = scrambleUtf8Bytes("\xE2\x82\xAC-secret", 0, 5, otherKey).sText;
    if (descrambleUtf8Bytes(s) == kScrambleFailure) scrambled = s;
  }
  ASSERT_FALSE(scrambled.empty());
  writeStore("[A]\n" + paths() + "archivetype=7z\narchivepassword=" + scrambled + "\n");
  TProfileEditState st = edit("A");
  EXPECT_TRUE(st.aSettings.bArchivePasswordUnreadable);
  EXPECT_EQ(st.aSettings.sArchivePassword, "") << "a failed descramble is no password";
  TArchiveOptionsEdit a(st.aSettings);
  a.open();
  EXPECT_NE(a.passwordNote().find("kann nicht gelesen werden"), std::string::npos);
  // An unreadable password does not block OK; the user can change other options and save.
  ASSERT_TRUE(a.accept());
  ASSERT_TRUE(save(st).bSaved);
  EXPECT_EQ(TIniFile(dataFilePath("profiles.dat")).readString("A", "archivepassword"), scrambled);

  // With that key as the setting it reads, byte for byte.
  ASSERT_TRUE(writeFileAtomic(dataFilePath("settings.dat"), "[settings]\nscramblerkey=" + otherKey + "\n"));
  EXPECT_EQ(readProfileSettings("A").sArchivePassword, "\xE2\x82\xAC-secret");
  // Without the setting the default key is in force again, so the stored text is unreadable once
  // more for the next edit.
  ASSERT_TRUE(removeFileIfExists(dataFilePath("settings.dat")));

  // A new password replaces it, scrambled with the key in force.
  TProfileEditState next = edit("A");
  TArchiveOptionsEdit b(next.aSettings);
  b.open();
  b.sPassword = b.sRepeat = "neu \xC3\xA4";
  b.passwordsEdited();
  ASSERT_TRUE(b.accept());
  ASSERT_TRUE(save(next).bSaved);
  const TProfileSettings back = readProfileSettings("A");
  EXPECT_FALSE(back.bArchivePasswordUnreadable);
  EXPECT_EQ(back.sArchivePassword, "neu \xC3\xA4");
  // The plain ASCII part of the new password must not appear anywhere in the store file.
  EXPECT_EQ(storeText().find("neu"), std::string::npos);
}

TEST_F(TArchiveOptionsTest, ExampleNameFollowsKindAndMask) {
  TProfileSettings p;
  p.sSourceDir = "/home/u/Fotos";
  TArchiveOptionsEdit a(p);
  EXPECT_EQ(a.example("P", 1750000000), "Fotos.zip");
  // Set directly on the settings: the editor answers from them at the next call, with no reload.
  p.aArchiveFileNameType = anCustomMask;
  EXPECT_TRUE(a.maskEnabled());
  p.sArchiveFileNameMask = "b/%yyyy%";
  a.set7z(true);
  // The slash of the mask becomes a dash and %yyyy% takes the year of the given time, so
  // "b/%yyyy%" gives "b-2025" plus the 7z extension.
  EXPECT_EQ(a.example("P", 1750000000), "b-2025.7z");
}

}  // namespace
}  // namespace vorsa
