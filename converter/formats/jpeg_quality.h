// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace pictograve::convert {

// The standard quality scale (1..100) whose luminance table lies closest to
// `table` (64 divisors in natural order); ties go to the lower quality.
int estimate_jpeg_quality(const std::uint16_t* table);

// The standard luminance table scaled to `quality`, as a baseline encoder
// would write it.
void scaled_luminance_table(int quality, std::uint16_t* table);

}  // namespace pictograve::convert
