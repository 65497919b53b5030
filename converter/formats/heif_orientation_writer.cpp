// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_orientation_writer.h"

#include "basics/conversion_error.h"
#include "formats/heif_box_parsing.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace pictograve::convert {

using namespace heif_boxes;

namespace {

using ByteVector = std::vector<std::uint8_t>;

// Every refusal in this file throws this one message, whether a box is missing, a count or index
// outgrows its field, or a moved offset no longer fits.
const char* const kCannotKeep = "cannot keep the HEIF picture's orientation";

// Writes `value` big-endian over the `bytes` bytes already present at `at`, and refuses any value
// that needs more bytes than the field has.
void put_at(ByteVector& out, std::size_t at, std::uint64_t value, std::size_t bytes)
{
    // A shift by 64 bits is undefined, so an 8-byte field skips the test, which any 64-bit value
    // would pass anyway. Example: 300 into one byte leaves 300 >> 8 = 1, which is not zero, so it
    // throws.
    if (bytes < 8 && value >> (8 * bytes) != 0)
        throw ConversionError(kCannotKeep);
    for (std::size_t i = 0; i < bytes; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// Appends a big-endian field of `bytes` bytes, with the same range check as put_at.
void put(ByteVector& out, std::uint64_t value, std::size_t bytes)
{
    const std::size_t at = out.size();
    out.resize(at + bytes);
    put_at(out, at, value, bytes);
}

void append(ByteVector& out, Span bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A box of `type` around `body`; `full` is the version-and-flags word, if any.
ByteVector wrap(std::string_view type, const ByteVector& body, const std::uint8_t* full = nullptr)
{
    // A plain box header is the 32-bit size and the four-character type, and a full box adds four
    // bytes of version and flags. Every caller passes a four-character type.
    const std::size_t header = full ? 12 : 8;
    ByteVector out(header + body.size());
    // The size counts the header too. Only the 32-bit form is written, so a box over 4 GiB throws.
    put_at(out, 0, out.size(), 4);
    std::copy(type.begin(), type.end(), out.begin() + 4);
    if (full)
        std::copy(full, full + 4, out.begin() + 8);
    std::copy(body.begin(), body.end(), out.begin() + static_cast<std::ptrdiff_t>(header));
    return out;
}

// A property to link to an item: its 1-based position in `ipco`, and whether readers must
// understand it.
struct Association {
    std::uint64_t index;
    bool essential;
};

// Copies `ipma`, appending the `added` associations after each listed item's own. Item IDs take 2
// bytes in version 0 and 4 bytes above it. Flag bit 0 makes each association 2 bytes with a 15-bit
// index instead of 1 byte with a 7-bit index, and the top bit marks it essential.
ByteVector rewrite_ipma(const Box& ipma, const std::map<std::uint32_t, std::vector<Association>>& added)
{
    const FullBox box = full_box(ipma.body);
    const std::size_t id_bytes = box.version < 1 ? 2 : 4;
    const std::size_t old_index_bytes = (box.flags & 1) ? 2 : 1;
    const std::uint64_t old_mask = old_index_bytes == 2 ? 0x7FFF : 0x7F;
    std::uint64_t largest = 0;
    for (const auto& [item, associations] : added)
        for (const Association& association : associations)
            largest = std::max(largest, association.index);
    // The width only grows: a single new index above 127 widens every entry, old ones included.
    const std::size_t index_bytes = largest > 0x7F ? 2 : old_index_bytes;
    const std::uint64_t essential_bit = index_bytes == 2 ? 0x8000 : 0x80;

    ByteVector body;
    // The entry count is copied as it is, so new associations extend only items that ipma already
    // lists.
    const std::uint64_t entries = read_big_endian(box.body, 0, 4);
    put(body, entries, 4);
    std::size_t at = 4;
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
        const auto item = static_cast<std::uint32_t>(read_big_endian(box.body, at, id_bytes));
        const std::uint64_t count = read_big_endian(box.body, at + id_bytes, 1);
        at += id_bytes + 1;
        const auto more = added.find(item);
        const std::size_t extra = more == added.end() ? 0 : more->second.size();
        // The association count has only one byte.
        if (count + extra > 255)
            throw ConversionError(kCannotKeep);
        put(body, item, id_bytes);
        put(body, count + extra, 1);
        for (std::uint64_t i = 0; i < count; ++i, at += old_index_bytes) {
            const std::uint64_t value = read_big_endian(box.body, at, old_index_bytes);
            // Moves the essential bit when the width changes. Example: the 1-byte 0x83 (essential,
            // index 3) becomes 0x8003.
            put(body, (value & old_mask) | ((value & ~old_mask) ? essential_bit : 0), index_bytes);
        }
        for (std::size_t i = 0; i < extra; ++i) {
            const Association& association = more->second[i];
            put(body, association.index | (association.essential ? essential_bit : 0), index_bytes);
        }
    }
    // The upper two flag bytes are written as zero. In the low byte only bit 0 changes, to match
    // the width now in use.
    std::uint8_t full[4] = {static_cast<std::uint8_t>(box.version), 0, 0,
                            static_cast<std::uint8_t>((box.flags & ~1u) | (index_bytes == 2 ? 1 : 0))};
    return wrap("ipma", body, full);
}

// Moves every data offset at or past `from` on by `delta` bytes.
ByteVector shift_iloc(const Box& iloc, std::size_t whole_offset, Span parent, std::size_t from, std::size_t delta)
{
    // Copies the whole box, header included, and patches offsets in place, so its length stays the
    // same. put_at throws if a moved offset outgrows its field.
    ByteVector bytes(parent.begin() + whole_offset, parent.begin() + whole_offset + iloc.size);
    const std::size_t body_at = iloc.size - iloc.body.size();  // header length
    const FullBox box = full_box(iloc.body);
    const Span body = box.body;
    // Offset and length widths sit in the high and low nibbles of the first byte. The base offset
    // width sits in the high nibble of the second, and from version 1 on the extent index width
    // sits in its low nibble.
    const std::size_t offset_size = read_big_endian(body, 0, 1) >> 4;
    const std::size_t length_size = read_big_endian(body, 0, 1) & 15;
    const std::size_t base_offset_size = read_big_endian(body, 1, 1) >> 4;
    const std::size_t index_size = box.version >= 1 ? (read_big_endian(body, 1, 1) & 15) : 0;
    const std::size_t count_bytes = box.version < 2 ? 2 : 4;
    const std::uint64_t items = read_big_endian(body, 2, count_bytes);
    std::size_t at = 2 + count_bytes;
    // box.body starts after the header and the four bytes of version and flags, so body position
    // `at` is byte to_bytes + at of the copy.
    const std::size_t to_bytes = body_at + 4;  // position of `body` inside `bytes`
    for (std::uint64_t item = 0; item < items; ++item) {
        at += count_bytes;  // item ID
        int method = 0;
        if (box.version >= 1) {
            // Only construction method 0 gives file offsets; offsets of the other methods are not
            // file positions and are left alone.
            method = static_cast<int>(read_big_endian(body, at, 2) & 15);
            at += 2;
        }
        at += 2;  // data reference index
        const std::size_t base_at = at;
        const std::uint64_t base = base_offset_size ? read_big_endian(body, at, base_offset_size) : 0;
        at += base_offset_size;
        const std::uint64_t extents = read_big_endian(body, at, 2);
        at += 2;
        // When the base offset moves, the extent offsets, which are relative to it, stay as they
        // are. Otherwise each extent whose position base + offset is at or past `from` is moved on
        // its own.
        const bool shift_base = method == 0 && base_offset_size > 0 && base >= from;
        if (shift_base)
            put_at(bytes, to_bytes + base_at, base + delta, base_offset_size);
        for (std::uint64_t extent = 0; extent < extents; ++extent) {
            at += index_size;
            const std::uint64_t offset = offset_size ? read_big_endian(body, at, offset_size) : 0;
            // Example: with `from` 1000 and delta 40, an extent at 1200 becomes 1240, while one at
            // 500, before meta, keeps its place.
            if (method == 0 && !shift_base && offset_size > 0 && base + offset >= from)
                put_at(bytes, to_bytes + at, offset + delta, offset_size);
            at += offset_size + length_size;
        }
    }
    return bytes;
}

}  // namespace

ByteVector add_orientation_properties(const ByteVector& file,
                                      const std::vector<std::vector<OrientationProperty>>& pictures)
{
    // When there is nothing to add, the file comes back unchanged.
    if (std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return p.empty(); }))
        return file;
    const Span whole(file);
    const std::vector<Box> top = child_boxes(whole);
    const Box* meta = find_box(top, "meta");
    // Items are matched to `pictures` by position, so the two counts must agree.
    const std::vector<std::uint32_t> items = heif_top_level_items(whole);
    if (!meta || items.size() != pictures.size())
        throw ConversionError(kCannotKeep);
    // meta is a full box, so its children follow its version and flags.
    const FullBox meta_box = full_box(meta->body);
    const Span meta_children_bytes = meta_box.body;
    const std::vector<Box> children = child_boxes(meta_children_bytes);
    const Box* iprp = find_box(children, "iprp");
    if (!iprp)
        throw ConversionError(kCannotKeep);
    const std::vector<Box> iprp_children = child_boxes(iprp->body);
    const Box* ipco = find_box(iprp_children, "ipco");
    const Box* ipma = find_box(iprp_children, "ipma");
    if (!ipco || !ipma)
        throw ConversionError(kCannotKeep);

    // The new properties go after the old ones, and after each item's old
    // associations, which are all descriptive: transformations come last.
    ByteVector ipco_body(ipco->body.begin(), ipco->body.end());
    // Property indices are 1-based, with 0 meaning none. With five properties already in ipco, the
    // first new one gets index 6.
    std::uint64_t next_index = child_boxes(ipco->body).size() + 1;
    std::map<std::uint32_t, std::vector<Association>> added;
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        for (const OrientationProperty& property : pictures[p]) {
            append(ipco_body, property.box);
            // Keyed by item ID. Each property links to its own picture's item, in the order given.
            added[items[p]].push_back({next_index++, property.essential});
        }
    }
    // ipma indices have at most 15 bits, and next_index is one past the last index assigned.
    if (next_index > 0x7FFF)
        throw ConversionError(kCannotKeep);

    ByteVector iprp_body;
    // Children are rebuilt in their order. ipco and ipma are recognised by address, since both
    // point into iprp_children, and every other child is copied byte for byte.
    for (const Box& child : iprp_children) {
        if (&child == ipco)
            append(iprp_body, wrap("ipco", ipco_body));
        else if (&child == ipma)
            append(iprp_body, rewrite_ipma(*ipma, added));
        else
            append(iprp_body, iprp->body.subspan(child.offset, child.size));
    }
    const ByteVector new_iprp = wrap("iprp", iprp_body);
    // This is how much iprp grew. iloc keeps its length when rewritten, so all data after meta
    // moves on by this much.
    const std::size_t delta = new_iprp.size() - iprp->size;
    // Where meta ended in the file: data at or past this point follows meta and moves, while data
    // before it does not.
    const std::size_t meta_end = meta->offset + meta->size;

    ByteVector meta_body;
    for (const Box& child : children) {
        if (&child == iprp)
            append(meta_body, new_iprp);
        else if (child.type == "iloc")
            append(meta_body, shift_iloc(child, child.offset, meta_children_bytes, meta_end, delta));
        else
            append(meta_body, meta_children_bytes.subspan(child.offset, child.size));
    }
    // The old meta's version and flags are copied unchanged from the start of its body.
    const ByteVector new_meta = wrap("meta", meta_body, meta->body.data());

    // Everything before and after meta is copied as it is; the only offsets that change are inside
    // iloc.
    ByteVector out(file.begin(), file.begin() + meta->offset);
    append(out, new_meta);
    out.insert(out.end(), file.begin() + meta_end, file.end());
    return out;
}

}  // namespace pictograve::convert
