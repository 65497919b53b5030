// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_encoder_settings.h"

namespace pictograve::convert {

HeifEncoderSettings heif_encoder_settings(HeifKind kind)
{
    if (kind == HeifKind::Avif)
        return {.quality = 50, .strings = {}, .integers = {{"speed", 7}, {"threads", 2}}};
    return {.quality = 50, .strings = {{"preset", "fast"}}, .integers = {}};
}

}  // namespace pictograve::convert
