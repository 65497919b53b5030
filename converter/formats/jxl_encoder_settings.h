// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pictograve::convert {

struct JxlEncoderSettings {
    int effort = 7;         // libjxl's 1 (fastest) to 9
    float distance = 1.0f;  // lossy only: the Butteraugli distance aimed at
};

// The settings chosen by measurement (see README).
JxlEncoderSettings jxl_encoder_settings(bool lossless);

}  // namespace pictograve::convert
