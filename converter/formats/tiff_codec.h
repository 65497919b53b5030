// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/byte_source.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// TIFF and BigTIFF, every page (and every reduced-resolution preview in the
// page chain) shrunk in order, each kept in its own layout: compression,
// predictor, depth, colour space, extra samples, planes, strips or tiles.
// 1-bit black-and-white pages become grey (see output_layout).
// The file is read piece by piece as it is decoded: only the strips or
// tiles in flight are held.
ShrinkResult shrink_tiff(const ByteSource& file, ScalePercents percents, const Limits& limits);
ShrinkResult shrink_tiff(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
