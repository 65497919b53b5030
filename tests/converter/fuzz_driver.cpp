// Feeds the decoding entry a fixed series of mutated small pictures, so the
// sanitizer build exercises damaged input without a fuzzing engine. The
// series depends only on the seed, so a failure repeats exactly.
#include "picture_fixtures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using pictograve::convert::testing::ByteVector;

struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

std::vector<ByteVector> seeds()
{
    using namespace pictograve::convert::testing;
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
        make_webp({alpha, opaque}, animated)};
}

ByteVector mutate(const ByteVector& seed, Random& random)
{
    ByteVector bytes = seed;
    const int edits = 1 + static_cast<int>(random.below(4));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (random.below(6)) {
        case 0: bytes[random.below(bytes.size())] ^= static_cast<std::uint8_t>(1u << random.below(8)); break;
        case 1: {
            static constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
            bytes[random.below(bytes.size())] = kInteresting[random.below(sizeof kInteresting)];
            break;
        }
        case 2: bytes.resize(random.below(bytes.size())); break;
        case 3: {
            const std::size_t at = random.below(bytes.size());
            const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random.below(16));
            ByteVector piece(bytes.begin() + at, bytes.begin() + at + length);
            bytes.insert(bytes.begin() + random.below(bytes.size()), piece.begin(), piece.end());
            break;
        }
        case 4: bytes[random.below(bytes.size())] = static_cast<std::uint8_t>(random.next()); break;
        default: {
            const std::size_t at = random.below(bytes.size());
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
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    const std::vector<ByteVector> originals = seeds();
    Random random{0x9E3779B97F4A7C15ull};
    for (const ByteVector& seed : originals)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (long i = 0; i < iterations; ++i) {
        const ByteVector input = mutate(originals[static_cast<std::size_t>(i) % originals.size()], random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld mutated pictures decoded without a fault\n", iterations);
    return 0;
}
