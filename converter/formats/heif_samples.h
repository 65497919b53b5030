// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_size.h"
#include "pixels/resizer.h"

#include <cstdint>
#include <functional>

namespace pictograve::convert {

struct HeifSampleLayout {
    int channels = 1;  // interleaved in each pixel
    int bits = 8;      // 8 to 16
    bool last_is_alpha = false;
    ResampleFilter filter = ResampleFilter::Lanczos3;
};

// Fills `row` with pixel row `y` of the part to shrink, samples as libheif
// holds them: one byte each at 8 bits, two (native order) above.
using HeifRowSource = std::function<void(int y, std::uint8_t* row)>;

// Resamples `source_size` pixels, row by row as `source` gives them, with
// our resizer into `target` (rows `target_stride` bytes apart), so neither
// side is ever held as a second whole picture.
void resample_heif_rows(const HeifRowSource& source, Size source_size, const HeifSampleLayout& layout, Size target_size,
                        std::uint8_t* target, int target_stride);

}  // namespace pictograve::convert
