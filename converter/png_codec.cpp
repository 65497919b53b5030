/*
 * Shrinks a PNG held in memory. shrink_png reads the header through libpng and sets read
 * transformations so every row arrives as 8- or 16-bit samples, with palette pictures turned into
 * RGBA, then hands the decoder to decode_and_shrink. That function streams rows into a Resizer, on
 * a second thread when a non-interlaced picture is large. The resized picture goes to encode,
 * which quantizes former palette pictures back to at most 256 colours and packs their indices, and
 * compress_best writes the result once or twice through write_png. PngTraits carries colour,
 * density and Exif chunks from reader to writer and is filled both before and after the image
 * data.
 */
#include "png_codec.h"

#include "conversion_error.h"
#include "palette_quantizer.h"
#include "resizer.h"
#include "row_pipeline.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace pictograve::convert {

namespace {

// Rows decoded per batch handed from the decoding side to the resizing side; each of the
// pipeline's buffers holds this many full source rows.
constexpr int kRowsPerBatch = 32;

// Installed as libpng's error callback, which must not return, so it throws and the exception
// unwinds through libpng out of shrink_png.
[[noreturn]] void throw_png_error(png_structp, png_const_charp message)
{
    throw ConversionError(std::string("damaged PNG data (") + message + ")");
}

// Warnings are dropped; only errors stop decoding.
void ignore_png_warning(png_structp, png_const_charp) {}

struct MemoryReader {
    Bytes data;
    std::size_t position = 0;

    static void read(png_structp png, png_bytep out, png_size_t length)
    {
        auto* self = static_cast<MemoryReader*>(png_get_io_ptr(png));
        // position never exceeds size, so the subtraction cannot wrap; a read past the end throws
        // instead of handing libpng short data.
        if (length > self->data.size() - self->position)
            throw ConversionError("truncated PNG data");
        std::memcpy(out, self->data.data() + self->position, length);
        self->position += length;
    }
};

// Write callback: each piece libpng emits is appended to the vector given as its io pointer, so
// the whole file builds up in memory.
void append_to_vector(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

// Nothing is buffered outside the vector, so a flush has no work to do.
void flush_nothing(png_structp) {}

struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadState()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, throw_png_error, ignore_png_warning);
        if (png != nullptr)
            info = png_create_info_struct(png);
        if (png == nullptr || info == nullptr)
            throw ConversionError("out of memory");
    }
    // Runs only once construction has succeeded, freeing both structs, including when a libpng
    // error throws in the middle of a read.
    ~PngReadState() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriteState()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throw_png_error, ignore_png_warning);
        if (png != nullptr)
            info = png_create_info_struct(png);
        if (png == nullptr || info == nullptr)
            throw ConversionError("out of memory");
    }
    ~PngWriteState() { png_destroy_write_struct(&png, &info); }
};

// Chunks that change how the pixels look, plus orientation and density.
struct PngTraits {
    // True when the source was indexed; encode then quantizes the output to a palette instead of
    // writing RGBA.
    bool palette = false;
    bool transparent = false;  // an alpha channel or a transparent colour in the source
    std::optional<std::pair<std::string, std::vector<std::uint8_t>>> icc;
    std::optional<int> srgb_intent;
    std::optional<png_fixed_point> gamma;
    std::optional<std::array<png_fixed_point, 8>> chromaticities;
    // Horizontal and vertical pixels per unit, with the unit specifier kept in the third slot.
    std::optional<std::array<png_uint_32, 3>> physical;
    std::vector<std::uint8_t> exif;
};

// Called once after the header and again after png_read_end, so chunks placed after the image data
// are seen too. The ICC profile and Exif keep what the first call that finds them stores; the
// other fields take the latest value libpng reports.
void read_colour_chunks(png_structp png, png_infop info, PngTraits& traits)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_length) == PNG_INFO_iCCP && !traits.icc)
        traits.icc.emplace(name, std::vector<std::uint8_t>(profile, profile + profile_length));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) == PNG_INFO_sRGB)
        traits.srgb_intent = intent;
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma) == PNG_INFO_gAMA)
        traits.gamma = gamma;
    std::array<png_fixed_point, 8> c{};
    if (png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) == PNG_INFO_cHRM)
        traits.chromaticities = c;
    std::array<png_uint_32, 3> phys{};
    int unit = 0;
    if (png_get_pHYs(png, info, &phys[0], &phys[1], &unit) == PNG_INFO_pHYs) {
        phys[2] = static_cast<png_uint_32>(unit);
        traits.physical = phys;
    }
    png_uint_32 exif_length = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exif_length, &exif) == PNG_INFO_eXIf && traits.exif.empty())
        traits.exif.assign(exif, exif + exif_length);
}

void write_colour_chunks(png_structp png, png_infop info, const PngTraits& traits)
{
    // iCCP and sRGB exclude each other in PNG, so the sRGB intent is written only when no profile
    // was kept.
    if (traits.icc)
        png_set_iCCP(png, info, traits.icc->first.c_str(), PNG_COMPRESSION_TYPE_BASE, traits.icc->second.data(),
                     static_cast<png_uint_32>(traits.icc->second.size()));
    else if (traits.srgb_intent)
        png_set_sRGB(png, info, *traits.srgb_intent);
    if (traits.gamma)
        png_set_gAMA_fixed(png, info, *traits.gamma);
    if (traits.chromaticities) {
        const auto& c = *traits.chromaticities;
        png_set_cHRM_fixed(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (traits.physical)
        png_set_pHYs(png, info, (*traits.physical)[0], (*traits.physical)[1], static_cast<int>((*traits.physical)[2]));
    if (!traits.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(traits.exif.size()),
                       const_cast<png_bytep>(traits.exif.data()));
}

// Smallest PNG index depth that fits the palette: 2 colours give 1 bit, 3 to 4 give 2, 5 to 16
// give 4, more give 8.
int palette_bit_depth(std::size_t colors)
{
    if (colors <= 2)
        return 1;
    if (colors <= 4)
        return 2;
    if (colors <= 16)
        return 4;
    return 8;
}

// Packs 8-bit indices into rows of 1, 2 or 4 bits when the palette allows.
std::vector<std::uint8_t> pack_indices(const std::vector<std::uint8_t>& indices, int width, int height, int depth,
                                       std::size_t& stride)
{
    if (depth == 8) {
        stride = static_cast<std::size_t>(width);
        return indices;
    }
    const int per_byte = 8 / depth;
    stride = (static_cast<std::size_t>(width) + per_byte - 1) / per_byte;
    // Zero-filled because indices are ORed into place.
    std::vector<std::uint8_t> packed(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Indices fill each byte from its high bits down. Example: depth 2 gives 4 per byte
            // and, for width 10, a stride of 3; x = 5 lands in byte 1 with shift 8 - 2 * (1 + 1) =
            // 4.
            const int shift = 8 - depth * (x % per_byte + 1);
            packed[y * stride + x / per_byte] |=
                static_cast<std::uint8_t>(indices[static_cast<std::size_t>(y) * width + x] << shift);
        }
    }
    return packed;
}

// Rows ready for the encoder: samples in host order, or packed palette indices.
struct EncodableRows {
    int width = 0;
    int height = 0;
    int depth = 8;
    int colour_type = PNG_COLOR_TYPE_RGB;
    std::size_t stride = 0;
    // Points either into owned or into the Resizer's pixels, so that picture must outlive these
    // rows.
    const std::uint8_t* data = nullptr;
    std::vector<std::uint8_t> owned;
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;
};

std::vector<std::uint8_t> write_png(const EncodableRows& rows, const PngTraits& traits, int strategy)
{
    std::vector<std::uint8_t> bytes;
    PngWriteState state;
    png_set_write_fn(state.png, &bytes, append_to_vector, flush_nothing);
    // The zlib strategy is the only setting that varies between calls from compress_best.
    png_set_compression_strategy(state.png, strategy);
    png_set_compression_level(state.png, Z_DEFAULT_COMPRESSION);
    png_set_IHDR(state.png, state.info, rows.width, rows.height, rows.depth, rows.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (rows.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(state.png, state.info, rows.palette.data(), static_cast<int>(rows.palette.size()));
        if (!rows.palette_alpha.empty())
            png_set_tRNS(state.png, state.info, rows.palette_alpha.data(), static_cast<int>(rows.palette_alpha.size()),
                         nullptr);
        // Palette rows are written unfiltered, as the PNG specification recommends for indexed
        // pictures.
        png_set_filter(state.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    write_colour_chunks(state.png, state.info, traits);
    png_write_info(state.png, state.info);
    // The reader byte-swaps 16-bit samples with png_set_swap, so the writer swaps them back into
    // the order PNG stores.
    if (rows.depth == 16)
        png_set_swap(state.png);
    for (int y = 0; y < rows.height; ++y)
        png_write_row(state.png, rows.data + rows.stride * y);
    // libpng would write eXIf again after the pixels; once is right.
    png_set_invalid(state.png, state.info, PNG_INFO_eXIf);
    png_write_end(state.png, state.info);
    return bytes;
}

// Resampled photographs are noise to LZ77: run-length matching after the
// row filters packs them smaller than the slowest full search, at a tenth of
// its time. Flat artwork compresses far better with full matching; it is
// worth a second try only when the first result shows that kind of picture.
std::vector<std::uint8_t> compress_best(const EncodableRows& rows, const PngTraits& traits)
{
    std::vector<std::uint8_t> bytes = write_png(rows, traits, Z_RLE);
    const std::size_t raw = rows.stride * rows.height;
    // A first result under a quarter of the raw rows marks flat artwork. Example: 1,000,000 raw
    // bytes packed to 200,000 trigger a second encoding with the default strategy, and the smaller
    // of the two files is kept.
    if (bytes.size() * 4 < raw) {
        std::vector<std::uint8_t> matched = write_png(rows, traits, Z_DEFAULT_STRATEGY);
        if (matched.size() < bytes.size())
            bytes = std::move(matched);
    }
    return bytes;
}

template <typename Sample>
std::vector<std::uint8_t> encode(const Resizer<Sample>& picture, int colour_type, const PngTraits& traits)
{
    EncodableRows rows;
    rows.width = picture.width();
    rows.height = picture.height();
    // Only 8-bit RGBA reaches this branch, since palette sources are expanded to four 8-bit
    // channels, so the pixels are read as RGBA bytes and quantized to at most 256 colours.
    if (traits.palette) {
        PalettePictures reduced = quantize_rgba(
            {reinterpret_cast<const std::uint8_t*>(picture.pixels().data())}, rows.width, rows.height, 256);
        rows.colour_type = PNG_COLOR_TYPE_PALETTE;
        rows.depth = palette_bit_depth(reduced.palette.colors.size());
        for (const auto& c : reduced.palette.colors) {
            rows.palette.push_back({c[0], c[1], c[2]});
            rows.palette_alpha.push_back(c[3]);
        }
        // A tRNS chunk may stop short and later entries count as opaque, so trailing 255s are
        // dropped; a fully opaque palette writes no tRNS at all.
        while (!rows.palette_alpha.empty() && rows.palette_alpha.back() == 255)
            rows.palette_alpha.pop_back();
        rows.owned = pack_indices(reduced.indices.front(), rows.width, rows.height, rows.depth, rows.stride);
        rows.data = rows.owned.data();
    } else {
        rows.colour_type = colour_type;
        // 8 or 16 bits, matching the decoded sample type.
        rows.depth = sizeof(Sample) * 8;
        rows.stride = static_cast<std::size_t>(rows.width) * picture.channels() * sizeof(Sample);
        rows.data = reinterpret_cast<const std::uint8_t*>(picture.pixels().data());
    }
    return compress_best(rows, traits);
}

template <typename Sample>
ShrinkResult decode_and_shrink(PngReadState& state, Size source, Size target, int colour_type, bool interlaced,
                               PngTraits& traits)
{
    // Read after png_read_update_info, so the count includes any alpha added by the transforms.
    const int channels = png_get_channels(state.png, state.info);
    const bool has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    Resizer<Sample> resizer(source.width, source.height, target.width, target.height, channels, has_alpha,
                            traits.transparent ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
    const std::size_t stride = static_cast<std::size_t>(source.width) * channels;
    if (interlaced) {
        // Interlaced rows are only final after the last pass; hold them all.
        std::vector<Sample> whole(stride * source.height);
        std::vector<png_bytep> rows(source.height);
        for (int y = 0; y < source.height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(whole.data() + stride * y);
        png_read_image(state.png, rows.data());
        for (int y = 0; y < source.height; ++y)
            resizer.push_row(whole.data() + stride * y);
    } else {
        // png_read_row yields rows strictly in order, so produce ignores the batch's first index;
        // pushing into the resizer moves to a second thread only when the picture has enough
        // samples.
        run_row_pipeline<Sample>(
            source.height, stride, kRowsPerBatch,
            [&](Sample* rows, int, int count) {
                for (int i = 0; i < count; ++i)
                    png_read_row(state.png, reinterpret_cast<png_bytep>(rows + stride * i), nullptr);
            },
            [&](const Sample* rows, int count) {
                for (int i = 0; i < count; ++i)
                    resizer.push_row(rows + stride * i);
            });
    }
    // Finishing the read parses the chunks after the image data, which the second
    // read_colour_chunks call then picks up.
    png_read_end(state.png, state.info);
    read_colour_chunks(state.png, state.info, traits);
    // Equal sizes return no bytes and mark the file unchanged; the pixels were still decoded in
    // full.
    if (target == source)
        return {.unchanged = true, .bytes = {}};
    return {.unchanged = false, .bytes = encode(resizer, colour_type, traits)};
}

}  // namespace

ShrinkResult shrink_png(Bytes data, ScalePercents percents, const Limits& limits)
{
    PngReadState state;
    MemoryReader reader{data};
    png_set_read_fn(state.png, &reader, MemoryReader::read);
    // Raises libpng's default width and height cap to the PNG maximum of 2^31 - 1, leaving the
    // size to check_frame_size and limits.
    png_set_user_limits(state.png, 0x7fffffff, 0x7fffffff);
    png_read_info(state.png, state.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour_type = 0;
    int interlace = 0;
    png_get_IHDR(state.png, state.info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    check_frame_size(width, height, limits);

    PngTraits traits;
    read_colour_chunks(state.png, state.info, traits);
    // Checked before any transform is set, since tRNS_to_alpha changes what the decoded rows hold.
    const bool has_transparency_chunk = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    traits.transparent = has_transparency_chunk || (colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        traits.palette = true;
        // Palette sources become RGBA whatever their index depth, so the quantizer in encode
        // always gets four 8-bit channels.
        png_set_palette_to_rgb(state.png);
        // The quantizer wants four channels whatever the palette holds.
        if (has_transparency_chunk)
            png_set_tRNS_to_alpha(state.png);
        else
            png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);
        colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    } else {
        // Grey of 1, 2 or 4 bits is widened to 8, so the resizer only sees 8- or 16-bit samples.
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(state.png);
        if (has_transparency_chunk) {
            // A transparent colour key becomes a real alpha channel; colour_type gains the alpha
            // bit so the writer emits grey-alpha or RGBA.
            png_set_tRNS_to_alpha(state.png);
            colour_type |= PNG_COLOR_MASK_ALPHA;
        }
    }
    if (depth == 16)
        png_set_swap(state.png);
    const bool interlaced = interlace != PNG_INTERLACE_NONE;
    // With interlace handling set, png_read_image returns final rows after all passes.
    if (interlaced)
        png_set_interlace_handling(state.png);
    // Applies the transformations to info, which png_get_channels in decode_and_shrink relies on.
    png_read_update_info(state.png, state.info);

    const Size source{static_cast<int>(width), static_cast<int>(height)};
    const Size target = scaled_size(source, percents);
    // 16-bit files stay 16-bit; every other depth is 8-bit after the transforms.
    if (depth == 16)
        return decode_and_shrink<std::uint16_t>(state, source, target, colour_type, interlaced, traits);
    return decode_and_shrink<std::uint8_t>(state, source, target, colour_type, interlaced, traits);
}

}  // namespace pictograve::convert
