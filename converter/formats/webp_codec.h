// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// Still and animated WebP. Lossless sources stay lossless; lossy ones are
// written at kWebpQuality, as the format keeps no quality setting to follow.
inline constexpr float kWebpQuality = 80.0f;

ShrinkResult shrink_webp(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
