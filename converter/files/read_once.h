// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"

#include <cstddef>

namespace pictograve::convert {

// Inputs this large are read once, front to back or back to front, and the
// pages already decoded are handed back as the decoder moves on, so a file
// of hundreds of megabytes does not stay resident whole beside the result.
inline constexpr std::size_t kReleaseInputsFrom = std::size_t{64} << 20;

// Asks the system to page out the whole pages inside [begin, end) of `data`.
// Harmless to the data: a page touched again is read back in.
void release_input_pages(Bytes data, std::size_t begin, std::size_t end);

}  // namespace pictograve::convert
