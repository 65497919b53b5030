// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds the decoding entry a fixed series of mutated small pictures, so the
// sanitizer build exercises damaged input without a fuzzing engine. The
// series depends only on the seed, so a failure repeats exactly.
#include "heif_fixtures.h"
#include "jxl_fixtures.h"
#include "multi_picture_fixtures.h"
#include "picture_fixtures.h"
#include "png_fixtures.h"
#include "tiff_fixtures.h"
#include "wmf_fixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

// This is the libFuzzer entry point, defined elsewhere and linked in. Here main calls it directly,
// with no fuzzing engine.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using pictograve::convert::testing::ByteVector;

// A xorshift generator with shifts 13, 7 and 17. A state of zero would stay zero forever, so every
// seed given in main is nonzero.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Returns 0 when n is 0, so callers working on an empty range never divide by zero.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// Writes big-endian, most significant byte first: 24 becomes 00 00 00 18.
void put_be32(ByteVector& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Three frames over a 24x16 canvas: the first whole, in IDAT; the others at
// offsets, blended over it and disposed of in the two other ways.
ByteVector animated_png()
{
    using namespace pictograve::convert::testing;
    // The IHDR data is 24 wide and 16 high, with bit depth 8 and colour type 6 (RGBA), followed by
    // zero compression, filter and interlace methods.
    ByteVector header;
    put_be32(header, 24);
    put_be32(header, 16);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    ByteVector control;
    // The acTL chunk declares three frames and a play count of 0.
    put_be32(control, 3);
    put_be32(control, 0);
    struct Frame {
        std::uint32_t width, height, left, top;
        std::uint8_t dispose, blend;
    };
    // The second frame covers 6..18 by 4..12, and the third ends exactly at the canvas corner at
    // 24,16.
    const Frame frames[] = {{24, 16, 0, 0, 0, 0}, {12, 8, 6, 4, 1, 1}, {8, 8, 16, 8, 2, 1}};
    ByteVector png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto add = [&png](const std::string& type, const ByteVector& data) {
        const ByteVector chunk = png_chunk(type, data);
        png.insert(png.end(), chunk.begin(), chunk.end());
    };
    add("IHDR", header);
    add("acTL", control);
    // fcTL and fdAT chunks share one rising count: 0 for the first frame, then 1 and 2, then 3 and
    // 4.
    std::uint32_t sequence = 0;
    for (const Frame& f : frames) {
        ByteVector frame_control;
        for (std::uint32_t v : {sequence++, f.width, f.height, f.left, f.top})
            put_be32(frame_control, v);
        // A two-byte delay numerator of 5 and denominator of 100 give 50 ms, followed by the
        // dispose and blend bytes.
        frame_control.insert(frame_control.end(), {0, 5, 0, 100, f.dispose, f.blend});
        add("fcTL", frame_control);
        const RgbaPicture picture = quadrants(static_cast<int>(f.width), static_cast<int>(f.height), true);
        // Each frame's compressed stream is taken from a PNG made for that frame alone.
        const ByteVector stream = chunk_data(make_png(picture, {.kind = PngKind::Rgba8}), "IDAT");
        // The frame at the origin goes in IDAT, so it is also the default picture. Each other
        // frame goes in fdAT, after its sequence number.
        if (f.left == 0 && f.top == 0) {
            add("IDAT", stream);
        } else {
            ByteVector data;
            put_be32(data, sequence++);
            data.insert(data.end(), stream.begin(), stream.end());
            add("fdAT", data);
        }
    }
    add("IEND", {});
    return png;
}

// Mutated PNG chunks are given right checksums again, so the mutations
// reach past the checksum test into the chunks' meaning.
void restore_png_checksums(ByteVector& bytes)
{
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Anything without the PNG signature is left as it is.
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
        return;
    // Twelve bytes are the least a chunk takes: length, type and CRC.
    for (std::size_t at = 8; bytes.size() - at >= 12;) {
        const std::size_t length =
            std::size_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        // Once a mutation breaks the chunk framing, the rest of the file keeps its checksums as
        // they were.
        if (length > bytes.size() - at - 12)
            return;
        // The CRC covers the type and the data, not the length.
        const ByteVector typed(bytes.begin() + at + 4, bytes.begin() + at + 8 + length);
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<unsigned>(typed.size())));
        // The CRC is stored big-endian right after the data.
        for (int i = 0; i < 4; ++i)
            bytes[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += length + 12;
    }
}

// TIFF layouts that reach different parts of the reader: tiles and planes,
// fax and JBIG bilevel pages, JPEG in YCbCr, palettes, 16-bit alpha with a
// predictor, several pages, BigTIFF.
std::vector<ByteVector> tiff_seeds()
{
    using namespace pictograve::convert::testing;
    TiffPagePlan tiled_planes;
    tiled_planes.compression = COMPRESSION_LZW;
    tiled_planes.planar = PLANARCONFIG_SEPARATE;
    tiled_planes.tile = 16;
    TiffPagePlan fax;
    fax.compression = COMPRESSION_CCITTFAX4;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    fax.bits = 1;
    TiffPagePlan jbig = fax;
    jbig.compression = COMPRESSION_JBIG;
    // A single strip covers the whole page.
    jbig.rows_per_strip = static_cast<std::uint32_t>(jbig.height);
    TiffPagePlan jpeg;
    jpeg.compression = COMPRESSION_JPEG;
    jpeg.photometric = PHOTOMETRIC_YCBCR;
    TiffPagePlan palette;
    palette.compression = COMPRESSION_PACKBITS;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.bits = 4;
    TiffPagePlan deep;
    deep.compression = COMPRESSION_ADOBE_DEFLATE;
    deep.bits = 16;
    deep.alpha = true;
    deep.predictor = PREDICTOR_HORIZONTAL;
    TiffPagePlan grey;
    grey.compression = COMPRESSION_ZSTD;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    grey.bits = 12;
    grey.with_metadata = true;
    // Seven TIFF files. The two byte orders, classic and BigTIFF, and pages of different layouts
    // are mixed in the same file.
    return {make_tiff({tiled_planes}),
            make_tiff({fax, palette}),
            make_tiff({jbig}),
            make_tiff({jpeg}),
            make_tiff({deep}, {.big_tiff = false, .big_endian = true}),
            make_tiff({grey, tiled_planes}, {.big_tiff = true}),
            make_tiff_with_exif(grey, "2024:01:02 03:04:05")};
}

std::vector<ByteVector> seeds()
{
    using namespace pictograve::convert::testing;
    // Every picture seed is built from these two 24x16 pictures.
    const RgbaPicture opaque = quadrants(24, 16, false);
    const RgbaPicture alpha = quadrants(24, 16, true);
    WebpOptions lossless;
    lossless.lossless = true;
    WebpOptions animated;
    animated.frame_ms = 50;
    animated.loops = 0;
    return {
        make_jpeg(opaque, {.quality = 80, .grey = false, .progressive = false, .with_exif = true, .with_icc = true}),
        make_jpeg(opaque, {.quality = 60, .grey = true, .progressive = true}),
        make_png(alpha, {.kind = PngKind::Rgba8, .interlaced = false, .with_icc = true, .with_exif = true}),
        make_png(opaque, {.kind = PngKind::Palette, .interlaced = true}),
        make_png(alpha, {.kind = PngKind::Rgba16}),
        make_png(opaque, {.kind = PngKind::Grey1}),
        make_gif({alpha, opaque}, {.delay = 5, .loops = 0, .transparent_corner = true}),
        make_bmp(opaque, 24),
        make_bmp(alpha, 32),
        make_ico(
            {make_icon_bitmap(alpha, 32), make_png(alpha, {.kind = PngKind::Rgba8}), make_icon_bitmap(opaque, 24)}),
        make_webp({opaque}),
        make_webp({alpha}, lossless),
        make_webp({alpha, opaque}, animated),
        animated_png(),
        make_multi_picture_jpeg({{make_jpeg(opaque), kMpfPrimary}, {make_jpeg(opaque), kMpfDisparity}}, true),
        make_ultra_hdr_jpeg(opaque).file,
        placeable_metafile({0, 0, 2000, 1000, 1440})};
}

// HEIC and AVIF go through their own series, so adding them left the series
// of the other formats as it was.
std::vector<ByteVector> heif_seeds()
{
    using namespace pictograve::convert::testing;
    HeifFixture turned_heic;
    turned_heic.width = 24;
    turned_heic.height = 16;
    turned_heic.rotation = 1;
    // These ten bytes are a minimal big-endian TIFF header: "MM", 42, and a first-directory offset
    // of 8.
    turned_heic.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    HeifFixture avif_with_alpha;
    avif_with_alpha.avif = true;
    avif_with_alpha.width = 24;
    avif_with_alpha.height = 16;
    avif_with_alpha.alpha = true;
    avif_with_alpha.mirror_axis = 1;
    return {make_heif(turned_heic), make_heif(avif_with_alpha), make_heif_grid_of(16, 2, 1)};
}

// JPEG XL has a series of its own too, for the same reason.
std::vector<ByteVector> jxl_seeds()
{
    using namespace pictograve::convert::testing;
    JxlFixture with_metadata;
    with_metadata.width = 24;
    with_metadata.height = 16;
    with_metadata.container = true;
    with_metadata.alpha = true;
    with_metadata.orientation = 6;
    with_metadata.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    with_metadata.compress_exif = true;
    with_metadata.xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    JxlFixture lossless_grey;
    lossless_grey.width = 24;
    lossless_grey.height = 16;
    lossless_grey.grey = true;
    lossless_grey.bits = 16;
    lossless_grey.lossless = true;
    JxlFixture animation;
    animation.width = 24;
    animation.height = 16;
    animation.frames = 2;
    return {make_jxl(with_metadata), make_jxl(lossless_grey), make_jxl(animation),
            make_jxl_from_jpeg(make_jpeg(quadrants(24, 16, false)))};
}

// A motion photo: a picture, its padding and a short video, listed both ways.
ByteVector motion_photo_seed()
{
    using namespace pictograve::convert::testing;
    const ByteVector video = motion_photo_video(200);
    // The XMP places the video 200 bytes from the end and gives the primary item 8 bytes of
    // padding.
    ByteVector file = with_xmp(make_jpeg(quadrants(24, 16, false)),
                               motion_photo_xmp("GCamera:MotionPhoto=\"1\" GCamera:MicroVideoOffset=\"200\"",
                                                {container_item("Primary", "image/jpeg", -1, 8),
                                                 container_item("MotionPhoto", "video/mp4", 200)}));
    // Eight zero bytes of padding come after the picture, followed by the video.
    file.resize(file.size() + 8, 0);
    file.insert(file.end(), video.begin(), video.end());
    return file;
}

std::vector<ByteVector> all_seeds()
{
    // The order here is fixed at 17 picture seeds, then 7 TIFF seeds, then the motion photo. main
    // picks seeds by index, so changing the order changes the whole series.
    std::vector<ByteVector> all = seeds();
    for (ByteVector& tiff : tiff_seeds())
        all.push_back(std::move(tiff));
    all.push_back(motion_photo_seed());
    return all;
}

ByteVector mutate(const ByteVector& seed, Random& random)
{
    ByteVector bytes = seed;
    // Each input gets one to four edits. The edits stop early if the bytes become empty.
    const int edits = 1 + static_cast<int>(random.below(4));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (random.below(6)) {
        // Case 0 flips one bit. Case 4 sets a random byte. Case 2 truncates to a shorter random
        // length, which may be zero.
        case 0: bytes[random.below(bytes.size())] ^= static_cast<std::uint8_t>(1u << random.below(8)); break;
        case 1: {
            static constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
            bytes[random.below(bytes.size())] = kInteresting[random.below(sizeof kInteresting)];
            break;
        }
        case 2: bytes.resize(random.below(bytes.size())); break;
        case 3: {
            const std::size_t at = random.below(bytes.size());
            // The piece is 1 to 16 bytes, clipped so it ends inside the vector.
            const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random.below(16));
            // The piece is copied first, because inserting a vector's own range into it would
            // invalidate the source iterators.
            ByteVector piece(bytes.begin() + at, bytes.begin() + at + length);
            bytes.insert(bytes.begin() + random.below(bytes.size()), piece.begin(), piece.end());
            break;
        }
        case 4: bytes[random.below(bytes.size())] = static_cast<std::uint8_t>(random.next()); break;
        default: {
            const std::size_t at = random.below(bytes.size());
            // This erases 1 to 8 bytes, clipped at the end of the vector.
            bytes.erase(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 1 + random.below(8)));
            break;
        }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    // The count is read from argv[1], defaulting to 3000. strtol gives 0 for text that is not a
    // number, and then only the unmutated seeds run.
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    const std::vector<ByteVector> originals = all_seeds();
    // A fixed state makes every draw, and so the whole series, the same on each run.
    Random random{0x9E3779B97F4A7C15ull};
    for (const ByteVector& seed : originals)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (long i = 0; i < iterations; ++i) {
        // The seeds are taken in turn, so with 25 originals, iterations 0 and 25 both start from
        // the first one. Every mutation advances the same state, so each input depends on all
        // earlier draws.
        ByteVector input = mutate(originals[static_cast<std::size_t>(i) % originals.size()], random);
        // Even iterations get valid checksums back. Odd ones keep any broken checksum, so both the
        // checksum test and the deeper parsing are exercised.
        if (i % 2 == 0)
            restore_png_checksums(input);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    const std::vector<ByteVector> heif = heif_seeds();
    // A generator of its own and a tenth of the iterations (300 for 3000) keep the main series
    // unchanged.
    Random heif_random{0xD1B54A32D192ED03ull};
    const long heif_iterations = iterations / 10;
    for (const ByteVector& seed : heif)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (long i = 0; i < heif_iterations; ++i) {
        const ByteVector input = mutate(heif[static_cast<std::size_t>(i) % heif.size()], heif_random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    const std::vector<ByteVector> jxl = jxl_seeds();
    // JPEG XL gets the same treatment, with a separate state and a tenth of the iterations.
    Random jxl_random{0x2545F4914F6CDD1Dull};
    const long jxl_iterations = iterations / 10;
    for (const ByteVector& seed : jxl)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (long i = 0; i < jxl_iterations; ++i) {
        const ByteVector input = mutate(jxl[static_cast<std::size_t>(i) % jxl.size()], jxl_random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // The count covers only the mutated inputs, 3000 + 300 + 300 = 3600 by default. It is printed
    // only if every call returned.
    std::printf("%ld mutated pictures decoded without a fault\n", iterations + heif_iterations + jxl_iterations);
    return 0;
}
