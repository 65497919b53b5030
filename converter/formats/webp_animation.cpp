// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/webp_animation.h"

#include "basics/conversion_error.h"
#include "formats/webp_picture.h"
#include "pixels/region_shrinker.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>

#include <webp/decode.h>
#include <webp/encode.h>

namespace pictograve::convert {

namespace {

// The lossless preset level and lossy quality used for every frame the writer encodes.
constexpr int kLosslessLevel = 2;
constexpr float kLossyQuality = 80.0f;

// Little-endian value of 1 to 4 bytes, built from the last byte down. For example, bytes 10 00 01
// give 0x010010.
std::uint32_t read_le(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// Appends the low byte first. Bits above 8 × bytes are dropped.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The payload is a view into the walked data, so a Chunk is valid only while that data is.
struct Chunk {
    char tag[4];
    Bytes payload;
    bool is(const char* name) const { return std::memcmp(tag, name, 4) == 0; }
};

// The chunks of a RIFF body, in order.
template <typename OnChunk>
void for_each_chunk(Bytes body, OnChunk&& on_chunk)
{
    // Each chunk is 8 header bytes (tag, little-endian size) and then its payload, padded to even
    // length: a 5-byte chunk at 0 puts the next at 14. Fewer than 8 bytes left ends the walk
    // quietly. A size reaching past the end throws.
    std::size_t at = 0;
    while (at + 8 <= body.size()) {
        Chunk chunk;
        std::memcpy(chunk.tag, body.data() + at, 4);
        const std::size_t size = read_le(body.data() + at + 4, 4);
        // Compared by subtraction, which cannot wrap because at + 8 ≤ size holds here, whereas at
        // + 8 + size could.
        if (size > body.size() - at - 8)
            throw ConversionError("damaged or truncated WebP data");
        chunk.payload = body.subspan(at + 8, size);
        on_chunk(chunk);
        at += 8 + size + (size & 1);
    }
}

// Skips the 12 bytes of RIFF, size and WEBP, and returns what the RIFF size covers, clamped to the
// bytes present. The size includes the 4-byte WEBP tag, hence the −4: size 100 in 200 bytes gives
// bytes 12 to 107. The tags themselves are not checked.
Bytes riff_body(Bytes data)
{
    if (data.size() < 12)
        throw ConversionError("damaged WebP data");
    const std::size_t size = std::min<std::size_t>(read_le(data.data() + 4, 4), data.size() - 8);
    return data.subspan(12, size >= 4 ? size - 4 : 0);
}

// blend means alpha-blending over the canvas rather than replacing. dispose means the frame's
// rectangle is cleared to transparent before the next frame is drawn.
struct SourceFrame {
    Rect rect;
    int duration = 0;
    bool blend = true;
    bool dispose = false;
    Bytes bitstream;  // ALPH and VP8, or VP8L, chunks
};

// An ANMF payload holds the 3-byte X and Y stored halved, width − 1 and height − 1, a 3-byte
// duration, then flags: bit 1 forbids blending, bit 0 asks for disposal. An X field of 5 gives
// left 10, and a width field of 99 gives width 100.
SourceFrame read_frame(const Chunk& chunk)
{
    const Bytes p = chunk.payload;
    if (p.size() < 16)
        throw ConversionError("damaged WebP animation");
    SourceFrame frame;
    frame.rect = {static_cast<int>(read_le(p.data(), 3)) * 2, static_cast<int>(read_le(p.data() + 3, 3)) * 2,
                  static_cast<int>(read_le(p.data() + 6, 3)) + 1, static_cast<int>(read_le(p.data() + 9, 3)) + 1};
    frame.duration = static_cast<int>(read_le(p.data() + 12, 3));
    frame.blend = (p[15] & 0x02) == 0;
    frame.dispose = (p[15] & 0x01) != 0;
    frame.bitstream = p.subspan(16);
    return frame;
}

struct AnimationHeader {
    std::uint32_t background = 0;
    int loops = 0;
};

template <typename OnFrame>
AnimationHeader for_each_frame(Bytes data, OnFrame&& on_frame)
{
    // A short ANIM chunk is ignored, leaving background and loops at zero. Frames reach on_frame
    // in file order, and other chunk types are skipped.
    AnimationHeader header;
    for_each_chunk(riff_body(data), [&](const Chunk& chunk) {
        if (chunk.is("ANIM") && chunk.payload.size() >= 6) {
            header.background = read_le(chunk.payload.data(), 4);
            header.loops = static_cast<int>(read_le(chunk.payload.data() + 4, 2));
        } else if (chunk.is("ANMF")) {
            on_frame(read_frame(chunk));
        }
    });
    return header;
}

// Draws one decoded frame the way the format's own animation decoder does:
// blended over what is there (alpha not premultiplied), or replacing it.
// Only the pixels that really change are marked: a transparent frame blended
// over the canvas changes nothing, whatever its size.
void draw(std::vector<std::uint8_t>& canvas, Size canvas_size, const SourceFrame& frame, const std::uint8_t* rgba,
          ChangedArea& changed)
{
    // Only the part of the frame that lies on the canvas is drawn. src starts past any columns and
    // rows clipped at the left or top.
    const Rect inside = intersection(frame.rect, {0, 0, canvas_size.width, canvas_size.height});
    for (int y = inside.top; y < inside.bottom(); ++y) {
        const std::uint8_t* src =
            rgba +
            (static_cast<std::size_t>(y - frame.rect.top) * frame.rect.width + (inside.left - frame.rect.left)) * 4;
        std::uint8_t* dst = canvas.data() + (static_cast<std::size_t>(y) * canvas_size.width + inside.left) * 4;
        // first and last are columns relative to inside.left that really changed on this row. A
        // row with none adds no span.
        int first = INT_MAX;
        int last = -1;
        for (int x = 0; x < inside.width; ++x, src += 4, dst += 4) {
            std::uint8_t pixel[4];
            // Non-blending frames and opaque pixels copy the source pixel whole, alpha included. A
            // fully transparent pixel being blended leaves the canvas as it is.
            if (!frame.blend || src[3] == 255) {
                std::memcpy(pixel, src, 4);
            } else if (src[3] != 0) {
                // Unpremultiplied "over" in fixed point. The canvas weight is its alpha times what
                // the source lets through, in 1/256 steps, and colour is divided by the result
                // alpha via the reciprocal 2^24 / alpha. Alpha 128 over opaque gives dst_factor
                // 127 and alpha 255. Alpha is never zero here because src[3] > 0.
                const std::uint32_t dst_factor = (dst[3] * (256u - src[3])) >> 8;
                const std::uint32_t alpha = src[3] + dst_factor;
                const std::uint32_t scale = (1u << 24) / alpha;
                for (int c = 0; c < 3; ++c)
                    pixel[c] = static_cast<std::uint8_t>(((src[c] * src[3] + dst[c] * dst_factor) * scale) >> 24);
                pixel[3] = static_cast<std::uint8_t>(alpha);
            } else {
                continue;
            }
            // A pixel that ends up equal to what was there is not marked, so redrawing an
            // unchanged frame reports nothing.
            if (std::memcmp(dst, pixel, 4) != 0) {
                std::memcpy(dst, pixel, 4);
                first = std::min(first, x);
                last = x;
            }
        }
        if (last >= 0)
            changed.add_row_span(y, inside.left + first, inside.left + last);
    }
}

// Zeroes the rectangle, clipped to the canvas, row by row. Only the span from the first to the
// last nonzero byte of each row is marked, so clearing already-transparent pixels marks nothing.
// An empty rect does nothing.
void clear(std::vector<std::uint8_t>& canvas, Size canvas_size, const Rect& rect, ChangedArea& changed)
{
    const Rect inside = intersection(rect, {0, 0, canvas_size.width, canvas_size.height});
    for (int y = inside.top; y < inside.bottom(); ++y) {
        std::uint8_t* row = canvas.data() + (static_cast<std::size_t>(y) * canvas_size.width + inside.left) * 4;
        const std::size_t bytes = static_cast<std::size_t>(inside.width) * 4;
        const auto first = std::find_if(row, row + bytes, [](std::uint8_t b) { return b != 0; });
        if (first == row + bytes)
            continue;
        // The reverse search ends at first, which is itself nonzero, so it always finds a byte.
        // &*last is the last nonzero byte, and dividing offsets by 4 turns bytes into columns.
        const auto last = std::find_if(std::make_reverse_iterator(row + bytes), std::make_reverse_iterator(first),
                                       [](std::uint8_t b) { return b != 0; });
        changed.add_row_span(y, inside.left + static_cast<int>((first - row) / 4),
                             inside.left + static_cast<int>((&*last - row) / 4));
        std::fill_n(first, row + bytes - first, 0);
    }
}

// Decodes every frame onto a canvas and hands each to `on_canvas(canvas,
// changed, duration)` as shown, with the part that may differ from before.
template <typename OnCanvas>
AnimationHeader composite(Bytes data, Size size, OnCanvas&& on_canvas)
{
    // The canvas starts transparent black. disposed, rgba and decoded_bitstream persist across
    // frames: the previous frame's disposal is applied before each new one, and the last decoded
    // frame can be reused.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(size.width) * size.height * 4, 0);
    Rect disposed;
    Bytes decoded_bitstream;
    std::unique_ptr<std::uint8_t, void (*)(void*)> rgba(nullptr, WebPFree);
    return for_each_frame(data, [&](const SourceFrame& frame) {
        ChangedArea changed;
        // Cleared and drawn spans go into the same ChangedArea, so the callback sees their union.
        clear(canvas, size, disposed, changed);
        // Animations often repeat a frame; it is decoded once.
        const bool repeated =
            rgba && frame.bitstream.size() == decoded_bitstream.size() &&
            std::memcmp(frame.bitstream.data(), decoded_bitstream.data(), decoded_bitstream.size()) == 0;
        // A frame whose bitstream bytes match the last decoded one reuses the held RGBA.
        // decoded_bitstream is a view into data, not a copy.
        if (!repeated) {
            int width = 0;
            int height = 0;
            rgba.reset(WebPDecodeRGBA(frame.bitstream.data(), frame.bitstream.size(), &width, &height));
            decoded_bitstream = frame.bitstream;
            // A decoded size other than the frame's rectangle would make draw read outside rgba,
            // so it throws instead.
            if (!rgba || width != frame.rect.width || height != frame.rect.height)
                throw ConversionError("damaged or truncated WebP animation");
        }
        draw(canvas, size, frame, rgba.get(), changed);
        on_canvas(static_cast<const std::vector<std::uint8_t>&>(canvas), changed.rect(), frame.duration);
        // Disposal takes effect on the next frame, after this one has been shown. A frame without
        // it leaves nothing to clear.
        disposed = frame.dispose ? frame.rect : Rect{};
    });
}

// Writes the animation to `out` as frames arrive: the header first (its
// alpha flag, loop count and sizes filled in at the end), then each frame as
// an ANMF chunk holding the chunks the still encoder wrote for it.
class AnimationWriter {
public:
    // Offsets are kept relative to start_, the sink's size when the writer began. The +8 skips a
    // chunk header, so they point at the VP8X flags byte and the ANIM payload that finish patches.
    // The VP8X flags are 0x02 for animation, plus 0x20 ICC, 0x08 EXIF and 0x04 XMP when present.
    // The icc_, exif_ and xmp_ pointers point into metadata, which must stay alive until finish.
    AnimationWriter(bool lossless, Size canvas, const WebpMetadata& metadata, OutputSink& out)
        : lossless_(lossless), out_(out), start_(out.size())
    {
        if (!WebPConfigInit(&config_))
            throw ConversionError("cannot start the WebP encoder");
        if (lossless)
            WebPConfigLosslessPreset(&config_, kLosslessLevel);
        else
            config_.quality = kLossyQuality;
        // Other names are ignored, and a repeated name keeps its last entry.
        for (const auto& [name, bytes] : metadata) {
            if (name == "ICCP")
                icc_ = &bytes;
            else if (name == "EXIF")
                exif_ = &bytes;
            else if (name == "XMP ")
                xmp_ = &bytes;
        }
        static constexpr std::uint8_t kRiffHeader[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
        out_.write(kRiffHeader);
        std::vector<std::uint8_t> vp8x;
        vp8x_flags_ = static_cast<std::uint8_t>(0x02 | (icc_ ? 0x20 : 0) | (exif_ ? 0x08 : 0) | (xmp_ ? 0x04 : 0));
        vp8x.push_back(vp8x_flags_);
        put_le(vp8x, 0, 3);
        put_le(vp8x, static_cast<std::uint32_t>(canvas.width - 1), 3);
        put_le(vp8x, static_cast<std::uint32_t>(canvas.height - 1), 3);
        vp8x_flags_at_ = out_.size() - start_ + 8;
        put_chunk("VP8X", vp8x);
        if (icc_)
            put_chunk("ICCP", *icc_);
        anim_at_ = out_.size() - start_ + 8;
        put_chunk("ANIM", std::vector<std::uint8_t>(6, 0));
    }

    // Encodes only when the rectangle or pixels differ from the previous call; otherwise it reuses
    // last_chunks_. The ANMF size is 16 header bytes plus those chunks. Position is stored halved,
    // so callers pass even left and top. Duration is clamped to its 24-bit field.
    void add(const Rect& rect, const std::vector<std::uint8_t>& rgba, int duration)
    {
        // Animations often show the same thing for many frames in a row.
        if (!(rect == last_rect_ && rgba == last_rgba_)) {
            encode(rect, rgba);
            last_rect_ = rect;
            last_rgba_ = rgba;
        }
        std::vector<std::uint8_t>& out = frame_;
        out.assign({'A', 'N', 'M', 'F'});
        put_le(out, static_cast<std::uint32_t>(16 + last_chunks_.size()), 4);
        put_le(out, static_cast<std::uint32_t>(rect.left / 2), 3);
        put_le(out, static_cast<std::uint32_t>(rect.top / 2), 3);
        put_le(out, static_cast<std::uint32_t>(rect.width - 1), 3);
        put_le(out, static_cast<std::uint32_t>(rect.height - 1), 3);
        put_le(out, static_cast<std::uint32_t>(std::clamp(duration, 0, 0xFFFFFF)), 3);
        // 0x02 sets the no-blend bit and leaves the dispose bit clear.
        out.push_back(0x02);  // replace, do not blend; keep after showing
        out_.write(frame_);
        out_.write(last_chunks_);
    }

    // Called once, after the last add. It sets the alpha flag 0x10 if any encoded frame had a
    // non-opaque pixel, fills in ANIM, appends EXIF and XMP after the frames, and patches the RIFF
    // size: everything after the first 8 bytes. That size must fit 32 bits.
    void finish(const AnimationHeader& header)
    {
        if (has_alpha_) {
            const std::uint8_t flags = vp8x_flags_ | 0x10;
            out_.overwrite(start_ + vp8x_flags_at_, {&flags, 1});
        }
        std::vector<std::uint8_t> anim;
        put_le(anim, header.background, 4);
        put_le(anim, static_cast<std::uint32_t>(header.loops), 2);
        out_.overwrite(start_ + anim_at_, anim);
        if (exif_)
            put_chunk("EXIF", *exif_);
        if (xmp_)
            put_chunk("XMP ", *xmp_);
        const std::uint64_t riff_size = out_.size() - start_ - 8;
        if (riff_size > UINT32_MAX)
            throw ConversionError("picture too large: the animation passes 4 GB");
        std::vector<std::uint8_t> size;
        put_le(size, static_cast<std::uint32_t>(riff_size), 4);
        out_.overwrite(start_ + 4, size);
    }

private:
    // The chunks the still encoder writes for one frame.
    void encode(const Rect& rect, const std::vector<std::uint8_t>& rgba)
    {
        WebpPicture picture;
        picture.picture.use_argb = lossless_ ? 1 : 0;
        picture.picture.width = rect.width;
        picture.picture.height = rect.height;
        // A stride of width × 4 means rgba must hold the rectangle's pixels as packed RGBA rows.
        if (!WebPPictureImportRGBA(&picture.picture, rgba.data(), rect.width * 4))
            throw ConversionError("out of memory");
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        picture.picture.writer = WebPMemoryWrite;
        picture.picture.custom_ptr = &writer;
        const int ok = WebPEncode(&config_, &picture.picture);
        // encoded frees the encoder's output on every path. The chunks are copied into
        // last_chunks_ before it goes out of scope.
        std::unique_ptr<std::uint8_t, void (*)(void*)> encoded(writer.mem, WebPFree);
        if (!ok)
            throw ConversionError("cannot encode the WebP animation");
        // has_alpha_ only ever turns true across all encoded frames. Frames skipped as repeats
        // have the same pixels, so they cannot change it.
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            has_alpha_ = has_alpha_ || rgba[i] != 255;

        std::vector<std::uint8_t>& out = last_chunks_;
        out.clear();
        // The still encoder writes a complete RIFF file. Its VP8X is dropped because the animation
        // has its own, and the remaining chunks are copied with their sizes and even padding.
        for_each_chunk(riff_body({writer.mem, writer.size}), [&](const Chunk& chunk) {
            if (chunk.is("VP8X"))
                return;
            out.insert(out.end(), chunk.tag, chunk.tag + 4);
            put_le(out, static_cast<std::uint32_t>(chunk.payload.size()), 4);
            out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
            if (chunk.payload.size() & 1)
                out.push_back(0);
        });
    }

    // Writes the 8-byte header, the payload and a zero pad byte when the payload is odd, as RIFF
    // requires.
    void put_chunk(const char* tag, Bytes payload)
    {
        std::vector<std::uint8_t> head(tag, tag + 4);
        put_le(head, static_cast<std::uint32_t>(payload.size()), 4);
        out_.write(head);
        out_.write(payload);
        if (payload.size() & 1) {
            static constexpr std::uint8_t kPadding[] = {0};
            out_.write(kPadding);
        }
    }

    bool lossless_;
    WebPConfig config_;
    const std::vector<std::uint8_t>* icc_ = nullptr;
    const std::vector<std::uint8_t>* exif_ = nullptr;
    const std::vector<std::uint8_t>* xmp_ = nullptr;
    OutputSink& out_;
    std::uint64_t start_;
    std::uint8_t vp8x_flags_ = 0;
    std::uint64_t vp8x_flags_at_ = 0;  // from the start of the file
    std::uint64_t anim_at_ = 0;
    std::vector<std::uint8_t> frame_;  // an ANMF chunk's header
    Rect last_rect_;
    std::vector<std::uint8_t> last_rgba_;
    std::vector<std::uint8_t> last_chunks_;
    bool has_alpha_ = false;
};

// WebP frames start on even pixels.
Rect on_even_pixels(const Rect& rect)
{
    // Clearing bit 0 moves left and top down to even numbers while right and bottom stay, so the
    // rectangle grows by at most one pixel. {3,5,4,2} becomes {2,4,5,3}.
    const int left = rect.left & ~1;
    const int top = rect.top & ~1;
    return {left, top, rect.right() - left, rect.bottom() - top};
}

}  // namespace

// True only if libwebp reports format 2 (lossless) for every frame's bitstream. A frame whose
// features cannot be read counts as not lossless. An animation with no frames gives true.
bool webp_animation_is_lossless(Bytes data)
{
    bool lossless = true;
    for_each_frame(data, [&](const SourceFrame& frame) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(frame.bitstream.data(), frame.bitstream.size(), &features) != VP8_STATUS_OK ||
            features.format != 2)
            lossless = false;
    });
    return lossless;
}

ShrinkResult shrink_webp_animation(Bytes data, Size source, Size target, const WebpMetadata& metadata, bool lossless,
                                   const Limits& limits, OutputSink& output)
{
    // Resizing 1000×1000 to 500×500 lossy needs 12,000,000 bytes for three canvases, 2,000,000 for
    // two target buffers and 250,000 × 34 = 8,500,000 for the encoder: 22,500,000 in all.
    const bool resize = !(target == source);
    const std::uint64_t canvas_bytes = static_cast<std::uint64_t>(source.width) * source.height * 4;
    const std::uint64_t target_bytes = static_cast<std::uint64_t>(target.width) * target.height * 4;
    // The canvas, one decoded source frame (and the lossless decoder's own
    // copy of it), and one output frame with the encoder's work on it.
    const std::uint64_t encoder_bytes =
        target_bytes / 4 * (lossless ? kLosslessEncoderBytesPerPixel : kLossyEncoderBytesPerPixel);
    check_memory_need(canvas_bytes * 3 + (resize ? target_bytes * 2 + encoder_bytes : 0), limits);
    // At the same size, every frame is still decoded and composited, so damaged data throws.
    // Nothing is written to output.
    if (!resize) {
        composite(data, source, [](const std::vector<std::uint8_t>&, const Rect&, int) {});
        return {.unchanged = true, .bytes = {}};
    }

    const RegionShrinker shrinker(source, target, ResampleFilter::Mitchell);
    std::vector<std::uint8_t> pixels;
    AnimationWriter writer(lossless, target, metadata, output);
    const Rect whole{0, 0, source.width, source.height};
    const AnimationHeader header =
        composite(data, source, [&](const std::vector<std::uint8_t>& canvas, const Rect& changed, int duration) {
            // affected gives the thumbnail pixels that the changed source area can influence. A
            // frame that changed nothing becomes a 1×1 frame at the origin, freshly shrunk.
            Rect rect = on_even_pixels(shrinker.affected(changed));
            if (rect.empty())
                rect = {0, 0, 1, 1};  // a frame that changes nothing still keeps its duration
            // The whole rectangle is shrunk afresh from the canvas, so writing
            // it over what was there, without blending, shows the new frame.
            pixels.resize(static_cast<std::size_t>(rect.pixels()) * 4);
            // Only rect is resampled, though the filter reads the whole canvas around it.
            shrinker.shrink(canvas.data(), whole, rect, pixels.data());
            writer.add(rect, pixels, duration);
        });
    // The ANIM values are known only once every frame has been walked, so the header is patched at
    // the end.
    writer.finish(header);
    return {.unchanged = false, .bytes = {}, .written = true};
}

}  // namespace pictograve::convert
