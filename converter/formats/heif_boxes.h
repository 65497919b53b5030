// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace pictograve::convert {

// Which codec a HEIF-family file holds, told from its `ftyp` brands and, for
// the generic brands, from the types of its items.
enum class HeifKind { None, Heic, Avif };

HeifKind detect_heif_kind(std::span<const std::uint8_t> data);

// The clean aperture of an item (`clap`), as the rationals the file stores.
struct CleanAperture {
    std::int64_t width_n = 0, width_d = 1;
    std::int64_t height_n = 0, height_d = 1;
    std::int64_t horizontal_offset_n = 0, horizontal_offset_d = 1;
    std::int64_t vertical_offset_n = 0, vertical_offset_d = 1;
};

// One rotation (`irot`) or mirroring (`imir`) property, as stored.
struct OrientationProperty {
    std::vector<std::uint8_t> box;
    bool essential = false;
};

// How a viewer turns the stored pixels of one item before showing them.
struct ItemTransformations {
    std::optional<CleanAperture> clean_aperture;
    std::vector<OrientationProperty> orientation;  // in the order they apply
};

// How a coded picture stores its colour, from its decoder configuration
// (`hvcC`, `av1C`): grey, or YCbCr with chroma at half width and height,
// half width, or full size.
enum class HeifChroma { Unknown, Grey, Subsampled420, Subsampled422, Full444 };

// What the converter needs from the boxes before libheif decodes anything.
struct HeifLayout {
    std::map<std::uint32_t, ItemTransformations> transformations;  // items that have any
    // By item; a grid or other derived picture has that of its first tile.
    std::map<std::uint32_t, HeifChroma> chroma;
    // The largest number of tiles any grid item draws on (its `dimg` references).
    std::uint64_t largest_grid_tiles = 0;
};

// Reads the `meta` box; throws ConversionError on boxes that run past their
// parent or the file.
HeifLayout read_heif_layout(std::span<const std::uint8_t> data);

// The pictures of a file that stand on their own (not alpha planes, depth
// maps, thumbnails or grid tiles), by item, in ascending order.
std::vector<std::uint32_t> heif_top_level_items(std::span<const std::uint8_t> data);

}  // namespace pictograve::convert
