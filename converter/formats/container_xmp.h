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

// The Length of each item after the first, as the directory gives it (0
// where it gives none); for readers and checks.
std::vector<std::uint32_t> container_item_lengths(std::string_view xmp);

// The packet without its container directory element (the items listed
// after the first are gone from the file); nothing when it has none.
std::optional<std::string> remove_container_directory(std::string_view xmp);

inline constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};

}  // namespace pictograve::convert
