/*
 * Declares shrink_png, the entry point for shrinking PNG data.
 */
#pragma once

#include "shrink.h"

namespace pictograve::convert {

ShrinkResult shrink_png(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
