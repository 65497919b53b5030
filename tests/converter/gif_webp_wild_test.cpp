// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// GIF and WebP pictures as they come from the wild: files that end early,
// frames much smaller or larger than their screen, and headers promising
// more than may be spent on them.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "gif_webp_wild_fixtures.h"
#include "pixels/resizer.h"
#include "program/shrink.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictograve::convert::testing {
namespace {

// Scales both sides by `percent` and expects the converter to report a change. The bytes are
// returned even when that expectation fails, so later checks still run.
std::vector<std::uint8_t> shrunk(const ByteVector& bytes, int percent, const Limits& limits = {})
{
    const ShrinkResult result = shrink_picture(bytes, {percent, percent}, limits);
    EXPECT_FALSE(result.unchanged);
    return result.bytes;
}

// Returns the ConversionError message. A success returns "(converted)", which matches none of the
// expected reasons, so the calling test fails and prints it. Any other exception passes through.
std::string refusal(const ByteVector& bytes, int percent, const Limits& limits = {})
{
    try {
        shrink_picture(bytes, {percent, percent}, limits);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "(converted)";
}

// Each shown frame of `output` looks like the matching shown frame of
// `source` shrunk whole: the same pixels are see-through, and the others
// have nearly the same colour (the palette allows a little).
void expect_shows_like(const ShownGif& source, const ShownGif& output)
{
    ASSERT_EQ(output.frames.size(), source.frames.size());
    EXPECT_EQ(output.delays, source.delays);
    for (std::size_t f = 0; f < source.frames.size(); ++f) {
        // The reference is the whole composited source frame resized straight to the output size.
        const std::vector<std::uint8_t> expected =
            resize_pixels(source.frames[f].data(), source.width, source.height, output.width, output.height, 4, true);
        int wrong = 0;
        for (std::size_t i = 0; i < expected.size(); i += 4) {
            const std::uint8_t* want = expected.data() + i;
            const std::uint8_t* got = output.frames[f].data() + i;
            // Below alpha 96 the pixel must come out fully transparent. Above 160 it must be fully
            // opaque, with each channel within 48. Between those values, along the edges of
            // transparent areas, nothing is checked.
            if (want[3] < 96) {
                wrong += got[3] != 0;
            } else if (want[3] > 160) {
                bool close = got[3] == 255;
                for (int c = 0; c < 3; ++c)
                    close = close && std::abs(want[c] - got[c]) <= 48;
                wrong += !close;
            }
        }
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
}

// The byte where the first frame's LZW data starts.
std::size_t first_frame_data(const ByteVector& gif)
{
    // 13 bytes of signature and screen descriptor, then the global table when flag 0x80 is set:
    // 2^(n+1) entries of 3 bytes, or 3 << (n+1). craft_gif's four colours give n = 1, so 12 bytes,
    // and the scan starts at 25.
    std::size_t at = 13 + ((gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0u);
    // Skips each extension: introducer 0x21 and its label, then sub-blocks, each led by its length
    // byte, up to the zero terminator. gif.at throws rather than reading past the end.
    while (gif.at(at) == 0x21) {
        at += 2;
        while (gif.at(at) != 0)
            at += gif[at] + 1u;
        ++at;
    }
    return at + 10 + 1;  // descriptor, LZW code size
}

ByteVector without_last(ByteVector bytes, std::size_t count)
{
    // Drops the last `count` bytes; count must not exceed the size.
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Three frames of different sizes; the last one large enough that cutting
// into it leaves complete frames before it.
ByteVector three_frames()
{
    return craft_gif(64, 48,
                     {{.width = 64, .height = 48, .pattern = 0},
                      {.left = 8, .top = 8, .width = 20, .height = 20, .pattern = 5},
                      {.left = 0, .top = 0, .width = 64, .height = 48, .pattern = 6}});
}

TEST(GifEnds, CompleteFramesShrinkWithoutTrailerAndCutOrBadFramesAreRefused)
{
    const ByteVector whole = three_frames();
    // The whole file's output is the reference the two trailer cases must match byte for byte.
    const std::vector<std::uint8_t> expected = shrunk(whole, 50);
    struct Case {
        const char* name;
        std::function<ByteVector()> bytes;
        const char* reason;  // nullptr: shrunk exactly like the whole file
    };
    // Dropping 1 byte removes only the 0x3B trailer. Dropping 2 also removes the last frame's
    // zero-length terminator, while its pixel data stays complete. Dropping 12 cuts into the last
    // frame's data. The "nothing after the header" case keeps the 13 header bytes and the 12-byte
    // palette only.
    const Case cases[] = {
        {"no trailer", [&] { return without_last(whole, 1); }, nullptr},
        {"no trailer nor end of the last data", [&] { return without_last(whole, 2); }, nullptr},
        {"cut inside the last frame", [&] { return without_last(whole, 12); }, "truncated GIF data"},
        {"cut inside the first frame",
         [&] { return ByteVector(whole.begin(), whole.begin() + first_frame_data(whole) + 4); }, "truncated GIF data"},
        {"nothing after the header", [&] { return ByteVector(whole.begin(), whole.begin() + 13 + 12); },
         "truncated GIF data"},
        {"garbage in the first frame's data",
         [&] {
             ByteVector bad = whole;
             const std::size_t block = first_frame_data(whole);
             // Overwrites the contents of the first data sub-block with 0xFF but keeps its length
             // byte, so the framing stays intact and the damage lies in the codes, not in a short
             // file.
             std::fill_n(bad.begin() + static_cast<std::ptrdiff_t>(block) + 1, bad[block], 0xFF);
             return bad;
         },
         "damaged GIF data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reason == nullptr) {
            EXPECT_EQ(shrunk(c.bytes(), 50), expected);
        } else {
            // rfind(reason, 0) == 0 means the message starts with the reason; the second call only
            // prints the message on failure.
            EXPECT_EQ(refusal(c.bytes(), 50).rfind(c.reason, 0), 0u) << refusal(c.bytes(), 50);
        }
    }
}

// Frames of every kind: sub-rectangles, see-through pixels, each disposal,
// a frame partly off the screen, one that changes nothing, one that makes
// shown pixels see-through again.
ByteVector lively_animation()
{
    // Frame 4 (40,30, 40x30) runs past the 64x48 screen to 80x60. Frame 5 is a single transparent
    // pixel that changes nothing. Frame 6 is all index 3 and transparent, so it draws nothing, and
    // its background disposal then clears the left half. The file loops 3 times.
    return craft_gif(64, 48,
                     {{.width = 64, .height = 48, .pattern = 0, .delay = 4},
                      {.left = 8,
                       .top = 8,
                       .width = 16,
                       .height = 16,
                       .pattern = 5,
                       .disposal = DISPOSE_BACKGROUND,
                       .transparent = true,
                       .delay = 6},
                      {.left = 30, .top = 10, .width = 20, .height = 20, .pattern = 2, .disposal = DISPOSE_PREVIOUS},
                      {.left = 40, .top = 30, .width = 40, .height = 30, .pattern = 3, .delay = 11},
                      {.width = 1, .height = 1, .pattern = 3, .transparent = true, .delay = 9},
                      {.left = 0,
                       .top = 0,
                       .width = 32,
                       .height = 48,
                       .pattern = 7,
                       .disposal = DISPOSE_BACKGROUND,
                       .transparent = true},
                      {.left = 10, .top = 20, .width = 30, .height = 20, .pattern = 1, .delay = 3}},
                     3);
}

TEST(GifFrames, EveryFrameShowsLikeItsSourceShrunkWholeWhetherKeptOrDecodedTwice)
{
    const ByteVector source = lively_animation();
    const std::vector<std::uint8_t> kept = shrunk(source, 50);
    const ShownGif shown = show_gif(kept);
    // Half of 64x48.
    EXPECT_EQ(shown.width, 32);
    EXPECT_EQ(shown.height, 24);
    expect_shows_like(show_gif(source), shown);
    EXPECT_EQ(inspect(kept).loops, 3);

    // A ceiling too low to keep the shrunk frames: they are made again, the same.
    Limits tight;
    // A 96 KB ceiling.
    tight.max_memory_bytes = 96 << 10;
    // Frames made again under the tight ceiling must give byte-identical output.
    EXPECT_EQ(shrunk(source, 50, tight), kept);
}

TEST(GifLimits, HeadersPromisingTooMuchAreRefusedBeforeDecoding)
{
    Limits few_frames;
    few_frames.max_frames = 5;
    Limits small_memory;
    small_memory.max_memory_bytes = 8 << 20;
    struct Case {
        const char* name;
        ByteVector bytes;
        Limits limits;
        const char* reason;
    };
    // Six 2x2 frames, one more than max_frames allows.
    const std::vector<CraftedGifFrame> six(6, CraftedGifFrame{.width = 2, .height = 2});
    // The first case puts a 65535x65535 frame on a 2x2 screen. The third has one RGBA canvas of
    // 2048 * 2048 * 4 = 16 MB, twice the ceiling.
    const Case cases[] = {
        {"a frame far larger than its screen",
         gif_with_frame_header(65535, 65535),
         {},
         "picture too large: 65535x65535 is more than"},
        {"more frames than allowed", craft_gif(4, 4, six), few_frames, "picture too large: more than 5 frames"},
        {"a screen-filling frame over the memory ceiling",
         craft_gif(2048, 2048, {{.width = 2048, .height = 2048, .pattern = 4}}), small_memory,
         "more than the 8 MB this converter allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = refusal(c.bytes, 50, c.limits);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(GifLimits, TinyFramesOnAHugeScreenCostWhatTheFramesCost)
{
    // Under a ceiling of 8 MB, far below one full canvas of the screen.
    Limits small_memory;
    small_memory.max_memory_bytes = 8 << 20;
    // A full RGBA canvas of this screen would be 16384 * 16384 * 4 bytes, or 1 GB. Each frame is
    // the default 1x1.
    const ByteVector source = craft_gif(16384, 16384,
                                        {{.left = 1000, .top = 2000, .pattern = 0},
                                         {.left = 1005, .top = 2007, .pattern = 1, .disposal = DISPOSE_BACKGROUND},
                                         {.left = 1003, .top = 2001, .pattern = 2}});
    const GifLayout layout = gif_layout(shrunk(source, 99, small_memory));
    // 99% of 16384 is 16220.16, so the test expects 16220.
    EXPECT_EQ(layout.width, 16220);
    EXPECT_EQ(layout.height, 16220);
    ASSERT_EQ(layout.frames.size(), 3u);
    for (const auto& [left, top, width, height] : layout.frames) {
        // Scaled by 0.99, the sources at x 1000 to 1006 and y 2000 to 2008 land near x 990 to 996
        // and y 1980 to 1988. The bounds allow slack for rounding and for a rectangle grown by the
        // resampling filter.
        EXPECT_GE(left, 980);
        EXPECT_GE(top, 1970);
        EXPECT_LE(left + width, 1010);
        EXPECT_LE(top + height, 2010);
    }
}

TEST(GifLimits, OneBigFrameIsShrunkAsItIsDecoded)
{
    // Under a ceiling of 2 MB, below one canvas of the frame.
    Limits small_memory;
    small_memory.max_memory_bytes = 2 << 20;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "in order");
        // A full canvas of 1000 * 900 * 4 = 3.6 MB is over the 2 MB ceiling. The interlaced run
        // makes rows arrive out of order while they are shrunk.
        const ByteVector source = craft_gif(
            1000, 900, {{.left = 100, .top = 50, .width = 900, .height = 800, .pattern = 6, .interlaced = interlaced}});
        const ShownGif shown = show_gif(shrunk(source, 10, small_memory));
        EXPECT_EQ(shown.width, 100);
        EXPECT_EQ(shown.height, 90);
        expect_shows_like(show_gif(source), shown);

        // A frame wholly off the screen shows nothing.
        const ByteVector off_screen =
            craft_gif(64, 48, {{.top = 60, .width = 16, .height = 16, .pattern = 0, .interlaced = interlaced}});
        const ShownGif nothing = show_gif(shrunk(off_screen, 90));
        ASSERT_EQ(nothing.frames.size(), 1u);
        // Every byte of the 58x43 shrunk screen must be zero, that is, fully transparent.
        EXPECT_EQ(std::count(nothing.frames[0].begin(), nothing.frames[0].end(), 0), 58 * 43 * 4);
    }
}

// Runs the converter with its address space capped, as a machine short of
// memory would; returns its exit status, or -1 when it died of a signal.
int run_converter_capped(const std::vector<std::string>& arguments, rlim_t address_space)
{
    const pid_t pid = fork();
    // In the child: both the soft and hard address-space limits are set to the cap, stderr is
    // silenced, and the converter is replaced in place. The exit code 127 is reached only when
    // execv fails.
    if (pid == 0) {
        const rlimit cap{address_space, address_space};
        setrlimit(RLIMIT_AS, &cap);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        std::vector<std::string> command{converter_path()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Any death by signal, such as an abort on failed allocation under the cap, maps to -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GifLimits, ManyFramesAreNotAllHeldAtOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#endif
    // Held whole, the 400 shrunk frames alone would take 250 MB.
    std::vector<CraftedGifFrame> frames;
    for (int i = 0; i < 400; ++i)
        frames.push_back({.left = (i * 37) % 396, .top = (i * 91) % 396, .width = 4, .height = 4, .pattern = i % 3});
    TemporaryFolder folder;
    const std::string path = folder.file("many.gif");
    write_bytes(path, craft_gif(400, 400, frames));
    // Each shrunk frame as a full canvas is 396 * 396 * 4 = 627264 bytes; times 400 that is about
    // 250 MB, far above the 96 MB cap. The converter is expected to rewrite `path` itself, since
    // the result is read back from the same file.
    ASSERT_EQ(run_converter_capped({"-resize", "99", "99", path}, rlim_t{96} << 20), 0);
    const GifLayout layout = gif_layout(read_bytes(path));
    EXPECT_EQ(layout.width, 396);
    EXPECT_EQ(layout.frames.size(), 400u);
}

// Frames that change only parts of the picture, some making pixels see-through
// and some drawing half-transparent ones over others, so the source is
// written with sub-rectangles, blending and disposal.
std::vector<RgbaPicture> changing_frames()
{
    // Frame 1 gets an opaque black square, and frame 2 the same square fully transparent. Frame 3
    // gets a magenta square at (40,28), which ends at (56,44), inside 64x48. Frame 4 returns to
    // frame 0, so the encoder must redraw changed areas in both directions.
    std::vector<RgbaPicture> frames(5, quadrants(64, 48, true));
    const auto paint = [](RgbaPicture& picture, int x0, int y0, int size, std::array<std::uint8_t, 4> colour) {
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x)
                std::copy(colour.begin(), colour.end(), picture.rgba.begin() + (y * picture.width + x) * 4);
    };
    paint(frames[1], 4, 4, 12, {0, 0, 0, 255});
    paint(frames[2], 4, 4, 12, {0, 0, 0, 0});
    paint(frames[3], 40, 28, 16, {255, 0, 255, 255});
    frames[4] = frames[0];
    return frames;
}

TEST(WebpAnimation, EveryFrameShowsLikeItsSourceShrunkWhole)
{
    for (const bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const ByteVector source = make_webp(changing_frames(), {.lossless = lossless, .frame_ms = 70, .loops = 4});
        const ShownWebp before = show_webp(source);
        const ShownWebp after = show_webp(shrunk(source, 50));
        EXPECT_EQ(after.width, 32);
        EXPECT_EQ(after.height, 24);
        EXPECT_EQ(after.loops, 4);
        EXPECT_EQ(after.durations, before.durations);
        ASSERT_EQ(after.frames.size(), before.frames.size());
        // Lossless: every pixel as shrunk. Lossy: the same on average, and
        // the same pixels see-through.
        for (std::size_t f = 0; f < before.frames.size(); ++f) {
            const std::vector<std::uint8_t> expected =
                resize_pixels(before.frames[f].data(), 64, 48, 32, 24, 4, true, ResampleFilter::Mitchell);
            int wrong = 0;
            double colour_error = 0;
            int opaque = 0;
            for (std::size_t i = 0; i < expected.size(); i += 4) {
                const int alpha = expected[i + 3];
                // Alpha may differ by 2 in lossless output, or by 24 in lossy.
                wrong += std::abs(alpha - after.frames[f][i + 3]) > (lossless ? 2 : 24);
                // Colour is judged only where the expected pixel is mostly opaque, since colour
                // under low alpha is not meaningful.
                if (alpha <= 160)
                    continue;
                ++opaque;
                for (int c = 0; c < 3; ++c) {
                    const int difference = std::abs(expected[i + c] - after.frames[f][i + c]);
                    colour_error += difference;
                    wrong += lossless && difference > 2;
                }
            }
            EXPECT_EQ(wrong, 0) << "frame " << f;
            // The mean error per channel over opaque pixels must stay under 1 for lossless and
            // under 8 for lossy.
            EXPECT_LE(colour_error / (3.0 * opaque), lossless ? 1.0 : 8.0) << "frame " << f;
        }
    }
}

TEST(WebpAnimation, RepeatedFramesAreAllKept)
{
    // 3000 identical 2x2 frames at 40 ms each; half size is 1x1.
    const ByteVector source = webp_animation_of_copies(2, 2, 3000);
    const ShownWebp after = show_webp(shrunk(source, 50));
    EXPECT_EQ(after.width, 1);
    ASSERT_EQ(after.frames.size(), 3000u);
    EXPECT_EQ(after.durations, std::vector<int>(3000, 40));
    // The colour uniform_lossless encodes: red 40, green 200, blue 90, opaque.
    EXPECT_EQ(after.frames.back(), (std::vector<std::uint8_t>{40, 200, 90, 255}));
}

TEST(WebpLimits, AStillTooBigToDecodeWholeIsShrunkWhileDecoded)
{
    // Whole, the 1200x1200 picture needs 4.3 MB, over the 3 MB ceiling.
    Limits small_memory;
    small_memory.max_memory_bytes = 3 << 20;
    const PictureFacts facts = inspect(shrunk(make_webp({quadrants(1200, 1200, false)}), 10, small_memory));
    EXPECT_EQ(facts.width, 120);
    EXPECT_EQ(facts.height, 120);
    const std::array<int, 4> expected[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // The centres of the four quadrants, as fractions of width and height.
    const double points[][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int i = 0; i < 4; ++i) {
        const std::array<int, 4> colour = colour_at(facts.first_frame, points[i][0], points[i][1]);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(colour[c], expected[i][c], 24) << "quadrant " << i;
    }
    // A lossless decoder holds the whole picture whatever it outputs, so
    // such a still is refused with what it needs.
    EXPECT_NE(refusal(uniform_lossless_webp(1200, 1200), 10, small_memory).find("more than the 3 MB"),
              std::string::npos);
}

// The frame count and the size of the decoded canvases must be refused from the headers alone. The
// two huge cases run under the default limits, whose 1024 MB ceiling the message names.
TEST(WebpLimits, HeadersPromisingTooMuchAreRefusedBeforeDecoding)
{
    Limits few_frames;
    few_frames.max_frames = 5;
    struct Case {
        const char* name;
        ByteVector bytes;
        Limits limits;
        const char* reason;
    };
    const Case cases[] = {
        {"more frames than allowed", webp_animation_of_copies(2, 2, 6), few_frames,
         "picture too large: more than 5 frames"},
        {"a huge lossless still",
         uniform_lossless_webp(16383, 16383),
         {},
         "MB, more than the 1024 MB this converter allows"},
        {"a huge animation",
         webp_animation_of_copies(16383, 16383, 4),
         {},
         "MB, more than the 1024 MB this converter allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = refusal(c.bytes, 99, c.limits);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
