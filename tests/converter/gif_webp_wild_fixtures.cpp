// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gif_webp_wild_fixtures.h"

#include "gif_memory_io.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include <gif_lib.h>
#include <webp/demux.h>

namespace pictograve::convert::testing {

namespace {

// Every giflib call while encoding returns a status, and any value other than GIF_OK becomes an
// exception whose message names the step, so a crafted file never comes back half written.
void check(int status, const char* what)
{
    if (status != GIF_OK)
        throw std::runtime_error(std::string("crafting a GIF: ") + what);
}

// Patterns 0 to 3 fill the frame with that one palette index. Patterns 4 to 7 give a checkerboard
// of 4x4 cells, with index 3 on odd cells and index pattern-4 on even ones. For example, with
// pattern 5, pixel (5,1) gives 5/4+1/4 = 1, which is odd, so index 3; pixel (0,0) gives 0, so
// index 1. Pattern 7 makes both cells index 3.
GifPixelType pattern_index(int pattern, int x, int y)
{
    if (pattern < 4)
        return static_cast<GifPixelType>(pattern);
    return static_cast<GifPixelType>((x / 4 + y / 4) % 2 ? 3 : pattern - 4);
}

// Low byte first; only the lowest 16 bits of value are written.
void put_le16(ByteVector& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Three bytes, little-endian, as the WebP container stores offsets and sizes.
void put_le24(ByteVector& out, int value)
{
    put_le16(out, value);
    out.push_back(static_cast<std::uint8_t>(value >> 16));
}

// Writes a RIFF chunk: the four-byte tag, then the payload size as a 32-bit little-endian number
// written as two 16-bit halves, then the payload. An odd size gets one zero pad byte that the size
// field does not count, so the next chunk starts on an even offset. A 5-byte payload takes 4+4+5+1
// = 14 bytes.
void put_chunk(ByteVector& out, const char* tag, const ByteVector& payload)
{
    out.insert(out.end(), tag, tag + 4);
    put_le16(out, static_cast<int>(payload.size() & 0xFFFF));
    put_le16(out, static_cast<int>(payload.size() >> 16));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2)
        out.push_back(0);
}

// A lossless bitstream of one colour: each of its prefix codes has a single
// symbol, so the pixels take no bits at all.
ByteVector uniform_lossless(int width, int height)
{
    ByteVector out;
    std::uint64_t bits = 0;
    int count = 0;
    // A least-significant-bit-first writer: each value is placed above the bits already pending,
    // and whole bytes are flushed as soon as eight are available. Values must fit in `length` bits
    // and the pending count stays under 8 between calls.
    const auto put = [&](std::uint64_t value, int length) {
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // 0x2F is the lossless bitstream's signature byte.
    put(0x2F, 8);
    // Width and height are stored minus one in 14 bits each, so sizes from 1 to 16384 fit.
    put(width - 1, 14);
    put(height - 1, 14);
    put(0, 1 + 3 + 1 + 1 + 1);                  // no alpha, version 0, no transform, no colour cache, one set of codes
    for (int symbol : {200, 40, 90, 255, 0}) {  // green, red, blue, alpha, distance
        // Each code is written as a simple code (1), with one symbol (0), whose symbol is stored
        // in 8 bits (1, then the value). With green 200, red 40, blue 90 and alpha 255, every
        // pixel decodes as RGBA 40, 200, 90, 255.
        put(1, 1);
        put(0, 1);
        put(1, 1);
        put(static_cast<std::uint64_t>(symbol), 8);
    }
    // Flushes the last partial byte, zero-padded above the pending bits; no pixel bits follow the
    // codes.
    if (count > 0)
        out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

}  // namespace

ByteVector craft_gif(int screen_width, int screen_height, const std::vector<CraftedGifFrame>& frames, int loops)
{
    ByteVector out;
    int error = 0;
    // Every byte giflib writes goes through gif_append into `out`, so the file builds up in
    // memory.
    GifFileType* gif = EGifOpen(&out, gif_append, &error);
    if (gif == nullptr)
        throw std::runtime_error("crafting a GIF: cannot open");
    // Asks for GIF89a, which the graphics control and application extensions written below
    // require.
    EGifSetGifVersion(gif, true);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The four-colour table becomes the global palette with a colour resolution of 2 and
    // background index 0. No frame gets a local table, so every frame uses these colours.
    check(EGifPutScreenDesc(gif, screen_width, screen_height, 2, 0, map), "screen");
    GifFreeMapObject(map);
    const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The application extension carries sub-block 1, then the loop count low byte first; a count
    // of 0 is read by viewers as looping forever.
    const GifByteType count[] = {1, static_cast<GifByteType>(loops & 0xFF), static_cast<GifByteType>(loops >> 8)};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loops");
    check(EGifPutExtensionBlock(gif, sizeof name, name), "loops");
    check(EGifPutExtensionBlock(gif, sizeof count, count), "loops");
    check(EGifPutExtensionTrailer(gif), "loops");
    for (const CraftedGifFrame& frame : frames) {
        // The delay is in hundredths of a second. Transparency always uses index 3, the white
        // entry, so transparent checkerboards leave every other cell uncovered.
        GraphicsControlBlock control{frame.disposal, false, frame.delay, frame.transparent ? 3 : NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        // Fills the 4-byte extension body that giflib expects for a graphics control block.
        const std::size_t length = EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), "control");
        check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr),
              "frame");
        std::vector<int> rows;
        // EGifPutLine takes rows in stored order, so an interlaced frame must be fed in GIF's four
        // passes. Those are every 8th row from 0, every 8th from 4, every 4th from 2, then the odd
        // rows. A frame of height 5 is written as rows 0, 4, 2, 1, 3.
        if (frame.interlaced) {
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < frame.height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                rows.push_back(y);
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
        for (const int y : rows) {
            for (int x = 0; x < frame.width; ++x)
                line[x] = pattern_index(frame.pattern, x, y);
            check(EGifPutLine(gif, line.data(), frame.width), "line");
        }
    }
    // Closing writes the trailer and releases the encoder; `out` is complete only after this.
    check(EGifCloseFile(gif, &error), "close");
    return out;
}

ByteVector gif_with_frame_header(int frame_width, int frame_height)
{
    // A GIF89a header for a 2x2 screen. The flag 0x80 declares a global table of two colours,
    // black and white; the background and aspect bytes are 0.
    ByteVector out = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    // 0x2C starts the image descriptor. Left and top are 0, then the promised width and height as
    // 16-bit values.
    out.push_back(0x2C);
    put_le16(out, 0);
    put_le16(out, 0);
    put_le16(out, frame_width);
    put_le16(out, frame_height);
    // No local table and not interlaced.
    out.push_back(0);
    out.push_back(2);  // code size, then no data blocks at all
    // A zero-length sub-block ends the frame's data, then 0x3B ends the file.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

namespace {

// Reads the whole file through GifSource into SavedImages. On any failure it closes what was
// opened and throws, so a returned handle always holds a fully read file, and the caller must
// close it.
GifFileType* slurp(GifSource& source)
{
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifSource::read, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        if (gif != nullptr)
            DGifCloseFile(gif, &error);
        throw std::runtime_error("gif: cannot read");
    }
    return gif;
}

}  // namespace

GifLayout gif_layout(const ByteVector& bytes)
{
    GifSource source{&bytes};
    GifFileType* gif = slurp(source);
    // Frame rectangles are copied as stored, not clipped to the screen.
    GifLayout layout{gif->SWidth, gif->SHeight, {}};
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GifImageDesc& desc = gif->SavedImages[i].ImageDesc;
        layout.frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height});
    }
    int error = 0;
    DGifCloseFile(gif, &error);
    return layout;
}

ShownGif show_gif(const ByteVector& bytes)
{
    GifSource source{&bytes};
    GifFileType* gif = slurp(source);
    int error = 0;
    ShownGif shown{gif->SWidth, gif->SHeight, {}, {}};
    // The canvas starts fully transparent (all zeros) rather than in the background colour, and
    // later frames draw over it.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(shown.width) * shown.height * 4, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // These values stand for a frame without a control block: no disposal, no delay, no
        // transparent index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's local table takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        // Snapshot kept for DISPOSE_PREVIOUS, which restores the canvas as it was before this
        // frame drew.
        const std::vector<std::uint8_t> before = canvas;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
                const int cx = desc.Left + x;
                const int cy = desc.Top + y;
                // Transparent pixels leave the canvas unchanged, and pixels past the right or
                // bottom edge are dropped. Left and top come from unsigned 16-bit fields, so no
                // negative coordinates reach this point.
                if (index == control.TransparentColor || cx >= shown.width || cy >= shown.height)
                    continue;
                std::uint8_t* pixel = canvas.data() + (static_cast<std::size_t>(cy) * shown.width + cx) * 4;
                pixel[0] = map->Colors[index].Red;
                pixel[1] = map->Colors[index].Green;
                pixel[2] = map->Colors[index].Blue;
                pixel[3] = 255;
            }
        }
        // The frame is recorded after drawing but before its disposal; disposal only changes what
        // the next frame draws on.
        shown.frames.push_back(canvas);
        shown.delays.push_back(control.DelayTime);
        if (control.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        } else if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = desc.Top; y < std::min(desc.Top + desc.Height, shown.height); ++y)
                for (int x = desc.Left; x < std::min(desc.Left + desc.Width, shown.width); ++x)
                    std::fill_n(canvas.data() + (static_cast<std::size_t>(y) * shown.width + x) * 4, 4, 0);
        }
    }
    DGifCloseFile(gif, &error);
    return shown;
}

ShownWebp show_webp(const ByteVector& bytes)
{
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    // The library's animation decoder composites every frame onto a full canvas in RGBA order.
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        throw std::runtime_error("webp: cannot read the animation");
    }
    ShownWebp shown{static_cast<int>(info.canvas_width),
                    static_cast<int>(info.canvas_height),
                    static_cast<int>(info.loop_count),
                    {},
                    {}};
    int previous_end = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* canvas = nullptr;
        int end = 0;
        // The decoder keeps the canvas buffer and reuses it for the next frame, so each frame is
        // copied out at once.
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &end)) {
            WebPAnimDecoderDelete(decoder);
            throw std::runtime_error("webp: cannot read a frame");
        }
        shown.frames.emplace_back(canvas, canvas + static_cast<std::size_t>(shown.width) * shown.height * 4);
        // `end` is the time the frame ends, in milliseconds from the start, so durations are
        // differences. Ends of 70 and 140 give 70 and 70.
        shown.durations.push_back(end - previous_end);
        previous_end = end;
    }
    WebPAnimDecoderDelete(decoder);
    return shown;
}

ByteVector uniform_lossless_webp(int width, int height)
{
    ByteVector out;
    ByteVector body = {'W', 'E', 'B', 'P'};
    // The simple layout is RIFF, then "WEBP", then a single VP8L chunk; the RIFF size covers
    // "WEBP" and that chunk.
    put_chunk(body, "VP8L", uniform_lossless(width, height));
    put_chunk(out, "RIFF", body);
    return out;
}

ByteVector webp_animation_of_copies(int width, int height, int frames)
{
    ByteVector frame_chunk;
    put_chunk(frame_chunk, "VP8L", uniform_lossless(width, height));
    ByteVector anmf;
    // ANMF payload: x and y offsets of 0, width-1 and height-1, a 40 ms duration, then one flag
    // byte of 0 for blending and disposal, followed by the frame's own chunk.
    put_le24(anmf, 0);
    put_le24(anmf, 0);
    put_le24(anmf, width - 1);
    put_le24(anmf, height - 1);
    put_le24(anmf, 40);  // milliseconds
    anmf.push_back(0);
    anmf.insert(anmf.end(), frame_chunk.begin(), frame_chunk.end());

    ByteVector body = {'W', 'E', 'B', 'P'};
    // 0x02 is the animation flag of VP8X. Three reserved bytes follow, then the canvas size minus
    // one.
    ByteVector vp8x = {0x02, 0, 0, 0};
    put_le24(vp8x, width - 1);
    put_le24(vp8x, height - 1);
    put_chunk(body, "VP8X", vp8x);
    // ANIM holds a background colour of four zero bytes and a loop count of 0.
    put_chunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
    ByteVector one;
    put_chunk(one, "ANMF", anmf);
    // The single ANMF chunk is built once and appended `frames` times; reserving first avoids
    // repeated growth for thousands of copies.
    body.reserve(body.size() + one.size() * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        body.insert(body.end(), one.begin(), one.end());
    ByteVector out;
    put_chunk(out, "RIFF", body);
    return out;
}

}  // namespace pictograve::convert::testing
