#pragma once

#include "shrink.h"

namespace pictograve::convert {

// Highest quality a shrunk JPEG is written at, whatever its source's.
inline constexpr int kJpegQualityCap = 90;

ShrinkResult shrink_jpeg(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
