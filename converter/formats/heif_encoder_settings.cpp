// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_encoder_settings.h"

namespace pictograve::convert {

// Measured on a noise-like 4032x3024 picture shrunk to 40% (README, "HEIC
// and AVIF"). x265's "slow" preset (libheif's default) writes 16% fewer bytes
// than "fast" for 0.1 dB less, at 40% more processor time; thumbnails are
// small, so the time matters more. aom at speed 6 is 0.6 dB closer than at 7
// for 5% more bytes and a third more time, and then as faithful as the
// vipsthumbnail output. Quality 50 is where more stops paying: 60 adds 80% of
// bytes for 0.7 dB (x265), 40% for 0.9 dB (aom).
HeifEncoderSettings heif_encoder_settings(HeifKind kind)
{
    if (kind == HeifKind::Avif)
        return {.quality = 50, .strings = {}, .integers = {{"speed", 6}, {"threads", 2}}};
    return {.quality = 50, .strings = {{"preset", "fast"}}, .integers = {}};
}

}  // namespace pictograve::convert
