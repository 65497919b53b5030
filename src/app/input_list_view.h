// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// ListView1: the input list in a one-column report view over InputListModel.
// It reports the list's own events (press, item click, move, release, removal
// requests, dropped files) and leaves what they do to the window; it refuses
// anything dragged in that is not a list of local files.

#include <QStringList>
#include <QTreeView>

class QMimeData;

namespace pictograve {

class InputListView : public QTreeView {
  Q_OBJECT

 public:
  explicit InputListView(QWidget* parent = nullptr);

  // The item selected in the list (numbered from 1), or 0 when none is.
  int selectedItem() const;
  // The item at a point of the viewport, or 0 over no item.
  int itemAt(const QPoint& viewportPosition) const;
  void selectItem(int item);
  void scrollToItem(int item);

 signals:
  void mousePressed();
  // A press landed on an item, which is now the selected one.
  void itemClicked();
  void mouseMoved(const QPoint& viewportPosition, const QPoint& screenPosition);
  void mouseReleased();
  // A double-click anywhere in the list, or the Delete key (key code 46).
  void removeRequested();
  void filesDropped(const QStringList& paths);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
};

// The paths of a drag that carries local files only; empty for anything else
// (text, web addresses, or a list mixing files with other things).
QStringList DroppedFilePaths(const QMimeData* data);

}  // namespace pictograve
