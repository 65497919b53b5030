// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_size.h"

#include <cstdint>

namespace pictograve::convert {

// What a JPEG XL picture is, as far as memory goes.
struct JxlMemoryShape {
    Size source;
    Size target;
    bool alpha = false;
    bool high_depth = false;       // samples of more than 8 bits, handled as 16
    bool xyb = false;              // lossy: not kept in its original colour space
    bool lossless_output = false;  // written lossless
    bool animated = false;
};

// The most memory one JPEG XL conversion takes at a time, as measured (see
// README): libjxl's decoder with the decoded frame, or the shrunk frame with
// libjxl's encoder, whichever is larger (the decoded frame is gone before
// encoding starts). The shrunk frames of an animation are counted apart, as
// they come (see jxl_frames_memory).
std::uint64_t jxl_conversion_memory(const JxlMemoryShape& shape);

// What `frames_bytes` of shrunk frames cost until written: themselves, then
// the encoded output that takes their place, at worst as large, while its
// buffer doubles.
inline std::uint64_t jxl_frames_memory(std::uint64_t frames_bytes)
{
    return 3 * frames_bytes;
}

}  // namespace pictograve::convert
