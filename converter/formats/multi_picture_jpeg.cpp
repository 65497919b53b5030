// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/multi_picture_jpeg.h"

#include "basics/conversion_error.h"
#include "formats/container_xmp.h"
#include "formats/jpeg_codec.h"
#include "formats/jpeg_segments.h"
#include "formats/mpf_index.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace pictograve::convert {

namespace {

constexpr std::string_view kMpf{kMpfSignature, sizeof kMpfSignature};
// The gain map's metadata in its standard form (ISO 21496-1); the first
// picture holds a short one with the version alone.
constexpr std::string_view kGainMapMetadata{"urn:iso:std:iso:ts:21496:-1\0", 28};

struct Picture {
    std::size_t index = 0;  // in the MPF index
    Bytes source;
    std::vector<std::uint8_t> output;
};

// Where the first picture's index lies in the file.
struct IndexSegment {
    std::size_t block_start = 0;  // the byte after "MPF\0": offsets count from here
    std::vector<MpfEntry> entries;
};

std::optional<IndexSegment> find_index(Bytes data)
{
    const auto segments = read_jpeg_segments(data);
    if (!segments)
        return std::nullopt;
    for (const JpegSegment& segment : *segments) {
        if (!segment_is(data, segment, kApp2, kMpf))
            continue;
        const std::size_t block_start = segment.payload + kMpf.size();
        auto entries = read_mpf_index(data.subspan(block_start, segment.end() - block_start));
        if (!entries)
            return std::nullopt;
        return IndexSegment{block_start, std::move(*entries)};
    }
    return std::nullopt;
}

// The pictures in file order, when the index matches the file: the first at
// offset 0, every other a JPEG of its own inside the file (from its start to
// its end marker), none overlapping.
std::optional<std::vector<Picture>> locate_pictures(Bytes data, const IndexSegment& index, const Limits& limits)
{
    if (index.entries.size() < 2 || index.entries.size() > limits.max_frames || index.entries[0].offset != 0)
        return std::nullopt;
    std::vector<Picture> pictures;
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
        const MpfEntry& entry = index.entries[i];
        const bool jpeg_data = (entry.attribute >> 24 & 0x7) == 0;
        const std::uint64_t start = i == 0 ? 0 : std::uint64_t{index.block_start} + entry.offset;
        if (!jpeg_data || (i > 0 && entry.offset == 0) || entry.size < 4 || start + entry.size > data.size())
            return std::nullopt;
        // Each picture runs from its start of image to its end of image.
        const std::uint64_t end = start + entry.size;
        if (data[end - 2] != 0xFF || data[end - 1] != 0xD9)
            return std::nullopt;
        pictures.push_back({i, data.subspan(start, entry.size), {}});
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.source.data() < b.source.data(); });
    std::uint64_t total_pixels = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (i > 0 && pictures[i].source.data() < pictures[i - 1].source.data() + pictures[i - 1].source.size())
            return std::nullopt;
        const auto segments = read_jpeg_segments(pictures[i].source);
        const auto size = segments ? jpeg_frame_size(pictures[i].source, *segments) : std::nullopt;
        if (!size)
            return std::nullopt;
        total_pixels += std::uint64_t{size->first} * size->second;
    }
    if (pictures[0].index != 0)
        return std::nullopt;
    if (total_pixels > limits.max_total_pixels)
        throw ConversionError("picture too large: its " + std::to_string(pictures.size()) +
                              " pictures have more than " + std::to_string(limits.max_total_pixels) + " pixels in all");
    return pictures;
}

// The source's multi-picture and gain-map segments, which the single-picture
// encoder does not carry, put back after the Exif and XMP segments.
std::vector<std::uint8_t> with_carried_segments(Bytes source, const std::vector<std::uint8_t>& shrunk)
{
    const auto source_segments = read_jpeg_segments(source);
    const auto shrunk_segments = read_jpeg_segments(shrunk);
    if (!source_segments || !shrunk_segments)
        throw ConversionError("damaged JPEG data");
    std::size_t insert_at = 2;
    for (const JpegSegment& segment : *shrunk_segments) {
        if (segment.marker != 0xE0 && segment.marker != kApp1)
            break;
        insert_at = segment.end();
    }
    std::vector<std::uint8_t> result(shrunk.begin(), shrunk.begin() + insert_at);
    for (const JpegSegment& segment : *source_segments) {
        if (segment_is(source, segment, kApp2, kMpf) || segment_is(source, segment, kApp2, kGainMapMetadata))
            result.insert(result.end(), source.begin() + segment.start, source.begin() + segment.end());
    }
    result.insert(result.end(), shrunk.begin() + insert_at, shrunk.end());
    return result;
}

// The first XMP packet that `change` gives a new text for is written in its
// place. A packet that would no longer fit its segment is kept as it was.
template <typename Change>
void rewrite_xmp(std::vector<std::uint8_t>& picture, Change change)
{
    const auto segments = read_jpeg_segments(picture);
    if (!segments)
        return;
    for (const JpegSegment& segment : *segments) {
        if (!segment_is(picture, segment, kApp1, kXmpSignature))
            continue;
        const std::string_view packet(
            reinterpret_cast<const char*>(picture.data()) + segment.payload + kXmpSignature.size(),
            segment.payload_size - kXmpSignature.size());
        const std::optional<std::string> rewritten = change(packet);
        if (!rewritten || rewritten->size() + kXmpSignature.size() > kMaxSegmentPayload)
            continue;
        std::vector<std::uint8_t> payload(kXmpSignature.begin(), kXmpSignature.end());
        payload.insert(payload.end(), rewritten->begin(), rewritten->end());
        const std::vector<std::uint8_t> replacement = make_jpeg_segment(kApp1, payload);
        std::vector<std::uint8_t> result(picture.begin(), picture.begin() + segment.start);
        result.insert(result.end(), replacement.begin(), replacement.end());
        result.insert(result.end(), picture.begin() + segment.end(), picture.end());
        picture = std::move(result);
        return;
    }
}

// The first picture's index with every picture's new size and offset.
void update_index(std::vector<std::uint8_t>& first, const std::vector<Picture>& pictures)
{
    const auto index = find_index(first);
    if (!index || index->entries.size() != pictures.size())
        throw ConversionError("damaged JPEG data (multi-picture index)");
    std::vector<MpfEntry> entries = index->entries;
    std::uint64_t start = 0;
    for (const Picture& picture : pictures) {
        const std::uint64_t size = picture.output.size();
        const std::uint64_t offset = start == 0 ? 0 : start - index->block_start;
        if (start + size > UINT32_MAX)
            throw ConversionError("picture too large: the shrunk pictures pass 4 GB");
        entries[picture.index].size = static_cast<std::uint32_t>(size);
        entries[picture.index].offset = static_cast<std::uint32_t>(offset);
        start += size;
    }
    const std::span<std::uint8_t> block(first.data() + index->block_start, first.size() - index->block_start);
    write_mpf_index(block, entries);
}

// The first XMP packet of a picture's header.
std::string_view xmp_packet(Bytes picture)
{
    const auto segments = read_jpeg_segments(picture);
    if (!segments)
        return {};
    for (const JpegSegment& segment : *segments) {
        if (segment_is(picture, segment, kApp1, kXmpSignature))
            return std::string_view(
                reinterpret_cast<const char*>(picture.data()) + segment.payload + kXmpSignature.size(),
                segment.payload_size - kXmpSignature.size());
    }
    return {};
}

// Media that the first picture's XMP places after the pictures (a motion
// photo's video), when it can be carried byte for byte at the end of the new
// file. Readers find such items from the end of the file, one right after
// another, and an older camera's video by its offset from the end, so
// neither the items' lengths nor that offset change. It is carried only
// where it lies as the XMP says: right after the last picture (after the
// first picture's padding, when that is the only one), up to the end. A JPEG
// item beyond the index's pictures would be a picture left unshrunk: then,
// as for any media that does not lie as listed, nothing is carried.
std::optional<Bytes> media_after_pictures(Bytes data, std::string_view xmp, std::size_t pictures,
                                          std::optional<std::uint64_t> pictures_end)
{
    const std::vector<ContainerItem> items = container_items(xmp);
    const std::optional<std::uint64_t> offset = micro_video_offset(xmp);
    std::uint64_t size = 0;
    for (std::size_t i = pictures; i < items.size(); ++i) {
        if (items[i].mime == "image/jpeg" || items[i].length > data.size())
            return std::nullopt;
        size += items[i].length;  // no overflow: each is at most the file's size
    }
    if (offset && items.size() <= pictures)
        size = *offset;  // the older form alone
    else if (offset && *offset > size)
        return std::nullopt;  // the video would start before the items listed after the pictures
    if (size == 0 || size >= data.size())
        return std::nullopt;
    const std::uint64_t start = data.size() - size;
    if (pictures_end)
        return *pictures_end == start ? std::optional<Bytes>(data.subspan(start)) : std::nullopt;
    // The first picture alone: it ends with its end marker where the items say.
    const std::uint64_t padding = pictures == 1 && !items.empty() ? items[0].padding : 0;
    const auto segments = read_jpeg_segments(data);
    if (!segments || padding > start || start - padding < segments->back().end() + 2)
        return std::nullopt;
    const std::uint64_t end = start - padding;
    if (data[end - 2] != 0xFF || data[end - 1] != 0xD9)
        return std::nullopt;
    return data.subspan(start);
}

// The shrunk pictures with the media carried after them.
ShrinkResult with_media_after(ShrinkResult result, Bytes media, Limits held)
{
    held.memory_held += result.bytes.size();
    check_memory_need(result.bytes.size() + media.size(), held);
    result.bytes.insert(result.bytes.end(), media.begin(), media.end());
    return result;
}

}  // namespace

ShrinkResult shrink_jpeg_file(Bytes data, ScalePercents percents, const Limits& limits)
{
    const auto index = find_index(data);
    auto pictures = index ? locate_pictures(data, *index, limits) : std::nullopt;
    if (!pictures) {
        // Shrunk as the one picture viewers show, without an index (the
        // single-picture encoder drops it). Media listed after it is carried
        // when it lies as listed; else the XMP no longer lists it.
        ShrinkResult single = shrink_jpeg(data, percents, limits);
        if (single.unchanged)
            return single;
        const auto media = media_after_pictures(data, xmp_packet(data), 1, std::nullopt);
        if (!media) {
            rewrite_xmp(single.bytes, [](std::string_view packet) { return drop_container_items(packet, 1); });
            return single;
        }
        rewrite_xmp(single.bytes, [](std::string_view packet) { return rewrite_container_item_lengths(packet, {}); });
        return with_media_after(std::move(single), *media, limits);
    }

    Limits held = limits;
    bool any_changed = false;
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < pictures->size(); ++i) {
        Picture& picture = (*pictures)[i];
        ShrinkResult result;
        try {
            result = shrink_jpeg(picture.source, percents, held);
        } catch (const ConversionError& error) {
            if (i == 0)
                throw;
            throw ConversionError("picture " + std::to_string(i + 1) + " of " + std::to_string(pictures->size()) +
                                  ": " + error.what());
        }
        for (const std::string& warning : result.warnings)
            warnings.push_back(i == 0 ? warning
                                      : "picture " + std::to_string(i + 1) + " of " + std::to_string(pictures->size()) +
                                            ": " + warning);
        if (result.unchanged) {
            picture.output.assign(picture.source.begin(), picture.source.end());
        } else {
            picture.output = with_carried_segments(picture.source, result.bytes);
            any_changed = true;
        }
        held.memory_held += picture.output.size();
    }
    if (!any_changed)
        return {.unchanged = true, .bytes = {}, .warnings = warnings};

    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 1; i < pictures->size(); ++i)
        lengths.push_back(static_cast<std::uint32_t>((*pictures)[i].output.size()));
    const Bytes last = pictures->back().source;
    const auto media =
        media_after_pictures(data, xmp_packet(data), pictures->size(), last.data() + last.size() - data.data());
    // The container directory in the first picture's XMP, with the new
    // lengths of the pictures after it, and without media not carried.
    rewrite_xmp(pictures->front().output, [&](std::string_view packet) -> std::optional<std::string> {
        std::string text(packet);
        if (const auto dropped = media ? std::nullopt : drop_container_items(text, pictures->size()))
            text = *dropped;
        if (const auto rewritten = rewrite_container_item_lengths(text, lengths))
            text = *rewritten;
        return text == packet ? std::nullopt : std::optional<std::string>(text);
    });
    update_index(pictures->front().output, *pictures);

    std::uint64_t total = media ? media->size() : 0;
    for (const Picture& picture : *pictures)
        total += picture.output.size();
    check_memory_need(total, held);  // the file, beside the pictures it is made of
    ShrinkResult result;
    result.warnings = warnings;
    result.bytes.reserve(total);
    for (const Picture& picture : *pictures)
        result.bytes.insert(result.bytes.end(), picture.output.begin(), picture.output.end());
    if (media)
        result.bytes.insert(result.bytes.end(), media->begin(), media->end());
    return result;
}

}  // namespace pictograve::convert
