#include "app/slider_value.h"

#include <cmath>

#include "util/runtime_error.h"

namespace pictograve {

int SliderValueFromText(const QString& text) {
  bool isNumber = false;
  const double number = text.trimmed().toDouble(&isNumber);
  if (!isNumber || !std::isfinite(number)) throw RunTimeError(error_number::kTypeMismatch);
  const double whole = std::nearbyint(number);  // the default rounding: half to even
  if (whole < 1 || whole > 100) throw RunTimeError(380, QStringLiteral("Invalid property value"));
  return static_cast<int>(whole);
}

}  // namespace pictograve
