// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pictograve::convert::heif_boxes {

using Span = std::span<const std::uint8_t>;

// One box of an ISO base media file: its type, its body (after the header)
// and where the whole box lies in the span it was found in.
struct Box {
    std::string_view type;
    Span body;
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Throws ConversionError when `bytes` at `at` run past `data`.
std::uint64_t read_big_endian(Span data, std::size_t at, std::size_t bytes);

// The boxes that follow one another in `data`; throws ConversionError on a
// box that runs past its end: damaged data inside a box, a file cut short at
// the top level.
enum class BoxLevel { Inner, File };
std::vector<Box> child_boxes(Span data, BoxLevel level = BoxLevel::Inner);

const Box* find_box(const std::vector<Box>& boxes, std::string_view type);

struct FullBox {
    int version = 0;
    std::uint32_t flags = 0;
    Span body;  // after version and flags
};
FullBox full_box(Span body);

}  // namespace pictograve::convert::heif_boxes
