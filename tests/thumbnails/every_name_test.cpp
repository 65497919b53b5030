// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures under names that Linux allows and other systems do not: a literal
// "?" and "*", bytes that are not UTF-8, in folders named the same way. They
// go from the folder scan, a dropped folder or a chosen file through a run
// with our converter and come out under their own names.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "inputlist/add_files.h"
#include "support/handler_fixture.h"
#include "thumbnails/batch_run.h"
#include "util/file_name_text.h"
#include "util/paths.h"
#include "util/progress_display.h"

namespace pictograve {
namespace {

using testing::RawEntryNames;
using testing::ReadBytes;
using testing::TempFolder;

QByteArray PictureBytes(const char* format) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(30, 140, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&buffer, format));
  return bytes;
}

// The tree's files, raw, in the order the folder scan lists them.
const QByteArray kListedFiles[] = {
    "caf\xe9.jpg",  // Latin-1
    "star*.png",
    "what?.jpg",
    "Trip *2023*/beach.png",
    "Trip *2023*/\xef\x9e\x80 odd.png",  // a character the byte mapping reserves
    "why?/x.jpg",
};
// Inside a folder whose name is not UTF-8: the scan does not enter it.
const QByteArray kInNonUtf8Folder = "\xe9t\xe9/inside.jpg";

class EveryNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const QByteArray& name : kListedFiles) {
      pictures.writeNamed(name, PictureBytes(name.endsWith(".png") ? "PNG" : "JPG"));
    }
    pictures.writeNamed(kInNonUtf8Folder, PictureBytes("JPG"));
  }

  QString path(const QByteArray& relative) const { return PathFromBytes(pictures.path().toUtf8() + '/' + relative); }

  QStringList listedPaths() const {
    QStringList paths;
    for (const QByteArray& name : kListedFiles) paths << path(name);
    return paths;
  }

  TempFolder pictures;
  testing::HandlerFixture fixture;
};

TEST_F(EveryNameTest, TheFolderScanAndADroppedFolderListEveryFileButNotTheNonUtf8Folder) {
  fixture.ui.inputAnswers.push_back("*");
  fixture.ui.folderAnswers.push_back(pictures.path());
  PushButton3_Click(fixture.context);
  EXPECT_EQ(fixture.list.items(), listedPaths());

  fixture.list.clear();
  AddDroppedPaths(fixture.context, {pictures.path()});
  EXPECT_EQ(fixture.list.items(), listedPaths());
  EXPECT_TRUE(fixture.ui.messages.empty()) << fixture.ui.messageTexts().join("\n").toStdString();

  // Its files are still the user's: dropped one by one, they are listed.
  fixture.list.clear();
  AddDroppedPaths(fixture.context, {path(kInNonUtf8Folder)});
  EXPECT_EQ(fixture.list.items(), QStringList{path(kInNonUtf8Folder)});
}

TEST_F(EveryNameTest, TheRunShrinksEveryFileUnderItsOwnName) {
  qputenv("TEMP", fixture.settingsFolder.path().toUtf8());
  TempFolder output;
  RememberedProgress progress;
  BatchRun run{BatchRunControls{fixture.list, [&] { return output.path(); }, [] { return 50; }, progress,
                                fixture.pointer, fixture.ui}};
  QList<QByteArray> expectedNames;
  const QStringList files = listedPaths() << path(kInNonUtf8Folder);
  for (const QString& file : files) {
    fixture.list.append(file);
    expectedNames << PathToBytes(GetFileName(file));
  }
  std::sort(expectedNames.begin(), expectedNames.end());

  run.PushButton2_Click();
  qunsetenv("TEMP");

  EXPECT_EQ(fixture.ui.messageTexts(), QStringList{"Done."});
  ASSERT_EQ(RawEntryNames(output.path().toUtf8()), expectedNames);
  for (const QByteArray& name : expectedNames) {
    const QImage thumbnail = QImage::fromData(ReadBytes(PathFromBytes(output.path().toUtf8() + '/' + name)));
    EXPECT_EQ(thumbnail.size(), QSize(20, 15)) << name.toHex().constData();
  }
}

// The converter's line names the file by its bytes; the reason is still its
// own. The converter runs from a temporary folder whose name is not UTF-8.
TEST_F(EveryNameTest, AFailureUnderAByteNameGivesTheConvertersOwnReason) {
  const QString broken = pictures.writeNamed("br\xf6ken.jpg", "these bytes are no picture");
  fixture.list.append(broken);
  fixture.list.append(path(kListedFiles[0]));
  const QString temporary = fixture.settingsFolder.makeFolderNamed("t\xe9mp");
  qputenv("TEMP", PathToBytes(temporary));
  TempFolder output;
  RememberedProgress progress;
  BatchRun run{BatchRunControls{fixture.list, [&] { return output.path(); }, [] { return 50; }, progress,
                                fixture.pointer, fixture.ui}};

  run.PushButton2_Click();
  qunsetenv("TEMP");

  ASSERT_EQ(fixture.ui.messages.size(), 1u);
  const QStringList lines = fixture.ui.messages[0].text.split('\n');
  ASSERT_EQ(lines.size(), 4) << fixture.ui.messages[0].text.toStdString();
  const QString shownName = ReadablePath(broken) + ": ";
  EXPECT_TRUE(lines[3].startsWith(shownName)) << lines[3].toStdString();
  EXPECT_FALSE(lines[3].contains("ended with code")) << lines[3].toStdString();
  EXPECT_GT(lines[3].size(), shownName.size());
  EXPECT_EQ(RawEntryNames(output.path().toUtf8()), QList<QByteArray>{"caf\xe9.jpg"});
  EXPECT_TRUE(RawEntryNames(PathToBytes(temporary)).isEmpty());
}

}  // namespace
}  // namespace pictograve
