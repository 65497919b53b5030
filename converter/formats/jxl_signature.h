// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"

namespace pictograve::convert {

// How a JPEG XL file holds its picture: the bare codestream, or the same
// codestream inside ISO base media boxes, which may also carry Exif and XMP.
enum class JxlWrapping { None, Codestream, Container };

// Told from the first bytes alone, without libjxl.
JxlWrapping detect_jxl_wrapping(Bytes data);

}  // namespace pictograve::convert
