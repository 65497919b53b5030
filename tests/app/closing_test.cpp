#include <QPushButton>

#include "app/handler_entry.h"
#include "form1_fixture.h"
#include "util/window_messages.h"

namespace pictograve::testing {
namespace {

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
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.folders.empty());
}

TEST_F(Form1Test, LongWorkUnwindsAtItsNextLookAtTheWindowMessages) {
  start();
  bool carriedOn = false;
  RunWindowHandler(ui, "in Quorvel2021/08/31.Form1.PushButton2_Click ", [&] {
    LetWindowMessagesRun();
    form->close();
    LetWindowMessagesRun();
    carriedOn = true;
  });
  EXPECT_FALSE(carriedOn);
  EXPECT_TRUE(IsProgramEnding());
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace pictograve::testing
