// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picture_fixtures.h"

#include <string>

namespace pictograve::convert::testing {

// A whole JPEG segment (marker, length, payload).
ByteVector jpeg_segment(std::uint8_t marker, const ByteVector& payload);
// The JPEG with these whole segments put right after its start of image.
ByteVector with_segments_after_start(const ByteVector& jpeg, const std::vector<ByteVector>& segments);

// MPF picture kinds as the index records them (flags and type code).
inline constexpr std::uint32_t kMpfPrimary = 0x20030000;        // representative, baseline primary
inline constexpr std::uint32_t kMpfDisparity = 0x00020002;      // another view of a stereo pair
inline constexpr std::uint32_t kMpfLargePreview = 0x00010001;   // a large thumbnail, class 1
inline constexpr std::uint32_t kMpfUndefinedType = 0x00000000;  // as a gain map is listed

struct MpfPicture {
    ByteVector jpeg;  // a plain JPEG, with any segments of its own already in it
    std::uint32_t attribute = kMpfPrimary;
    bool own_attributes = true;  // later pictures: with their own MPF attribute segment
};

// The pictures one after another, the first holding the MPF index with their
// kinds, sizes and offsets, every later one its own MPF attribute segment (its
// number in the file and, for a stereo view, the base viewpoint).
ByteVector make_multi_picture_jpeg(const std::vector<MpfPicture>& pictures, bool big_endian);

// An HDR photo as phones write it: a colour primary with the container
// directory in its XMP and the gain-map version segment, then a grey gain map
// of half its size with its hdrgm XMP and ISO gain-map metadata (and, as
// phones write it, no MPF segment of its own).
struct UltraHdrParts {
    ByteVector file;
    ByteVector gain_map_xmp_segment;       // whole APP1, as in the gain map
    ByteVector gain_map_metadata_segment;  // whole APP2, as in the gain map
    ByteVector primary_version_segment;    // whole APP2, as in the primary
};
UltraHdrParts make_ultra_hdr_jpeg(const RgbaPicture& picture);

// The XMP packet of an HDR primary listing a gain map of `gain_map_length` bytes.
std::string ultra_hdr_primary_xmp(std::size_t gain_map_length);

// The JPEG with this XMP packet in an APP1 segment right after its start.
ByteVector with_xmp(const ByteVector& jpeg, const std::string& xmp);

// A short video as a motion photo carries one after its pictures: an MP4
// file-type box, then a media-data box of made-up bytes; `size` bytes in all.
ByteVector motion_photo_video(std::size_t size);

// A motion photo's XMP packet: the camera's properties (attributes as
// written, e.g. `GCamera:MotionPhoto="1"`) and a container directory of these
// items, each the inside of an rdf:li (no directory when there are none).
std::string motion_photo_xmp(const std::string& camera_properties, const std::vector<std::string>& items);

// A container item written as attributes; a length of -1 is left out.
std::string container_item(const std::string& semantic, const std::string& mime, long long length,
                           long long padding = 0);

}  // namespace pictograve::convert::testing
