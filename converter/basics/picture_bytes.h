// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pictograve::convert {

// A picture file's bytes, held in memory.
using Bytes = std::span<const std::uint8_t>;

// What shrinking one picture gives: the new file's bytes, or word that the
// original is best kept.
struct ShrinkResult {
    // True when the picture is already the requested size: it was checked to
    // decode completely and is best left exactly as it is.
    bool unchanged = false;
    std::vector<std::uint8_t> bytes;
    // True when the codec wrote the new file to the output it was given as it
    // made it (an output too large to hold): `bytes` is then empty.
    bool written = false;
    // What the conversion could not use, told on standard error beside a
    // success: one line each, after the file's name.
    std::vector<std::string> warnings = {};
};

}  // namespace pictograve::convert
