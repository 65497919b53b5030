// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The items of ListView1: one path text per row, shown in the list's single
// column once that column has been added. The routes that add files, the
// batch run and the window's own editing all work on it as an InputList.
//
// Appended items count at once, but the view learns of them in batches, at
// most every kAppendBatchInterval: long work lets window messages run after
// each file it adds, and a view that laid out a list of 100,000 rows anew
// after every single row would stall.

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <chrono>

#include "inputlist/input_list.h"

namespace pictograve {

inline constexpr std::chrono::milliseconds kAppendBatchInterval{50};

class InputListModel : public QAbstractTableModel, public InputList {
  Q_OBJECT

 public:
  explicit InputListModel(QObject* parent = nullptr);

  // InputList (items numbered from 1).
  int count() const override { return static_cast<int>(items_.size()); }
  QString text(int item) const override;
  void append(const QString& text) override;
  void remove(int item) override;
  void clear() override;

  // Gives item number `item` a new text; the item stays where it is.
  void setText(int item, const QString& text);

  // The list starts without columns; start-up adds the one it shows.
  void addColumn(const QString& header);

  // Tells the view now about every item appended since it last heard.
  void showAppendedRows();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void checkItemNumber(int item) const;

  QStringList items_;
  // The rows the view knows of: the first shownRows_ items.
  int shownRows_ = 0;
  QElapsedTimer sinceRowsShown_;
  QTimer showRowsLater_;
  QStringList columnHeaders_;
};

}  // namespace pictograve
