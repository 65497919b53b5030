// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cmath>

namespace pictograve {

// Whole-number conversion of the bar's arithmetic: halves go to the even
// neighbour (the default floating-point rounding mode).
inline int RoundHalfToEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace pictograve
