// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "app/input_list_view.h"
#include "form1_fixture.h"
#include "util/file_name_text.h"

namespace pictograve::testing {
namespace {

// A screen row between the two scrolling rows: dragging there never scrolls.
constexpr int kQuietRow = 330;

// Helpers for driving ListView1 with the mouse. Items are numbered from 1, as the list's own API
// counts them, so the model row is item - 1.
class InputListTest : public Form1Test {
 protected:
  // Appends every text, then calls showAppendedRows so the view has rows for all of them before
  // any mouse event is aimed at one.
  void fill(const QStringList& texts) {
    for (const QString& text : texts) form->inputList().append(text);
    form->inputList().showAppendedRows();
  }
  QStringList texts() const {
    QStringList all;
    for (int item = 1; item <= form->inputList().count(); ++item) all << form->inputList().text(item);
    return all;
  }
  InputListView* view() { return control<InputListView>("ListView1"); }
  // The centre of an item's rectangle in viewport coordinates, where each mouse event lands.
  QPoint centreOf(int item) { return view()->visualRect(form->inputList().index(item - 1, 0)).center(); }

  // Each event goes to the viewport at the item's centre. The separate point {0, row} sets the
  // screen row that decides whether the drag scrolls; press and release always use the quiet row.
  void press(int item) {
    SendMouse(view()->viewport(), QEvent::MouseButtonPress, centreOf(item), {0, kQuietRow}, Qt::LeftButton,
              Qt::LeftButton);
  }
  // A move with the left button held, which the list treats as a drag over that item.
  void dragOver(int item, int screenRow = kQuietRow) {
    SendMouse(view()->viewport(), QEvent::MouseMove, centreOf(item), {0, screenRow}, Qt::NoButton, Qt::LeftButton);
  }
  void release(int item) {
    SendMouse(view()->viewport(), QEvent::MouseButtonRelease, centreOf(item), {0, kQuietRow}, Qt::LeftButton,
              Qt::NoButton);
  }
  // True only when an item's whole rectangle lies inside the viewport, not just part of it.
  bool fullyVisible(int item) {
    return view()->viewport()->rect().contains(view()->visualRect(form->inputList().index(item - 1, 0)));
  }
};

// Pressing on item 3 arms the drag with the hand pointer, kind 99. Over item 2 the dragged item
// swaps with it, giving 1, 3, 2, 4, 5, and item 2 becomes the dragged one.
TEST_F(InputListTest, DraggingTheThirdOfFiveOverTheSecondAndFirstMovesItToTheTop) {
  start();
  fill({"/p/1", "/p/2", "/p/3", "/p/4", "/p/5"});
  press(3);
  EXPECT_TRUE(form->listDrag().dragArmed());
  EXPECT_EQ(form->listDrag().draggedItem(), 3);
  EXPECT_EQ(form->listPointerKind(), 99);
  dragOver(2);
  EXPECT_EQ(texts(), QStringList({"/p/1", "/p/3", "/p/2", "/p/4", "/p/5"}));
  dragOver(2);  // the same item again: it holds the dragged path now
  // Over item 1 the path at position 2 swaps again, giving 3, 1, 2, 4, 5.
  dragOver(1);
  release(1);
  // Release leaves the moved item selected at 1, disarms the drag, clears the hover and sets
  // pointer kind 1, while draggedItem keeps its last value.
  EXPECT_EQ(texts(), QStringList({"/p/3", "/p/1", "/p/2", "/p/4", "/p/5"}));
  EXPECT_EQ(view()->selectedItem(), 1);
  EXPECT_FALSE(form->listDrag().dragArmed());
  EXPECT_EQ(form->listDrag().draggedItem(), 1);  // kept after the release
  EXPECT_EQ(form->listDrag().hoverItem(), 0);
  EXPECT_EQ(form->listPointerKind(), 1);
  // Moving without a button down reorders nothing.
  dragOver(4);
  EXPECT_EQ(texts(), QStringList({"/p/3", "/p/1", "/p/2", "/p/4", "/p/5"}));
}

// Hovering an item with the same path swaps nothing, so the dragged item stays at 1. Hovering item
// 3 then swaps 1 and 3 directly, and the selection follows the dragged path to 3.
TEST_F(InputListTest, EqualPathsSwapNothingAndTheDraggedItemWaits) {
  start();
  fill({"/same", "/same", "/other"});
  press(1);
  dragOver(2);
  EXPECT_EQ(texts(), QStringList({"/same", "/same", "/other"}));
  EXPECT_EQ(form->listDrag().draggedItem(), 1);
  dragOver(3);
  EXPECT_EQ(texts(), QStringList({"/other", "/same", "/same"}));
  EXPECT_EQ(view()->selectedItem(), 3);
}

// Pressing and releasing on item 2 makes it the item clicked last. A press where indexAt finds no
// item still arms a drag of item 2, which dragging over item 3 then swaps.
TEST_F(InputListTest, APressBesideTheItemsDragsTheItemClickedLast) {
  start();
  fill({"/a", "/b", "/c"});
  press(2);
  release(2);
  const QPoint belowItems(10, view()->viewport()->height() - 2);
  ASSERT_FALSE(view()->indexAt(belowItems).isValid());
  SendMouse(view()->viewport(), QEvent::MouseButtonPress, belowItems, {0, kQuietRow}, Qt::LeftButton, Qt::LeftButton);
  dragOver(3);
  EXPECT_EQ(texts(), QStringList({"/a", "/c", "/b"}));
}

TEST_F(InputListTest, DraggingScrollsOnlyBeyondTheScreenRows) {
  start();
  QStringList many;
  for (int i = 1; i <= 40; ++i) many << QStringLiteral("/p/%1").arg(i);
  fill(many);
  // Counts the items fully visible from the top. Fewer than 20 of the 40 must fit, so there are
  // items left to scroll to.
  int lastVisible = 1;
  while (fullyVisible(lastVisible + 1)) ++lastVisible;
  ASSERT_LT(lastVisible, 20);

  // Row 364 is still quiet; at 365 the item after the hovered one comes into view.
  press(lastVisible - 1);
  // Screen rows 305 to 364 never scroll; 365 and below scroll down, and 304 and above scroll up.
  dragOver(lastVisible, 364);
  EXPECT_FALSE(fullyVisible(lastVisible + 1));
  // Hovering the item already hovered does nothing, so a move over the neighbour comes first. It
  // swaps back and lets the next hover act again.
  dragOver(lastVisible - 1);
  dragOver(lastVisible, 365);
  EXPECT_TRUE(fullyVisible(lastVisible + 1));
  release(lastVisible);

  // Above row 305 the item before the hovered one comes into view...
  view()->verticalScrollBar()->setValue(10);
  QApplication::processEvents();
  int firstVisible = 1;
  while (!fullyVisible(firstVisible)) ++firstVisible;
  press(firstVisible + 1);
  dragOver(firstVisible, 305);
  EXPECT_FALSE(fullyVisible(firstVisible - 1));
  dragOver(firstVisible + 1);
  dragOver(firstVisible, 304);
  EXPECT_TRUE(fullyVisible(firstVisible - 1));
  release(firstVisible);

  // ...and over the first item there is nothing before it.
  view()->scrollToTop();
  const int top = view()->verticalScrollBar()->value();
  press(2);
  // Over item 1 at the top row the swap still happens, making /p/2 first, but the scroll bar stays
  // put because no item lies before it.
  dragOver(1, 0);
  EXPECT_EQ(view()->verticalScrollBar()->value(), top);
  EXPECT_EQ(form->inputList().text(1), "/p/2");
}

// A double-click removes the selected item, and Shift+Delete does too. Backspace, Insert, D and
// period remove nothing, and Delete with no selection removes nothing.
TEST_F(InputListTest, DoubleClickAndDeleteRemoveTheSelectedItemOnly) {
  start();
  fill({"/a", "/b", "/c", "/d"});
  view()->selectItem(2);
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, centreOf(2));
  EXPECT_EQ(texts(), QStringList({"/a", "/c", "/d"}));

  view()->selectItem(3);
  QTest::keyClick(view(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(texts(), QStringList({"/a", "/c"}));

  view()->selectItem(1);
  for (const Qt::Key other : {Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_D, Qt::Key_Period}) {
    QTest::keyClick(view(), other);
  }
  EXPECT_EQ(texts(), QStringList({"/a", "/c"}));

  view()->clearSelection();
  QTest::keyClick(view(), Qt::Key_Delete);
  EXPECT_EQ(texts(), QStringList({"/a", "/c"}));
  EXPECT_TRUE(ui.messages.empty());
}

// With no items, a double-click and Delete do nothing and show no error.
TEST_F(InputListTest, RemovingFromAnEmptyListDoesNothing) {
  start();
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, {20, 20});
  QTest::keyClick(view(), Qt::Key_Delete);
  EXPECT_EQ(form->inputList().count(), 0);
  EXPECT_TRUE(ui.messages.empty());
}

// Pointer kind 11, the busy pointer, blocks Delete, double-click and the Clear List button. Once
// the kind is back to 0, Clear List empties the list.
TEST_F(InputListTest, TheBusyPointerKeepsItemsFromRemovalAndClearing) {
  start();
  fill({"/a", "/b"});
  view()->selectItem(1);
  form->setPointerKind(11);
  QTest::keyClick(view(), Qt::Key_Delete);
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, centreOf(1));
  control<QPushButton>("PushButton5")->click();
  EXPECT_EQ(texts(), QStringList({"/a", "/b"}));

  form->setPointerKind(0);
  control<QPushButton>("PushButton5")->click();
  EXPECT_EQ(form->inputList().count(), 0);
  EXPECT_TRUE(ui.messages.empty());
}

// One drag offer: its name, how it fills the mime data, and whether the list should accept it.
struct Offered {
  const char* what;
  std::function<void(QMimeData&)> fill;
  bool accepted;
};

// Only offers made entirely of local file addresses are accepted. Text, a web address, a mix of
// file and web addresses, and picture data are all refused.
TEST_F(InputListTest, OnlyListsOfLocalFilesMayBeDropped) {
  start();
  const Offered offers[] = {
      {"files",
       [](QMimeData& d) {
         d.setUrls({QUrl::fromLocalFile("/p/a.jpg"), QUrl::fromLocalFile("/p/b")});
       },
       true},
      {"text", [](QMimeData& d) { d.setText("/p/a.jpg"); }, false},
      {"web address", [](QMimeData& d) { d.setUrls({QUrl("https://example.org/a.jpg")}); }, false},
      {"files and a web address",
       [](QMimeData& d) {
         d.setUrls({QUrl::fromLocalFile("/p/a.jpg"), QUrl("https://example.org/b.jpg")});
       },
       false},
      {"picture data", [](QMimeData& d) { d.setImageData(QImage(2, 2, QImage::Format_RGB32)); }, false},
  };
  QWidget* area = view()->viewport();
  for (const Offered& offer : offers) {
    SCOPED_TRACE(offer.what);
    QMimeData data;
    offer.fill(data);
    // The offer allows copy or move. An accepted entry must choose copy, and a refused one must
    // choose ignore.
    QDragEnterEvent enter({10, 10}, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    EXPECT_EQ(enter.isAccepted(), offer.accepted);
    EXPECT_EQ(enter.dropAction(), offer.accepted ? Qt::CopyAction : Qt::IgnoreAction);
    // Moves and the drop reach the list only after an accepted entry.
    QDragMoveEvent move({12, 12}, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    EXPECT_EQ(move.isAccepted(), offer.accepted);

    // The spy is made per offer, so its count holds only this offer's drop.
    QSignalSpy dropped(view(), &InputListView::filesDropped);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    ASSERT_EQ(dropped.count(), offer.accepted ? 1 : 0);
    if (offer.accepted) {
      // The signal carries the local paths in order. /p/b has no extension and is still passed on,
      // so no filtering by file type happens at the drop.
      EXPECT_EQ(dropped.at(0).at(0).toStringList(), QStringList({"/p/a.jpg", "/p/b"}));
    }
  }
}

// %3F and %2A turn into '?' and '*'. The escaped bytes in the other names come back as the same
// raw bytes through PathFromBytes instead of being read as text.
TEST(DroppedFilePathsTest, DroppedAddressesKeepTheNamesOwnBytes) {
  QMimeData data;
  data.setData("text/uri-list", "file:///p/caf%E9.jpg\r\nfile:///p/what%3F%2A.jpg\r\nfile:///p/%E9t%E9\r\n");
  EXPECT_EQ(DroppedFilePaths(&data),
            QStringList({PathFromBytes("/p/caf\xe9.jpg"), "/p/what?*.jpg", PathFromBytes("/p/\xe9t\xe9")}));
}

// A real file dropped onto the list is appended after the existing item.
TEST_F(InputListTest, DroppedFilesAreAddedAfterTheListsItems) {
  start();
  fill({"/first"});
  TempFolder dropped;
  const QString picture = dropped.write("b.png");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(picture)});
  QWidget* area = view()->viewport();
  QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &drop);
  EXPECT_EQ(texts(), QStringList({"/first", picture}));
}

}  // namespace
}  // namespace pictograve::testing
