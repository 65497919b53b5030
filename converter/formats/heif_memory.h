// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_size.h"
#include "formats/heif_boxes.h"

#include <cstdint>

namespace pictograve::convert {

// The most memory one HEIF picture's conversion takes: the decoder's and
// libheif's buffers for the source, the shrunk picture and the encoder's for
// the output, as measured (see README).
std::uint64_t heif_conversion_memory(Size source, Size target, int bits, bool alpha, HeifKind kind);

}  // namespace pictograve::convert
