// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QImage>
#include <QImageReader>

#include "fake_programs.h"
#include "inputlist/input_list.h"
#include "support/file_fixtures.h"
#include "support/scripted_user_interface.h"
#include "thumbnails/batch_run.h"
#include "util/paths.h"
#include "util/pointer_host.h"
#include "util/progress_display.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

using testing::ReadBytes;
using testing::ScriptImage;
using testing::TempFolder;

// Hidden and system entries are listed too, so a leftover dot-file or private folder in the
// temporary or output folder still counts.
QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The picture is filled with one colour and saved in the format its extension picks. A failed save
// is reported but does not stop the test. The path is returned so the call can be nested in
// input().
QString WritePicture(const QString& path, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(200, 120, 40));
  EXPECT_TRUE(picture.save(path)) << path.toStdString();
  return path;
}

// Only the header is read. A missing or unreadable file gives an invalid QSize, which never equals
// an expected size.
QSize PictureSize(const QString& path) { return QImageReader(path).size(); }

// What the window shows while a file is processed.
struct Moment {
  // The progress bar's value at that moment.
  int value;
  QString text;
  // The pointer kind then, compared with pointer_kind constants.
  int pointer;
};

// Each test gets fresh temporary, input and output folders and a fresh run. TEMP points at the
// fixture's own folder, so the converter's private deployment folder can be looked for there.
class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("TEMP", temp.path().toUtf8()); }
  void TearDown() override {
    // The pump hook and any program-ending mark are reset, so neither carries over into the next
    // test.
    ReplaceWindowMessagePump({});
    ClearProgramEnding();
    qunsetenv("TEMP");
  }

  // Calls during_ at every message pass that sees a file being processed.
  void DuringEachFile(std::function<void(const QString& fileName)> during) {
    // The hook runs at every message pass. lastSeen_ drops repeats, so `during` runs once per
    // file. text.mid(12) removes the 12-character "Processing: " prefix, so "Processing: b.jpg"
    // gives "b.jpg".
    ReplaceWindowMessagePump([this, during] {
      const QString text = progress.text();
      if (!text.startsWith("Processing: ") || text == lastSeen_) return;
      lastSeen_ = text;
      during(text.mid(12));
    });
  }

  // The default picture is 40×30. At the fixture's size of 50 it shrinks to the 20×15 that the
  // tests expect.
  QString input(const QString& name, int width = 40, int height = 30) {
    return WritePicture(inputs.file(name), width, height);
  }

  TempFolder temp;
  TempFolder inputs;
  TempFolder output;
  MemoryInputList list;
  RememberedProgress progress;
  RememberedPointer pointer;
  testing::ScriptedUserInterface ui;
  // BatchRun reads the folder and the size through lambdas at each use, so a test can change these
  // members, even during a run, and the run sees the new value.
  QString outputFolder = output.path();
  int size = 50;
  // Tests that change the services build their own BatchRun after the change, as the recorded and
  // slow runs do.
  BatchRunServices services;
  // Members are built in declaration order, so run is built after every member it refers to.
  BatchRun run{BatchRunControls{list, [this] { return outputFolder; }, [this] { return size; }, progress, pointer, ui},
               services};

 private:
  QString lastSeen_;
};

TEST_F(BatchRunTest, AnEmptyListChangesNothing) {
  // With an empty list the run shows nothing, leaves the pointer alone and deploys no converter,
  // so the temporary folder stays empty.
  run.PushButton2_Click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(run.IsConverting());
  EXPECT_EQ(pointer.pointerKind(), pointer_kind::kDefault);
  EXPECT_TRUE(EntriesOf(temp.path()).isEmpty());
}

TEST_F(BatchRunTest, AMissingOutputFolderIsRefusedBeforeAnythingHappens) {
  list.append(input("a.png"));
  // There are three bad outputs: no folder at all, a path that does not exist, and an existing
  // file that is not a folder. Each one gets the same single message.
  for (const QString& folder : {QString(), output.file("missing"), inputs.file("a.png")}) {
    ui.messages.clear();
    outputFolder = folder;
    run.PushButton2_Click();
    ASSERT_EQ(ui.messages.size(), 1u) << folder.toStdString();
    EXPECT_EQ(ui.messages[0].text, "Folder does not exist. Please select another folder.");
    EXPECT_EQ(ui.messages[0].title, "Pictograve");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(run.IsConverting());
    EXPECT_EQ(pointer.pointerKind(), pointer_kind::kDefault);
  }
  // Both folders stay empty, so the converter was never deployed and nothing was copied.
  EXPECT_TRUE(EntriesOf(temp.path()).isEmpty());
  EXPECT_TRUE(EntriesOf(output.path()).isEmpty());
}

TEST_F(BatchRunTest, ShrinksEveryFileWithOurConverterAndCleansUp) {
  const QString a = input("a.png", 40, 30);
  const QString b = input("b.jpg", 80, 60);
  const QString c = input("c.png", 40, 20);
  const QByteArray originalA = ReadBytes(a);
  for (const QString& path : {a, b, c}) list.append(path);
  std::vector<Moment> moments;
  bool converterDeployed = true;
  // Each file's moment is taken while its "Processing:" text is showing, that is, before it is
  // converted.
  DuringEachFile([&](const QString& name) {
    moments.push_back({progress.value(), progress.text(), pointer.pointerKind()});
    // The converter lies in a private folder of the temporary folder.
    const QStringList folders = EntriesOf(temp.path());
    // The temporary folder must hold exactly one entry, the private folder, and the converter must
    // lie inside it.
    converterDeployed =
        converterDeployed && folders.size() == 1 && QFile::exists(temp.file(folders.value(0) + "/pictograve-convert"));
    // The slider moves: the files not yet started take the new size.
    if (name == "b.jpg") size = 25;
  });

  run.PushButton2_Click();

  // The value shown for file k of 3 is its share rounded: 100/3 gives 33, 200/3 gives 67, and
  // 300/3 gives 100.
  ASSERT_EQ(moments.size(), 3u);
  EXPECT_EQ(moments[0].value, 33);
  EXPECT_EQ(moments[1].value, 67);
  EXPECT_EQ(moments[2].value, 100);
  EXPECT_EQ(moments[1].text, "Processing: b.jpg");
  for (const Moment& m : moments) EXPECT_EQ(m.pointer, pointer_kind::kBusy);
  EXPECT_TRUE(converterDeployed);

  // a.png is 40×30 at 50%, so 20×15. b.jpg is 80×60 at 25%, because the size changed as it came
  // up, so 20×15. c.png is 40×20 at 25%, so 10×5.
  EXPECT_EQ(PictureSize(output.file("a.png")), QSize(20, 15));
  EXPECT_EQ(PictureSize(output.file("b.jpg")), QSize(20, 15));
  EXPECT_EQ(PictureSize(output.file("c.png")), QSize(10, 5));
  // The input file is untouched. Only its copy in the output folder is shrunk.
  EXPECT_EQ(ReadBytes(a), originalA);

  ASSERT_EQ(ui.messageTexts(), QStringList({"Done."}));
  EXPECT_EQ(ui.messages[0].title, "Pictograve");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
  // Once the summary is shown, the bar, its text and the pointer are back at rest, and the
  // deployment folder is gone.
  EXPECT_EQ(progress.value(), 0);
  EXPECT_EQ(progress.text(), "Progress Bar");
  EXPECT_EQ(pointer.pointerKind(), pointer_kind::kDefault);
  EXPECT_FALSE(run.IsConverting());
  EXPECT_TRUE(EntriesOf(temp.path()).isEmpty());
}

TEST_F(BatchRunTest, FailedFilesAreNamedWithTheirReasonsAndLeaveNoFullSizeCopy) {
  const QString good = input("good.png");
  const QString broken = inputs.write("broken.jpg", "these bytes are no picture");
  const QString missing = inputs.file("missing.png");
  // A picture already in the output folder. The last input names it by another spelling.
  const QString original = WritePicture(output.file("original.png"), 40, 30);
  const QByteArray originalBytes = ReadBytes(original);
  // The original spelled another way is still the output file itself.
  const QString originalAgain = output.path() + "/./original.png";
  for (const QString& path : {good, broken, missing, originalAgain}) list.append(path);

  run.PushButton2_Click();

  ASSERT_EQ(ui.messages.size(), 1u);
  const QStringList lines = ui.messages[0].text.split('\n');
  // There are six lines: "Done.", a blank line, the count line, and one line per failure in list
  // order.
  ASSERT_EQ(lines.size(), 6) << ui.messages[0].text.toStdString();
  EXPECT_EQ(lines[0], "Done.");
  EXPECT_EQ(lines[2], "3 of 4 files failed:");
  EXPECT_TRUE(lines[3].startsWith(broken + ": ")) << lines[3].toStdString();
  // The broken file's reason is the converter's own text. Only that some text follows the name is
  // checked.
  EXPECT_GT(lines[3].size(), broken.size() + 2);
  EXPECT_EQ(lines[4], missing + ": it could not be copied into the output folder");
  EXPECT_EQ(lines[5], originalAgain + ": it is the output file itself; the original is left as it is");

  EXPECT_EQ(PictureSize(output.file("good.png")), QSize(20, 15));
  // The broken file's copy is removed again, so no full-size copy stays in the output folder.
  EXPECT_FALSE(QFile::exists(output.file("broken.jpg")));
  // The run saw that the input and the output are the same file, and left the original's bytes as
  // they were.
  EXPECT_EQ(ReadBytes(original), originalBytes);
  EXPECT_TRUE(EntriesOf(temp.path()).isEmpty());
}

TEST_F(BatchRunTest, ConverterThatCannotBeDeployedIsReportedAndNoCopyStays) {
  // A TEMP that does not exist makes deploying the converter fail.
  qputenv("TEMP", temp.file("missing").toUtf8());
  const QString a = input("a.png");
  list.append(a);

  run.PushButton2_Click();

  // Two messages appear: first the application error, checked only by its opening, then the
  // summary.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].title, "Application Error");
  EXPECT_TRUE(
      ui.messages[0].text.startsWith("File not found\r\nin Quorvel2021/08/31.Form1.PushButton2_Click at line 6\r\r"))
      << ui.messages[0].text.toStdString();
  // The start failure is counted as a failure of the file. The reason carries the error's text.
  EXPECT_EQ(ui.messages[1].text,
            "Done.\n\n1 of 1 file failed:\n" + a + ": the converter could not be started (File not found)");
  EXPECT_TRUE(EntriesOf(output.path()).isEmpty());
  EXPECT_FALSE(run.IsConverting());
}

TEST_F(BatchRunTest, RunsTheDeployedConverterWithTheFileInPlace) {
  // A file already at a guessable place is never what runs.
  temp.write("pictograve-convert", ScriptImage("touch \"$5.wrong-converter\""));
  const QString record = inputs.file("calls");
  // The recording converter appends one line per call: its own path, "|", then all its arguments
  // joined by spaces.
  services.converterImage = [record] { return ScriptImage("echo \"$0|$*\" >> '" + record + "'"); };
  BatchRun recorded{
      BatchRunControls{list, [this] { return outputFolder; }, [this] { return size; }, progress, pointer, ui},
      services};
  list.append(input("a.png"));
  size = 40;

  recorded.PushButton2_Click();

  const QStringList calls = QString::fromUtf8(ReadBytes(record)).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(calls.size(), 1);
  const QString program = calls[0].section('|', 0, 0);
  // The program must lie in a "pictograve-" folder inside the temporary folder, not in the
  // temporary folder itself.
  EXPECT_TRUE(program.startsWith(temp.path() + "/pictograve-")) << program.toStdString();
  EXPECT_TRUE(program.endsWith("/pictograve-convert"));
  EXPECT_NE(GetParentFolder(program), temp.path() + "/");
  // The size is given twice as a percentage, and "--" comes before the output copy's path.
  EXPECT_EQ(calls[0].section('|', 1), "-resize 40% 40% -- " + output.file("a.png"));
  EXPECT_FALSE(QFile::exists(output.file("a.png.wrong-converter")));
  // Afterwards only the planted file remains. The private folder is gone, and the planted file was
  // neither run nor removed.
  EXPECT_EQ(EntriesOf(temp.path()), QStringList({"pictograve-convert"}));
}

TEST_F(BatchRunTest, ARelativeOutputFolderBeginningWithADashWorks) {
  list.append(input("a.png", 40, 30));
  output.makeFolder("-out");
  outputFolder = "-out";
  const QString saved = QDir::currentPath();
  // The relative "-out" is resolved against the working folder. That folder is restored right
  // after the run, before any expectation.
  ASSERT_TRUE(QDir::setCurrent(output.path()));
  run.PushButton2_Click();
  QDir::setCurrent(saved);
  EXPECT_EQ(ui.messageTexts(), QStringList({"Done."}));
  EXPECT_EQ(PictureSize(output.file("-out/a.png")), QSize(20, 15));
}

TEST_F(BatchRunTest, EntriesRemovedDuringTheRunEndItQuietly) {
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) list.append(input(name));
  DuringEachFile([&](const QString& name) {
    if (name != "a.png") return;
    // The higher index is removed first, so the lower one still names the same entry. Only a.png
    // and b.png stay, and the run ends without a complaint.
    list.remove(4);
    list.remove(3);
  });

  run.PushButton2_Click();

  EXPECT_EQ(ui.messageTexts(), QStringList({"Done."}));
  EXPECT_EQ(EntriesOf(output.path()), QStringList({"a.png", "b.png"}));
}

TEST_F(BatchRunTest, StartPressedAgainOrEntriesAddedDuringTheRunChangeNothing) {
  list.append(input("a.png"));
  list.append(input("b.png"));
  const QString late = input("late.png");
  DuringEachFile([&](const QString& name) {
    if (name != "a.png") return;
    EXPECT_TRUE(run.IsConverting());
    // A second press while converting must neither start a second run nor show a message.
    run.PushButton2_Click();
    list.append(late);
  });

  run.PushButton2_Click();

  EXPECT_EQ(ui.messageTexts(), QStringList({"Done."}));
  EXPECT_EQ(EntriesOf(output.path()), QStringList({"a.png", "b.png"}));
  // The late entry stays in the list, but the run converts only the files listed when it began.
  EXPECT_EQ(list.count(), 3);
}

TEST_F(BatchRunTest, ClosingTheWindowEndsTheRunAndLeavesNoConverterNorFullSizeCopy) {
  // b.png's conversion never ends by itself.
  services.converterImage = [] { return ScriptImage("case \"$4\" in */b.png) exec sleep 60;; esac"); };
  BatchRun slow{BatchRunControls{list, [this] { return outputFolder; }, [this] { return size; }, progress, pointer, ui},
                services};
  for (const char* name : {"a.png", "b.png"}) list.append(input(name));
  struct Case {
    const char* when;
    std::function<bool()> closeNow;
  };
  // The window is closed either when b.png's text comes up or once b.png's copy exists in the
  // output folder, that is, while it is being converted.
  const Case cases[] = {
      {"as b.png comes up", [&] { return progress.text() == "Processing: b.png"; }},
      {"while b.png is converted", [&] { return QFile::exists(output.file("b.png")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // A new hook is installed for each case. It marks the program as ending once closeNow holds,
    // and the run then leaves by ProgramEnding.
    ReplaceWindowMessagePump([&] {
      if (c.closeNow()) MarkProgramEnding();
    });

    EXPECT_THROW(slow.PushButton2_Click(), ProgramEnding);

    // No summary is shown, the converter's folder is removed, and b.png's copy is deleted, so only
    // the finished a.png stays.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(slow.IsConverting());
    EXPECT_TRUE(EntriesOf(temp.path()).isEmpty());
    EXPECT_EQ(EntriesOf(output.path()), QStringList({"a.png"}));
    // The mark is cleared so the next case starts its run normally.
    ClearProgramEnding();
  }
}

}  // namespace
}  // namespace pictograve
