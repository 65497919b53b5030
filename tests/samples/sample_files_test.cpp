// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "samples/sample_files.h"
#include "samples/scrambling.h"
#include "support/handler_fixture.h"

namespace pictograve {
namespace {

using testing::HandlerFixture;
using testing::TempFolder;

// The exact question asked on every click of the sample button. It is compared in full.
const QString kQuestion =
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?";

// Listed as the first base of SampleFixture, so application is built before HandlerFixture and its
// path can be passed to HandlerFixture's constructor.
struct ApplicationFolder {
  TempFolder application;
};

// An application folder with a "Samples" folder beside the program.
struct SampleFixture : ApplicationFolder, HandlerFixture {
  SampleFixture() : HandlerFixture(application.path()) {}
  // Writes a one-byte file under Samples, making the folder if needed, and returns its full path.
  QString sample(const QString& name) { return application.write("Samples/" + name); }
  // Reads the stored record and unscrambles it. A missing record unscrambles the "(absent)"
  // default instead.
  QString recordText() { return UnscrambleText(settings.read("Snapshot", "(absent)"), kSampleRecordKey); }
};

TEST(RecordSamplesTest, FirstStartRecordsAndTheButtonListsThem) {
  SampleFixture fixture;
  const QString a = fixture.sample("a.jpg");
  const QString b = fixture.sample("b.png");

  RecordSampleFilesAtStartUp(fixture.context);

  // The record is the full paths joined by '|', in listing order.
  const QString plain = fixture.application.path() + "/Samples/a.jpg|" + fixture.application.path() + "/Samples/b.png";
  // The stored text has as many characters as the plain text has UTF-8 bytes: one scrambled code
  // per byte.
  EXPECT_EQ(fixture.settings.read("Snapshot", "").size(), plain.toUtf8().size());
  EXPECT_EQ(fixture.recordText(), plain);

  // A No answer keeps the sample folder from being opened.
  fixture.ui.messageAnswers.push_back(MessageAnswer::No);
  PushButton6_Click(fixture.context);
  EXPECT_EQ(fixture.list.items(), (QStringList{a, b}));
  EXPECT_TRUE(fixture.ui.opened.isEmpty());
}

TEST(RecordSamplesTest, RecordsEveryFileAsListedAndNeverRecordsAgain) {
  SampleFixture fixture;
  const QString hidden = fixture.sample(".hidden.txt");
  const QString draft = fixture.sample("~draft");
  // The subfolder is not recorded, while the hidden and ~ files are, hidden first.
  fixture.application.makeFolder("Samples/folder");

  RecordSampleFilesAtStartUp(fixture.context);
  EXPECT_EQ(fixture.recordText(), hidden + "|" + draft);

  fixture.sample("later.jpg");
  // A record already exists, so later.jpg is not added to it.
  RecordSampleFilesAtStartUp(fixture.context);
  EXPECT_EQ(fixture.recordText(), hidden + "|" + draft);
  EXPECT_TRUE(fixture.ui.messages.empty());
}

TEST(RecordSamplesTest, NoSamplesRecordsTheEmptyText) {
  SampleFixture fixture;
  RecordSampleFilesAtStartUp(fixture.context);
  // No samples still stores a value, the empty text, rather than leaving it absent.
  EXPECT_EQ(fixture.settings.read("Snapshot", "(absent)"), "");

  // The next start tries again and finds the samples now there.
  const QString a = fixture.sample("a.jpg");
  // The empty record does not count as done, so this start records a.
  RecordSampleFilesAtStartUp(fixture.context);
  EXPECT_EQ(fixture.recordText(), a);
  EXPECT_TRUE(fixture.ui.messages.empty());
}

TEST(RecordSamplesTest, UnreadableSettingsAreReportedForBothSteps) {
  SampleFixture fixture;
  // A folder where the settings file should be makes both the read and the write fail.
  QDir().mkpath(fixture.settings.filePath());  // a folder where the file should be
  RecordSampleFilesAtStartUp(fixture.context);
  // One message for each step, each naming where it arose.
  ASSERT_EQ(fixture.ui.messages.size(), 2u);
  EXPECT_TRUE(fixture.ui.messages[0].text.contains("\r\nin Quorvel2021/08/31.Form1.Form_Load at line 110\r\r"));
  EXPECT_TRUE(fixture.ui.messages[1].text.contains("\r\nin Quorvel2021/08/31.Form1.Form_Load at line 126\r\r"));
}

TEST(LoadSamplesTest, AddsWhatExistsAndIsNotListedAndAsksEachTime) {
  SampleFixture fixture;
  const QString a = fixture.sample("a.jpg");
  const QString b = fixture.sample("b.png");
  const QString c = fixture.sample("c.gif");
  const QString d = fixture.sample("d.bmp");
  RecordSampleFilesAtStartUp(fixture.context);
  // b is deleted after it was recorded, so it is skipped as not existing.
  QFile::remove(b);
  fixture.list.append("/elsewhere/x.jpg");
  fixture.list.append(c);
  // c is already listed and is not added again. a in capitals does not count as a, so a is still
  // added.
  fixture.list.append(a.toUpper());

  PushButton6_Click(fixture.context);
  // The second click finds everything listed and adds nothing, yet it asks again.
  PushButton6_Click(fixture.context);

  // New items come after the existing ones, in record order: a, then d.
  EXPECT_EQ(fixture.list.items(), (QStringList{"/elsewhere/x.jpg", c, a.toUpper(), a, d}));
  ASSERT_EQ(fixture.ui.messages.size(), 2u);
  for (const auto& message : fixture.ui.messages) {
    EXPECT_EQ(message.text, kQuestion);
    EXPECT_EQ(message.title, "Pictograve");
    EXPECT_EQ(message.buttons, MessageButtons::YesNo);
    EXPECT_EQ(message.icon, MessageIcon::None);
    EXPECT_EQ(message.defaultButton, MessageAnswer::Yes);
  }
  // Yes, the default, opens the sample folder both times.
  EXPECT_EQ(fixture.ui.opened, QStringList(2, fixture.application.path() + "/Samples/"));
}

TEST(LoadSamplesTest, NoRecordAddsNothingAndStillAsks) {
  // The same result whether the record is missing or holds the empty text.
  for (const bool emptyRecord : {false, true}) {
    SampleFixture fixture;
    fixture.sample("a.jpg");
    if (emptyRecord) fixture.settings.write("Snapshot", "");
    fixture.ui.messageAnswers.push_back(MessageAnswer::No);
    PushButton6_Click(fixture.context);
    EXPECT_EQ(fixture.list.count(), 0);
    EXPECT_EQ(fixture.ui.messageTexts(), QStringList{kQuestion});
    EXPECT_TRUE(fixture.ui.opened.isEmpty());
  }
}

TEST(LoadSamplesTest, OverlongRecordIsReportedBeforeAnythingIsAdded) {
  SampleFixture fixture;
  // One character past the limit that the scrambling allows.
  fixture.settings.write("Snapshot", QString(kMaxScrambledLength + 1, QLatin1Char('x')));
  PushButton6_Click(fixture.context);
  // The overflow is raised before any item is added, and it is shown as an application error.
  EXPECT_EQ(fixture.list.count(), 0);
  ASSERT_EQ(fixture.ui.messages.size(), 1u);
  EXPECT_TRUE(
      fixture.ui.messages[0].text.startsWith("Overflow\r\nin Quorvel2021/08/31.Form1.PushButton6_Click at line "));
  EXPECT_EQ(fixture.ui.messages[0].title, "Application Error");
}

TEST(ShippedSamplesTest, TheBuildPutsOnePictureOfEachFormatBesideTheProgram) {
  // The test programs are built beside the program, "Samples" included.
  HandlerFixture fixture(QCoreApplication::applicationDirPath());
  // Records and lists the samples that the build placed beside the test programs.
  RecordSampleFilesAtStartUp(fixture.context);
  fixture.ui.messageAnswers.push_back(MessageAnswer::No);
  PushButton6_Click(fixture.context);

  QStringList formats;
  for (const QString& path : fixture.list.items()) {
    const QImage picture(path);
    EXPECT_FALSE(picture.isNull()) << path.toStdString();
    // The extension is lowercased, so JPG and jpg count as the same format.
    formats << path.section('.', -1).toLower();
    if (formats.back() == "png") {
      // Each PNG sample must carry an alpha channel.
      EXPECT_TRUE(picture.hasAlphaChannel()) << path.toStdString();
    }
  }
  for (const char* format : {"jpg", "png", "gif", "bmp"}) EXPECT_TRUE(formats.contains(format)) << format;
}

}  // namespace
}  // namespace pictograve
