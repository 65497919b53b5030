// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/tiff_io.h"

namespace pictograve::convert {

// Copies what a page says about itself and does not describe its pixels:
// its kind (page or reduced-resolution preview), page number, orientation
// (carried, never applied), resolution, colour profile, XMP, and the text
// fields (description, make, model, software, date, artist, copyright,
// document and page name, host computer).
void copy_page_tags(TIFF* from, TIFF* to, TiffFailure& failure);

// The quality a JPEG-compressed page was written at, estimated from the
// quantisation table it shares among its strips or tiles; 75 when it keeps
// its tables in each strip.
int tiff_jpeg_quality(TIFF* tiff);

// Whether a WebP-compressed page holds lossless WebP (checked on its first
// strip or tile).
bool tiff_webp_lossless(TIFF* tiff, const ByteSource& file);

}  // namespace pictograve::convert
