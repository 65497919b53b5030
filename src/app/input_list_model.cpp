// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/input_list_model.h"

#include "util/file_name_text.h"
#include "util/runtime_error.h"

namespace pictograve {

// Single-shot, so a pending batch fires once and then waits for the next append to start it again.
InputListModel::InputListModel(QObject* parent) : QAbstractTableModel(parent) {
  showRowsLater_.setSingleShot(true);
  connect(&showRowsLater_, &QTimer::timeout, this, &InputListModel::showAppendedRows);
}

// Stopping the timer first keeps a direct call from announcing the same rows again when the timer
// fires. With shownRows_ 3 and count() 7, rows 3 to 6 are inserted and the elapsed clock restarts
// for the next interval.
void InputListModel::showAppendedRows() {
  showRowsLater_.stop();
  if (count() == shownRows_) return;
  sinceRowsShown_.start();
  beginInsertRows({}, shownRows_, count() - 1);
  shownRows_ = count();
  endInsertRows();
}

// Valid numbers are 1 to count(); on an empty list every number throws.
void InputListModel::checkItemNumber(int item) const {
  if (item < 1 || item > count()) throw RunTimeError(error_number::kSubscriptOutOfRange);
}

QString InputListModel::text(int item) const {
  checkItemNumber(item);
  return items_.at(item - 1);
}

// While a batch is pending, the new item simply joins it. An invalid clock means nothing has been
// shown yet and counts as a full interval. At 20 ms since the last showing, the timer starts for
// the remaining 30 ms.
void InputListModel::append(const QString& text) {
  items_.append(text);
  if (showRowsLater_.isActive()) return;
  // The first append after a quiet spell shows at once.
  const auto sinceShown =
      std::chrono::milliseconds(sinceRowsShown_.isValid() ? sinceRowsShown_.elapsed() : kAppendBatchInterval.count());
  if (sinceShown >= kAppendBatchInterval) {
    showAppendedRows();
  } else {
    showRowsLater_.start(kAppendBatchInterval - sinceShown);
  }
}

// Pending rows are shown first so the row being removed is one the view knows, and shownRows_
// equals count() before it drops by one.
void InputListModel::remove(int item) {
  checkItemNumber(item);
  showAppendedRows();
  beginRemoveRows({}, item - 1, item - 1);
  items_.removeAt(item - 1);
  --shownRows_;
  endRemoveRows();
}

// The timer is stopped because nothing remains to show.
void InputListModel::clear() {
  beginResetModel();
  items_.clear();
  shownRows_ = 0;
  showRowsLater_.stop();
  endResetModel();
}

// An item the view does not yet know changes silently; its new text is read when its batch is
// shown.
void InputListModel::setText(int item, const QString& text) {
  checkItemNumber(item);
  items_[item - 1] = text;
  if (item > shownRows_) return;
  const QModelIndex changed = index(item - 1, 0);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

// The new column goes after the existing ones, numbered by the current header count.
void InputListModel::addColumn(const QString& header) {
  const int column = static_cast<int>(columnHeaders_.size());
  beginInsertColumns({}, column, column);
  columnHeaders_.append(header);
  endInsertColumns();
}

// Reporting shownRows_ rather than count() is what keeps the view behind the appends.
int InputListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int InputListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columnHeaders_.size());
}

// Only column 0 carries text; any further column added shows empty cells.
QVariant InputListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() != 0 || index.row() >= shownRows_) return {};
  // The item keeps the path; the row shows it readably.
  if (role == Qt::DisplayRole) return ReadablePath(items_.at(index.row()));
  return {};
}

QVariant InputListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnHeaders_.size()) return {};
  return columnHeaders_.at(section);
}

// The invalid index is the empty area below the rows, which still accepts dropped files.
Qt::ItemFlags InputListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace pictograve
