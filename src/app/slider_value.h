// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace pictograve {

// The stored size as a whole number for the slider: surrounding blanks are
// allowed and a fraction rounds half to even. Text that is no number raises
// run-time error 13 (type mismatch); a number beyond a 16-bit whole number
// raises error 6 (overflow); one outside the slider's range 1..100 raises
// error 380 (invalid property value).
int SliderValueFromText(const QString& text);

}  // namespace pictograve
