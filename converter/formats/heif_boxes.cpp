// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_boxes.h"

#include "basics/conversion_error.h"
#include "formats/heif_box_parsing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string_view>

namespace pictograve::convert {

using namespace heif_boxes;

namespace {

// These are the brands that mark HEVC-coded content. AVIF brands are checked separately.
bool is_heic_brand(std::string_view brand)
{
    for (std::string_view heic : {"heic", "heix", "heim", "heis", "hevc", "hevx"})
        if (brand == heic)
            return true;
    return false;
}

bool is_avif_brand(std::string_view brand)
{
    return brand == "avif" || brand == "avis";
}

// `meta` is a full box, so its version and flags word is skipped before its children are parsed.
// Top-level overruns are reported as truncation.
std::vector<Box> meta_children(Span data)
{
    const std::vector<Box> top = child_boxes(data, BoxLevel::File);
    const Box* meta = find_box(top, "meta");
    if (!meta)
        throw ConversionError("damaged HEIF data (no meta box)");
    return child_boxes(full_box(meta->body).body);
}

// The item types listed in `iinf`, by item.
std::map<std::uint32_t, std::string_view> item_types(const std::vector<Box>& meta)
{
    std::map<std::uint32_t, std::string_view> types;
    const Box* iinf = find_box(meta, "iinf");
    if (!iinf)
        return types;
    const FullBox list = full_box(iinf->body);
    // The entry count is 16-bit in version 0 and 32-bit otherwise. It is read only to check that
    // it is present; the entries themselves are taken as boxes.
    const std::size_t count_bytes = list.version == 0 ? 2 : 4;
    read_big_endian(list.body, 0, count_bytes);
    for (const Box& entry : child_boxes(list.body.subspan(count_bytes))) {
        if (entry.type != "infe")
            continue;
        const FullBox infe = full_box(entry.body);
        if (infe.version < 2)
            continue;  // old entries name no item type
        // Item ids are 2 bytes in version 2 entries and 4 bytes in later ones.
        const std::size_t id_bytes = infe.version == 2 ? 2 : 4;
        const auto id = static_cast<std::uint32_t>(read_big_endian(infe.body, 0, id_bytes));
        // The type follows the id and a 2-byte field, so with a 2-byte id it starts at byte 4.
        // Bounds are checked before the view is made. A repeated id keeps the last entry's type.
        const std::size_t type_at = id_bytes + 2;
        read_big_endian(infe.body, type_at, 4);
        types[id] = std::string_view(reinterpret_cast<const char*>(infe.body.data() + type_at), 4);
    }
    return types;
}

// Calls `each(type, from, to)` for every item reference.
template <typename Each>
void for_each_reference(const std::vector<Box>& meta, Each each)
{
    const Box* iref = find_box(meta, "iref");
    if (!iref)
        return;
    const FullBox references = full_box(iref->body);
    // The width of every id depends on the `iref` version. In version 0 the source id takes bytes
    // 0–1, the count takes bytes 2–3, and the first target starts at byte 4.
    const std::size_t id_bytes = references.version == 0 ? 2 : 4;
    for (const Box& reference : child_boxes(references.body)) {
        const auto from = static_cast<std::uint32_t>(read_big_endian(reference.body, 0, id_bytes));
        const std::uint64_t count = read_big_endian(reference.body, id_bytes, 2);
        std::vector<std::uint32_t> to;
        for (std::uint64_t i = 0; i < count; ++i)
            to.push_back(
                static_cast<std::uint32_t>(read_big_endian(reference.body, id_bytes + 2 + i * id_bytes, id_bytes)));
        each(reference.type, from, to);
    }
}

// Reads eight 32-bit words. Only the words at indices 4 and 6 are sign-extended, so 0xFFFFFFFF
// becomes -1 there but 4294967295 at index 1.
CleanAperture read_clean_aperture(Span body)
{
    std::array<std::int64_t, 8> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto word = static_cast<std::uint32_t>(read_big_endian(body, i * 4, 4));
        // Offsets are signed; the others unsigned.
        values[i] = (i == 4 || i == 6) ? std::int64_t{static_cast<std::int32_t>(word)} : std::int64_t{word};
    }
    CleanAperture aperture{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
    // The four denominators are checked here so that later divisions by them are always defined.
    if (aperture.width_d == 0 || aperture.height_d == 0 || aperture.horizontal_offset_d == 0 ||
        aperture.vertical_offset_d == 0)
        throw ConversionError("damaged HEIF data (a crop divides by zero)");
    return aperture;
}

// chroma_format_idc of an `hvcC` box, or the monochrome and subsampling
// flags of an `av1C` one.
HeifChroma read_chroma(const Box& configuration)
{
    // In `hvcC`, the low two bits of byte 16 give chroma_format_idc. In `av1C`, byte 2 carries bit
    // 0x10 for monochrome, 0x08 for horizontal subsampling and 0x04 for vertical subsampling.
    // Vertical subsampling without horizontal gives Unknown.
    if (configuration.type == "hvcC") {
        switch (read_big_endian(configuration.body, 16, 1) & 3) {
        case 0: return HeifChroma::Grey;
        case 1: return HeifChroma::Subsampled420;
        case 2: return HeifChroma::Subsampled422;
        default: return HeifChroma::Full444;
        }
    }
    const std::uint64_t flags = read_big_endian(configuration.body, 2, 1);
    if (flags & 0x10)
        return HeifChroma::Grey;
    const bool across = (flags & 0x08) != 0;
    const bool down = (flags & 0x04) != 0;
    if (across && down)
        return HeifChroma::Subsampled420;
    if (across)
        return HeifChroma::Subsampled422;
    return down ? HeifChroma::Unknown : HeifChroma::Full444;
}

}  // namespace

HeifKind detect_heif_kind(Span data)
{
    // The first box must be `ftyp`, and its big-endian size must lie between 16 and the data
    // length.
    if (data.size() < 16 || std::memcmp(data.data() + 4, "ftyp", 4) != 0)
        return HeifKind::None;
    const std::uint64_t size = (std::uint64_t{data[0]} << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
    if (size < 16 || size > data.size())
        return HeifKind::None;
    bool generic = false;
    // The major brand sits at byte 8. The minor version at byte 12 is skipped, and compatible
    // brands follow from byte 16 in steps of 4. With size 24, the brands at 8, 16 and 20 are
    // tested.
    for (std::size_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {  // the minor version is no brand
        const std::string_view brand(reinterpret_cast<const char*>(data.data() + at), 4);
        if (is_heic_brand(brand))
            return HeifKind::Heic;
        if (is_avif_brand(brand))
            return HeifKind::Avif;
        generic = generic || brand == "mif1" || brand == "msf1";
    }
    if (!generic)
        return HeifKind::None;
    // The generic brands say nothing of the codec: the coded items do.
    try {
        for (const auto& [id, type] : item_types(meta_children(data))) {
            if (type == "hvc1")
                return HeifKind::Heic;
            if (type == "av01")
                return HeifKind::Avif;
        }
    } catch (const ConversionError&) {
    }
    return HeifKind::None;
}

// Collects the `dimg` references to find the largest tile count and the first tile of each derived
// item. It then walks `ipma` to find each item's crop, orientation boxes and codec chroma.
HeifLayout read_heif_layout(Span data)
{
    const std::vector<Box> meta = meta_children(data);
    HeifLayout layout;
    std::map<std::uint32_t, std::uint32_t> first_tiles;
    for_each_reference(meta, [&](std::string_view type, std::uint32_t from, const std::vector<std::uint32_t>& to) {
        if (type == "dimg") {
            layout.largest_grid_tiles = std::max<std::uint64_t>(layout.largest_grid_tiles, to.size());
            if (!to.empty())
                first_tiles.emplace(from, to.front());
        }
    });

    const Box* iprp = find_box(meta, "iprp");
    if (!iprp)
        return layout;
    const std::vector<Box> property_boxes = child_boxes(iprp->body);
    const Box* ipco = find_box(property_boxes, "ipco");
    const Box* ipma = find_box(property_boxes, "ipma");
    if (!ipco || !ipma)
        return layout;
    const std::vector<Box> properties = child_boxes(ipco->body);

    const FullBox associations = full_box(ipma->body);
    const std::size_t id_bytes = associations.version < 1 ? 2 : 4;
    // Flag bit 0 selects 2-byte property indices. The top bit of each index marks the property as
    // essential, so the 1-byte value 0x83 means index 3, essential.
    const std::size_t index_bytes = (associations.flags & 1) ? 2 : 1;
    const std::uint64_t index_mask = index_bytes == 2 ? 0x7FFF : 0x7F;
    const std::uint64_t entries = read_big_endian(associations.body, 0, 4);
    std::size_t at = 4;
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
        const auto item = static_cast<std::uint32_t>(read_big_endian(associations.body, at, id_bytes));
        const std::uint64_t count = read_big_endian(associations.body, at + id_bytes, 1);
        at += id_bytes + 1;
        ItemTransformations transformations;
        for (std::uint64_t i = 0; i < count; ++i, at += index_bytes) {
            const std::uint64_t value = read_big_endian(associations.body, at, index_bytes);
            const std::uint64_t index = value & index_mask;
            // Index 0 means no property, and indices beyond `ipco` are skipped rather than
            // rejected.
            if (index == 0 || index > properties.size())
                continue;
            const Box& property = properties[index - 1];
            if (property.type == "clap") {
                transformations.clean_aperture = read_clean_aperture(property.body);
            } else if (property.type == "hvcC" || property.type == "av1C") {
                layout.chroma[item] = read_chroma(property);
            } else if (property.type == "irot" || property.type == "imir") {
                read_big_endian(property.body, 0, 1);
                // The whole orientation box, header included, is copied by its offset within
                // `ipco`, together with its essential bit.
                const auto* begin = ipco->body.data() + property.offset;
                transformations.orientation.push_back(
                    {std::vector<std::uint8_t>(begin, begin + property.size), (value & ~index_mask) != 0});
            }
        }
        if (transformations.clean_aperture || !transformations.orientation.empty())
            layout.transformations[item] = std::move(transformations);
    }
    // Derived from derived pictures at most a few levels deep.
    for (int depth = 0; depth < 4; ++depth)
        for (const auto& [item, tile] : first_tiles)
            if (const auto found = layout.chroma.find(tile); found != layout.chroma.end())
                layout.chroma.emplace(item, found->second);
    return layout;
}

// Lists the coded, grid, identity and overlay items in ascending id order. It leaves out auxiliary
// and thumbnail items, which are the source side of their references, and `dimg` tiles, which are
// the target side.
std::vector<std::uint32_t> heif_top_level_items(Span data)
{
    const std::vector<Box> meta = meta_children(data);
    std::set<std::uint32_t> dependent;
    for_each_reference(meta, [&](std::string_view type, std::uint32_t from, const std::vector<std::uint32_t>& to) {
        if (type == "auxl" || type == "thmb")
            dependent.insert(from);
        if (type == "dimg")
            dependent.insert(to.begin(), to.end());
    });
    std::vector<std::uint32_t> items;
    for (const auto& [id, type] : item_types(meta))
        if ((type == "hvc1" || type == "av01" || type == "grid" || type == "iden" || type == "iovl") &&
            !dependent.contains(id))
            items.push_back(id);
    return items;
}

}  // namespace pictograve::convert
