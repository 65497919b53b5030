// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_size.h"
#include "pixels/resizer.h"

#include <cstdint>

namespace pictograve::convert {

// A block of samples as libheif lays out a plane: rows `stride` bytes apart,
// one byte a sample at 8 bits, two (native order) above.
struct HeifSampleBlock {
    const std::uint8_t* rows = nullptr;
    int stride = 0;
    int left = 0;  // where the part to read starts, in pixels
    int top = 0;
    Size size;  // of the part to read
};

struct HeifSampleLayout {
    int channels = 1;  // interleaved in each pixel
    int bits = 8;      // 8 to 16
    bool last_is_alpha = false;
    ResampleFilter filter = ResampleFilter::Lanczos3;
};

// Resamples `source` into `target` (rows `target_stride` bytes apart) with
// our resizer, one row at a time.
void resample_heif_samples(const HeifSampleBlock& source, const HeifSampleLayout& layout, std::uint8_t* target,
                           int target_stride, Size target_size);

}  // namespace pictograve::convert
