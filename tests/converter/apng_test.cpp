// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Animated PNGs: every frame is drawn as a viewer draws it, shrunk whole and
// written with its delay and the loop count; animations whose chunks do not
// agree are refused with the file left as it was.
#include "basics/conversion_error.h"
#include "basics/picture_size.h"
#include "converter_process.h"
#include "picture_fixtures.h"
#include "pixels/resizer.h"
#include "png_fixtures.h"
#include "program/shrink.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace pictograve::convert::testing {
namespace {

// The canvas every animation is drawn on, in pixels.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
// The largest difference allowed in any channel between the converter's output and the reference
// shrink of the same pixels.
constexpr int kTolerance = 24;  // as for the conversion table
// The loop count written into acTL, expected back unchanged.
constexpr std::uint32_t kPlays = 3;

// Disposal and blending codes as the APNG fcTL chunk stores them in its last two bytes.
enum Dispose : std::uint8_t { kNone = 0, kBackground = 1, kPrevious = 2 };
enum Blend : std::uint8_t { kSource = 0, kOver = 1 };

// One frame as the test writes it: its region on the canvas, how it is disposed and blended, and
// its delay as numerator over denominator seconds.
struct FramePlan {
    int left, top, width, height;
    Dispose dispose;
    Blend blend;
    std::uint16_t delay_numerator, delay_denominator;
    // The frame's colour, and the one of its lower half.
    std::array<std::uint8_t, 4> upper, lower;
};

// Fills the frame's rectangle row by row with straight-alpha RGBA. Rows above height / 2 take
// upper and the rest take lower, so a 12-row frame has rows 0 to 5 upper and 6 to 11 lower.
RgbaPicture frame_pixels(const FramePlan& f)
{
    RgbaPicture picture{f.width, f.height, {}};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            for (std::uint8_t sample : (y < f.height / 2 ? f.upper : f.lower))
                picture.rgba.push_back(sample);
    return picture;
}

// Frames over every disposal and blending, at offsets, with colours whose
// blending in straight alpha differs plainly from a blend that ignores what
// is under it.
const std::vector<FramePlan> kFrames = {
    {0, 0, kWidth, kHeight, kNone, kSource, 1, 10, {0, 0, 255, 128}, {0, 0, 255, 255}},
    {8, 6, 16, 12, kBackground, kOver, 3, 100, {255, 0, 0, 128}, {255, 0, 0, 255}},
    {20, 10, 20, 20, kPrevious, kSource, 7, 25, {0, 255, 0, 255}, {0, 0, 0, 0}},
    {0, 0, 24, 18, kNone, kOver, 100, 1000, {255, 255, 0, 200}, {0, 0, 0, 0}},
    {30, 20, 10, 10, kPrevious, kOver, 2, 0, {255, 255, 255, 255}, {0, 255, 255, 64}},
};

// The canvas after each frame, composited in floating point.
std::vector<RgbaPicture> expected_canvases(const std::vector<FramePlan>& frames)
{
    // Starts fully transparent, as an APNG canvas does before its first frame. After each frame is
    // drawn a rounded copy is saved, and then disposal is applied.
    std::vector<double> canvas(kWidth * kHeight * 4, 0.0);  // straight alpha, 0..1
    std::vector<RgbaPicture> shown;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FramePlan& f = frames[i];
        // A copy of the canvas before this frame, restored into the frame's region when the frame
        // is disposed to previous.
        const std::vector<double> before = canvas;
        const RgbaPicture pixels = frame_pixels(f);
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* s = &pixels.rgba[(y * f.width + x) * 4];
                double* d = &canvas[((f.top + y) * kWidth + f.left + x) * 4];
                const double sa = s[3] / 255.0;
                // Source blending treats what is under the frame as absent, so the frame replaces
                // its region, alpha included; over blending weights the colours by alpha. Example:
                // frame 1's red at alpha 128 over frame 0's blue at 128 gives alpha 0.502 + 0.502
                // × 0.498 = 0.752, red 0.502 / 0.752 = 0.668 and blue 0.25 / 0.752 = 0.332, so
                // bytes 170, 0, 85, 192. Ignoring the blue would leave pure red at 128.
                const double da = f.blend == kOver ? d[3] : 0.0;
                const double alpha = sa + da * (1 - sa);
                for (int c = 0; c < 3; ++c)
                    d[c] = alpha == 0 ? 0 : (s[c] / 255.0 * sa + d[c] * da * (1 - sa)) / alpha;
                d[3] = alpha;
            }
        }
        RgbaPicture picture{kWidth, kHeight, {}};
        // The frame is saved before disposal, as a viewer shows it.
        for (double v : canvas)
            picture.rgba.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
        shown.push_back(picture);
        // A first frame disposed to previous has no earlier canvas, so it is cleared as for
        // background, as the APNG rules require.
        const Dispose dispose = (f.dispose == kPrevious && i == 0) ? kBackground : f.dispose;
        // Disposal touches only the frame's own region; kNone leaves it as drawn.
        for (int y = f.top; y < f.top + f.height; ++y) {
            for (int x = f.left; x < f.left + f.width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    double& v = canvas[(y * kWidth + x) * 4 + c];
                    if (dispose == kBackground)
                        v = 0;
                    else if (dispose == kPrevious)
                        v = before[(y * kWidth + x) * 4 + c];
                }
            }
        }
    }
    return shown;
}

// A PNG chunk without its length and CRC.
struct Chunk {
    std::string type;
    ByteVector data;
};

std::uint32_t be32(const std::uint8_t* p)
{
    // The first byte is widened before its 24-bit shift so that the result is built in 32 unsigned
    // bits.
    return std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Appends v big-endian, most significant byte first, as PNG stores numbers.
void put32(ByteVector& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Walks a PNG from past its 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the
// data and a 4-byte CRC, so 12 bytes besides the data. The CRC is not checked, and the walk stops
// once fewer than 12 bytes remain.
std::vector<Chunk> chunks_of(const ByteVector& png)
{
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(&png[at]);
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          ByteVector(png.begin() + at + 8, png.begin() + at + 8 + length)});
        at += length + 12;
    }
    return chunks;
}

ByteVector file_of(const std::vector<Chunk>& chunks)
{
    // The PNG signature, followed by each chunk framed by png_chunk.
    ByteVector png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Chunk& c : chunks) {
        const ByteVector bytes = png_chunk(c.type, c.data);
        png.insert(png.end(), bytes.begin(), bytes.end());
    }
    return png;
}

// The zlib stream of a picture, as libpng writes it.
ByteVector image_stream(const RgbaPicture& picture)
{
    // Encodes the picture as an 8-bit RGBA PNG with make_png and joins its IDAT payloads into one
    // zlib stream, ready to be cut into frame data chunks.
    ByteVector stream;
    for (const Chunk& c : chunks_of(make_png(picture, {.kind = PngKind::Rgba8})))
        if (c.type == "IDAT")
            stream.insert(stream.end(), c.data.begin(), c.data.end());
    return stream;
}

// The distinct colours of `frames`, as a palette.
std::vector<std::array<std::uint8_t, 4>> palette_of(const std::vector<FramePlan>& frames)
{
    // Colours in order of first use, upper then lower of each frame, with repeats skipped.
    std::vector<std::array<std::uint8_t, 4>> palette;
    for (const FramePlan& f : frames)
        for (const auto& colour : {f.upper, f.lower})
            if (std::find(palette.begin(), palette.end(), colour) == palette.end())
                palette.push_back(colour);
    return palette;
}

// The zlib stream of a picture as 8-bit indices into `palette`.
ByteVector indexed_stream(const RgbaPicture& picture, const std::vector<std::array<std::uint8_t, 4>>& palette)
{
    // Each row begins with filter byte 0, followed by one palette index per pixel. Every colour
    // comes from palette_of on the same frames, so find always succeeds here.
    ByteVector rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < picture.width; ++x) {
            std::array<std::uint8_t, 4> colour;
            std::copy_n(&picture.rgba[(y * picture.width + x) * 4], 4, colour.begin());
            rows.push_back(
                static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), colour) - palette.begin()));
        }
    }
    return zlib_compress(rows);
}

// The 26-byte fcTL payload: sequence number, width, height, x and y offsets, two-byte delay
// numerator and denominator, then the disposal and blend bytes.
ByteVector frame_control(const FramePlan& f)
{
    ByteVector data;
    put32(data, 0);  // sequence number, set by renumber()
    for (int v : {f.width, f.height, f.left, f.top})
        put32(data, static_cast<std::uint32_t>(v));
    data.insert(data.end(),
                {static_cast<std::uint8_t>(f.delay_numerator >> 8), static_cast<std::uint8_t>(f.delay_numerator),
                 static_cast<std::uint8_t>(f.delay_denominator >> 8), static_cast<std::uint8_t>(f.delay_denominator),
                 f.dispose, f.blend});
    return data;
}

// Numbers the animation chunks in file order, as a writer must.
void renumber(std::vector<Chunk>& chunks)
{
    // fcTL and fdAT share one counter starting at 0, written over the first four bytes of each.
    // Damage that removes or moves chunks calls this again so that only the intended fault
    // remains.
    std::uint32_t next = 0;
    for (Chunk& c : chunks) {
        if (c.type == "fcTL" || c.type == "fdAT") {
            ByteVector n;
            put32(n, next++);
            std::copy(n.begin(), n.end(), c.data.begin());
        }
    }
}

// The 13-byte IHDR: width, height, bit depth 8, the colour type (6 for RGBA, 3 for a palette), and
// zero compression, filter and interlace methods.
ByteVector header_of(int width, int height, std::uint8_t colour_type = 6)
{
    ByteVector data;
    put32(data, static_cast<std::uint32_t>(width));
    put32(data, static_cast<std::uint32_t>(height));
    data.insert(data.end(), {8, colour_type, 0, 0, 0});
    return data;
}

// An animation of `frames`, each frame's data split over two chunks; with a
// `default_image`, that picture is the file's IDAT and not part of the
// animation. With `indexed`, every frame uses one palette of the frames' colours.
std::vector<Chunk> animation_chunks(const std::vector<FramePlan>& frames, const RgbaPicture* default_image = nullptr,
                                    bool indexed = false)
{
    // Chunks come in this order: IHDR, then PLTE and tRNS when indexed, acTL, an optional IDAT of
    // the default image, and for each frame its fcTL followed by two data chunks.
    const auto palette = palette_of(frames);
    std::vector<Chunk> chunks = {{"IHDR", header_of(kWidth, kHeight, indexed ? 3 : 6)}};
    if (indexed) {
        ByteVector colours;
        ByteVector alphas;
        // PLTE takes the three colour bytes of each entry and tRNS its alpha, in the same order.
        for (const auto& c : palette) {
            colours.insert(colours.end(), c.begin(), c.begin() + 3);
            alphas.push_back(c[3]);
        }
        chunks.push_back({"PLTE", colours});
        chunks.push_back({"tRNS", alphas});
    }
    ByteVector control;
    put32(control, static_cast<std::uint32_t>(frames.size()));
    put32(control, kPlays);
    chunks.push_back({"acTL", control});
    if (default_image != nullptr)
        chunks.push_back({"IDAT", image_stream(*default_image)});
    for (std::size_t i = 0; i < frames.size(); ++i) {
        chunks.push_back({"fcTL", frame_control(frames[i])});
        const RgbaPicture pixels = frame_pixels(frames[i]);
        const ByteVector stream = indexed ? indexed_stream(pixels, palette) : image_stream(pixels);
        // Each stream is cut in two, so the reader must join a frame's data across chunks.
        const std::size_t half = stream.size() / 2;
        for (ByteVector piece :
             {ByteVector(stream.begin(), stream.begin() + half), ByteVector(stream.begin() + half, stream.end())}) {
            // With no default image, frame 0's data goes in IDAT, so it is also the still a viewer
            // without animation shows. Every other piece becomes fdAT with four zero bytes for its
            // sequence number. With five frames and no default image, fdAT 0 and 1 hold frame 1,
            // fdAT 2 and 3 hold frame 2, and so on up to fdAT 6 and 7 for frame 4.
            if (i == 0 && default_image == nullptr) {
                chunks.push_back({"IDAT", piece});
            } else {
                piece.insert(piece.begin(), 4, 0);
                chunks.push_back({"fdAT", piece});
            }
        }
    }
    chunks.push_back({"IEND", {}});
    renumber(chunks);
    return chunks;
}

// Runs the converter on the file in place, with the same percentage for width and height.
ProcessResult convert(const std::string& path, int percent)
{
    const std::string p = std::to_string(percent) + "%";
    return run_converter({"-resize", p, p, path});
}

// What an animated PNG holds: its picture of no animation, if any, and each
// frame's control and pixels.
struct ReadAnimation {
    int width = 0;
    int height = 0;
    std::uint32_t frames_announced = 0;
    std::uint32_t plays = 0;
    // Present only when IDAT data comes before the first fcTL.
    std::optional<RgbaPicture> default_image;
    std::vector<ByteVector> controls;  // fcTL payloads
    // Each frame is decoded at its own size from its fcTL, not at the canvas's size.
    std::vector<RgbaPicture> frames;
};

RgbaPicture decode_stream(const ByteVector& header, const ByteVector& stream)
{
    // Wraps a header and a zlib stream as a one-image PNG and decodes it with inspect.
    return inspect(file_of({{"IHDR", header}, {"IDAT", stream}, {"IEND", {}}})).first_frame;
}

// Also checks that the fcTL and fdAT sequence numbers run from 0 without a gap.
ReadAnimation read_animation(const ByteVector& png)
{
    ReadAnimation read;
    ByteVector header;
    ByteVector stream;
    std::uint32_t next_sequence = 0;
    bool in_frame = false;
    bool default_pending = false;
    // Called at each fcTL and at IEND. It decodes the data gathered since the last call, either as
    // the frame the last fcTL began or, if IDAT came before any fcTL, as the default image.
    const auto flush = [&] {
        if (in_frame) {
            // A frame covers the part of the canvas its control names.
            ByteVector frame_header = header;
            // Bytes 4 to 11 of fcTL are the frame's width and height, copied over IHDR's so the
            // stream decodes at the frame's size.
            std::copy(read.controls.back().begin() + 4, read.controls.back().begin() + 12, frame_header.begin());
            read.frames.push_back(decode_stream(frame_header, stream));
        } else if (default_pending)
            read.default_image = decode_stream(header, stream);
        stream.clear();
        default_pending = false;
    };
    for (const Chunk& c : chunks_of(png)) {
        if (c.type == "fcTL" || c.type == "fdAT") {
            EXPECT_EQ(be32(c.data.data()), next_sequence++) << c.type;
        }
        if (c.type == "IHDR") {
            header = c.data;
            read.width = static_cast<int>(be32(&c.data[0]));
            read.height = static_cast<int>(be32(&c.data[4]));
        } else if (c.type == "acTL") {
            read.frames_announced = be32(&c.data[0]);
            read.plays = be32(&c.data[4]);
        } else if (c.type == "fcTL") {
            flush();
            read.controls.push_back(c.data);
            in_frame = true;
        } else if (c.type == "IDAT") {
            stream.insert(stream.end(), c.data.begin(), c.data.end());
            // IDAT after an fcTL is frame 0's data, so it counts as the default image only when no
            // frame has begun.
            default_pending = !in_frame;
        } else if (c.type == "fdAT") {
            // Skips the four sequence bytes that fdAT has and IDAT lacks.
            stream.insert(stream.end(), c.data.begin() + 4, c.data.end());
        } else if (c.type == "IEND") {
            flush();
        }
    }
    return read;
}

void expect_shrunk_from(const RgbaPicture& actual, const RgbaPicture& original, const std::string& where)
{
    // The reference is the same Mitchell resize of the full-size pixels, to the size the output
    // actually has.
    const std::vector<std::uint8_t> expected =
        resize_pixels(original.rgba.data(), original.width, original.height, actual.width, actual.height, 4, true,
                      ResampleFilter::Mitchell);
    ASSERT_EQ(actual.rgba.size(), expected.size()) << where;
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        // Where the reference is fully transparent only alpha is compared (c starts at 3), since
        // any colour there is invisible.
        for (int c = (expected[i + 3] == 0 ? 3 : 0); c < 4; ++c)  // colour under full transparency is free
            worst = std::max(worst, std::abs(actual.rgba[i + c] - expected[i + c]));
    }
    EXPECT_LE(worst, kTolerance) << where;
}

// One animation: its name, whether a separate default image is written, the scale, the frames, and
// whether they use a palette.
struct AnimationCase {
    std::string name;
    bool with_default_image;
    int percent;
    std::vector<FramePlan> frames = kFrames;
    bool indexed = false;
};

// A first frame disposed to what was before it leaves the empty canvas.
std::vector<FramePlan> first_frame_disposed_to_previous()
{
    std::vector<FramePlan> frames = kFrames;
    frames.front().dispose = kPrevious;
    return frames;
}

class ApngShrinking : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(ApngShrinking, KeepsEveryFrameAsAViewerShowsIt)
{
    const AnimationCase& c = GetParam();
    const std::vector<FramePlan>& frames = c.frames;
    const RgbaPicture still = quadrants(kWidth, kHeight, true);
    TemporaryFolder folder;
    const std::string path = folder.file("moving.png");
    write_bytes(path, file_of(animation_chunks(frames, c.with_default_image ? &still : nullptr, c.indexed)));
    const ProcessResult result = convert(path, c.percent);
    // A failed run prints the converter's error output.
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;

    const ReadAnimation shrunk = read_animation(read_bytes(path));
    EXPECT_EQ(shrunk.width, scaled_side(kWidth, c.percent));
    EXPECT_EQ(shrunk.height, scaled_side(kHeight, c.percent));
    EXPECT_EQ(shrunk.plays, kPlays);
    // The announced count and the number of frames read must both equal the number of frames
    // written.
    ASSERT_EQ(shrunk.frames_announced, frames.size());
    ASSERT_EQ(shrunk.frames.size(), frames.size());
    EXPECT_EQ(shrunk.default_image.has_value(), c.with_default_image);
    if (shrunk.default_image)
        expect_shrunk_from(*shrunk.default_image, still, "default image");
    const std::vector<RgbaPicture> canvases = expected_canvases(frames);
    // Each output frame replaces its part of the thumbnail and stays (the
    // first covers it all), so the thumbnail shown is drawn here the same way.
    RgbaPicture shown{shrunk.width, shrunk.height,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(shrunk.width) * shrunk.height * 4, 0)};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const ByteVector& control = shrunk.controls[i];
        // The fcTL payload must keep its 26-byte layout for the offsets read below.
        ASSERT_EQ(control.size(), 26u);
        const std::uint32_t width = be32(&control[4]);
        const std::uint32_t height = be32(&control[8]);
        const std::uint32_t left = be32(&control[12]);
        const std::uint32_t top = be32(&control[16]);
        // The first frame must cover the whole thumbnail.
        if (i == 0) {
            EXPECT_EQ(width, static_cast<std::uint32_t>(shrunk.width));
            EXPECT_EQ(height, static_cast<std::uint32_t>(shrunk.height));
        }
        // Every frame's region must fit inside the thumbnail.
        ASSERT_LE(left + width, static_cast<std::uint32_t>(shrunk.width)) << i;
        ASSERT_LE(top + height, static_cast<std::uint32_t>(shrunk.height)) << i;
        // Delays pass through unchanged, including frame 4's denominator of 0.
        EXPECT_EQ(control[20] << 8 | control[21], frames[i].delay_numerator) << i;
        EXPECT_EQ(control[22] << 8 | control[23], frames[i].delay_denominator) << i;
        // Output frames always use no disposal and source blending. That is why copying each
        // region into shown reproduces what a viewer draws.
        EXPECT_EQ(control[24], kNone) << i;
        EXPECT_EQ(control[25], kSource) << i;
        for (std::uint32_t y = 0; y < height; ++y)
            std::copy_n(shrunk.frames[i].rgba.begin() + static_cast<std::ptrdiff_t>(y * width * 4), width * 4,
                        shown.rgba.begin() + static_cast<std::ptrdiff_t>(((top + y) * shrunk.width + left) * 4));
        // The thumbnail after frame i must match the reference canvas after frame i, shrunk as a
        // whole.
        expect_shrunk_from(shown, canvases[i], "frame " + std::to_string(i));
    }
}

// Cases: frame 0 as the still, a separate still outside the animation, a 75% scale, a first frame
// disposed to previous, and palette frames.
INSTANTIATE_TEST_SUITE_P(
    Apng, ApngShrinking,
    ::testing::Values(AnimationCase{"first_frame_is_the_image", false, 50},
                      AnimationCase{"image_shown_without_animation", true, 50}, AnimationCase{"odd_scale", false, 75},
                      AnimationCase{"first_frame_disposed_to_previous", false, 50, first_frame_disposed_to_previous()},
                      AnimationCase{"palette_frames", false, 50, kFrames, true}),
    [](const ::testing::TestParamInfo<AnimationCase>& info) { return info.param.name; });

// At 100% the animation is still decoded and checked with exit code 0, but the file keeps its
// exact bytes.
TEST(Apng, FullSizeChecksEveryFrameAndLeavesTheFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("same.png");
    const ByteVector original = file_of(animation_chunks(kFrames));
    write_bytes(path, original);
    const ProcessResult result = convert(path, 100);
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(read_bytes(path), original);
}

// Returns the n-th chunk of type, counting from 0, or nullptr. n counts down only on chunks of
// that type.
Chunk* nth(std::vector<Chunk>& chunks, const std::string& type, int n)
{
    for (Chunk& c : chunks)
        if (c.type == type && n-- == 0)
            return &c;
    return nullptr;
}

void erase_nth(std::vector<Chunk>& chunks, const std::string& type, int n)
{
    // Turns the pointer into an index; the chunk must exist.
    chunks.erase(chunks.begin() + (nth(chunks, type, n) - chunks.data()));
}

// One damage: its name, how it alters the chunks, the start of the message it must produce, and
// the scale (50% unless given).
struct DamagedCase {
    std::string name;
    std::function<void(std::vector<Chunk>&)> damage;
    std::string reason;  // the start of what is reported
    int percent = 50;
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

void set_frame_count(std::vector<Chunk>& chunks, std::uint32_t count)
{
    ByteVector n;
    put32(n, count);
    // The frame count is the first four bytes of acTL; the play count after it is left alone.
    std::copy(n.begin(), n.end(), nth(chunks, "acTL", 0)->data.begin());
}

// Whose animation chunks disagree, where a viewer shows the image data as a
// still picture: the still is shrunk, with a warning, and the file becomes a
// still PNG.
class BrokenAnimation : public ::testing::TestWithParam<DamagedCase> {};

// Damage is applied to a correct animation. The run must still succeed and print exactly one line,
// starting with the warning and the reason.
TEST_P(BrokenAnimation, ShrinksTheStillPictureWithAWarning)
{
    const DamagedCase& c = GetParam();
    std::vector<Chunk> chunks = animation_chunks(kFrames);
    c.damage(chunks);
    TemporaryFolder folder;
    const std::string path = folder.file("broken.png");
    const ByteVector original = file_of(chunks);
    write_bytes(path, original);
    const ProcessResult result = convert(path, c.percent);
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    const std::string warning = path + ": warning: the animation could not be read (" + c.reason;
    EXPECT_EQ(result.standard_error.rfind(warning, 0), 0u) << result.standard_error;
    EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1) << result.standard_error;
    // At 100% the still is only checked, so the file keeps its bytes.
    if (c.percent == 100) {
        EXPECT_EQ(read_bytes(path), original) << "a still checked whole and left as it is";
        return;
    }

    const ByteVector written = read_bytes(path);
    // The written file must carry no animation chunks at all.
    for (const Chunk& chunk : chunks_of(written))
        EXPECT_TRUE(chunk.type != "acTL" && chunk.type != "fcTL" && chunk.type != "fdAT") << chunk.type;
    const PictureFacts facts = inspect(written);
    ASSERT_EQ(facts.format, "png");
    ASSERT_EQ(facts.width, scaled_side(kWidth, c.percent));
    // Frame 0's data is the IDAT, so the still is compared with frame 0's pixels.
    expect_shrunk_from(facts.first_frame, frame_pixels(kFrames.front()), c.name);
}

// Moves the animation control after the image data.
void control_after_pixels(std::vector<Chunk>& chunks)
{
    // Moves acTL to just before the first fdAT, which puts it after fcTL 0, frame 0's IDAT and
    // fcTL 1.
    const Chunk control = *nth(chunks, "acTL", 0);
    erase_nth(chunks, "acTL", 0);
    const auto after = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "fdAT"; });
    chunks.insert(after, control);
}

// fdAT 2k and 2k + 1 hold frame k + 1's data, and the swap exchanges whole payloads, sequence
// numbers included. In fcTL, bytes 15 and 19 are the low bytes of the x and y offsets and byte 11
// is the low byte of the height. So frame 2 moves to x 21 with width 20 (41 > 40), frame 4 moves
// to y 21 with height 10 (31 > 30), and frame 0's height drops to 29. Byte 24 set to 3 is not a
// known disposal.
INSTANTIATE_TEST_SUITE_P(
    Apng, BrokenAnimation,
    ::testing::Values(
        DamagedCase{"sequence_out_of_order",
                    [](auto& chunks) { std::swap(nth(chunks, "fdAT", 2)->data, nth(chunks, "fdAT", 3)->data); },
                    "damaged PNG data (animation chunks out of order"},
        DamagedCase{"sequence_skips_a_number", [](auto& chunks) { erase_nth(chunks, "fdAT", 5); },
                    "damaged PNG data (animation chunks out of order"},
        DamagedCase{"frame_past_the_right_edge", [](auto& chunks) { nth(chunks, "fcTL", 2)->data[15] = 21; },
                    "damaged PNG data (frame outside the picture"},
        DamagedCase{"frame_past_the_bottom", [](auto& chunks) { nth(chunks, "fcTL", 4)->data[19] = 21; },
                    "damaged PNG data (frame outside the picture"},
        DamagedCase{"first_frame_smaller_than_the_picture", [](auto& chunks) { nth(chunks, "fcTL", 0)->data[11] = 29; },
                    "damaged PNG data (first frame smaller than the picture"},
        DamagedCase{"frame_data_without_its_control",
                    [](auto& chunks) {
                        // Without frame 1's fcTL, its data follows frame 0's. The count is lowered
                        // to 4 and the chunks are renumbered, so only the missing control is
                        // wrong.
                        erase_nth(chunks, "fcTL", 1);
                        set_frame_count(chunks, 4);
                        renumber(chunks);
                    },
                    "damaged PNG data (frame data before its frame control"},
        DamagedCase{"frame_data_before_the_image",
                    [](auto& chunks) {
                        // Moves frame 1's first data chunk to just after IHDR and acTL, ahead of
                        // every fcTL.
                        const Chunk moved = *nth(chunks, "fdAT", 0);
                        erase_nth(chunks, "fdAT", 0);
                        chunks.insert(chunks.begin() + 2, moved);
                        renumber(chunks);
                    },
                    "damaged PNG data (frame data before its frame control"},
        DamagedCase{"more_frames_announced", [](auto& chunks) { set_frame_count(chunks, 6); },
                    "damaged PNG data (fewer frames than announced"},
        DamagedCase{"fewer_frames_announced", [](auto& chunks) { set_frame_count(chunks, 4); },
                    "damaged PNG data (more frames than announced"},
        DamagedCase{"no_frames_announced", [](auto& chunks) { set_frame_count(chunks, 0); },
                    "damaged PNG data (animation of no frames"},
        DamagedCase{"unknown_disposal", [](auto& chunks) { nth(chunks, "fcTL", 3)->data[24] = 3; },
                    "damaged PNG data (unknown frame disposal or blending"},
        DamagedCase{"frame_without_data",
                    [](auto& chunks) {
                        // Removes both data chunks of frame 4, the later one first so that index 6
                        // still finds the right chunk. Frame 4 keeps its fcTL with nothing after
                        // it.
                        erase_nth(chunks, "fdAT", 7);
                        erase_nth(chunks, "fdAT", 6);
                        renumber(chunks);
                    },
                    "damaged PNG data (frame without data"},
        DamagedCase{"control_after_the_pixels", control_after_pixels, "damaged PNG data (misplaced frame control"},
        DamagedCase{"frame_without_data_at_full_size",
                    [](auto& chunks) {
                        // At 100% the same damage still warns, and the file is left as it was.
                        erase_nth(chunks, "fdAT", 7);
                        erase_nth(chunks, "fdAT", 6);
                        renumber(chunks);
                    },
                    "damaged PNG data (frame without data", 100}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// Damage to the pixels themselves, or a file cut short, is refused.
class DamagedApng : public ::testing::TestWithParam<DamagedCase> {};

// A refused file exits with 1 and a message starting with the path and the reason, and keeps its
// bytes.
TEST_P(DamagedApng, IsRefusedAndTheFileKept)
{
    const DamagedCase& c = GetParam();
    std::vector<Chunk> chunks = animation_chunks(kFrames);
    c.damage(chunks);
    ByteVector original = file_of(chunks);
    // cut_short changes no chunk but drops the last 40 bytes: IEND's 12 bytes and 28 more from
    // before it.
    if (c.name == "cut_short")
        original.resize(original.size() - 40);
    TemporaryFolder folder;
    const std::string path = folder.file("bad.png");
    write_bytes(path, original);
    const ProcessResult result = convert(path, c.percent);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.standard_error.rfind(path + ": " + c.reason, 0), 0u) << result.standard_error;
    EXPECT_EQ(read_bytes(path), original);
}

// Byte 4 of fdAT 4 is the first byte after its sequence number, the start of frame 3's zlib
// stream. Byte 4 of the first IDAT lies inside frame 0's stream. Both are reported under IDAT, at
// 50% and at full size.
INSTANTIATE_TEST_SUITE_P(
    Apng, DamagedApng,
    ::testing::Values(DamagedCase{"garbage_frame_pixels", [](auto& chunks) { nth(chunks, "fdAT", 4)->data[4] ^= 0xff; },
                                  "damaged PNG data (IDAT: "},
                      DamagedCase{"garbage_frame_pixels_at_full_size",
                                  [](auto& chunks) { nth(chunks, "fdAT", 4)->data[4] ^= 0xff; },
                                  "damaged PNG data (IDAT: ", 100},
                      DamagedCase{"garbage_still_pixels", [](auto& chunks) { nth(chunks, "IDAT", 0)->data[4] ^= 0xff; },
                                  "damaged PNG data (IDAT: "},
                      DamagedCase{"cut_short", [](auto&) {}, "truncated PNG data"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// Ceilings, lowered so a small animation reaches them.
struct LimitCase {
    // One lowered ceiling and the text its error must contain.
    std::string name;
    Limits limits;
    std::string reason;
};

class ApngLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ApngLimits, AreCheckedBeforeDecoding)
{
    const ByteVector png = file_of(animation_chunks(kFrames));
    try {
        // Called in process with the lowered limits. Acceptance fails the test, and the thrown
        // error must contain the reason.
        shrink_picture(png, {50, 50}, GetParam().limits);
        FAIL() << "accepted";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
    }
}

// Each ceiling sits just under what the five-frame animation needs: 4 frames, one pixel under five
// canvases (5 × 40 × 30 = 6000), one pixel under a single 1200-pixel canvas, and the memory of
// three RGBA canvases, 3 × 4 × 1200 = 14400 bytes.
INSTANTIATE_TEST_SUITE_P(
    Apng, ApngLimits,
    ::testing::Values(LimitCase{"frames", {.max_frames = 4}, "more than 4 frames"},
                      LimitCase{"pixels_in_all", {.max_total_pixels = 5 * kWidth * kHeight - 1}, "pixels in all"},
                      LimitCase{"frame_pixels", {.max_pixels = kWidth * kHeight - 1}, "picture too large"},
                      LimitCase{"memory", {.max_memory_bytes = 3 * 4 * kWidth * kHeight}, "needs"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pictograve::convert::testing
