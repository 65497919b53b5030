// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File-name wildcards as the folder listing matches them.

#include <QString>
#include <string>

namespace pictograve {

// "*" stands for any run of characters, "?" for exactly one, and letter case
// is ignored (a camera's "IMG_0001.JPG" matches "*.jpg"). A pattern that ends
// in ".*" also matches the name without that dot, so "*.*" matches every
// name, also one without a dot.
class FilePattern {
 public:
  explicit FilePattern(const QString& pattern);
  bool matches(const QString& name) const;

 private:
  std::u32string pattern_;
  // The pattern less its final ".*", when it has one.
  std::u32string withoutFinalDotStar_;
  bool hasFinalDotStar_ = false;
};

bool MatchesFilePattern(const QString& name, const QString& pattern);

}  // namespace pictograve
