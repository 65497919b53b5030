// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_box_parsing.h"

#include "basics/conversion_error.h"

namespace pictograve::convert::heif_boxes {

// Reads `bytes` bytes with the most significant first, so 00 00 01 02 gives 258. The bound is
// tested by subtraction, after `at` is known to lie within `data`, so that `at + bytes` can never
// wrap.
std::uint64_t read_big_endian(Span data, std::size_t at, std::size_t bytes)
{
    if (at > data.size() || bytes > data.size() - at)
        throw ConversionError("damaged HEIF data (a box ends early)");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = (value << 8) | data[at + i];
    return value;
}

std::vector<Box> child_boxes(Span data, BoxLevel level)
{
    std::vector<Box> boxes;
    std::size_t at = 0;
    // The loop stops once fewer than 8 bytes are left, so a short tail after the last box is
    // ignored without error.
    while (at + 8 <= data.size()) {
        std::uint64_t size = read_big_endian(data, at, 4);
        std::size_t header = 8;
        // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes. A
        // size of 0 means the box runs to the end of `data`.
        if (size == 1) {
            size = read_big_endian(data, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        // This check keeps `size - header` from wrapping when the body length is worked out below.
        if (size < header)
            throw ConversionError("damaged HEIF data (a box is shorter than its header)");
        if (size > data.size() - at)
            throw ConversionError(level == BoxLevel::File ? "truncated HEIF data"
                                                          : "damaged HEIF data (a box runs past its end)");
        // Both the type view and the body point into `data`, so `data` must outlive the returned
        // boxes.
        boxes.push_back({std::string_view(reinterpret_cast<const char*>(data.data() + at + 4), 4),
                         data.subspan(at + header, size - header), at, static_cast<std::size_t>(size)});
        at += size;
    }
    return boxes;
}

const Box* find_box(const std::vector<Box>& boxes, std::string_view type)
{
    for (const Box& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

// The first word holds the version in its top 8 bits and the flags in its low 24. For example,
// 0x01000003 gives version 1 and flags 3.
FullBox full_box(Span body)
{
    const auto word = static_cast<std::uint32_t>(read_big_endian(body, 0, 4));
    return {static_cast<int>(word >> 24), word & 0xFFFFFF, body.subspan(4)};
}

}  // namespace pictograve::convert::heif_boxes
