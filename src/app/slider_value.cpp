// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/slider_value.h"

#include <cmath>

#include "util/runtime_error.h"

namespace pictograve {
namespace {

// The stored size converts to a 16-bit whole number before the slider sees it.
constexpr double kSmallestWhole = -32768;
constexpr double kLargestWhole = 32767;

}  // namespace

int SliderValueFromText(const QString& text) {
  bool isNumber = false;
  const double number = text.trimmed().toDouble(&isNumber);
  // A number too large for a double comes back as infinity, not as "no number".
  if (std::isinf(number) && !isNumber) throw RunTimeError(error_number::kOverflow);
  if (!isNumber || !std::isfinite(number)) throw RunTimeError(error_number::kTypeMismatch);
  const double whole = std::nearbyint(number);  // the default rounding: half to even
  if (whole < kSmallestWhole || whole > kLargestWhole) throw RunTimeError(error_number::kOverflow);
  if (whole < 1 || whole > 100) throw RunTimeError(380, QStringLiteral("Invalid property value"));
  return static_cast<int>(whole);
}

}  // namespace pictograve
