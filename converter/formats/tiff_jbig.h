// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/tiff_io.h"
#include "formats/tiff_page.h"

#include <cstdint>

namespace pictograve::convert {

// JBIG-KIT decodes the whole picture a JBIG stream's header declares before
// libtiff compares its size with the strip's, so a damaged header costs as
// much time and memory as the picture it claims. Refuses strip `strip` of
// the current page unless its header declares one plane of the page's
// width and at most the strip's rows.
void check_jbig_strip_header(TIFF* tiff, const TiffPageLayout& layout, std::uint32_t strip, TiffFailure& failure);

}  // namespace pictograve::convert
