// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The build installed into a temporary prefix, then started from there
// through the bin/ link, with fresh settings in a temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QtEndian>
#include <filesystem>

#include "app/form1.h"
#include "samples/scrambling.h"
#include "support/file_fixtures.h"
#include "support/scripted_user_interface.h"
#include "util/settings_store.h"

namespace pictograve::testing {
namespace {

// Installs the build once for the whole suite into one temporary prefix. The tests then only read
// from that prefix.
class StagedInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer because the static suite hooks have no test object. It lives from here until
    // TearDownTestSuite deletes it.
    prefix_ = new TempFolder;
    QProcess install;
    // Runs the CMake install step on the already built tree. The command and build folder come
    // from compile-time definitions.
    install.start(QStringLiteral(PICTOGRAVE_CMAKE_COMMAND),
                  {"--install", PICTOGRAVE_BUILD_DIR, "--prefix", prefix_->path()});
    // Allows up to 120000 ms, two minutes, for the install.
    ASSERT_TRUE(install.waitForFinished(120000));
    // The install's standard error is shown if it fails.
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }

  // Turns a path relative to the install prefix into an absolute one.
  static QString installed(const QString& relative) { return prefix_->file(relative); }
  // The folder the link leads to, links resolved: the application folder.
  static QString applicationFolder() {
    // canonicalFilePath follows bin/pictograve through its link, and the folder holding the
    // resolved file is the application folder. The first test checks that this is lib/pictograve.
    return QFileInfo(QFileInfo(installed("bin/pictograve")).canonicalFilePath()).path();
  }

  // A child environment with nothing of the real user's: home, settings and
  // temporary folder in `home`, and an empty PATH folder, so that no browser
  // or file manager can be reached.
  static QProcessEnvironment FreshEnvironment(const TempFolder& home, const QString& platform) {
    // A default QProcessEnvironment is empty, so the child sees only the variables inserted here
    // and nothing inherited.
    QProcessEnvironment environment;
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.file("config"));
    // makeFolder creates the folder and returns its path, so the child finds these folders already
    // there.
    environment.insert("TEMP", home.makeFolder("temp"));
    environment.insert("PATH", home.makeFolder("no-programs"));
    environment.insert("QT_QPA_PLATFORM", platform);
    return environment;
  }

  static TempFolder* prefix_;
};
TempFolder* StagedInstall::prefix_ = nullptr;

TEST_F(StagedInstall, PutsTheProgramAndItsSideFilesInOnePrivateFolderLinkedFromBin) {
  const QFileInfo link(installed("bin/pictograve"));
  ASSERT_TRUE(link.isSymLink());
  // symLinkTarget returns an absolute path, so only its ending is checked here. Whether the link
  // is relative is checked on the raw link text.
  EXPECT_TRUE(link.symLinkTarget().endsWith("/lib/pictograve/pictograve"));
  EXPECT_TRUE(std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString()).is_relative())
      << "the tree must stay movable";
  EXPECT_EQ(applicationFolder(), QFileInfo(installed("lib/pictograve")).canonicalFilePath());

  // The program and the converter must be real executable files, not links.
  for (const char* executable : {"lib/pictograve/pictograve", "bin/pictograve-convert"}) {
    const QFileInfo file(installed(executable));
    EXPECT_TRUE(file.isFile() && !file.isSymLink() && file.isExecutable()) << executable;
  }
  // The expected samples are listed from the source resources folder. So every shipped sample must
  // turn up under lib/pictograve/Samples with the same bytes.
  const QStringList samples = QDir(PICTOGRAVE_RESOURCES_DIR "/Samples").entryList(QDir::Files);
  ASSERT_FALSE(samples.isEmpty());
  QStringList sideFiles{"HAND-M.CUR", "drag.ico", "x/o.cjs"};
  for (const QString& sample : samples) sideFiles << "Samples/" + sample;
  for (const QString& side : sideFiles) {
    // ReadBytes gives an empty result for a missing file, so a missing side file fails unless its
    // source is empty too.
    EXPECT_EQ(ReadBytes(installed("lib/pictograve/" + side)), ReadBytes(PICTOGRAVE_RESOURCES_DIR "/" + side))
        << side.toStdString();
  }
  // Nothing of the program's own lies loose in bin/.
  EXPECT_EQ(QDir(installed("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            (QStringList{"pictograve", "pictograve-convert"}));
}

TEST_F(StagedInstall, GivesTheDesktopItsEntryIconsCatalogueAndManualPages) {
  const QString entry = QString::fromUtf8(ReadBytes(installed("share/applications/pictograve.desktop")));
  // %F lets the desktop hand the program several files at once.
  EXPECT_TRUE(entry.contains("\nExec=pictograve %F\n")) << entry.toStdString();
  for (const char* type :
       {"image/jpeg;", "image/png;", "image/gif;", "image/bmp;", "image/webp;", "image/vnd.microsoft.icon;",
        "image/wmf;", "image/heif;", "image/heic;", "image/avif;", "image/jxl;"}) {
    EXPECT_TRUE(entry.contains(type)) << type;
  }
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString icon = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/pictograve.png").arg(size));
    const QByteArray bytes = ReadBytes(icon);
    // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the width at
    // bytes 16 to 19.
    ASSERT_GE(bytes.size(), 24) << icon.toStdString();
    // The PNG header's width, big-endian at byte 16.
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 16), quint32(size)) << icon.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(installed("share/metainfo/org.example.pictograve.metainfo.xml")));
  for (const char* page : {"share/man/man1/pictograve.1.gz", "share/man/man1/pictograve-convert.1.gz"}) {
    // 1f 8b is the gzip signature, so the manual pages must be installed compressed.
    EXPECT_TRUE(ReadBytes(installed(page)).startsWith("\x1f\x8b")) << page;
  }
}

TEST_F(StagedInstall, FirstStartThroughTheLinkRecordsTheInstalledSamples) {
  TempFolder home;
  QProcess program;
  // The offscreen platform lets the window open without any display.
  program.setProcessEnvironment(FreshEnvironment(home, "offscreen"));
  program.start(installed("bin/pictograve"), {});
  ASSERT_TRUE(program.waitForStarted());

  // The first start writes the sample record; the window then waits for the
  // user, so the test ends it once the record is there.
  const SettingsStore settings(home.file("config"));
  QString record;
  QElapsedTimer waited;
  waited.start();
  // Polls every 50 ms for up to 30 s. It stops early once the record appears or the program exits.
  while (record.isEmpty() && waited.elapsed() < 30000 && program.state() == QProcess::Running) {
    QThread::msleep(50);
    // The record is read only once the settings file exists on disk.
    if (QFileInfo::exists(settings.filePath())) record = settings.read("Snapshot", {});
  }
  // Taken before the kill: a program that had already stopped quit or crashed before waiting for
  // the user. In that case its standard error is shown.
  const bool stillRunning = program.state() == QProcess::Running;
  program.kill();
  program.waitForFinished();
  ASSERT_TRUE(stillRunning) << program.readAllStandardError().toStdString();
  ASSERT_FALSE(record.isEmpty());
  // The settings land under the XDG_CONFIG_HOME given to the child.
  EXPECT_EQ(settings.filePath(), home.file("config/Velmarine/Velmarine.ini"));

  QStringList expected;
  // The recorded paths go through the resolved application folder, not through bin/.
  for (const QString& name : QDir(applicationFolder() + "/Samples").entryList(QDir::Files)) {
    expected << applicationFolder() + "/Samples/" + name;
  }
  // The record is scrambled text of paths joined by '|'. Both lists are sorted, so only membership
  // is compared.
  QStringList recorded = UnscrambleText(record, kSampleRecordKey).split('|');
  recorded.sort();
  expected.sort();
  EXPECT_EQ(recorded, expected);
}

TEST_F(StagedInstall, TheWindowTakesPointerAndSkinFromWhereTheLinkLeads) {
  TempFolder settingsFolder;
  ScriptedUserInterface ui;
  SettingsStore settings(settingsFolder.path());
  // Runs the window inside this test process, pointed at the installed application folder.
  Form1 form(ui, settings, applicationFolder(), [] { return 0.5; });
  form.Form_Load();
  form.show();

  // The style sheet is the installed x/o.cjs byte for byte.
  EXPECT_EQ(form.styleSheet().toUtf8(), ReadBytes(installed("lib/pictograve/x/o.cjs")));
  auto* help = form.findChild<QPushButton*>("PushButton4");
  ASSERT_NE(help, nullptr);
  const QPoint centre = help->rect().center();
  // A synthetic move over the button centre, after which the button's cursor must be a bitmap
  // cursor.
  QMouseEvent move(QEvent::MouseMove, centre, help->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(help, &move);
  EXPECT_EQ(help->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(form.cursor().hotSpot(), QPoint(6, 0));  // the hand's fingertip
  EXPECT_TRUE(ui.messages.empty());
}

// One command-line case. An empty standardOutputStart means standard output must be empty.
// Standard error is compared in full.
struct AnswerCase {
  const char* what;
  QStringList arguments;
  int exitCode;
  QString standardOutputStart;
  QString standardError;
};

// Lets GoogleTest print a case by its name alone.
void PrintTo(const AnswerCase& answer, std::ostream* out) { *out << answer.what; }

// Shares the staged prefix of StagedInstall, so the parameterised cases run against the same
// install.
class StagedCommandLine : public StagedInstall, public ::testing::WithParamInterface<AnswerCase> {};

// The toolkit is pointed at a display that cannot exist: a program that
// started it would abort instead of answering.
TEST_P(StagedCommandLine, IsAnsweredWithoutAWindow) {
  const AnswerCase& answer = GetParam();
  TempFolder home;
  QProcess program;
  program.setProcessEnvironment(FreshEnvironment(home, "no-such-platform"));
  program.start(installed("bin/pictograve"), answer.arguments);
  // A program that tried to start the toolkit would abort rather than exit within these 30 s.
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), answer.exitCode);
  const QString output = QString::fromUtf8(program.readAllStandardOutput());
  if (answer.standardOutputStart.isEmpty()) {
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
  } else {
    EXPECT_TRUE(output.startsWith(answer.standardOutputStart)) << output.toStdString();
  }
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), answer.standardError);
  // None of these answers writes a settings file.
  EXPECT_FALSE(QFileInfo::exists(home.file("config/Velmarine/Velmarine.ini")));
}

// --version still answers when it follows a file argument. An unknown option exits with 2, writes
// nothing to standard output, and puts a hint on standard error.
INSTANTIATE_TEST_SUITE_P(
    Answers, StagedCommandLine,
    ::testing::Values(AnswerCase{"help", {"--help"}, 0, "Usage: pictograve [OPTION]... [FILE|FOLDER]...\n", ""},
                      AnswerCase{
                          "version", {"/no/such.jpg", "--version"}, 0, "pictograve " PICTOGRAVE_VERSION "\n", ""},
                      AnswerCase{"unknown option",
                                 {"--bogus", "/no/such.jpg"},
                                 2,
                                 "",
                                 "pictograve: unknown option '--bogus' (try 'pictograve --help')\n"}));

}  // namespace
}  // namespace pictograve::testing
