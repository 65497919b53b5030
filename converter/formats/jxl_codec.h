// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"
#include "formats/jxl_api.h"

namespace pictograve::convert {

// JPEG XL, bare or in its container: every frame shrunk and written back
// with libjxl, its orientation, depth, alpha, colour profile, Exif and XMP
// kept. `library_name` is the libjxl to load (a missing one gives the
// package hint).
ShrinkResult shrink_jxl(Bytes data, ScalePercents percents, const Limits& limits,
                        const char* library_name = kJxlLibraryName);

}  // namespace pictograve::convert
