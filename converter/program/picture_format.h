// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"

namespace pictograve::convert {

// Heif covers HEIC and AVIF alike: one library reads and writes both.
enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp, WebP, Tiff, Ico, Cursor, Wmf, Heif, Jxl };

// Tells the format from the first bytes of the content, never from a name.
PictureFormat detect_format(Bytes data);

}  // namespace pictograve::convert
