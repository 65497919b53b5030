// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_encoder_settings.h"

namespace pictograve::convert {

// Measured on a 4032x3024 photo-like picture (lossy at distance 1.0) shrunk
// to 40% (see README). Lossy: distance 1.0, the visually lossless target
// most JPEG XL photos are made at, keeps the thumbnail as faithful as its
// source; effort 7 makes files as small as effort 5 (110.8 against 109.3 KB)
// 0.17 dB more faithful, and at equal size 0.4 dB, for about 0.1 s more of
// processor time; effort 6 is no better than 5. Lossless: effort 3; effort 4
// saves 28% of the bytes for twice the time of the whole conversion.
JxlEncoderSettings jxl_encoder_settings(bool lossless)
{
    if (lossless)
        return {.effort = 3, .distance = 0.0f};
    return {.effort = 7, .distance = 1.0f};
}

}  // namespace pictograve::convert
