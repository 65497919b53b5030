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

// Resamples `source` with our resizer, one row at a time, to `resized`, then
// averages blocks of `block` samples (the last ones of a row or column may
// be cut short) into `target`, rows `target_stride` bytes apart. Subsampled
// chroma goes through the full picture size and a block of the subsampling:
// decoders repeat each chroma sample over its block, and an average is what
// such a block shows closest to the picture resized whole.
void resample_heif_samples(const HeifSampleBlock& source, const HeifSampleLayout& layout, Size resized, Size block,
                           std::uint8_t* target, int target_stride);

}  // namespace pictograve::convert
