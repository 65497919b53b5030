/*
 * Shrinks a GIF picture or animation by replaying it the way a viewer would: giflib decodes from
 * memory through MemoryReader, and each frame is painted onto one full-size RGBA canvas after the
 * previous frame's disposal is applied. Every composited canvas is resampled, its alpha forced to
 * on or off, and kept as a ShrunkFrame. After the last record, all frames are quantized together
 * to one shared palette and written by GifEncoder as full-screen frames into a vector, with the
 * loop count carried over. When the size does not change, the whole file is still decoded, so
 * damage and the pixel limits are still caught, but nothing is encoded.
 */
#include "gif_codec.h"

#include "conversion_error.h"
#include "palette_quantizer.h"
#include "resizer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace pictograve::convert {

namespace {

// Every frame is drawn onto a full canvas the way a viewer shows it, shrunk
// whole and written back as a full frame, so sub-rectangles, disposal modes
// and transparency survive the resampling without seams.
struct ShrunkFrame {
    // Target-sized canvas, four bytes per pixel, after alpha has been made binary.
    std::vector<std::uint8_t> rgba;
    int delay = 0;  // hundredths of a second
};

// Read callback for DGifOpen, found again through the handle's UserData. Near the end it hands
// back fewer bytes than asked, and a negative length counts as zero, so it never reads past the
// data.
struct MemoryReader {
    Bytes data;
    std::size_t position = 0;

    static int read(GifFileType* gif, GifByteType* out, int length)
    {
        auto* self = static_cast<MemoryReader*>(gif->UserData);
        const std::size_t available = self->data.size() - self->position;
        const std::size_t count = std::min<std::size_t>(available, static_cast<std::size_t>(std::max(length, 0)));
        std::memcpy(out, self->data.data() + self->position, count);
        self->position += count;
        return static_cast<int>(count);
    }
};

// Write callback for EGifOpen: UserData is the output vector, and returning the full length
// reports every byte as written.
int append_to_vector(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Read failures and an early end of data are reported as truncation; every other code gets
// giflib's own text, or a fallback when there is none.
[[noreturn]] void throw_gif_error(int code)
{
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON)
        throw ConversionError("truncated GIF data");
    const char* text = GifErrorString(code);
    throw ConversionError(std::string("damaged GIF data (") + (text != nullptr ? text : "unknown error") + ")");
}

// Owns the decoder handle so it is closed on every exit, including a throw from check. Errors
// after opening are read from the handle's Error field.
struct GifDecoder {
    GifFileType* gif = nullptr;
    explicit GifDecoder(MemoryReader& reader)
    {
        int error = 0;
        gif = DGifOpen(&reader, MemoryReader::read, &error);
        if (gif == nullptr)
            throw_gif_error(error);
    }
    ~GifDecoder()
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
    void check(int status) const
    {
        if (status != GIF_OK)
            throw_gif_error(gif->Error);
    }
};

// close() is separate from the destructor so a failure while writing the trailer is thrown.
// Clearing gif afterwards keeps the destructor from closing the handle twice; on an exception path
// the destructor closes and ignores the result.
struct GifEncoder {
    GifFileType* gif = nullptr;
    explicit GifEncoder(std::vector<std::uint8_t>& out)
    {
        int error = 0;
        gif = EGifOpen(&out, append_to_vector, &error);
        if (gif == nullptr)
            throw ConversionError("cannot start the GIF encoder");
    }
    ~GifEncoder()
    {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }
    void check(int status) const
    {
        if (status != GIF_OK)
            throw ConversionError("cannot encode the GIF");
    }
    void close()
    {
        int error = 0;
        const int status = EGifCloseFile(gif, &error);
        gif = nullptr;
        if (status != GIF_OK)
            throw ConversionError("cannot encode the GIF");
    }
};

using Canvas = std::vector<std::uint8_t>;  // RGBA

// Holds the graphics control block read since the last image. Its defaults (no transparent colour,
// zero delay) apply to an image that has none.
struct FrameState {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool has_control = false;
};

// Decodes the current image line by line and paints it at its offset. Pixels outside the canvas,
// the transparent index and indices past the colour map are skipped, so the canvas beneath shows
// through.
void draw_frame(GifDecoder& decoder, Canvas& canvas, int canvas_width, int canvas_height, const FrameState& state)
{
    GifFileType* gif = decoder.gif;
    const GifImageDesc& desc = gif->Image;
    // A frame's local colour map takes precedence over the global one.
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (colours == nullptr)
        throw ConversionError("damaged GIF data (frame without colours)");
    // At least one element, so line.data() is valid even for a zero-width image.
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(desc.Width, 1)));
    const auto draw_line = [&](int row) {
        const int y = desc.Top + row;
        if (y < 0 || y >= canvas_height)
            return;
        for (int i = 0; i < desc.Width; ++i) {
            const int x = desc.Left + i;
            const int index = line[i];
            if (x < 0 || x >= canvas_width || index == state.control.TransparentColor || index >= colours->ColorCount)
                continue;
            std::uint8_t* pixel = canvas.data() + (static_cast<std::size_t>(y) * canvas_width + x) * 4;
            pixel[0] = colours->Colors[index].Red;
            pixel[1] = colours->Colors[index].Green;
            pixel[2] = colours->Colors[index].Blue;
            pixel[3] = 255;
        }
    };
    // Interlaced lines arrive in four passes, and draw_line gets the true row. For a height of 10
    // the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                decoder.check(DGifGetLine(gif, line.data(), desc.Width));
                draw_line(row);
            }
        }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            decoder.check(DGifGetLine(gif, line.data(), desc.Width));
            draw_line(row);
        }
    }
}

// Clamps the rectangle to the canvas, so a frame lying partly or wholly off-canvas clears only
// what overlaps. Cleared pixels become transparent black, all four bytes zero.
void clear_rect(Canvas& canvas, int canvas_width, int canvas_height, const GifImageDesc& rect)
{
    const int x0 = std::clamp(rect.Left, 0, canvas_width);
    const int x1 = std::clamp(rect.Left + rect.Width, 0, canvas_width);
    const int y0 = std::clamp(rect.Top, 0, canvas_height);
    const int y1 = std::clamp(rect.Top + rect.Height, 0, canvas_height);
    for (int y = y0; y < y1; ++y)
        std::fill_n(canvas.data() + (static_cast<std::size_t>(y) * canvas_width + x0) * 4, (x1 - x0) * 4, 0);
}

// GIF has one fully transparent colour and no partial alpha.
void make_alpha_binary(std::vector<std::uint8_t>& rgba, bool& any_transparent)
{
    // Alpha below 128 zeroes the whole pixel, so every transparent pixel has one colour for the
    // quantizer; anything else becomes fully opaque.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] < 128) {
            std::fill_n(rgba.data() + i, 4, 0);
            any_transparent = true;
        } else {
            rgba[i + 3] = 255;
        }
    }
}

ShrunkFrame shrink_frame(const Canvas& canvas, Size source, Size target, int delay, bool& any_transparent)
{
    ShrunkFrame frame;
    frame.rgba = resize_pixels(canvas.data(), source.width, source.height, target.width, target.height, 4, true);
    make_alpha_binary(frame.rgba, any_transparent);
    frame.delay = delay;
    return frame;
}

// The palette's see-through entries all become its one transparent index.
int merge_transparent_entries(PalettePictures& reduced)
{
    // The first see-through entry is kept as the index and the pixels of the others are moved to
    // it. With entries 3 and 7 see-through, pixels at 7 become 3. The function returns
    // NO_TRANSPARENT_COLOR when there is none.
    int transparent_index = NO_TRANSPARENT_COLOR;
    std::vector<std::uint8_t> see_through(reduced.palette.colors.size(), 0);
    for (std::size_t i = 0; i < reduced.palette.colors.size(); ++i) {
        if (reduced.palette.colors[i][3] < 128) {
            if (transparent_index == NO_TRANSPARENT_COLOR)
                transparent_index = static_cast<int>(i);
            see_through[i] = 1;
        }
    }
    if (transparent_index != NO_TRANSPARENT_COLOR) {
        for (auto& indices : reduced.indices)
            for (auto& index : indices)
                if (see_through[index])
                    index = static_cast<std::uint8_t>(transparent_index);
    }
    return transparent_index;
}

ColorMapObject* make_colour_map(const Palette& palette)
{
    // The map size is the smallest power of two that holds the palette, and at least 2: 5 colours
    // give 8. The unused slots are black.
    int map_size = 2;
    while (map_size < static_cast<int>(palette.colors.size()))
        map_size *= 2;
    std::vector<GifColorType> colours(map_size, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.colors.size(); ++i)
        colours[i] = {palette.colors[i][0], palette.colors[i][1], palette.colors[i][2]};
    ColorMapObject* map = GifMakeMapObject(map_size, colours.data());
    if (map == nullptr)
        throw ConversionError("out of memory");
    return map;
}

// Consumes every remaining sub-block of the extension, which the decoder needs before the next
// record. In a NETSCAPE2.0 or ANIMEXTS1.0 application extension, a sub-block whose first byte is 1
// carries a little-endian 16-bit loop count; the last one found is kept.
std::optional<int> read_loop_count(GifDecoder& decoder, int code, GifByteType* block)
{
    std::optional<int> loops;
    bool netscape = code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] >= 11 &&
                    (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
    while (true) {
        decoder.check(DGifGetExtensionNext(decoder.gif, &block));
        if (block == nullptr)
            return loops;
        if (netscape && block[0] >= 3 && block[1] == 1)
            loops = block[2] | (block[3] << 8);
    }
}

std::vector<std::uint8_t> encode(const std::vector<ShrunkFrame>& frames, Size target, std::optional<int> loops,
                                 bool any_transparent)
{
    std::vector<const std::uint8_t*> pictures;
    for (const ShrunkFrame& frame : frames)
        pictures.push_back(frame.rgba.data());
    // One palette of at most 256 colours for all frames becomes the global map, so no frame needs
    // a local one.
    PalettePictures reduced = quantize_rgba(pictures, target.width, target.height, 256);
    const int transparent_index = merge_transparent_entries(reduced);

    std::vector<std::uint8_t> bytes;
    GifEncoder encoder(bytes);
    GifFileType* gif = encoder.gif;
    // Marks the output as GIF89, which the extensions written below need.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = make_colour_map(reduced.palette);
    const int status = EGifPutScreenDesc(gif, target.width, target.height, 8, 0, map);
    // Freed before check, so the map does not leak when writing the screen descriptor fails.
    GifFreeMapObject(map);
    encoder.check(status);
    // A loop extension is written only when the source had one.
    if (loops) {
        const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType count[] = {1, static_cast<GifByteType>(*loops & 0xFF),
                                     static_cast<GifByteType>((*loops >> 8) & 0xFF)};
        encoder.check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        encoder.check(EGifPutExtensionBlock(gif, sizeof name, name));
        encoder.check(EGifPutExtensionBlock(gif, sizeof count, count));
        encoder.check(EGifPutExtensionTrailer(gif));
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Full frames: with transparency each must replace the one before.
        GraphicsControlBlock control{any_transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT, false, frames[f].delay,
                                     transparent_index};
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        encoder.check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
        // Every frame covers the whole screen from 0,0 and is not interlaced, which the full-frame
        // pixel data requires.
        encoder.check(EGifPutImageDesc(gif, 0, 0, target.width, target.height, false, nullptr));
        for (int y = 0; y < target.height; ++y)
            encoder.check(EGifPutLine(
                gif, reduced.indices[f].data() + static_cast<std::size_t>(y) * target.width, target.width));
    }
    // Closed here, not in the destructor, so the trailer is in bytes and a failure is thrown
    // before they are returned.
    encoder.close();
    return bytes;
}

}  // namespace

ShrinkResult shrink_gif(Bytes data, ScalePercents percents, const Limits& limits)
{
    MemoryReader reader{data};
    GifDecoder decoder(reader);
    GifFileType* gif = decoder.gif;
    // The screen size is checked against the limits before the canvas is allocated from it.
    check_frame_size(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                     static_cast<std::uint64_t>(std::max(gif->SHeight, 0)), limits);
    const Size source{gif->SWidth, gif->SHeight};
    const Size target = scaled_size(source, percents);
    // Without a resize the frames are still decoded, so a damaged file or one over the limits is
    // refused instead of reported as unchanged.
    const bool resize = !(target == source);
    const std::uint64_t canvas_pixels = static_cast<std::uint64_t>(source.width) * source.height;

    // The canvas starts fully transparent.
    Canvas canvas(canvas_pixels * 4, 0);
    Canvas before_frame;
    std::optional<int> loops;
    std::vector<ShrunkFrame> frames;
    FrameState next;
    std::optional<GifImageDesc> previous_rect;
    int previous_disposal = DISPOSAL_UNSPECIFIED;
    std::uint64_t decoded_pixels = 0;
    bool any_transparent = false;

    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
        decoder.check(DGifGetRecordType(gif, &type));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            decoder.check(DGifGetExtension(gif, &code, &block));
            // Only a graphics control block with at least 4 data bytes is parsed, and it applies
            // to the next image.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                decoder.check(DGifExtensionToGCB(block[0], block + 1, &next.control));
                next.has_control = true;
            }
            // Called for every extension, graphics control included, so that their remaining
            // sub-blocks are consumed.
            const std::optional<int> found = read_loop_count(decoder, code, block);
            if (found)
                loops = found;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            decoder.check(DGifGetImageDesc(gif));
            // Every frame counts the full canvas and not just its rectangle: a 500 by 500 screen
            // with 100 frames counts 25,000,000 pixels.
            decoded_pixels += canvas_pixels;
            if (decoded_pixels > limits.max_total_pixels)
                throw ConversionError("picture too large: the animation has more than " +
                                      std::to_string(limits.max_total_pixels) + " pixels in all");
            // The previous frame's disposal is applied before this one is drawn: background clears
            // its rectangle, and previous restores the snapshot taken before it was drawn.
            if (previous_rect && previous_disposal == DISPOSE_BACKGROUND)
                clear_rect(canvas, source.width, source.height, *previous_rect);
            else if (previous_rect && previous_disposal == DISPOSE_PREVIOUS && !before_frame.empty())
                canvas = before_frame;
            // When this frame asks to be restored afterwards, the canvas is saved before it is
            // drawn.
            if (next.control.DisposalMode == DISPOSE_PREVIOUS)
                before_frame = canvas;
            draw_frame(decoder, canvas, source.width, source.height, next);
            if (resize)
                frames.push_back(shrink_frame(canvas, source, target, next.control.DelayTime, any_transparent));
            previous_rect = gif->Image;
            previous_disposal = next.control.DisposalMode;
            // Reset so a control block affects only the one image that follows it.
            next = FrameState{};
        }
    }
    if (gif->ImageCount == 0)
        throw ConversionError("damaged GIF data (no frames)");
    if (!resize)
        return {.unchanged = true, .bytes = {}};
    return {.unchanged = false, .bytes = encode(frames, target, loops, any_transparent)};
}

}  // namespace pictograve::convert
