// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"
#include "formats/heif_api.h"

namespace pictograve::convert {

// HEIC and AVIF: every top-level picture shrunk and written back with the
// same codec, its orientation, crop, colour profile and metadata kept.
// `library_name` is the libheif to load (a missing one gives the package
// hint).
ShrinkResult shrink_heif(Bytes data, ScalePercents percents, const Limits& limits,
                         const char* library_name = kHeifLibraryName);

}  // namespace pictograve::convert
