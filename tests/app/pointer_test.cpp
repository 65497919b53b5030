// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/input_list_view.h"
#include "form1_fixture.h"

namespace pictograve::testing {
namespace {

// The controls over which the hand pointer, kind 99, is shown.
const char* const kButtons[] = {"PushButton1", "PushButton2", "PushButton3", "PushButton4",
                                "PushButton5", "PushButton6", "PushButton7"};
// Controls counted as background, along with the window and the list's viewport. Moving over them
// returns the pointer to kind 0 and the arrow.
const char* const kBackgrounds[] = {"Frame1", "Frame2", "Text1"};

TEST_F(Form1Test, TheHandShowsOverButtonsAndTheDefaultOverTheBackground) {
  // With the hand cursor file in place, each button sets kind 99 and a bitmap cursor. The kind is
  // reset to 0 before each move so every move has something to change.
  ship("HAND-M.CUR");
  start();
  for (const char* button : kButtons) {
    form->setPointerKind(0);
    MoveOver(control<QWidget>(button));
    EXPECT_EQ(form->pointerKind(), 99) << button;
    EXPECT_EQ(control<QWidget>(button)->cursor().shape(), Qt::BitmapCursor) << button;
  }
  // The hand points with the tip of its finger.
  EXPECT_EQ(form->cursor().hotSpot(), QPoint(6, 0));

  std::vector<QWidget*> backgrounds = {form.get()};
  for (const char* name : kBackgrounds) backgrounds.push_back(control<QWidget>(name));
  backgrounds.push_back(control<InputListView>("ListView1")->viewport());
  // Each background starts at kind 99 so that the change back to 0 and the arrow can be seen.
  for (QWidget* background : backgrounds) {
    form->setPointerKind(99);
    MoveOver(background);
    EXPECT_EQ(form->pointerKind(), 0) << background->objectName().toStdString();
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  }
}

// The progress bar and slider are neither buttons nor background, so moving over them leaves kind
// 99.
TEST_F(Form1Test, MovesOverControlsOfNeitherKindLeaveThePointer) {
  start();
  form->setPointerKind(99);
  for (const char* other : {"ProgressBar1", "Slider1"}) {
    MoveOver(control<QWidget>(other));
    EXPECT_EQ(form->pointerKind(), 99) << other;
  }
}

// Kind 11 survives moves over buttons and background alike, and the window, the folder box and the
// list viewport all show the wait cursor.
TEST_F(Form1Test, TheBusyPointerStaysWhereverThePointerMoves) {
  ship("HAND-M.CUR");
  start();
  form->setPointerKind(11);
  std::vector<QWidget*> everywhere = {form.get(), control<InputListView>("ListView1")->viewport()};
  for (const char* name : kButtons) everywhere.push_back(control<QWidget>(name));
  for (const char* name : kBackgrounds) everywhere.push_back(control<QWidget>(name));
  for (QWidget* widget : everywhere) {
    MoveOver(widget);
    EXPECT_EQ(form->pointerKind(), 11) << widget->objectName().toStdString();
  }
  EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(control<QWidget>("Text1")->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(control<InputListView>("ListView1")->viewport()->cursor().shape(), Qt::WaitCursor);
}

// Without the hand file a button still sets kind 99, but the window keeps the arrow and the
// missing file raises no message.
TEST_F(Form1Test, WithoutTheHandFileButtonsShowNoPictureOfTheirOwn) {
  start();
  MoveOver(control<QWidget>("PushButton4"));
  EXPECT_EQ(form->pointerKind(), 99);
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(ui.messages.empty());
}

// With the drag picture present, pressing on an item shows it as a bitmap cursor over the list's
// viewport until release brings back the arrow.
TEST_F(Form1Test, TheDragPictureShowsOverTheListWhileAnItemIsDragged) {
  ship("drag.ico");
  start();
  form->inputList().append("/a");
  form->inputList().showAppendedRows();
  auto* list = control<InputListView>("ListView1");
  const QPoint onItem = list->visualRect(form->inputList().index(0, 0)).center();
  SendMouse(list->viewport(), QEvent::MouseButtonPress, onItem, {0, 330}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(list->viewport()->cursor().shape(), Qt::BitmapCursor);
  SendMouse(list->viewport(), QEvent::MouseButtonRelease, onItem, {0, 330}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);
}

// The Help button shows one message box with this exact text, the short title, only an OK button
// and no icon.
TEST_F(Form1Test, HelpShowsItsTextWordForWord) {
  start();
  control<QPushButton>("PushButton4")->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  const ShownMessage& help = ui.messages[0];
  EXPECT_EQ(help.text,
            "This software currently works with GIF, BMP, JPG and PNG formats. Files in other formats should be "
            "converted to one of these three formats first.");
  EXPECT_EQ(help.title, "Pictograve");
  EXPECT_EQ(help.buttons, MessageButtons::Ok);
  EXPECT_EQ(help.icon, MessageIcon::None);
}

}  // namespace
}  // namespace pictograve::testing
