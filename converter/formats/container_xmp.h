// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictograve::convert {

// An HDR photo with a gain map, and other pictures that carry more media
// after the main one, list those items in the XMP of the main picture: a
// container directory whose items, after the first (the main picture
// itself), each give their Length in bytes and an optional Padding after
// them, in the order they follow one another in the file. XMP lets a writer
// give each as an attribute (of the item, or of an rdf:Description inside
// it) or as an element holding the number; all are read and rewritten.
//
// Sets the Length of the items after the first to `lengths`, in order (items
// beyond them are left as they are), and the Padding of those and of the
// first to 0, since the pictures are written one right after another. Nothing when the
// XMP packet has no such directory. Only the values change; every other byte
// of the packet stays as it was.
std::optional<std::string> rewrite_container_item_lengths(std::string_view xmp,
                                                          const std::vector<std::uint32_t>& lengths);

// One item of the directory, as it is given (0 where a number is not).
struct ContainerItem {
    std::string mime;
    std::uint64_t length = 0;
    std::uint64_t padding = 0;
};

// Every item of the directory, the first (the main picture) included; none
// when the packet has no directory.
std::vector<ContainerItem> container_items(std::string_view xmp);

// An older motion photo's video offset: how many bytes before the end of the
// file its video starts. Nothing when the packet gives none.
std::optional<std::uint64_t> micro_video_offset(std::string_view xmp);

// The packet for a file whose media after its first `first_dropped` items is
// no longer there: those items are gone from the directory (the whole
// directory when none would stay after the main picture), and so are the
// camera's properties saying it holds a video. Nothing when there is nothing
// to remove.
std::optional<std::string> drop_container_items(std::string_view xmp, std::size_t first_dropped);

inline constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};

}  // namespace pictograve::convert
