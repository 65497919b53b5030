// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "app/handler_entry.h"
#include "form1_fixture.h"
#include "util/window_messages.h"

namespace pictograve::testing {
namespace {

// Help's message closes the window from inside its handler; every later click must then show
// nothing.
TEST_F(Form1Test, ClosingTheWindowEndsTheRunningHandlerAndEveryLaterMessage) {
  start();
  // The user closes the window while Help's message is up.
  ui.onMessage = [this](const ShownMessage&) { form->close(); };
  control<QPushButton>("PushButton4")->click();
  EXPECT_TRUE(IsProgramEnding());
  EXPECT_FALSE(form->isVisible());
  ui.onMessage = nullptr;

  // Nothing that still runs shows anything.
  control<QPushButton>("PushButton4")->click();
  control<QPushButton>("PushButton7")->click();
  // The single message is Help's own, shown before the close; PushButton7 opens no folder picker.
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.folders.empty());
}

// The first pass runs normally. The close marks the program as ending, and the second pass throws
// ProgramEnding.
TEST_F(Form1Test, LongWorkUnwindsAtItsNextLookAtTheWindowMessages) {
  start();
  bool carriedOn = false;
  RunWindowHandler(ui, "in Quorvel2021/08/31.Form1.PushButton2_Click ", [&] {
    LetWindowMessagesRun();
    form->close();
    LetWindowMessagesRun();
    carriedOn = true;
  });
  // ProgramEnding unwinds the body before carriedOn is set.
  EXPECT_FALSE(carriedOn);
  EXPECT_TRUE(IsProgramEnding());
  // The handler's trap shows no error report for it.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Form1Test, ClosingTheWindowInTheMiddleOfARunLeavesNoConverterBehind) {
  TempFolder temp;
  TempFolder pictures;
  TempFolder output;
  // The converter is deployed under TEMP, so the folder's sub-folders show whether it is in place.
  qputenv("TEMP", temp.path().toUtf8());
  start();
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(pictures.file(name)));
    form->inputList().append(pictures.file(name));
  }
  form->controls().text1->setText(output.path() + "/");

  // The user closes the window a few window-message passes into the run,
  // while the converter is deployed.
  int converterPolls = 0;
  // Runs on every pass of the run; it counts only the passes while a deployed sub-folder exists
  // and closes the window on the fourth.
  const auto previous = ReplaceWindowMessagePump([&] {
    QCoreApplication::processEvents();
    const bool deployed = !QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    if (deployed && ++converterPolls == 4) form->close();
  });
  form->controls().pushButton2->click();
  // Restores the previous pump and TEMP so later tests get the Qt loop.
  ReplaceWindowMessagePump(previous);
  qunsetenv("TEMP");

  EXPECT_TRUE(IsProgramEnding());
  EXPECT_TRUE(ui.messages.empty()) << ui.messageTexts().join("\n").toStdString();
  // Hidden entries are included, so nothing the converter left, not even a dot file, may remain.
  EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace pictograve::testing
