// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/apng_structure.h"

#include "basics/conversion_error.h"

#include <cstring>
#include <optional>
#include <string>

#include <zlib.h>

namespace pictograve::convert {

namespace {

// walk_chunks and is_animated_png both refuse data that does not begin with these eight bytes.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Carried metadata is a few kilobytes in real files; a chunk over this is
// dropped, as it is from still pictures.
constexpr std::size_t kMaxCarriedChunkBytes = std::size_t{1} << 20;

// One chunk as walk_chunks hands it over: `payload` lies between type and checksum, and `whole`
// adds the length, type and checksum. Both are views into the input.
struct RawChunk {
    // Four type letters and a terminating zero, so the type can be joined into error messages.
    char type[5] = {};
    Bytes payload;
    Bytes whole;
    bool intact = false;  // its checksum matches
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    // A first type letter with bit 5 clear (upper case) marks a critical chunk, by the PNG rule.
    bool critical() const { return (type[0] & 0x20) == 0; }
};

// Calls `on_chunk` for each chunk until it returns false or IEND has been
// passed to it; returns whether IEND was reached. A chunk that runs past the
// end of the data stops the walk.
template <typename OnChunk>
bool walk_chunks(Bytes data, OnChunk&& on_chunk)
{
    if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0)
        return false;
    std::size_t at = 8;
    // Each chunk takes 12 bytes besides its payload: length, type and checksum, four bytes each.
    while (data.size() - at >= 12) {
        const std::uint32_t length = read_be32(data.data() + at);
        // Written as a subtraction so it cannot overflow. Example: with 100 bytes left, the
        // payload may be at most 88 bytes.
        if (length > 0x7fffffffu || length > data.size() - at - 12)
            return false;
        RawChunk chunk;
        std::memcpy(chunk.type, data.data() + at + 4, 4);
        chunk.payload = data.subspan(at + 8, length);
        chunk.whole = data.subspan(at, std::size_t{length} + 12);
        const std::uint32_t stored = read_be32(data.data() + at + 8 + length);
        // The checksum covers the type and the payload, not the length field.
        chunk.intact = crc32(0, data.data() + at + 4, length + 4) == stored;
        // IEND is still passed to on_chunk before the walk ends, so its checksum is checked like
        // any other.
        if (!on_chunk(chunk) || chunk.is("IEND"))
            return chunk.is("IEND");
        at += std::size_t{length} + 12;
    }
    return false;
}

[[noreturn]] void damaged(const std::string& what)
{
    // ConversionError ends the conversion, whereas DamagedAnimation lets shrink_apng fall back to
    // the still picture.
    throw ConversionError("damaged PNG data (" + what + ")");
}

// Damage to the animation's own chunks only: the still picture may be whole.
[[noreturn]] void damaged_animation(const std::string& what)
{
    throw DamagedAnimation("damaged PNG data (" + what + ")");
}

bool is_carried(const RawChunk& chunk)
{
    // Profiles and Exif are carried only up to 1 MiB; the other four are carried whatever their
    // length.
    if (chunk.is("iCCP") || chunk.is("eXIf"))
        return chunk.payload.size() <= kMaxCarriedChunkBytes;
    return chunk.is("sRGB") || chunk.is("gAMA") || chunk.is("cHRM") || chunk.is("pHYs");
}

ApngFrame read_frame_control(Bytes p, const ApngStructure& apng)
{
    // 26 bytes: the sequence number, width, height, left and top at four bytes each, two 16-bit
    // delay parts, then one byte for disposal and one for blending.
    if (p.size() != 26)
        damaged_animation("bad frame control length");
    ApngFrame frame;
    frame.width = read_be32(p.data() + 4);
    frame.height = read_be32(p.data() + 8);
    frame.left = read_be32(p.data() + 12);
    frame.top = read_be32(p.data() + 16);
    frame.delay_numerator = static_cast<std::uint16_t>(p[20] << 8 | p[21]);
    frame.delay_denominator = static_cast<std::uint16_t>(p[22] << 8 | p[23]);
    // Only disposal 0 to 2 and blending 0 to 1 are turned into the enums.
    if (p[24] > 2 || p[25] > 1)
        damaged_animation("unknown frame disposal or blending");
    frame.dispose = static_cast<ApngDispose>(p[24]);
    frame.blend = static_cast<ApngBlend>(p[25]);
    // The sums are taken in 64 bits so they cannot wrap. Example: left 4294967295 with width 2
    // gives 4294967297, which no picture width reaches.
    if (frame.width == 0 || frame.height == 0 || std::uint64_t{frame.left} + frame.width > apng.width ||
        std::uint64_t{frame.top} + frame.height > apng.height)
        damaged_animation("frame outside the picture");
    return frame;
}

}  // namespace

std::uint32_t read_be32(const std::uint8_t* p)
{
    // Big-endian, as every PNG integer is.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_png_chunk(std::vector<std::uint8_t>& out, const char* type, Bytes payload)
{
    put_be32(out, static_cast<std::uint32_t>(payload.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    // The checksum covers the type and payload just written, since `start` skips the length field.
    put_be32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(payload.size() + 4))));
}

// Stops at the first acTL or at IEND, and at a chunk that runs past the data.
bool is_animated_png(Bytes data)
{
    // Only the chunk headers are read: checksums are for the chunks used.
    if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0)
        return false;
    for (std::size_t at = 8; data.size() - at >= 12;) {
        const std::uint32_t length = read_be32(data.data() + at);
        if (length > data.size() - at - 12)
            return false;
        const std::uint8_t* type = data.data() + at + 4;
        if (std::memcmp(type, "acTL", 4) == 0)
            return true;
        if (std::memcmp(type, "IEND", 4) == 0)
            return false;
        at += std::size_t{length} + 12;
    }
    return false;
}

ApngStructure read_apng_structure(Bytes data, const Limits& limits)
{
    ApngStructure apng;
    // Set by acTL; empty afterwards means no acTL came, or it came too late.
    std::optional<std::uint32_t> announced_frames;
    // fcTL and fdAT share one sequence counting from 0, and each must carry the next number.
    std::uint32_t next_sequence = 0;
    bool in_pixels = false;     // inside the run of IDAT chunks
    bool after_pixels = false;  // past it
    // True at the start so the first fcTL is accepted. Each fcTL clears it, and the IDAT or fdAT
    // chunks of its frame set it again.
    bool frame_has_data = true;
    bool first = true;
    const auto check_sequence = [&](Bytes payload) {
        if (read_be32(payload.data()) != next_sequence)
            damaged_animation("animation chunks out of order");
        ++next_sequence;
    };
    const bool ended = walk_chunks(data, [&](const RawChunk& chunk) {
        // A bad checksum on a critical chunk damages the still picture too, and on acTL, fcTL or
        // fdAT only the animation. Any other chunk with a bad checksum is skipped.
        if (!chunk.intact) {
            if (chunk.critical())
                damaged(std::string(chunk.type) + " checksum error");
            if (chunk.is("acTL") || chunk.is("fcTL") || chunk.is("fdAT"))
                damaged_animation(std::string(chunk.type) + " checksum error");
            return true;  // an ancillary chunk of no use now
        }
        // `first` is true only for the first intact chunk, so IHDR must be that chunk and may not
        // come again.
        if (first != chunk.is("IHDR"))
            damaged("IHDR must come first, once");
        first = false;
        // The first chunk that is not IDAT ends the run, so a later IDAT is refused below.
        if (in_pixels && !chunk.is("IDAT")) {
            in_pixels = false;
            after_pixels = true;
        }
        if (chunk.is("IHDR")) {
            if (chunk.payload.size() != 13)
                damaged("bad IHDR length");
            apng.header = chunk.payload;
            apng.width = read_be32(chunk.payload.data());
            apng.height = read_be32(chunk.payload.data() + 4);
            // Limits are checked as soon as the size is known, before any frame is read.
            check_frame_size(apng.width, apng.height, limits);
        } else if (chunk.is("PLTE")) {
            apng.palette = chunk.payload;
        } else if (chunk.is("tRNS")) {
            apng.transparency = chunk.payload;
        } else if (chunk.is("acTL")) {
            // acTL must come once, before the image data, with 8 bytes: the frame count and the
            // play count.
            if (announced_frames || in_pixels || after_pixels || chunk.payload.size() != 8)
                damaged_animation("misplaced animation control");
            announced_frames = read_be32(chunk.payload.data());
            apng.plays = read_be32(chunk.payload.data() + 4);
            if (*announced_frames == 0)
                damaged_animation("animation of no frames");
            check_frame_count(*announced_frames, limits);
            // Frame count times canvas area, in 64 bits. Example: 1000 frames of 1000 by 1000 come
            // to 10^9 pixels.
            if (std::uint64_t{*announced_frames} * apng.width * apng.height > limits.max_total_pixels)
                throw ConversionError("picture too large: the animation has more than " +
                                      std::to_string(limits.max_total_pixels) + " pixels in all");
        } else if (chunk.is("fcTL")) {
            // A frame control needs an acTL before it, may not break into the IDAT run, and the
            // previous frame must have received data.
            if (!announced_frames || in_pixels || !frame_has_data)
                damaged_animation("misplaced frame control");
            // Shorter payloads skip the sequence check, and read_frame_control refuses them
            // because they are not 26 bytes.
            if (chunk.payload.size() >= 4)
                check_sequence(chunk.payload);
            if (apng.frames.size() == *announced_frames)
                damaged_animation("more frames than announced");
            ApngFrame frame = read_frame_control(chunk.payload, apng);
            check_frame_size(frame.width, frame.height, limits);
            // An fcTL before the image data ends belongs to the first frame, which the IDAT chunks
            // fill, so it must cover the whole canvas.
            if (!after_pixels &&
                (frame.left != 0 || frame.top != 0 || frame.width != apng.width || frame.height != apng.height))
                damaged_animation("first frame smaller than the picture");
            apng.frames.push_back(std::move(frame));
            frame_has_data = false;
        } else if (chunk.is("IDAT")) {
            if (after_pixels)
                damaged("image data split by other chunks");
            if (!announced_frames)
                damaged_animation("animation control after the pixels");
            in_pixels = true;
            // IDAT before any fcTL is the default image; after the first fcTL it is the first
            // frame's data.
            if (apng.frames.empty()) {
                apng.default_image.push_back(chunk.payload);
            } else {
                apng.frames.front().data.push_back(chunk.payload);
                frame_has_data = true;
            }
        } else if (chunk.is("fdAT")) {
            if (chunk.payload.size() < 4)
                damaged_animation("bad frame data length");
            check_sequence(chunk.payload);
            // fdAT needs its frame control after the IDAT run. If there is just one frame and no
            // default image, that frame is the IDAT frame, so an fdAT there has no fcTL of its
            // own.
            if (!after_pixels || apng.frames.empty() || (apng.frames.size() == 1 && apng.default_image.empty()))
                damaged_animation("frame data before its frame control");
            // The four-byte sequence number is dropped, so a frame's data holds only the
            // compressed stream, like IDAT.
            apng.frames.back().data.push_back(chunk.payload.subspan(4));
            frame_has_data = true;
        } else if (!in_pixels && !after_pixels && is_carried(chunk)) {
            apng.carried_chunks.push_back(chunk.whole);
        }
        return true;
    });
    // walk_chunks returns false for data that stops early, a bad signature or an out-of-range
    // length, and all three are reported this way.
    if (!ended)
        throw ConversionError("truncated PNG data");
    // Either a default image or a first frame with IDAT data is needed.
    if (apng.default_image.empty() && (apng.frames.empty() || apng.frames.front().data.empty()))
        damaged("no image data");
    // Only a following fcTL checks a frame for data, so the last frame is checked here.
    if (!frame_has_data)
        damaged_animation("frame without data");
    // Extra frames were already refused at fcTL, so this catches missing ones.
    if (!announced_frames || apng.frames.size() != *announced_frames)
        damaged_animation("fewer frames than announced");
    return apng;
}

}  // namespace pictograve::convert
