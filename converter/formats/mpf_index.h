// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pictograve::convert {

// The multi-picture index (MPF) that the first picture of a multi-picture
// JPEG carries in an APP2 segment after "MPF\0": a TIFF-shaped block whose
// index IFD lists every picture of the file with its kind, size and offset.
// Offsets are counted from the block's first byte (the first picture's is 0),
// sizes run from a picture's start-of-image to its end-of-image.
inline constexpr char kMpfSignature[] = "MPF";  // with its NUL, 4 bytes

struct MpfEntry {
    std::uint32_t attribute = 0;  // flags, data format (bits 24-26, 0 for JPEG), type
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// Reads the index of a block (the bytes after "MPF\0"). Nothing when the
// block has no index or it does not lie whole inside the block.
std::optional<std::vector<MpfEntry>> read_mpf_index(std::span<const std::uint8_t> block);

// Rewrites the size and offset of every entry in place; `entries` must be as
// many as the block lists. Returns false, changing nothing, when the block
// has no index.
bool write_mpf_index(std::span<std::uint8_t> block, const std::vector<MpfEntry>& entries);

}  // namespace pictograve::convert
