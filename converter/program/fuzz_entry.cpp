// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fuzzing entry: decodes, shrinks and re-encodes arbitrary bytes in memory.
#include "basics/conversion_error.h"
#include "program/shrink.h"

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pictograve::convert;
    // Small limits keep each input quick; the size checks themselves are still exercised.
    const Limits limits{.max_pixels = 4'000'000, .max_total_pixels = 16'000'000};
    const ScalePercents percents{size % 2 == 0 ? 40 : 73, size % 3 == 0 ? 40 : 17};
    try {
        shrink_picture({data, size}, percents, limits);
    } catch (const ConversionError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
