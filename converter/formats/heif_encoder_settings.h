// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/heif_boxes.h"

#include <utility>
#include <vector>

namespace pictograve::convert {

// How thumbnails are encoded, chosen by measurement (see README).
struct HeifEncoderSettings {
    int quality = 50;
    std::vector<std::pair<const char*, const char*>> strings;
    std::vector<std::pair<const char*, int>> integers;
};

// `chroma`: the source's, which the thumbnail keeps (4:2:0 when unknown).
HeifEncoderSettings heif_encoder_settings(HeifKind kind, HeifChroma chroma);

}  // namespace pictograve::convert
