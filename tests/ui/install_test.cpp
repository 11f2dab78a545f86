// "cmake --install" puts the program, its desktop entry, its icon in every
// freedesktop theme size and the AppStream metainfo into the usual places of
// a prefix, and the desktop tools accept the files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <string>

#include "common/uIniFile.h"
#include "platform/_functions_files.h"
#include "support/uTestSupport.h"

namespace {

// The tool's exit code and output; -1 when it could not be run.
std::pair<int, std::string> run(const QString& program, const QStringList& args) {
  QProcess p;
  // Merging stderr into stdout makes readAll() return the tool's complaints too, so a failed
  // expectation can print them.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // waitForFinished() is false both when the program cannot start and when it runs longer than
  // 120000 ms, two minutes. A crash is caught by the exit status. All of these give -1, which
  // cannot be mistaken for success.
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return {-1, "did not finish"};
  return {p.exitCode(), p.readAll().toStdString()};
}

TEST(TInstall, PutsTheProgramAndItsDesktopFilesIntoThePrefix) {
  const vorsa::test::TTempDir prefix;
  // --prefix overrides the prefix the build was configured with, so the files land in the
  // temporary folder and not in the system.
  const auto [rc, out] = run(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(VORSA_TEST_BINARY_DIR),
                                                       QStringLiteral("--prefix"), QString::fromStdString(prefix.path())});
  // Everything below reads installed files, so a failed install ends the test here with the tool's
  // output.
  ASSERT_EQ(rc, 0) << out;
  const std::string share = prefix.path() + "/share";

  struct stat st {};
  ASSERT_EQ(::stat((prefix.path() + "/bin/vorsa-backup").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  const std::string desktop = share + "/applications/vorsa-backup.desktop";
  ASSERT_TRUE(vorsa::fileExists(desktop));
  const vorsa::TIniFile entry(desktop);
  EXPECT_EQ(entry.readString("Desktop Entry", "Exec"), "vorsa-backup");
  EXPECT_EQ(entry.readString("Desktop Entry", "Icon"), "vorsa-backup");
  EXPECT_EQ(entry.readString("Desktop Entry", "StartupWMClass"), "vorsa-backup");  // the windows' app id
  if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
    const auto [vrc, vout] = run(QStringLiteral("desktop-file-validate"), {QString::fromStdString(desktop)});
    EXPECT_EQ(vrc, 0) << vout;
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_EQ(vout, "");
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (scripts/install-deps.sh installs it)";
  }

  const std::string metainfo = share + "/metainfo/org.vorsa.backup.metainfo.xml";
  ASSERT_TRUE(vorsa::fileExists(metainfo));
  // An unreadable file becomes an empty string, in which the search fails like a missing entry.
  EXPECT_NE(vorsa::readWholeFile(metainfo).value_or("").find("<launchable type=\"desktop-id\">vorsa-backup.desktop"),
            std::string::npos);
  if (!QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty()) {
    // --no-net keeps the validation from depending on a network connection.
    const auto [arc, aout] = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"), QString::fromStdString(metainfo)});
    EXPECT_EQ(arc, 0) << aout;
  }

  EXPECT_TRUE(vorsa::fileExists(share + "/icons/hicolor/scalable/apps/vorsa-backup.svg"));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // For size 16 this gives "/icons/hicolor/16x16/apps/vorsa-backup.png" below the share folder.
    const std::string png = share + "/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/vorsa-backup.png";
    const QImage image(QString::fromStdString(png));
    // A null image means that the file is missing or cannot be decoded.
    ASSERT_FALSE(image.isNull()) << png;
    EXPECT_EQ(image.size(), QSize(size, size)) << png;
  }
}

}  // namespace
