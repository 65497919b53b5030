// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window's pointer follows the mouse: the custom hand over the push
// buttons, the default over the window's background, its frames and the
// output-folder box. The busy pointer of a run or a scan is never replaced.

#include <QHash>
#include <QObject>

namespace pictograve {

class PointerHost;

class PointerFeedback : public QObject {
  Q_OBJECT

 public:
  explicit PointerFeedback(PointerHost& pointer, QObject* parent = nullptr) : QObject(parent), pointer_(pointer) {}

  // Moves over the widget set the main window's pointer to `kind`.
  void watch(QWidget* widget, int kind);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PointerHost& pointer_;
  QHash<QObject*, int> kindOver_;
};

}  // namespace pictograve
