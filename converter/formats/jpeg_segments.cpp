// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jpeg_segments.h"

#include <cstring>

namespace pictograve::convert {

namespace {

constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;

bool is_start_of_frame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length.
bool has_no_length(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

}  // namespace

std::optional<std::vector<JpegSegment>> read_jpeg_segments(Bytes data)
{
    // At least four bytes are needed, and the data must open with the 0xFF 0xD8 start of image;
    // the walk begins right after them.
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    std::vector<JpegSegment> segments;
    std::size_t at = 2;
    while (true) {
        // Each segment must start at a 0xFF. Any other byte where a marker is due ends the walk
        // with nothing.
        if (at >= data.size() || data[at] != 0xFF)
            return std::nullopt;
        const std::size_t start = at;
        // A run of 0xFF bytes counts as one marker prefix, while start stays on its first 0xFF.
        while (at < data.size() && data[at] == 0xFF)  // fill bytes
            ++at;
        if (at >= data.size())
            return std::nullopt;
        const std::uint8_t marker = data[at++];
        // Meeting the end of image before any scan means the header cannot be walked to a scan, so
        // nothing is returned.
        if (marker == kEndOfImage)
            return std::nullopt;
        // Standalone markers add no segment.
        if (has_no_length(marker))
            continue;
        // Comparing against the bytes left, instead of adding to at, cannot overflow; both length
        // bytes must be present.
        if (data.size() - at < 2)
            return std::nullopt;
        // The big-endian length counts its own two bytes. For example, bytes 0x00 0x10 give 16,
        // which means a 14-byte payload starting two bytes later.
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        if (length < 2 || data.size() - at < length)
            return std::nullopt;
        segments.push_back({.marker = marker, .start = start, .payload = at + 2, .payload_size = length - 2});
        at += length;
        // The scan segment itself is kept as the last entry; the coded data after it is not
        // walked.
        if (marker == kStartOfScan)
            return segments;
    }
}

bool segment_is(Bytes data, const JpegSegment& segment, std::uint8_t marker, std::string_view signature)
{
    // The size test runs first, so memcmp never reads past the segment's payload.
    return segment.marker == marker && segment.payload_size >= signature.size() &&
           std::memcmp(data.data() + segment.payload, signature.data(), signature.size()) == 0;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_frame_size(Bytes data,
                                                                       const std::vector<JpegSegment>& segments)
{
    for (const JpegSegment& segment : segments) {
        // The first start-of-frame segment with at least five payload bytes gives the answer;
        // later ones are ignored.
        if (!is_start_of_frame(segment.marker) || segment.payload_size < 5)
            continue;
        const std::uint8_t* p = data.data() + segment.payload;
        // The pair is width then height, read from payload bytes 3–4 and 1–2, each big-endian;
        // byte 0 is skipped.
        return std::pair<std::uint32_t, std::uint32_t>{std::uint32_t(p[3]) << 8 | p[4],
                                                       std::uint32_t(p[1]) << 8 | p[2]};
    }
    return std::nullopt;
}

std::vector<std::uint8_t> make_jpeg_segment(std::uint8_t marker, Bytes payload)
{
    // The length counts its own two bytes, and only its low 16 bits are written. A 14-byte payload
    // gives length 16 and an 18-byte segment.
    const std::size_t length = payload.size() + 2;
    std::vector<std::uint8_t> segment;
    segment.reserve(length + 2);
    for (std::uint8_t byte : {std::uint8_t{0xFF}, marker, std::uint8_t(length >> 8), std::uint8_t(length)})
        segment.push_back(byte);
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

}  // namespace pictograve::convert
