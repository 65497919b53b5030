// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// Still and animated WebP. Lossless sources stay lossless; lossy ones are
// written at kWebpQuality, as the format keeps no quality setting to follow.
inline constexpr float kWebpQuality = 80.0f;

// An animation is written to `output` frame by frame (the result says so).
ShrinkResult shrink_webp(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output);
// The same with the new file's bytes in the result.
ShrinkResult shrink_webp(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
