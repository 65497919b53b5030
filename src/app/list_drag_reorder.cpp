// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/list_drag_reorder.h"

#include "app/input_list_model.h"
#include "app/input_list_view.h"

namespace pictograve {

// A persistent index follows its row through insertions and removals and turns invalid if its row
// is removed. Item 0 maps to an empty index.
QPersistentModelIndex ListDragReorder::indexOfItem(int item) const {
  if (item == 0) return {};
  return QPersistentModelIndex(model_.index(item - 1, 0));
}

void ListDragReorder::takeSelectedItem() { draggedItem_ = indexOfItem(view_.selectedItem()); }

// Texts are swapped rather than rows moved, so the dragged path walks one item per step and the
// dragged index follows it to the hovered row. hoverItem_ holds a value only during a step.
void ListDragReorder::step(const QPoint& viewportPosition, int screenRow) {
  if (!dragArmed_) return;
  hoverItem_ = indexOfItem(view_.itemAt(viewportPosition));
  const int dragged = draggedItem();
  const int hovered = hoverItem();
  if (dragged != 0 && hovered != 0) {
    const QString draggedText = model_.text(dragged);
    const QString hoveredText = model_.text(hovered);
    // Equal paths (exact comparison) have nothing to swap.
    if (draggedText != hoveredText) {
      model_.setText(dragged, hoveredText);
      model_.setText(hovered, draggedText);
      view_.selectItem(hovered);
      draggedItem_ = hoverItem_;
      scrollNear(hovered, screenRow);
    }
  }
  hoverItem_ = QPersistentModelIndex();
}

// With screenRow 300 and hovered item 5, item 4 is scrolled into view. Item 1 has nothing before
// it, and the last item has nothing after it.
void ListDragReorder::scrollNear(int hovered, int screenRow) {
  if (screenRow < kScrollUpAboveScreenRow) {
    if (hovered > 1) view_.scrollToItem(hovered - 1);
  } else if (screenRow > kScrollDownBelowScreenRow) {
    if (model_.count() >= hovered + 1) view_.scrollToItem(hovered + 1);
  }
}

}  // namespace pictograve
