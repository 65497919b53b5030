#pragma once

#include "shrink.h"

namespace pictograve::convert {

// Uncompressed BMP of 1, 4, 8, 16, 24 or 32 bits per pixel. 32-bit pictures
// stay 32-bit (with their alpha when they have one); the rest are written as
// 24-bit, since resampling makes colours a small palette cannot hold.
ShrinkResult shrink_bmp(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
