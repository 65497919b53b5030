// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/apng_codec.h"

#include "basics/conversion_error.h"
#include "basics/exif_pixel_size.h"
#include "formats/apng_structure.h"
#include "formats/png_codec.h"
#include "pixels/region_shrinker.h"
#include "pixels/resizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace pictograve::convert {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A standalone PNG of one frame's image stream, for the still decoder: small
// headers around the file's own image data, which is read in place.
class FramePng {
public:
    FramePng(const ApngStructure& apng, std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& data)
    {
        head_.assign(kSignature, kSignature + 8);
        std::vector<std::uint8_t> header;
        put_be32(header, width);
        put_be32(header, height);
        header.insert(header.end(), apng.header.begin() + 8, apng.header.end());  // depth, colour type, interlace
        put_png_chunk(head_, "IHDR", header);
        if (!apng.palette.empty())
            put_png_chunk(head_, "PLTE", apng.palette);
        if (!apng.transparency.empty())
            put_png_chunk(head_, "tRNS", apng.transparency);
        chunk_headers_.resize(data.size());
        pieces_.push_back(head_);
        for (std::size_t i = 0; i < data.size(); ++i) {
            std::vector<std::uint8_t> length;
            put_be32(length, static_cast<std::uint32_t>(data[i].size()));
            std::copy(length.begin(), length.end(), chunk_headers_[i].begin());
            std::memcpy(chunk_headers_[i].data() + 4, "IDAT", 4);
            pieces_.push_back(chunk_headers_[i]);
            pieces_.push_back(data[i]);
            pieces_.push_back(kUncheckedCrc);
        }
        pieces_.push_back(kEnd);
    }
    FramePng(const FramePng&) = delete;
    FramePng& operator=(const FramePng&) = delete;

    std::vector<std::uint8_t> decode(const Limits& limits) const
    {
        return decode_png_rgba_pieces(pieces_, true, limits);
    }

private:
    static constexpr std::uint8_t kUncheckedCrc[4] = {};
    static constexpr std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::vector<std::uint8_t> head_;
    std::vector<std::array<std::uint8_t, 8>> chunk_headers_;
    std::vector<Bytes> pieces_;
};

// Marks in `changed` the pixels of a canvas row that differ from `before`.
void mark_row_changes(const std::uint8_t* row, const std::uint8_t* before, std::uint32_t left, std::uint32_t width,
                      std::uint32_t y, ChangedArea& changed)
{
    std::uint32_t first = 0;
    while (first < width && std::memcmp(row + first * 4, before + first * 4, 4) == 0)
        ++first;
    if (first == width)
        return;
    std::uint32_t last = width - 1;
    while (last > first && std::memcmp(row + last * 4, before + last * 4, 4) == 0)
        --last;
    changed.add_row_span(static_cast<int>(y), static_cast<int>(left + first), static_cast<int>(left + last));
}

// Draws a decoded frame (straight alpha) onto the canvas, replacing what is
// under it or composited over it, and marks the pixels that really changed.
void draw_frame(std::vector<std::uint8_t>& canvas, std::uint32_t canvas_width, const ApngFrame& frame,
                const std::vector<std::uint8_t>& rgba, ChangedArea& changed)
{
    std::vector<std::uint8_t> before(std::size_t{frame.width} * 4);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* src = rgba.data() + std::size_t{y} * frame.width * 4;
        std::uint8_t* dst = canvas.data() + ((std::size_t{frame.top} + y) * canvas_width + frame.left) * 4;
        std::memcpy(before.data(), dst, before.size());
        std::uint8_t* row = dst;
        if (frame.blend == ApngBlend::Source) {
            std::memcpy(dst, src, std::size_t{frame.width} * 4);
        } else {
            for (std::uint32_t x = 0; x < frame.width; ++x, src += 4, dst += 4) {
                const std::uint32_t src_alpha = src[3];
                if (src_alpha == 255) {
                    std::memcpy(dst, src, 4);
                } else if (src_alpha != 0) {
                    // In units of 255 * 255: the source's share plus what shows through.
                    const std::uint32_t dst_weight = dst[3] * (255 - src_alpha);
                    const std::uint32_t src_weight = src_alpha * 255;
                    const std::uint32_t alpha = src_weight + dst_weight;
                    for (int c = 0; c < 3; ++c)
                        dst[c] =
                            static_cast<std::uint8_t>((src[c] * src_weight + dst[c] * dst_weight + alpha / 2) / alpha);
                    dst[3] = static_cast<std::uint8_t>((alpha + 127) / 255);
                }
            }
        }
        mark_row_changes(row, before.data(), frame.left, frame.width, frame.top + y, changed);
    }
}

// Puts the frame's rectangle of `from` back on the canvas (`from` empty:
// clears it), marking what that changes.
void restore_rect(std::vector<std::uint8_t>& canvas, const std::vector<std::uint8_t>& from, std::uint32_t canvas_width,
                  const ApngFrame& frame, ChangedArea& changed)
{
    const std::vector<std::uint8_t> transparent(from.empty() ? std::size_t{frame.width} * 4 : 0, 0);
    for (std::uint32_t y = frame.top; y < frame.top + frame.height; ++y) {
        const std::size_t at = (std::size_t{y} * canvas_width + frame.left) * 4;
        const std::uint8_t* source = from.empty() ? transparent.data() : from.data() + at;
        mark_row_changes(source, canvas.data() + at, frame.left, frame.width, y, changed);
        std::memcpy(canvas.data() + at, source, std::size_t{frame.width} * 4);
    }
}

void copy_rect(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from, std::uint32_t canvas_width,
               const ApngFrame& frame)
{
    for (std::uint32_t y = frame.top; y < frame.top + frame.height; ++y) {
        const std::size_t at = (std::size_t{y} * canvas_width + frame.left) * 4;
        std::memcpy(to.data() + at, from.data() + at, std::size_t{frame.width} * 4);
    }
}

// The IDAT payloads of a PNG the encoder wrote.
std::vector<Bytes> image_data_of(const std::vector<std::uint8_t>& png)
{
    std::vector<Bytes> pieces;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = read_be32(png.data() + at);
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
            pieces.emplace_back(png.data() + at + 8, length);
        at += std::size_t{length} + 12;
    }
    return pieces;
}

// Writes the animation to `out` a chunk at a time, as its frames are made.
class ApngWriter {
public:
    ApngWriter(const ApngStructure& apng, Size target, OutputSink& out) : target_(target), out_(out)
    {
        out_.write({kSignature, 8});
        std::vector<std::uint8_t> header;
        put_be32(header, static_cast<std::uint32_t>(target.width));
        put_be32(header, static_cast<std::uint32_t>(target.height));
        header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
        put_chunk("IHDR", header);
        const bool has_profile = std::any_of(apng.carried_chunks.begin(), apng.carried_chunks.end(),
                                             [](Bytes c) { return std::memcmp(c.data() + 4, "iCCP", 4) == 0; });
        for (Bytes chunk : apng.carried_chunks) {
            // A profile and the sRGB chunk may not both be written; the profile stays.
            if (has_profile && std::memcmp(chunk.data() + 4, "sRGB", 4) == 0)
                continue;
            if (std::memcmp(chunk.data() + 4, "eXIf", 4) == 0) {
                // Length, type, data, checksum: the data with Exif's own size fields follows the thumbnail.
                std::vector<std::uint8_t> exif(chunk.begin() + 8, chunk.end() - 4);
                rewrite_exif_pixel_size(exif, target.width, target.height);
                put_chunk("eXIf", exif);
                continue;
            }
            out_.write(chunk);
        }
        std::vector<std::uint8_t> control;
        put_be32(control, static_cast<std::uint32_t>(apng.frames.size()));
        put_be32(control, apng.plays);
        put_chunk("acTL", control);
    }

    void write_default_image(const std::vector<std::uint8_t>& png)
    {
        for (Bytes piece : image_data_of(png))
            put_chunk("IDAT", piece);
        pixels_written_ = true;
    }

    // One output frame: the part `rect` of the thumbnail, written over what
    // is there (blend source) and kept after it is shown (dispose none).
    void write_frame(const ApngFrame& source, const Rect& rect, const std::vector<std::uint8_t>& png)
    {
        std::vector<std::uint8_t> control;
        put_be32(control, sequence_++);
        put_be32(control, static_cast<std::uint32_t>(rect.width));
        put_be32(control, static_cast<std::uint32_t>(rect.height));
        put_be32(control, static_cast<std::uint32_t>(rect.left));
        put_be32(control, static_cast<std::uint32_t>(rect.top));
        control.insert(
            control.end(),
            {static_cast<std::uint8_t>(source.delay_numerator >> 8), static_cast<std::uint8_t>(source.delay_numerator),
             static_cast<std::uint8_t>(source.delay_denominator >> 8),
             static_cast<std::uint8_t>(source.delay_denominator), 0, 0});  // dispose none, blend source
        put_chunk("fcTL", control);
        for (Bytes piece : image_data_of(png)) {
            if (!pixels_written_) {
                put_chunk("IDAT", piece);
                continue;
            }
            std::vector<std::uint8_t> data;
            data.reserve(piece.size() + 4);
            put_be32(data, sequence_++);
            data.insert(data.end(), piece.begin(), piece.end());
            put_chunk("fdAT", data);
        }
        pixels_written_ = true;
    }

    void finish() { put_chunk("IEND", {}); }

private:
    void put_chunk(const char* type, Bytes payload)
    {
        chunk_.clear();
        put_png_chunk(chunk_, type, payload);
        out_.write(chunk_);
    }

    Size target_;
    OutputSink& out_;
    std::vector<std::uint8_t> chunk_;
    std::uint32_t sequence_ = 0;
    bool pixels_written_ = false;
};

std::vector<std::uint8_t> shrink_canvas(const std::vector<std::uint8_t>& canvas, Size source, Size target,
                                        const Limits& limits)
{
    const std::vector<std::uint8_t> shrunk = resize_pixels(canvas.data(), source.width, source.height, target.width,
                                                           target.height, 4, true, ResampleFilter::Mitchell);
    return encode_png_rgba(shrunk.data(), target.width, target.height, limits);
}

// The canvas, the copy kept for frames disposed to what was before them, one
// decoded frame, the resizer and one encoded frame (two attempts).
std::uint64_t memory_need(Size source, Size target)
{
    const std::uint64_t canvas = std::uint64_t{4} * source.width * static_cast<std::uint64_t>(source.height);
    const std::uint64_t encoded = std::uint64_t{4} * target.width * static_cast<std::uint64_t>(target.height);
    return 3 * canvas +
           Resizer<std::uint8_t>::memory_need(source.width, source.height, target.width, target.height, 4,
                                              ResampleFilter::Mitchell, false) +
           2 * encoded;
}

}  // namespace

namespace {

ShrinkResult shrink_animation(const ApngStructure& apng, ScalePercents percents, const Limits& limits,
                              OutputSink& output)
{
    const Size source{static_cast<int>(apng.width), static_cast<int>(apng.height)};
    const Size target = scaled_size(source, percents);
    const bool unchanged = target == source;

    check_memory_need(memory_need(source, target), limits);
    // Frames go to the output as they are made; nothing is written for a
    // picture left as it is.
    std::optional<ApngWriter> writer;
    if (!unchanged)
        writer.emplace(apng, target, output);
    if (!apng.default_image.empty()) {
        const std::vector<std::uint8_t> picture =
            FramePng(apng, apng.width, apng.height, apng.default_image).decode(limits);
        if (!unchanged) {
            writer->write_default_image(shrink_canvas(picture, source, target, limits));
        }
    }
    std::vector<std::uint8_t> canvas(std::size_t{apng.width} * apng.height * 4, 0);
    std::vector<std::uint8_t> previous;
    const RegionShrinker shrinker(source, target, ResampleFilter::Mitchell);
    const Rect whole_source{0, 0, source.width, source.height};
    std::vector<std::uint8_t> shrunk;
    // What the last frame's disposal changed counts with the next frame.
    ChangedArea changed;
    bool first = true;
    for (const ApngFrame& frame : apng.frames) {
        const std::vector<std::uint8_t> pixels = FramePng(apng, frame.width, frame.height, frame.data).decode(limits);
        // The canvas starts transparent, so a first frame disposed to what
        // was before it is cleared, as viewers do.
        const bool restores = frame.dispose == ApngDispose::Previous;
        if (restores) {
            previous.resize(canvas.size());
            copy_rect(previous, canvas, apng.width, frame);
        }
        draw_frame(canvas, apng.width, frame, pixels, changed);
        if (!unchanged) {
            // Only the part of the thumbnail the frame changed is shrunk and
            // written; the first frame covers the whole picture, as the format asks.
            Rect rect = first ? Rect{0, 0, target.width, target.height} : shrinker.affected(changed.rect());
            if (rect.empty())
                rect = {0, 0, 1, 1};  // a frame that changes nothing still keeps its delay
            shrunk.resize(static_cast<std::size_t>(rect.pixels()) * 4);
            shrinker.shrink(canvas.data(), whole_source, rect, shrunk.data());
            writer->write_frame(frame, rect, encode_png_rgba(shrunk.data(), rect.width, rect.height, limits));
        }
        first = false;
        changed = ChangedArea{};
        if (restores)
            restore_rect(canvas, previous, apng.width, frame, changed);
        else if (frame.dispose != ApngDispose::None)
            restore_rect(canvas, {}, apng.width, frame, changed);
    }
    if (unchanged)
        return {.unchanged = true, .bytes = {}};
    writer->finish();
    return {.unchanged = false, .bytes = {}, .written = true};
}

}  // namespace

ShrinkResult shrink_apng(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    std::optional<ApngStructure> apng;
    try {
        apng = read_apng_structure(data, limits);
    } catch (const DamagedAnimation& damage) {
        // Viewers then show the image data as a still picture; so do we.
        ShrinkResult still = shrink_png(data, percents, limits, output);
        still.warnings.push_back("the animation could not be read (" + std::string(damage.what()) +
                                 "); its still picture was used");
        return still;
    }
    return shrink_animation(*apng, percents, limits, output);
}

ShrinkResult shrink_apng(Bytes data, ScalePercents percents, const Limits& limits)
{
    return with_bytes_held([&](OutputSink& output) { return shrink_apng(data, percents, limits, output); });
}

}  // namespace pictograve::convert
