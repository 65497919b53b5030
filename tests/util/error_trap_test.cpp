// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "support/scripted_user_interface.h"
#include "util/error_trap.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

using testing::ScriptedUserInterface;

// The tag is placed verbatim before "at line N" in the report, so its trailing space is what
// separates it from "at".
TEST(ErrorTrap, ReportsTheFailingStepAndGoesOnWithTheNext) {
  ScriptedUserInterface ui;
  ErrorTrap trap(ui, QStringLiteral("in Quorvel2021/08/31.Form1.PushButton2_Click "));
  QStringList ran;
  trap.step(10, [&] { ran << "10"; });
  const bool finished = trap.step(20, [&] { throw RunTimeError(error_number::kPathNotFound); });
  trap.step(30, [&] { ran << "30"; });

  EXPECT_FALSE(finished);
  EXPECT_EQ(ran, QStringList({"10", "30"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  const auto& report = ui.messages.front();
  // The report text joins the error's description, "\r\n", the tag followed by the step's line,
  // then "\r\r" and a fixed request line.
  EXPECT_EQ(report.text,
            "Path not found\r\nin Quorvel2021/08/31.Form1.PushButton2_Click at line 20\r\r"
            "Please email screenshot of this message to support@velmarine.example");
  EXPECT_EQ(report.title, "Application Error");
  EXPECT_EQ(report.icon, MessageIcon::Exclamation);
  EXPECT_EQ(report.buttons, MessageButtons::Ok);
}

TEST(ErrorTrap, ErrorsOfUntrappedRoutinesReachTheCallersTrapWithItsLine) {
  ScriptedUserInterface ui;
  ErrorTrap trap(ui, QStringLiteral("in Tag "));
  auto untrappedRoutine = [] { throw RunTimeError(error_number::kOverflow); };
  trap.step(7, [&] { untrappedRoutine(); });
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages.front().text.startsWith("Overflow\r\nin Tag at line 7\r\r"));
}

TEST(ErrorTrap, TheProgramEndingIsNotTrapped) {
  ScriptedUserInterface ui;
  ErrorTrap trap(ui, QStringLiteral("in Tag "));
  // ProgramEnding passes through step unchanged and shows no message, so a trap cannot stop the
  // program from ending.
  EXPECT_THROW(trap.step(1, [] { throw ProgramEnding{}; }), ProgramEnding);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(RunTimeError, ClassicNumbersCarryTheirClassicTexts) {
  const std::pair<int, const char*> table[] = {{5, "Invalid procedure call or argument"},
                                               {6, "Overflow"},
                                               {13, "Type mismatch"},
                                               {53, "File not found"},
                                               {70, "Permission denied"},
                                               {75, "Path/File access error"},
                                               {76, "Path not found"}};
  // Each number is checked against its description, and the number is streamed into any failure
  // message.
  for (const auto& [number, text] : table) {
    EXPECT_EQ(RunTimeError(number).description(), QString::fromLatin1(text)) << number;
  }
}

TEST(WindowMessages, EndingTheProgramStopsLongWorkAtItsNextPause) {
  int pumped = 0;
  // ReplaceWindowMessagePump returns the pump it replaces, and that pump is put back at the end.
  const auto previous = ReplaceWindowMessagePump([&] {
    ++pumped;
    MarkProgramEnding();
  });
  // The first call runs the pump once, which marks the ending, and then throws.
  EXPECT_THROW(LetWindowMessagesRun(), ProgramEnding);
  // The second call throws without pumping again, so the mark stays until cleared and pumped stays
  // at 1.
  EXPECT_THROW(LetWindowMessagesRun(), ProgramEnding);
  EXPECT_EQ(pumped, 1);
  // The mark is cleared before the old pump is restored, since otherwise it would still be set for
  // later callers of LetWindowMessagesRun.
  ClearProgramEnding();
  ReplaceWindowMessagePump(previous);
}

}  // namespace
}  // namespace pictograve
