// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictograve::convert {

// The run-length coded pixels of an 8- or 4-bit BMP. The stream runs from the
// first stored row to the last (bottom-up for ordinary files) while pictures
// are shrunk top to bottom, so one checking pass notes where each row starts
// and every row is then decoded on its own, in any order.
//
// Pixels the stream never sets (skipped by a delta, or left when a row or the
// picture is ended early) are palette index 0, the background colour, as
// Windows draws them into a fresh bitmap.
class RleRows {
public:
    // Throws "damaged BMP data (...)" for runs past a row or the picture and
    // "truncated BMP data" when the stream stops before the picture is done.
    RleRows(Bytes stream, int width, int height, int bits_per_pixel, const Limits& limits);

    // Palette indices of the row stored `stored_row`-th, `width` of them.
    void decode(int stored_row, std::uint8_t* indices) const;

    // Memory the row index takes for a picture this tall.
    static std::uint64_t index_bytes(int height);

private:
    struct RowStart {
        std::size_t position = kUntouched;
        int x = 0;
    };
    static constexpr std::size_t kUntouched = SIZE_MAX;

    void walk(RowStart from, int row, std::uint8_t* indices, std::vector<RowStart>* starts) const;

    Bytes stream_;
    int width_;
    int height_;
    int bits_;
    std::vector<RowStart> starts_;
};

}  // namespace pictograve::convert
