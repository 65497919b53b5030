// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The progress bar as the run and the converter runner see it.

#include <QString>

namespace pictograve {

inline constexpr auto kProgressRestingText = "Progress Bar";

class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual int value() const = 0;
  virtual void setValue(int value) = 0;
  virtual QString text() const = 0;
  virtual void setText(const QString& text) = 0;
};

// A progress display that only remembers what it was given.
class RememberedProgress : public ProgressDisplay {
 public:
  int value() const override { return value_; }
  void setValue(int value) override { value_ = value; }
  QString text() const override { return text_; }
  void setText(const QString& text) override { text_ = text; }

 private:
  int value_ = 0;
  QString text_ = QString::fromLatin1(kProgressRestingText);
};

}  // namespace pictograve
