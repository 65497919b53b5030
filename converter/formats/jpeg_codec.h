// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// A shrunk JPEG is written at its source's quality (estimated from the
// source's tables, and never finer than them), but not above this: past 77
// each step costs about 5% more bytes for under 0.1 dB closer to an exact
// resize, and at 77 with optimised Huffman tables our thumbnails are still
// smaller than a quality-75 unoptimised one (see converter/README.md).
inline constexpr int kJpegQualityCap = 77;

ShrinkResult shrink_jpeg(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
