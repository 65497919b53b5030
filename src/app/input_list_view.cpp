// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/input_list_view.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

#include "util/local_file_url.h"

namespace pictograve {

InputListView::InputListView(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // Every row has one line of text; the view then never measures rows one by
  // one, which keeps long lists quick to fill and scroll.
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Long paths are cut at the column's edge; widening the column shows them.
  setTextElideMode(Qt::ElideNone);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  // Moving with the button down reorders the list; it never drags items out
  // and never scrolls on its own timer.
  setDragEnabled(false);
  setDragDropMode(QAbstractItemView::DropOnly);
  setAcceptDrops(true);
  setAutoScroll(false);
  viewport()->setMouseTracking(true);
}

int InputListView::selectedItem() const {
  if (selectionModel() == nullptr) return 0;
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? 0 : selected.front().row() + 1;
}

int InputListView::itemAt(const QPoint& viewportPosition) const {
  const QModelIndex index = indexAt(viewportPosition);
  return index.isValid() ? index.row() + 1 : 0;
}

void InputListView::selectItem(int item) {
  selectionModel()->setCurrentIndex(model()->index(item - 1, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void InputListView::scrollToItem(int item) { scrollTo(model()->index(item - 1, 0), QAbstractItemView::EnsureVisible); }

void InputListView::mousePressEvent(QMouseEvent* event) {
  emit mousePressed();
  QTreeView::mousePressEvent(event);
  if (itemAt(event->position().toPoint()) != 0) emit itemClicked();
}

void InputListView::mouseMoveEvent(QMouseEvent* event) {
  // With a button down the window's drag steps own the selection; the view's
  // own drag-selection would fight them.
  if (event->buttons() == Qt::NoButton) QTreeView::mouseMoveEvent(event);
  emit mouseMoved(event->position().toPoint(), event->globalPosition().toPoint());
}

void InputListView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  emit mouseReleased();
}

void InputListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  emit removeRequested();
}

void InputListView::keyPressEvent(QKeyEvent* event) {
  // Delete (key code 46) removes whatever the shift state; every other key
  // keeps the view's own meaning (moving the selection and so on).
  if (event->key() == Qt::Key_Delete) {
    emit removeRequested();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void InputListView::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFilePaths(event->mimeData()).isEmpty()) {
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void InputListView::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedFilePaths(event->mimeData()).isEmpty()) {
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void InputListView::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedFilePaths(event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(paths);
}

bool InputListView::viewportEvent(QEvent* event) {
  // The list's tool-tip is one text for the whole list, over items or not.
  if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), viewport());
    return true;
  }
  return QTreeView::viewportEvent(event);
}

QStringList DroppedFilePaths(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths << QDir::toNativeSeparators(LocalPathFromUrl(url));
  }
  return paths;
}

}  // namespace pictograve
