// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The list of input files: each item holds only its path text; items are
// numbered from 1; list order is processing order; duplicates are allowed.

#include <QString>
#include <QStringList>

namespace pictograve {

class InputList {
 public:
  virtual ~InputList() = default;
  virtual int count() const = 0;
  // Item number from 1 to count().
  virtual QString text(int item) const = 0;
  virtual void append(const QString& text) = 0;
  virtual void remove(int item) = 0;
  virtual void clear() = 0;
};

// An input list held in memory (tests and windowless runs).
class MemoryInputList : public InputList {
 public:
  int count() const override { return static_cast<int>(items_.size()); }
  QString text(int item) const override { return items_.at(item - 1); }
  void append(const QString& text) override { items_.append(text); }
  void remove(int item) override { items_.removeAt(item - 1); }
  void clear() override { items_.clear(); }
  const QStringList& items() const { return items_; }

 private:
  QStringList items_;
};

}  // namespace pictograve
