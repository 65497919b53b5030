// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/heif_boxes.h"

#include <cstdint>
#include <vector>

namespace pictograve::convert {

// Gives each top-level picture of a file libheif wrote (in item order) the
// rotation and mirroring properties of its source, as they were stored.
// libheif 1.15 cannot write them itself without swapping the stored size
// (`ispe`), so they are added to the property boxes here, and the data
// offsets after the grown `meta` box are moved on.
std::vector<std::uint8_t> add_orientation_properties(const std::vector<std::uint8_t>& file,
                                                     const std::vector<std::vector<OrientationProperty>>& pictures);

}  // namespace pictograve::convert
