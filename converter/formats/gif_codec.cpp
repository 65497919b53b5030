// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/gif_codec.h"

#include "basics/conversion_error.h"
#include "pixels/palette_quantizer.h"
#include "pixels/region_shrinker.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace pictograve::convert {

namespace {

// Frames are drawn onto a canvas the way a viewer shows them. Only what
// changed is shrunk again and written: each output frame covers the part of
// the thumbnail that its source frame (and the disposal of the one before)
// touched, so a small frame on a big screen costs what the frame costs, and
// sub-rectangles, disposal modes and transparency survive the resampling
// without seams. The canvas covers only the part of the screen some frame
// draws on: the rest stays transparent throughout. Frames are shrunk one at
// a time and never all held: a first pass builds the shared palette, a
// second decodes again and writes, unless the output frames were small
// enough to keep from the first: a sixteenth of the memory ceiling.
std::uint64_t kept_frames_budget(const Limits& limits)
{
    return memory_left(limits) / 16;
}

struct OutputFrame {
    Rect rect;                       // in the thumbnail
    std::vector<std::uint8_t> rgba;  // over rect
    int delay = 0;                   // hundredths of a second
    int disposal = DISPOSE_DO_NOT;
};

// Hands the file to giflib. Once the data runs out it answers one single
// byte read with a zero, the end of a frame's data blocks, so a last frame
// whose terminator is missing still ends cleanly; any other failure after
// the end is then known to be a truncation.
struct MemoryReader {
    Bytes data;
    std::size_t position = 0;
    bool exhausted = false;
    bool gave_terminator = false;

    static int read(GifFileType* gif, GifByteType* out, int length)
    {
        auto* self = static_cast<MemoryReader*>(gif->UserData);
        const std::size_t wanted = static_cast<std::size_t>(std::max(length, 0));
        const std::size_t available = self->data.size() - self->position;
        if (available == 0 && wanted == 1 && !self->gave_terminator) {
            self->exhausted = true;
            self->gave_terminator = true;
            out[0] = 0;
            return 1;
        }
        const std::size_t count = std::min(available, wanted);
        if (count < wanted)
            self->exhausted = true;
        std::memcpy(out, self->data.data() + self->position, count);
        self->position += count;
        return static_cast<int>(count);
    }
};

// Where the encoder's bytes go, and why they could not, if so.
struct GifOutput {
    OutputSink& sink;
    std::exception_ptr failure;
};

// Called inside giflib: no exception may leave it. A short count makes the
// encoder fail; the reason is told from `failure`.
int write_to_output(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<GifOutput*>(gif->UserData);
    try {
        out->sink.write({bytes, static_cast<std::size_t>(length)});
    } catch (...) {
        out->failure = std::current_exception();
        return 0;
    }
    return length;
}

[[noreturn]] void throw_gif_error(int code, bool exhausted)
{
    if (exhausted || code == D_GIF_ERR_READ_FAILED)
        throw ConversionError("truncated GIF data");
    const char* text = GifErrorString(code);
    throw ConversionError(std::string("damaged GIF data (") + (text != nullptr ? text : "unknown error") + ")");
}

struct GifDecoder {
    MemoryReader reader;
    GifFileType* gif = nullptr;
    explicit GifDecoder(Bytes data) : reader{data}
    {
        int error = 0;
        gif = DGifOpen(&reader, MemoryReader::read, &error);
        if (gif == nullptr)
            throw_gif_error(error, reader.exhausted);
    }
    ~GifDecoder()
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;
    void check(int status) const
    {
        if (status != GIF_OK)
            throw_gif_error(gif->Error, reader.exhausted);
    }
    // giflib keeps a record of every frame read (with a copy of its colour
    // map); nothing here needs them, and an animation of many frames would
    // pile them up.
    void forget_frames()
    {
        GifFreeSavedImages(gif);
        gif->ImageCount = 0;
    }
};

struct GifEncoder {
    GifOutput output;
    GifFileType* gif = nullptr;
    explicit GifEncoder(OutputSink& sink) : output{sink, nullptr}
    {
        int error = 0;
        gif = EGifOpen(&output, write_to_output, &error);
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
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;
    void check(int status) const
    {
        if (status == GIF_OK)
            return;
        if (output.failure)
            std::rethrow_exception(output.failure);
        throw ConversionError("cannot encode the GIF");
    }
    void close()
    {
        int error = 0;
        const int status = EGifCloseFile(gif, &error);
        gif = nullptr;
        check(status);
    }
};

using Canvas = std::vector<std::uint8_t>;  // RGBA

const GraphicsControlBlock kNoControl{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};

Rect frame_rect(const GifImageDesc& desc)
{
    return {desc.Left, desc.Top, desc.Width, desc.Height};
}

// A frame with neither its own colour table nor the screen's is drawn the
// way browsers draw it: every index opaque black (the transparent index stays
// transparent), so its shape shows and no colour is made up.
const ColorMapObject* default_colours()
{
    static GifColorType black[256] = {};
    static const ColorMapObject map{256, 8, false, black};
    return &map;
}

const ColorMapObject* frame_colours(const GifFileType* gif)
{
    if (gif->Image.ColorMap != nullptr)
        return gif->Image.ColorMap;
    return gif->SColorMap != nullptr ? gif->SColorMap : default_colours();
}

// Colours the pixels of one frame line that lie in `area` into `row`, the
// area's row y (RGBA); see-through pixels are left as they are.
// Draws one line of a frame into its canvas row (screen line y), marking
// the pixels that really change: a transparent frame changes nothing.
void colour_line(const GifPixelType* line, const GifImageDesc& desc, const ColorMapObject* colours, int transparent,
                 const Rect& area, std::uint8_t* row, int y, ChangedArea& changed)
{
    const int first = std::max(desc.Left, area.left);
    const int end = std::min(desc.Left + desc.Width, area.right());
    int first_changed = INT_MAX;
    int last_changed = -1;
    for (int x = first; x < end; ++x) {
        const int index = line[x - desc.Left];
        if (index == transparent || index >= colours->ColorCount)
            continue;
        std::uint8_t* pixel = row + static_cast<std::size_t>(x - area.left) * 4;
        const GifColorType& colour = colours->Colors[index];
        if (pixel[0] == colour.Red && pixel[1] == colour.Green && pixel[2] == colour.Blue && pixel[3] == 255)
            continue;
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = 255;
        first_changed = std::min(first_changed, x);
        last_changed = x;
    }
    if (last_changed >= 0)
        changed.add_row_span(y, first_changed, last_changed);
}

// Decodes every line of the current frame, calling `on_line(row, line)` in
// the order they are stored (interlaced or not).
template <typename OnLine>
void for_each_frame_line(GifDecoder& decoder, OnLine&& on_line)
{
    GifFileType* gif = decoder.gif;
    const GifImageDesc& desc = gif->Image;
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(desc.Width, 1)));
    const auto next = [&](int row) {
        decoder.check(DGifGetLine(gif, line.data(), desc.Width));
        on_line(row, static_cast<const GifPixelType*>(line.data()));
    };
    if (desc.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < desc.Height; row += kStep[pass])
                next(row);
    } else {
        for (int row = 0; row < desc.Height; ++row)
            next(row);
    }
}

// The canvas holds the screen over `area`, which every frame's visible part
// lies in.
void draw_frame(GifDecoder& decoder, Canvas& canvas, const Rect& area, const GraphicsControlBlock& control,
                ChangedArea& changed)
{
    const GifImageDesc& desc = decoder.gif->Image;
    const ColorMapObject* colours = frame_colours(decoder.gif);
    for_each_frame_line(decoder, [&](int row, const GifPixelType* line) {
        const int y = desc.Top + row;
        if (y >= area.top && y < area.bottom())
            colour_line(line, desc, colours, control.TransparentColor, area,
                        canvas.data() + static_cast<std::size_t>(y - area.top) * area.width * 4, y, changed);
    });
}

// Checks that the current frame decodes, keeping nothing.
void decode_frame(GifDecoder& decoder)
{
    frame_colours(decoder.gif);
    for_each_frame_line(decoder, [](int, const GifPixelType*) {});
}

void skip_frame_data(GifDecoder& decoder)
{
    int code_size = 0;
    GifByteType* block = nullptr;
    decoder.check(DGifGetCode(decoder.gif, &code_size, &block));
    while (block != nullptr)
        decoder.check(DGifGetCodeNext(decoder.gif, &block));
}

// Clears a rectangle of the screen, marking the pixels that were not clear.
void clear_rect(Canvas& canvas, const Rect& area, const Rect& rect, ChangedArea& changed)
{
    const Rect inside = intersection(rect, area);
    for (int y = inside.top; y < inside.bottom(); ++y) {
        std::uint8_t* row =
            canvas.data() + (static_cast<std::size_t>(y - area.top) * area.width + (inside.left - area.left)) * 4;
        const std::size_t bytes = static_cast<std::size_t>(inside.width) * 4;
        const auto not_clear = [](std::uint8_t b) { return b != 0; };
        const auto first = std::find_if(row, row + bytes, not_clear);
        if (first == row + bytes)
            continue;
        const auto last =
            std::find_if(std::make_reverse_iterator(row + bytes), std::make_reverse_iterator(first), not_clear);
        changed.add_row_span(y, inside.left + static_cast<int>((first - row) / 4),
                             inside.left + static_cast<int>((&*last - row) / 4));
        std::fill(first, row + bytes, 0);
    }
}

// GIF has one fully transparent colour and no partial alpha.
void make_alpha_binary(std::vector<std::uint8_t>& rgba)
{
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] < 128) {
            std::fill_n(rgba.data() + i, 4, 0);
        } else {
            rgba[i + 3] = 255;
        }
    }
}

// The palette's see-through entries all become its one transparent index.
int merge_transparent_entries(const Palette& palette, std::vector<std::uint8_t>& indices)
{
    int transparent_index = NO_TRANSPARENT_COLOR;
    std::vector<std::uint8_t> see_through(palette.colors.size(), 0);
    for (std::size_t i = 0; i < palette.colors.size(); ++i) {
        if (palette.colors[i][3] < 128) {
            if (transparent_index == NO_TRANSPARENT_COLOR)
                transparent_index = static_cast<int>(i);
            see_through[i] = 1;
        }
    }
    if (transparent_index != NO_TRANSPARENT_COLOR) {
        for (auto& index : indices)
            if (see_through[index])
                index = static_cast<std::uint8_t>(transparent_index);
    }
    return transparent_index;
}

ColorMapObject* make_colour_map(const Palette& palette)
{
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

// Reads the rest of an extension after its first sub-block. An extension
// whose first sub-block is empty has ended there: that empty block is its
// terminator.
std::optional<int> read_loop_count(GifDecoder& decoder, int code, GifByteType* block)
{
    std::optional<int> loops;
    if (block == nullptr)
        return loops;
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

// What the frame headers tell, read without decoding any pixels.
struct GifOutline {
    Size screen;
    std::uint64_t frames = 0;
    bool keeps_previous = false;  // some frame is disposed by restoring what was under it
    bool interlaced = false;      // some frame is stored interlaced
    int widest_frame = 0;
    Rect drawn;  // the part of the screen some frame covers
    std::optional<int> loops;
};

// Walks the records of the file. `on_frame(decoder, control)` is called
// after each image descriptor and must consume the frame's data. A file that
// ends after complete frames, without its trailer, ends there.
template <typename OnFrame>
GifOutline walk_gif(Bytes data, const Limits& limits, OnFrame&& on_frame)
{
    GifDecoder decoder(data);
    GifFileType* gif = decoder.gif;
    GifOutline outline;
    outline.screen = {gif->SWidth, gif->SHeight};
    check_frame_size(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)),
                     static_cast<std::uint64_t>(std::max(gif->SHeight, 0)), limits);
    const std::uint64_t screen_pixels = static_cast<std::uint64_t>(gif->SWidth) * gif->SHeight;
    std::uint64_t decoded_pixels = 0;
    GraphicsControlBlock control = kNoControl;
    const auto ended_after_frames = [&] { return decoder.reader.exhausted && outline.frames > 0; };

    while (true) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            if (ended_after_frames())
                break;
            // A byte that starts no record (left over from a sub-block that
            // ended early, or padding): viewers skip it and read on.
            if (gif->Error == D_GIF_ERR_WRONG_RECORD)
                continue;
            decoder.check(GIF_ERROR);
        }
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            try {
                int code = 0;
                GifByteType* block = nullptr;
                decoder.check(DGifGetExtension(gif, &code, &block));
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                    decoder.check(DGifExtensionToGCB(block[0], block + 1, &control));
                const std::optional<int> found = read_loop_count(decoder, code, block);
                if (found)
                    outline.loops = found;
            } catch (const ConversionError&) {
                if (ended_after_frames())
                    break;
                throw;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            decoder.check(DGifGetImageDesc(gif));
            check_frame_count(++outline.frames, limits);
            // A frame is decoded whole even where it lies off the screen,
            // so it counts with its own size when that is the larger.
            const GifImageDesc& desc = gif->Image;
            const std::uint64_t frame_pixels = static_cast<std::uint64_t>(desc.Width) * desc.Height;
            if (frame_pixels > 0)
                check_frame_size(desc.Width, desc.Height, limits);
            decoded_pixels += std::max(screen_pixels, frame_pixels);
            if (decoded_pixels > limits.max_total_pixels)
                throw ConversionError("picture too large: the animation has more than " +
                                      std::to_string(limits.max_total_pixels) + " pixels in all");
            outline.keeps_previous = outline.keeps_previous || control.DisposalMode == DISPOSE_PREVIOUS;
            outline.widest_frame = std::max(outline.widest_frame, desc.Width);
            outline.interlaced = outline.interlaced || desc.Interlace;
            outline.drawn = bounding_box(
                outline.drawn, intersection(frame_rect(desc), {0, 0, outline.screen.width, outline.screen.height}));
            on_frame(decoder, control);
            decoder.forget_frames();
            control = kNoControl;
        }
    }
    if (outline.frames == 0)
        throw ConversionError("damaged GIF data (no frames)");
    return outline;
}

// The canvas area: where frames draw, or one corner pixel when none does.
Rect canvas_area(const GifOutline& outline)
{
    return outline.drawn.empty() ? Rect{0, 0, 1, 1} : outline.drawn;
}

// Decodes every frame onto the canvas and hands each to `on_canvas(canvas,
// changed, delay)` as a viewer would show it, with the part of the screen
// that may differ from the frame before.
template <typename OnCanvas>
void composite_gif(Bytes data, const Limits& limits, const Rect& area, OnCanvas&& on_canvas)
{
    Canvas canvas(static_cast<std::size_t>(area.pixels()) * 4, 0);
    Canvas before_frame;
    std::optional<Rect> previous_rect;
    int previous_disposal = DISPOSAL_UNSPECIFIED;
    walk_gif(data, limits, [&](GifDecoder& decoder, const GraphicsControlBlock& control) {
        const Rect rect = frame_rect(decoder.gif->Image);
        // Only pixels that really change count: a frame that draws nothing
        // visible costs what it changes, not its rectangle.
        ChangedArea changed;
        Rect restored;
        if (previous_rect && previous_disposal == DISPOSE_BACKGROUND) {
            clear_rect(canvas, area, *previous_rect, changed);
        } else if (previous_rect && previous_disposal == DISPOSE_PREVIOUS && !before_frame.empty()) {
            canvas = before_frame;
            restored = *previous_rect;
        }
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            before_frame = canvas;
        draw_frame(decoder, canvas, area, control, changed);
        on_canvas(static_cast<const Canvas&>(canvas), intersection(bounding_box(changed.rect(), restored), area),
                  control.DelayTime);
        previous_rect = rect;
        previous_disposal = control.DisposalMode;
    });
}

// Turns shown canvases into output frames over what changed in the
// thumbnail. It keeps the thumbnail as last shown, and holds each frame back
// until the next is known: when the next makes shown pixels transparent,
// which a GIF frame cannot do by drawing, the held frame is widened over
// them and cleared after it is shown, and the next frame draws what it
// cleared.
class OutputFrameMaker {
public:
    OutputFrameMaker(Size source, Size target, const Rect& area)
        : shrinker_(source, target, ResampleFilter::Lanczos3),
          area_(area),
          target_area_(shrinker_.affected(area)),
          shown_(static_cast<std::size_t>(target_area_.pixels()) * 4, 0)
    {
    }

    template <typename Emit>
    void add(const Canvas& canvas, const Rect& changed, int delay, Emit&& emit)
    {
        const Rect dirty = intersection(shrinker_.affected(changed), target_area_);
        std::vector<std::uint8_t> fresh(static_cast<std::size_t>(dirty.pixels()) * 4);
        if (!dirty.empty()) {
            shrinker_.shrink(canvas.data(), area_, dirty, fresh.data());
            make_alpha_binary(fresh);
        }
        Rect cleared;
        if (has_pending_) {
            const Rect vanishing = vanishing_pixels(dirty, fresh);
            if (!vanishing.empty()) {
                pending_.disposal = DISPOSE_BACKGROUND;
                pending_.rect = bounding_box(pending_.rect, vanishing);
                cleared = pending_.rect;
            }
            emit_pending(emit);
        }
        for (int y = 0; y < dirty.height; ++y)
            std::copy_n(fresh.data() + static_cast<std::size_t>(y) * dirty.width * 4,
                        static_cast<std::size_t>(dirty.width) * 4, shown_pixel(dirty.left, dirty.top + y));
        Rect rect = bounding_box(dirty, cleared);
        if (rect.empty())
            rect = {target_area_.left, target_area_.top, 1, 1};  // a frame that changes nothing still keeps its delay
        pending_ = OutputFrame{rect, {}, delay, DISPOSE_DO_NOT};
        has_pending_ = true;
    }

    template <typename Emit>
    void finish(Emit&& emit)
    {
        if (has_pending_)
            emit_pending(emit);
    }

private:
    std::uint8_t* shown_pixel(int x, int y)
    {
        return shown_.data() +
               (static_cast<std::size_t>(y - target_area_.top) * target_area_.width + (x - target_area_.left)) * 4;
    }

    Rect vanishing_pixels(const Rect& dirty, const std::vector<std::uint8_t>& fresh)
    {
        Rect found;
        for (int y = 0; y < dirty.height; ++y) {
            const std::uint8_t* before = shown_pixel(dirty.left, dirty.top + y);
            const std::uint8_t* after = fresh.data() + static_cast<std::size_t>(y) * dirty.width * 4;
            for (int x = 0; x < dirty.width; ++x)
                if (before[x * 4 + 3] != 0 && after[x * 4 + 3] == 0)
                    found = bounding_box(found, {dirty.left + x, dirty.top + y, 1, 1});
        }
        return found;
    }

    template <typename Emit>
    void emit_pending(Emit&& emit)
    {
        OutputFrame& frame = pending_;
        const std::size_t row_bytes = static_cast<std::size_t>(frame.rect.width) * 4;
        frame.rgba.resize(row_bytes * frame.rect.height);
        for (int y = 0; y < frame.rect.height; ++y)
            std::copy_n(shown_pixel(frame.rect.left, frame.rect.top + y), row_bytes, frame.rgba.data() + row_bytes * y);
        has_pending_ = false;
        emit(std::move(frame));
    }

    RegionShrinker shrinker_;
    Rect area_;
    Rect target_area_;
    std::vector<std::uint8_t> shown_;  // RGBA over target_area_
    OutputFrame pending_;
    bool has_pending_ = false;
};

// Writes shrunk frames to `out` as they come. The file's colour map is the
// palette the first frame was mapped with; a frame mapped with a refined one
// carries its own.
class ShrunkGifWriter {
public:
    ShrunkGifWriter(Size target, std::optional<int> loops, SharedPalette& palette, OutputSink& out)
        : encoder_(out), target_(target), loops_(loops), palette_(palette)
    {
    }

    void add(const OutputFrame& frame)
    {
        const Rect& rect = frame.rect;
        const Palette& palette = palette_.map(frame.rgba.data(), rect.width, rect.height, indices_);
        const int transparent_index = merge_transparent_entries(palette, indices_);
        GifFileType* gif = encoder_.gif;
        if (!started_) {
            start(palette);
            screen_palette_ = palette;
        }
        GraphicsControlBlock control{frame.disposal, false, frame.delay, transparent_index};
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        encoder_.check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
        ColorMapObject* map = palette.colors == screen_palette_.colors ? nullptr : make_colour_map(palette);
        const int status = EGifPutImageDesc(gif, rect.left, rect.top, rect.width, rect.height, false, map);
        if (map != nullptr)
            GifFreeMapObject(map);
        encoder_.check(status);
        for (int y = 0; y < rect.height; ++y)
            encoder_.check(EGifPutLine(gif, indices_.data() + static_cast<std::size_t>(y) * rect.width, rect.width));
    }

    void finish() { encoder_.close(); }

private:
    void start(const Palette& palette)
    {
        started_ = true;
        GifFileType* gif = encoder_.gif;
        EGifSetGifVersion(gif, true);
        ColorMapObject* map = make_colour_map(palette);
        const int status = EGifPutScreenDesc(gif, target_.width, target_.height, 8, 0, map);
        GifFreeMapObject(map);
        encoder_.check(status);
        if (loops_) {
            const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            const GifByteType count[] = {1, static_cast<GifByteType>(*loops_ & 0xFF),
                                         static_cast<GifByteType>((*loops_ >> 8) & 0xFF)};
            encoder_.check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
            encoder_.check(EGifPutExtensionBlock(gif, sizeof name, name));
            encoder_.check(EGifPutExtensionBlock(gif, sizeof count, count));
            encoder_.check(EGifPutExtensionTrailer(gif));
        }
    }

    GifEncoder encoder_;
    Size target_;
    std::optional<int> loops_;
    SharedPalette& palette_;
    Palette screen_palette_;
    std::vector<std::uint8_t> indices_;
    bool started_ = false;
};

// A picture of one frame needs no canvas: its lines are decoded as the
// shrinker asks for them (all first, as indices, when interlaced), and the
// one output frame covers what the frame touched.
OutputFrame shrink_single_frame(GifDecoder& decoder, const GraphicsControlBlock& control, const Rect& area,
                                const RegionShrinker& shrinker, const Rect& target_area)
{
    const GifImageDesc desc = decoder.gif->Image;
    const ColorMapObject* colours = frame_colours(decoder.gif);
    const std::size_t width = static_cast<std::size_t>(std::max(desc.Width, 1));
    std::vector<GifPixelType> lines(desc.Interlace ? width * desc.Height : width);
    if (desc.Interlace) {
        for_each_frame_line(decoder, [&](int row, const GifPixelType* line) {
            std::copy_n(line, desc.Width, lines.data() + width * row);
        });
    }
    int decoded_rows = 0;
    const auto decode_up_to = [&](int row) {
        for (; decoded_rows <= row; ++decoded_rows)
            decoder.check(DGifGetLine(decoder.gif, lines.data(), desc.Width));
    };
    std::vector<std::uint8_t> rgba_row(static_cast<std::size_t>(area.width) * 4);
    const auto row_at = [&](int y) -> const std::uint8_t* {
        const int row = y - desc.Top;
        std::fill(rgba_row.begin(), rgba_row.end(), 0);
        if (row < 0 || row >= desc.Height)
            return rgba_row.data();  // a frame wholly off the screen leaves the corner pixel empty
        const GifPixelType* line = lines.data();
        if (desc.Interlace) {
            line += width * row;
        } else {
            decode_up_to(row);
        }
        ChangedArea unused;
        colour_line(line, desc, colours, control.TransparentColor, area, rgba_row.data(), y, unused);
        return rgba_row.data();
    };
    OutputFrame frame{target_area, std::vector<std::uint8_t>(static_cast<std::size_t>(target_area.pixels()) * 4),
                      control.DelayTime, DISPOSE_DO_NOT};
    shrinker.shrink_rows(row_at, area, target_area, frame.rgba.data());
    if (!desc.Interlace)
        decode_up_to(desc.Height - 1);  // the rest of the frame is checked too
    make_alpha_binary(frame.rgba);
    return frame;
}

// Memory the conversion holds at its peak: the canvas (twice when frames
// restore what was under them; none for a single frame, but all its indices
// when interlaced) and, per output frame, the thumbnail as shown, its pixels
// twice, its indices and the quantizer's work (dither maps, and a float copy
// that it keeps to a bounded window on big pictures).
std::uint64_t memory_need(const GifOutline& outline, const Rect& area, const Rect& target_area, const Limits& limits)
{
    std::uint64_t need = static_cast<std::uint64_t>(outline.widest_frame) * 2 + area.width * 4;
    if (outline.frames > 1)
        need += area.pixels() * 4 * (outline.keeps_previous ? 2 : 1);
    else if (outline.interlaced)
        need += area.pixels();
    const std::uint64_t target_pixels = target_area.pixels();
    constexpr std::uint64_t quantizer_float_window = std::uint64_t{64} << 20;
    return need + target_pixels * 16 + std::min(target_pixels * 16, quantizer_float_window) +
           kept_frames_budget(limits);
}

}  // namespace

ShrinkResult shrink_gif(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    // Headers first: sizes, frame count and memory are all refused before
    // any pixel is decoded.
    const GifOutline outline =
        walk_gif(data, limits, [](GifDecoder& decoder, const GraphicsControlBlock&) { skip_frame_data(decoder); });
    const Size source = outline.screen;
    const Size target = scaled_size(source, percents);
    const bool resize = !(target == source);
    if (!resize) {
        walk_gif(data, limits, [](GifDecoder& decoder, const GraphicsControlBlock&) { decode_frame(decoder); });
        return {.unchanged = true, .bytes = {}};
    }
    const Rect area = canvas_area(outline);
    const RegionShrinker shrinker(source, target, ResampleFilter::Lanczos3);
    const Rect target_area = shrinker.affected(area);
    check_memory_need(memory_need(outline, area, target_area, limits), limits);

    if (outline.frames == 1) {
        OutputFrame frame;
        walk_gif(data, limits, [&](GifDecoder& decoder, const GraphicsControlBlock& control) {
            frame = shrink_single_frame(decoder, control, area, shrinker, target_area);
        });
        SharedPalette palette(256);
        palette.add(frame.rgba.data(), frame.rect.width, frame.rect.height);
        ShrunkGifWriter writer(target, outline.loops, palette, output);
        writer.add(frame);
        writer.finish();
        return {.unchanged = false, .bytes = {}, .written = true};
    }

    const auto make_frames = [&](auto&& emit) {
        OutputFrameMaker maker(source, target, area);
        composite_gif(data, limits, area, [&](const Canvas& canvas, const Rect& changed, int delay) {
            maker.add(canvas, changed, delay, emit);
        });
        maker.finish(emit);
    };

    SharedPalette palette(256);
    std::vector<OutputFrame> kept;
    std::uint64_t kept_bytes = 0;
    bool all_kept = true;
    make_frames([&](OutputFrame&& frame) {
        palette.add(frame.rgba.data(), frame.rect.width, frame.rect.height);
        kept_bytes += frame.rgba.size();
        if (all_kept && kept_bytes <= kept_frames_budget(limits)) {
            kept.push_back(std::move(frame));
        } else {
            all_kept = false;
            kept.clear();
        }
    });

    ShrunkGifWriter writer(target, outline.loops, palette, output);
    if (all_kept) {
        for (const OutputFrame& frame : kept)
            writer.add(frame);
    } else {
        make_frames([&](OutputFrame&& frame) { writer.add(frame); });
    }
    writer.finish();
    return {.unchanged = false, .bytes = {}, .written = true};
}

ShrinkResult shrink_gif(Bytes data, ScalePercents percents, const Limits& limits)
{
    return with_bytes_held([&](OutputSink& output) { return shrink_gif(data, percents, limits, output); });
}

}  // namespace pictograve::convert
