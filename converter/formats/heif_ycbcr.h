// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace pictograve::convert {

// How YCbCr samples make R'G'B' ones, by an nclx colour description
// (ISO/IEC 23091-2 matrix coefficients), the way libheif turns them when
// asked for RGB.
struct YcbcrMatrix {
    double kr = 0.299;
    double kb = 0.114;
    bool identity = false;  // the planes hold G, B and R as they are
    bool full_range = true;
    int bits = 8;
};

// nullopt for matrices the converter leaves to libheif (those needing the
// colour primaries, or none it knows).
std::optional<YcbcrMatrix> ycbcr_matrix(int matrix_coefficients, bool full_range, int bits);

// One row of planes, each at its own subsampling: a chroma sample stands for
// `across` pixels (the decoder repeats it, as libheif does).
struct YcbcrRow {
    const std::uint8_t* y = nullptr;
    const std::uint8_t* cb = nullptr;
    const std::uint8_t* cr = nullptr;
    int across = 1;
};

// Writes `width` interleaved RGB pixels from pixel `left` of `row`; samples
// of `Sample` (8 bits, or 16 holding `bits`).
template <typename Sample>
void ycbcr_to_rgb(const YcbcrMatrix& matrix, const YcbcrRow& row, int left, int width, Sample* rgb);

extern template void ycbcr_to_rgb<std::uint8_t>(const YcbcrMatrix&, const YcbcrRow&, int, int, std::uint8_t*);
extern template void ycbcr_to_rgb<std::uint16_t>(const YcbcrMatrix&, const YcbcrRow&, int, int, std::uint16_t*);

}  // namespace pictograve::convert
