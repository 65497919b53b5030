// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_encoder_settings.h"

namespace pictograve::convert {

JxlEncoderSettings jxl_encoder_settings(bool lossless)
{
    if (lossless)
        return {.effort = 3, .distance = 0.0f};
    return {.effort = 5, .distance = 1.0f};
}

}  // namespace pictograve::convert
