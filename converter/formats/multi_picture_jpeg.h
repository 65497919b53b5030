// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

namespace pictograve::convert {

// Shrinks a JPEG file with every picture it holds. A multi-picture file (a
// stereo pair, an HDR photo with its gain map, a camera's large preview)
// lists its pictures in an MPF index in the first one: each is shrunk by the
// same percents and written one after another, the index with their new
// sizes and offsets and the container directory in the first picture's XMP
// with their new lengths; each picture's own index and gain-map segments
// travel unchanged. A file without such an index, or whose index does not
// match its contents, is shrunk as the single picture viewers show, without
// the index.
ShrinkResult shrink_jpeg_file(Bytes data, ScalePercents percents, const Limits& limits);

}  // namespace pictograve::convert
