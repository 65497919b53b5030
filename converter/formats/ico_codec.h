// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// Icon files (ICO): every picture in the file is shrunk to the percents of its
// own size and written back in its own kind and place in the directory: PNG
// pictures as PNG, bitmap pictures as 32-bit bitmaps with alpha and mask.
ShrinkResult shrink_ico(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
