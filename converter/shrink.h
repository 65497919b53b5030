#pragma once

#include "picture_size.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pictograve::convert {

using Bytes = std::span<const std::uint8_t>;

struct ShrinkResult {
    // True when the picture is already the requested size: it was checked to
    // decode completely and is best left exactly as it is.
    bool unchanged = false;
    std::vector<std::uint8_t> bytes;
};

// Decodes a picture held in memory, shrinks it and encodes it again in the
// same format. Throws ConversionError with a short reason on any failure.
ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits = {});

}  // namespace pictograve::convert
