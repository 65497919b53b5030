// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_codec.h"

#include "basics/conversion_error.h"
#include "formats/tiff_exif.h"
#include "formats/tiff_io.h"
#include "formats/tiff_page.h"
#include "formats/tiff_page_writer.h"
#include "formats/tiff_rows.h"
#include "formats/tiff_samples.h"
#include "formats/tiff_tags.h"
#include "pixels/palette_quantizer.h"
#include "pixels/resizer.h"
#include "pixels/row_pipeline.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace pictograve::convert {

namespace {

// Rows handed from the decoder to the resampler at a time: up to 32, and
// no more than 256 KiB, so wide 16-bit pages hold little in flight.
constexpr int kRowsPerBatch = 32;
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

// A black-and-white scan shrunk to 40% has strokes of under a pixel: kept
// black and white, a threshold either drops them or fattens them, and text
// breaks up or fills in. As grey, each pixel keeps how much ink covered it,
// which the eye reads as the stroke, as viewers show such a page zoomed out.
// Sixteen levels are as many as anti-aliased text needs, at half the bytes
// of eight bits; 4-bit grey is baseline TIFF. It is written min-is-black
// whatever the page was: some readers (ImageMagick 6) show 4-bit
// min-is-white grey inverted.
constexpr std::uint16_t kBilevelGreyBits = 4;

// libimagequant's holdings per pixel of a picture reduced to a palette, as
// for PNG: the RGBA picture, indices, and its own maps.
constexpr std::uint64_t kQuantizerBytesPerPixel = 4 + 1 + 1 + 2 + 2;
constexpr std::uint64_t kQuantizerFloatCopyBytes = std::uint64_t{64} << 20;

int rows_per_batch(std::size_t row_bytes)
{
    return static_cast<int>(
        std::clamp<std::size_t>(kBatchBytes / std::max<std::size_t>(row_bytes, 1), 1, kRowsPerBatch));
}

bool bilevel_only_scheme(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_JBIG:
    case COMPRESSION_T85:
    case COMPRESSION_T43: return true;
    default: return false;
    }
}

bool written_as_is(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_JPEG:
    case COMPRESSION_ZSTD:
    case COMPRESSION_WEBP:
    case COMPRESSION_LZMA:
    case COMPRESSION_LERC: return TIFFIsCODECConfigured(compression) != 0;
    default: return false;
    }
}

// The source's layout at the thumbnail's size. What changes: 1-bit
// black-and-white pages become grey; palette pages get a new palette of up
// to 16 or 256 colours; old-style JPEG is written as JPEG; a scheme for
// bilevel pages only (fax, JBIG) on a page that became grey, or one libtiff
// cannot write, becomes Deflate.
TiffOutputLayout output_layout(TIFF* tiff, const TiffPageLayout& source, Size target, const ByteSource& file)
{
    TiffOutputLayout out;
    out.page = source;
    out.page.width = static_cast<std::uint32_t>(target.width);
    out.page.height = static_cast<std::uint32_t>(target.height);
    TiffPageLayout& page = out.page;
    if (source.bilevel()) {
        page.bits = kBilevelGreyBits;
        page.photometric = PHOTOMETRIC_MINISBLACK;
    }
    if (source.palette())
        page.bits = source.bits <= 4 ? 4 : 8;
    if (source.compression == COMPRESSION_OJPEG)
        page.compression = COMPRESSION_JPEG;
    else if (bilevel_only_scheme(source.compression) ? page.bits != 1 : !written_as_is(source.compression))
        page.compression = COMPRESSION_ADOBE_DEFLATE;
    if (page.bits != source.bits || page.compression != source.compression || (page.bits != 8 && page.bits != 16))
        page.predictor = PREDICTOR_NONE;
    if (page.compression == COMPRESSION_JPEG)
        out.jpeg_quality = source.compression == COMPRESSION_JPEG ? tiff_jpeg_quality(tiff) : 75;
    if (page.compression == COMPRESSION_WEBP)
        out.webp_lossless = tiff_webp_lossless(tiff, file);
    return out;
}

// The palette as 8-bit RGB. Some writers store 8-bit values where 16-bit
// ones belong; a map with no value above 255 is read that way.
std::vector<std::array<std::uint8_t, 3>> source_palette(TIFF* tiff, TiffFailure& failure, int bits)
{
    std::uint16_t* channels[3] = {};
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &channels[0], &channels[1], &channels[2]))
        throw_tiff_failure(failure, "palette page without its palette");
    const std::size_t entries = std::size_t{1} << bits;
    bool sixteen_bit = false;
    for (const auto* channel : channels)
        for (std::size_t i = 0; i < entries; ++i)
            sixteen_bit = sixteen_bit || channel[i] > 255;
    std::vector<std::array<std::uint8_t, 3>> palette(entries);
    for (std::size_t i = 0; i < entries; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            palette[i][c] = static_cast<std::uint8_t>(sixteen_bit ? channels[c][i] >> 8 : channels[c][i]);
    return palette;
}

struct PagePlan {
    TiffPageLayout layout;
    Size target;
    std::uint64_t directory_offset = 0;
};

// Converts rows as stored into the samples the resizer takes: full range,
// palette indices looked up.
template <typename Sample>
class RowUnpacker {
public:
    RowUnpacker(TIFF* tiff, TiffFailure& failure, const TiffPageLayout& layout)
        : layout_(layout), scale_(layout.bits, layout.sample_format == SAMPLEFORMAT_INT)
    {
        if (layout.palette()) {
            palette_ = source_palette(tiff, failure, layout.bits);
            indices_.resize(layout.width);
        }
    }

    void unpack(const TiffRowReader& reader, Sample* out)
    {
        const std::size_t width = layout_.width;
        if (layout_.palette()) {
            unpack_samples(reader.plane_row(0), width, layout_.bits, indices_.data(), 1);
            for (std::size_t x = 0; x < width; ++x) {
                const auto& colour = palette_[indices_[x]];
                out[3 * x] = static_cast<Sample>(colour[0]);
                out[3 * x + 1] = static_cast<Sample>(colour[1]);
                out[3 * x + 2] = static_cast<Sample>(colour[2]);
            }
            return;
        }
        const std::size_t samples = layout_.samples;
        if (reader.planes() == 1) {
            unpack_samples(reader.plane_row(0), width * samples, layout_.bits, out, 1);
        } else {
            for (int p = 0; p < reader.planes(); ++p)
                unpack_samples(reader.plane_row(p), width, layout_.bits, out + p, samples);
        }
        if (!scale_.identity())
            for (std::size_t i = 0; i < width * samples; ++i)
                out[i] = scale_.to_full(out[i]);
    }

private:
    const TiffPageLayout& layout_;
    SampleScale<Sample> scale_;
    std::vector<std::array<std::uint8_t, 3>> palette_;
    std::vector<std::uint8_t> indices_;
};

std::uint64_t raw_bytes(const TiffPageLayout& page)
{
    return packed_bytes(std::uint64_t{page.width} * page.samples, page.bits) * page.height;
}

// Decodes every row of the page only to prove that it decodes.
void verify_page(TIFF* tiff, TiffFailure& failure, const TiffPageLayout& layout, TiffPlaneHandles& plane_handles,
                 std::size_t page, std::uint64_t directory_offset, const Limits& limits)
{
    check_memory_need(TiffRowReader::memory_need(tiff, layout), limits);
    TiffRowReader reader(tiff, failure, layout, plane_handles, page, directory_offset);
    for (std::uint32_t y = 0; y < layout.height; ++y)
        reader.next_row();
}

template <typename Sample>
void shrink_page(TIFF* in, TiffFailure& in_failure, const PagePlan& plan, std::size_t page, const ByteSource& file,
                 TiffPlaneHandles& plane_handles, TiffHandle& out, const Limits& limits)
{
    const TiffPageLayout& layout = plan.layout;
    TiffOutputLayout output = output_layout(in, layout, plan.target, file);
    const bool to_palette = layout.palette();
    const int channels = layout.channels();
    const ResampleFilter filter = layout.has_extra_samples() ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3;
    const std::size_t row_samples = std::size_t{layout.width} * static_cast<std::size_t>(channels);
    const int batch = rows_per_batch(row_samples * sizeof(Sample));
    const std::uint64_t target_pixels = std::uint64_t(plan.target.width) * std::uint64_t(plan.target.height);

    std::uint64_t need =
        TiffRowReader::memory_need(in, layout) + 2 * std::uint64_t{row_samples} * sizeof(Sample) * batch +
        Resizer<Sample>::memory_need(static_cast<int>(layout.width), static_cast<int>(layout.height), plan.target.width,
                                     plan.target.height, channels, filter, true) +
        TiffPageWriter<Sample>::memory_need(output) + std::uint64_t(plan.target.width) * channels * sizeof(Sample);
    if (to_palette)
        need += target_pixels * kQuantizerBytesPerPixel + std::min(target_pixels * 16, kQuantizerFloatCopyBytes);
    check_memory_need(need, limits);

    TiffRowReader reader(in, in_failure, layout, plane_handles, page, plan.directory_offset);
    RowUnpacker<Sample> unpacker(in, in_failure, layout);
    copy_page_tags(in, out.get(), out.failure());

    std::optional<TiffPageWriter<Sample>> writer;
    std::vector<std::uint8_t> thumbnail_rgba;
    if (to_palette)
        thumbnail_rgba.reserve(target_pixels * 4);
    else
        writer.emplace(out.get(), out.failure(), output);
    const SampleScale<Sample> out_scale(output.page.bits, layout.sample_format == SAMPLEFORMAT_INT);
    // A min-is-white page written min-is-black: ink becomes the dark end.
    const bool invert = layout.photometric != output.page.photometric;
    const auto top = static_cast<Sample>((1u << output.page.bits) - 1);
    std::vector<Sample> values(std::size_t(plan.target.width) * channels);
    const bool clamp_to_alpha = layout.associated_alpha();
    const auto finish_row = [&](const Sample* row) {
        if (to_palette) {
            for (int x = 0; x < plan.target.width; ++x)
                thumbnail_rgba.insert(thumbnail_rgba.end(),
                                      {static_cast<std::uint8_t>(row[3 * x]), static_cast<std::uint8_t>(row[3 * x + 1]),
                                       static_cast<std::uint8_t>(row[3 * x + 2]), 255});
            return;
        }
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = out_scale.from_full(row[i]);
        if (invert)
            for (Sample& value : values)
                value = static_cast<Sample>(top - value);
        if (clamp_to_alpha) {
            // Premultiplied colour never exceeds its alpha; sharpening may push it over.
            for (std::size_t x = 0; x < values.size(); x += static_cast<std::size_t>(channels))
                for (int c = 0; c + 1 < channels; ++c)
                    values[x + c] = std::min(values[x + c], values[x + channels - 1]);
        }
        writer->write_row(values.data());
    };
    Resizer<Sample> resizer(static_cast<int>(layout.width), static_cast<int>(layout.height), plan.target.width,
                            plan.target.height, channels, layout.straight_alpha(), filter, finish_row);
    run_row_pipeline<Sample>(
        static_cast<int>(layout.height), row_samples, batch,
        [&](Sample* rows, int, int count) {
            for (int i = 0; i < count; ++i) {
                reader.next_row();
                unpacker.unpack(reader, rows + row_samples * static_cast<std::size_t>(i));
            }
        },
        [&](const Sample* rows, int count) {
            for (int i = 0; i < count; ++i)
                resizer.push_row(rows + row_samples * static_cast<std::size_t>(i));
        });
    if (!resizer.complete())
        throw ConversionError("truncated TIFF data");

    if (to_palette) {
        const PalettePictures reduced =
            quantize_rgba({thumbnail_rgba.data()}, plan.target.width, plan.target.height, 1 << output.page.bits);
        for (const auto& colour : reduced.palette.colors)
            output.palette.push_back({colour[0], colour[1], colour[2]});
        thumbnail_rgba = {};
        writer.emplace(out.get(), out.failure(), output);
        const std::vector<std::uint8_t>& indices = reduced.indices[0];
        std::vector<Sample> row(static_cast<std::size_t>(plan.target.width));
        for (int y = 0; y < plan.target.height; ++y) {
            std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * plan.target.width, plan.target.width,
                        row.begin());
            writer->write_row(row.data());
        }
    }
    writer->finish();
}

// Reads every page's layout, and so checks the chain of pages (no loop, no
// directory out of the file), their number, and the pixels of all of them
// together, before any pixel is decoded.
std::vector<PagePlan> plan_pages(TiffHandle& input, const ByteSource& file, ScalePercents percents,
                                 const Limits& limits)
{
    TIFF* tiff = input.get();
    std::vector<PagePlan> plans;
    std::uint64_t total_pixels = 0;
    for (;;) {
        check_frame_count(plans.size() + 1, limits);
        PagePlan plan;
        plan.layout = read_page_layout(tiff, file.size(), limits);
        total_pixels += std::uint64_t{plan.layout.width} * plan.layout.height;
        if (total_pixels > limits.max_total_pixels)
            throw ConversionError("picture too large: its pages have more than " +
                                  std::to_string(limits.max_total_pixels) + " pixels in all");
        plan.target = scaled_size(plan.layout.size(), percents);
        plan.directory_offset = TIFFCurrentDirOffset(tiff);
        plans.push_back(plan);
        input.failure().message.clear();
        if (!TIFFReadDirectory(tiff)) {
            input.check();
            // The chain goes on, but libtiff would not follow it: back to a
            // page already read, or to something that is not a directory.
            if (!TIFFLastDirectory(tiff))
                throw ConversionError("damaged TIFF data (page " + std::to_string(plans.size() + 1) +
                                      " loops back or lies outside the file)");
            break;
        }
    }
    return plans;
}

// Marks where the page's Exif and GPS directories will be pointed to once
// the file is written, and notes them for copying.
void hold_private_directories(TIFF* in, TIFF* out, std::size_t page, Size size,
                              std::vector<PrivateDirectory>& directories)
{
    for (const std::uint16_t tag : {std::uint16_t{TIFFTAG_EXIFIFD}, std::uint16_t{TIFFTAG_GPSIFD}}) {
        std::uint64_t offset = 0;
        if (TIFFGetField(in, tag, &offset) && offset != 0 && TIFFSetField(out, tag, std::uint64_t{0}))
            directories.push_back(
                {tag, offset, page, static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)});
    }
}

// Pages are read again in order, each from the one before: finding a page
// by its number walks the chain from the start, which costs the square of
// the page count over a whole file.
void go_to_page(TiffHandle& input, std::size_t page, const PagePlan& plan)
{
    input.failure().message.clear();
    const bool read = page == 0 ? TIFFSetDirectory(input.get(), 0) != 0 : TIFFReadDirectory(input.get()) != 0;
    if (!read)
        input.check("a page could not be read again");
    if (!read || TIFFCurrentDirOffset(input.get()) != plan.directory_offset)
        throw ConversionError("damaged TIFF data (a page could not be read again)");
}

}  // namespace

ShrinkResult shrink_tiff(const ByteSource& data, ScalePercents percents, const Limits& limits)
{
    TiffHandle input;
    input.open_reader(data, memory_left(limits));
    TIFF* in = input.get();
    const std::vector<PagePlan> plans = plan_pages(input, data, percents, limits);
    TiffPlaneHandles plane_handles(data, memory_left(limits));
    const bool unchanged =
        std::all_of(plans.begin(), plans.end(), [](const PagePlan& p) { return p.target == p.layout.size(); });

    if (unchanged) {
        for (std::size_t i = 0; i < plans.size(); ++i) {
            go_to_page(input, i, plans[i]);
            const TiffPageLayout layout = read_page_layout(in, data.size(), limits);
            verify_page(in, input.failure(), layout, plane_handles, i, plans[i].directory_offset, limits);
        }
        return {.unchanged = true, .bytes = {}};
    }

    // The output is reserved at once at its raw size (compression seldom
    // makes it larger), so it is not copied as it grows; pages of it that
    // are never written are never touched.
    std::uint64_t raw_output = std::uint64_t{64} << 10;
    for (const PagePlan& plan : plans) {
        TiffPageLayout shrunk = plan.layout;
        shrunk.width = static_cast<std::uint32_t>(plan.target.width);
        shrunk.height = static_cast<std::uint32_t>(plan.target.height);
        raw_output += raw_bytes(shrunk) + raw_bytes(shrunk) / 8;
    }
    check_memory_need(raw_output, limits);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(raw_output));
    std::vector<PrivateDirectory> private_directories;
    TiffHandle output;
    output.open_writer(bytes, TIFFIsBigEndian(in) != 0, TIFFIsBigTIFF(in) != 0, memory_left(limits));
    for (std::size_t i = 0; i < plans.size(); ++i) {
        go_to_page(input, i, plans[i]);
        PagePlan plan = plans[i];
        plan.layout = read_page_layout(in, data.size(), limits);  // sets the JPEG colour mode again
        Limits page_limits = limits;
        page_limits.memory_held += std::max<std::uint64_t>(bytes.capacity(), raw_output);
        if (plan.layout.wide_samples())
            shrink_page<std::uint16_t>(in, input.failure(), plan, i, data, plane_handles, output, page_limits);
        else
            shrink_page<std::uint8_t>(in, input.failure(), plan, i, data, plane_handles, output, page_limits);
        hold_private_directories(in, output.get(), i, plan.target, private_directories);
        if (!TIFFWriteDirectory(output.get()))
            output.check("a page could not be written");
    }
    output.close();
    append_private_directories(data, bytes, private_directories);
    return {.unchanged = false, .bytes = std::move(bytes)};
}

ShrinkResult shrink_tiff(Bytes data, ScalePercents percents, const Limits& limits)
{
    const MemorySource source(data);
    return shrink_tiff(source, percents, limits);
}

}  // namespace pictograve::convert
