// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pictograve::convert {

// One marker segment of a JPEG's header: from its 0xFF to the end of its payload.
struct JpegSegment {
    std::uint8_t marker = 0;  // the byte after 0xFF, e.g. 0xE2 for APP2
    std::size_t start = 0;    // offset of the 0xFF
    std::size_t payload = 0;  // offset of the bytes after the length field
    std::size_t payload_size = 0;
    std::size_t end() const { return payload + payload_size; }
};

// The segments from the start of image up to (not including) the first scan.
// Returns nothing when the data is not a JPEG header that can be walked whole.
std::optional<std::vector<JpegSegment>> read_jpeg_segments(Bytes data);

// Whether a segment is this marker with a payload starting with `signature`
// (which may hold its terminating NUL, as "MPF\0" does).
bool segment_is(Bytes data, const JpegSegment& segment, std::uint8_t marker, std::string_view signature);

// The frame's size from its start-of-frame segment.
std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_frame_size(Bytes data,
                                                                       const std::vector<JpegSegment>& segments);

// A whole segment (marker, length, payload) holding this payload.
std::vector<std::uint8_t> make_jpeg_segment(std::uint8_t marker, Bytes payload);

inline constexpr std::uint8_t kApp1 = 0xE1;
inline constexpr std::uint8_t kApp2 = 0xE2;
inline constexpr std::size_t kMaxSegmentPayload = 0xFFFF - 2;

}  // namespace pictograve::convert
