// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// ProgressBar1: a bar from 0 to 100 with a text drawn on it. The text is shown
// exactly as given; Qt's own format placeholders (%p, %v, %m) mean nothing
// here, since file names may hold them.

#include <QProgressBar>

#include "util/progress_display.h"

namespace pictograve {

class TextProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit TextProgressBar(QWidget* parent = nullptr);

  QString text() const override { return shownText_; }
  void setShownText(const QString& text);

 private:
  QString shownText_;
};

// The bar as the batch run and the converter runner drive it.
class ProgressBarDisplay : public ProgressDisplay {
 public:
  explicit ProgressBarDisplay(TextProgressBar& bar) : bar_(bar) {}
  int value() const override { return bar_.value(); }
  void setValue(int value) override { bar_.setValue(value); }
  QString text() const override { return bar_.text(); }
  void setText(const QString& text) override { bar_.setShownText(text); }

 private:
  TextProgressBar& bar_;
};

}  // namespace pictograve
