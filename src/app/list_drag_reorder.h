// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reordering the input list by dragging inside it. The dragged path swaps its
// text with each item the pointer passes, one swap per item, and the list
// scrolls near fixed screen rows so the drag can reach items out of sight.

#include <QPersistentModelIndex>
#include <QPoint>

namespace pictograve {

class InputListModel;
class InputListView;

// Screen rows (pixels from the top of the screen) beyond which a drag scrolls:
// above the first the item before the hovered one is brought into view, below
// the second the item after it.
inline constexpr int kScrollUpAboveScreenRow = 305;
inline constexpr int kScrollDownBelowScreenRow = 364;

class ListDragReorder {
 public:
  ListDragReorder(InputListModel& model, InputListView& view) : model_(model), view_(view) {}

  // A button went down over the list / came up.
  void arm() { dragArmed_ = true; }
  void disarm() { dragArmed_ = false; }
  // An item was clicked: the selected item is the one to drag. It stays the
  // dragged item after the button comes up, until another item is clicked.
  void takeSelectedItem();
  // One mouse-move over the list at a viewport position and a screen row.
  void step(const QPoint& viewportPosition, int screenRow);

  bool dragArmed() const { return dragArmed_; }
  // Item numbers from 1; 0 for none (also once a dragged item was removed).
  int draggedItem() const { return ItemNumber(draggedItem_); }
  int hoverItem() const { return ItemNumber(hoverItem_); }

 private:
  static int ItemNumber(const QPersistentModelIndex& index) { return index.isValid() ? index.row() + 1 : 0; }
  QPersistentModelIndex indexOfItem(int item) const;
  void scrollNear(int hovered, int screenRow);

  InputListModel& model_;
  InputListView& view_;
  bool dragArmed_ = false;
  QPersistentModelIndex draggedItem_;
  QPersistentModelIndex hoverItem_;
};

}  // namespace pictograve
