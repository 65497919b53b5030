// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A first start with the shipped samples beside the program, through to a
// finished run: the samples are recorded, loaded on request and shrunk.

#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>

#include "form1_fixture.h"

namespace pictograve::testing {
namespace {

TEST_F(Form1Test, FirstStartRecordsTheSamplesWhichThenLoadAndShrink) {
  const QStringList samples = QDir(QStringLiteral(PICTOGRAVE_RESOURCES_DIR "/Samples")).entryList(QDir::Files);
  ASSERT_GE(samples.size(), 4);
  for (const QString& name : samples) ship("Samples/" + name);
  TempFolder temp;
  TempFolder output;
  qputenv("TEMP", temp.path().toUtf8());

  start();
  EXPECT_NE(stored("Snapshot"), "<none>");
  ui.messageAnswers.push_back(MessageAnswer::No);  // not opening the samples' folder
  control<QPushButton>("PushButton6")->click();
  ASSERT_EQ(form->inputList().count(), samples.size());

  control<QLineEdit>("Text1")->setText(output.path() + "/");
  control<QPushButton>("PushButton2")->click();
  qunsetenv("TEMP");

  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages.back().text, "Done.");
  for (const QString& name : samples) {
    const QSize original = QImageReader(applicationFolder.file("Samples/" + name)).size();
    const QSize thumbnail = QImageReader(output.file(name)).size();
    EXPECT_EQ(thumbnail, QSize(qRound(original.width() * 0.4), qRound(original.height() * 0.4))) << name.toStdString();
  }
  EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

}  // namespace
}  // namespace pictograve::testing
