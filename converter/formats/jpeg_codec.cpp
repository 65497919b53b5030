// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/jpeg_codec.h"

#include "basics/conversion_error.h"
#include "basics/exif_pixel_size.h"
#include "formats/jpeg_errors.h"
#include "formats/jpeg_quality.h"
#include "pixels/resizer.h"
#include "pixels/row_pipeline.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace pictograve::convert {

namespace {

constexpr int kRowsPerBatch = 32;

// With optimised Huffman tables libjpeg keeps every coefficient of the output
// (128 bytes for each 8x8 block) until a second pass. Up to this much (a
// 4:2:0 thumbnail of about 22 megapixels) the 1-5% fewer bytes are worth it;
// above it the standard tables are used and the output goes out in one pass.
constexpr std::uint64_t kMaxOptimizedCodingBytes = std::uint64_t{64} << 20;

// The coefficients of a picture of this size with these components' sampling.
std::uint64_t coefficient_bytes(Size size, const jpeg_component_info* components, int count)
{
    int max_h = 1;
    int max_v = 1;
    for (int c = 0; c < count; ++c) {
        max_h = std::max(max_h, components[c].h_samp_factor);
        max_v = std::max(max_v, components[c].v_samp_factor);
    }
    const std::uint64_t mcu_columns = (static_cast<std::uint64_t>(size.width) + 8 * max_h - 1) / (8 * max_h);
    const std::uint64_t mcu_rows = (static_cast<std::uint64_t>(size.height) + 8 * max_v - 1) / (8 * max_v);
    std::uint64_t blocks = 0;
    for (int c = 0; c < count; ++c)
        blocks += mcu_columns * std::max(components[c].h_samp_factor, 1) * mcu_rows *
                  std::max(components[c].v_samp_factor, 1);
    return blocks * DCTSIZE2 * sizeof(JCOEF);
}

// What the encoder holds beyond the picture: the coefficients, when it
// optimises its tables.
std::uint64_t huffman_optimization_bytes(Size size, const jpeg_component_info* components, int count)
{
    const std::uint64_t bytes = coefficient_bytes(size, components, count);
    return bytes <= kMaxOptimizedCodingBytes ? bytes : 0;
}

struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    Decompressor()
    {
        install_jpeg_errors(reinterpret_cast<j_common_ptr>(&info), errors);
        jpeg_guarded(errors, [&] { jpeg_create_decompress(&info); });
        info.progress = &errors.progress;  // creating cleared it
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
    jpeg_compress_struct info{};
    JpegErrors errors;
    Compressor()
    {
        install_jpeg_errors(reinterpret_cast<j_common_ptr>(&info), errors);
        jpeg_guarded(errors, [&] { jpeg_create_compress(&info); });
    }
    ~Compressor() { jpeg_destroy_compress(&info); }
};

// Encoder output straight into a growing byte vector. Its size is not
// known beforehand, so each growth is counted against the ceiling with
// what the conversion holds beside it (both copies, while it moves).
constexpr std::size_t kFirstOutputBytes = 64 * 1024;
struct VectorDestination {
    jpeg_destination_mgr manager{};
    std::vector<std::uint8_t>* bytes = nullptr;
    Limits held;

    static VectorDestination* of(j_compress_ptr info) { return reinterpret_cast<VectorDestination*>(info->dest); }
    static void init(j_compress_ptr info)
    {
        auto* self = of(info);
        // Reserved before compressing starts, so this never allocates.
        self->bytes->resize(std::max<std::size_t>(self->bytes->size(), kFirstOutputBytes));
        self->manager.next_output_byte = self->bytes->data();
        self->manager.free_in_buffer = self->bytes->size();
    }
    // Called inside libjpeg: no exception may leave it.
    static boolean grow(j_compress_ptr info)
    {
        auto* self = of(info);
        const std::size_t used = self->bytes->size();
        char failure[200] = {};
        try {
            check_memory_need(std::uint64_t{used} * 3, self->held);
            self->bytes->resize(used * 2);
        } catch (const ConversionError& error) {
            std::snprintf(failure, sizeof failure, "%s", error.what());
        } catch (const std::bad_alloc&) {
            std::snprintf(failure, sizeof failure, "out of memory");
        }
        if (failure[0] != '\0') {
            JpegErrors& errors = JpegErrors::of(reinterpret_cast<j_common_ptr>(info));
            set_jpeg_failure(errors, failure);
            fail_inside_jpeg(errors);
        }
        self->manager.next_output_byte = self->bytes->data() + used;
        self->manager.free_in_buffer = self->bytes->size() - used;
        return TRUE;
    }
    static void term(j_compress_ptr info)
    {
        auto* self = of(info);
        self->bytes->resize(self->bytes->size() - self->manager.free_in_buffer);
    }
};

// What the re-encoded file takes over from its source.
struct JpegTraits {
    J_COLOR_SPACE stored_space = JCS_YCbCr;
    int components = 3;
    int sampling[MAX_COMPONENTS][2] = {};
    std::uint16_t tables[MAX_COMPONENTS][64] = {};  // divisor table of each component
    bool has_table[MAX_COMPONENTS] = {};
    int quality = 75;
    bool wrote_jfif = false;
    std::uint8_t density_unit = 0;
    std::uint16_t x_density = 1;
    std::uint16_t y_density = 1;
    std::vector<std::vector<std::uint8_t>> app1_markers;  // Exif (with its orientation) and XMP
    std::vector<std::uint8_t> icc_profile;
};

JpegTraits read_traits(const jpeg_decompress_struct& info)
{
    JpegTraits traits;
    traits.stored_space = info.jpeg_color_space;
    traits.components = info.num_components;
    for (int c = 0; c < info.num_components && c < MAX_COMPONENTS; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        traits.sampling[c][0] = comp.h_samp_factor;
        traits.sampling[c][1] = comp.v_samp_factor;
        const JQUANT_TBL* table = comp.quant_tbl_no >= 0 && comp.quant_tbl_no < NUM_QUANT_TBLS
                                      ? info.quant_tbl_ptrs[comp.quant_tbl_no]
                                      : nullptr;
        if (table != nullptr) {
            std::copy(std::begin(table->quantval), std::end(table->quantval), traits.tables[c]);
            traits.has_table[c] = true;
        }
    }
    if (traits.has_table[0])
        traits.quality = std::min(estimate_jpeg_quality(traits.tables[0]), kJpegQualityCap);
    traits.wrote_jfif = info.saw_JFIF_marker;
    traits.density_unit = info.density_unit;
    traits.x_density = info.X_density;
    traits.y_density = info.Y_density;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1)
            traits.app1_markers.emplace_back(marker->data, marker->data + marker->data_length);
    }
    return traits;
}

// Reads the markers after the last scan up to the end marker, as finishing
// would, so that the saved ones stay readable: finishing frees them.
void read_to_end_marker(jpeg_decompress_struct& info, JpegErrors& errors)
{
    jpeg_guarded(errors, [&] {
        int status = JPEG_SUSPENDED;
        do
            status = jpeg_consume_input(&info);
        while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
    });
}

// The profile's segments may stand anywhere: before the frame header, between
// it and the first scan, between scans, or after the last. Asked once every
// marker up to the end has been read.
std::vector<std::uint8_t> read_icc_profile(jpeg_decompress_struct& info, JpegErrors& errors)
{
    std::vector<std::uint8_t> profile;
    JOCTET* icc = nullptr;
    unsigned int icc_length = 0;
    if (jpeg_guarded(errors, [&] { return jpeg_read_icc_profile(&info, &icc, &icc_length); }) && icc != nullptr)
        profile.assign(icc, icc + icc_length);
    std::free(icc);
    return profile;
}

// libjpeg scales a subsampled chroma component up inside its DCT only when
// it is subsampled alike across and down; 4:2:2 chroma is interpolated
// between samples instead, which a reduced decode makes coarser.
bool chroma_upsampled_unevenly(const jpeg_decompress_struct& info)
{
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        if (info.max_h_samp_factor * component.v_samp_factor != info.max_v_samp_factor * component.h_samp_factor)
            return true;
    }
    return false;
}

// The DCT scale (n/8) to decode at: the smallest whose output is enough
// larger than the target for the Lanczos pass after it to come out as from a
// full-size decode. A reduced decode filters each 8x8 block on its own, far
// more crudely than Lanczos does: at 1/8 a pixel is its block's mean, at 2/8
// little better. Measured against a full-size decode on noise-like pictures,
// 1.25 times the target is enough from 4/8 up, twice the target below 4/8 and
// for 4:2:2 chroma. The decoded size is the picture's size times n/8, of
// which libjpeg rounds up a part of a pixel at the right and bottom edges.
// Small pictures and narrow strips are decoded whole: there edge blocks, cut
// short and padded by the encoder, make up much of the picture, a thumbnail
// of a few pixels is at the mercy of each one, and decoding them whole costs
// little.
void choose_dct_scale(jpeg_decompress_struct& info, JpegErrors& errors, Size target)
{
    constexpr std::uint64_t kWholeDecodePixels = 1u << 19;
    constexpr JDIMENSION kWholeDecodeSide = 64;
    info.scale_denom = 8;
    info.scale_num = 8;
    const std::uint64_t pixels = std::uint64_t(info.image_width) * info.image_height;
    if (pixels > kWholeDecodePixels && info.image_width >= kWholeDecodeSide && info.image_height >= kWholeDecodeSide) {
        const bool uneven_chroma = chroma_upsampled_unevenly(info);
        for (unsigned int numerator = 1; numerator < 8; ++numerator) {
            const double margin = numerator < 4 || uneven_chroma ? 2.0 : 1.25;
            if (info.image_width * numerator >= margin * 8 * target.width &&
                info.image_height * numerator >= margin * 8 * target.height) {
                info.scale_num = numerator;
                break;
            }
        }
    }
    jpeg_guarded(errors, [&] { jpeg_calc_output_dimensions(&info); });
}

// Never finer than the source: each divisor is at least the source's.
void apply_quality(jpeg_compress_struct& info, JpegErrors& errors, const JpegTraits& traits)
{
    jpeg_guarded(errors, [&] { jpeg_set_quality(&info, traits.quality, TRUE); });
    for (int c = 0; c < info.num_components && c < traits.components; ++c) {
        if (!traits.has_table[c])
            continue;
        JQUANT_TBL* table = info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no];
        if (table == nullptr)
            continue;
        for (int i = 0; i < 64; ++i)
            table->quantval[i] = std::max<UINT16>(table->quantval[i], traits.tables[c][i]);
    }
}

// `held`: the limits with what the conversion holds while it encodes.
std::vector<std::uint8_t> encode(const Resizer<std::uint8_t>& picture, J_COLOR_SPACE input_space,
                                 const JpegTraits& traits, const Limits& held)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFirstOutputBytes);
    Compressor compressor;
    jpeg_compress_struct& info = compressor.info;
    JpegErrors& errors = compressor.errors;
    VectorDestination destination;
    destination.bytes = &bytes;
    destination.held = held;
    destination.manager.init_destination = VectorDestination::init;
    destination.manager.empty_output_buffer = VectorDestination::grow;
    destination.manager.term_destination = VectorDestination::term;
    info.dest = &destination.manager;

    info.image_width = picture.width();
    info.image_height = picture.height();
    info.input_components = picture.channels();
    info.in_color_space = input_space;
    jpeg_guarded(errors, [&] {
        jpeg_set_defaults(&info);
        jpeg_set_colorspace(&info, traits.stored_space);
    });
    if (info.num_components == traits.components) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = traits.sampling[c][0];
            info.comp_info[c].v_samp_factor = traits.sampling[c][1];
        }
    }
    apply_quality(info, errors, traits);
    info.optimize_coding =
        huffman_optimization_bytes({picture.width(), picture.height()}, info.comp_info, info.num_components) > 0;
    info.write_JFIF_header = traits.wrote_jfif && info.write_JFIF_header;
    info.density_unit = traits.density_unit;
    info.X_density = traits.x_density;
    info.Y_density = traits.y_density;

    const std::size_t stride = static_cast<std::size_t>(picture.width()) * picture.channels();
    jpeg_guarded(errors, [&] {
        jpeg_start_compress(&info, TRUE);
        for (const auto& marker : traits.app1_markers)
            jpeg_write_marker(&info, JPEG_APP0 + 1, marker.data(), static_cast<unsigned int>(marker.size()));
        if (!traits.icc_profile.empty())
            jpeg_write_icc_profile(&info, traits.icc_profile.data(),
                                   static_cast<unsigned int>(traits.icc_profile.size()));
        while (info.next_scanline < info.image_height) {
            auto* row = const_cast<JSAMPROW>(picture.pixels().data() + stride * info.next_scanline);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
    });
    return bytes;
}

// libjpeg keeps every coefficient of the picture when its scans come one
// after another (progressive, or one component a scan) rather than all at once.
std::uint64_t whole_picture_coefficient_bytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return 0;
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto round_up = [](std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; };
        bytes += round_up(component.width_in_blocks, component.h_samp_factor) *
                 round_up(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// A file that ends without its end marker is whole when the data before the
// end held every coefficient: each progressive coefficient refined to its
// last bit, each component of a sequential file given its scan. (Data cut
// inside a scan has already failed as the decoder ran out of bits.) Asked
// before finishing, which frees the library's record of the coefficients.
bool every_coefficient_read(const jpeg_decompress_struct& info, const JpegErrors& errors)
{
    if (!info.progressive_mode)
        return errors.scanned_components == (1u << info.num_components) - 1;
    if (info.coef_bits == nullptr)
        return false;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}

// Reads up to the end marker, or to the end of the data where that is harmless.
void finish_decoding(jpeg_decompress_struct& info, JpegErrors& errors)
{
    const bool whole = every_coefficient_read(info, errors);
    jpeg_guarded(errors, [&] { jpeg_finish_decompress(&info); });
    if (errors.ended_early && !whole)
        throw ConversionError("truncated JPEG data");
}

// Decodes every coefficient at the smallest scale, only to prove the data whole.
void verify_decodes(jpeg_decompress_struct& info, JpegErrors& errors)
{
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_guarded(errors, [&] { jpeg_start_decompress(&info); });
    std::vector<JSAMPLE> row(static_cast<std::size_t>(info.output_width) * info.output_components);
    JSAMPROW rows[1] = {row.data()};
    jpeg_guarded(errors, [&] {
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows, 1);
    });
    finish_decoding(info, errors);
}

// Damage confined to restart intervals is shrunk as viewers show it, and told.
std::vector<std::string> damage_warnings(const JpegErrors& errors)
{
    if (errors.damage[0] == '\0')
        return {};
    return {std::string("damaged JPEG data (") + errors.damage +
            "), each damage within one restart interval: shrunk as viewers show it, with a smeared row of blocks"};
}

}  // namespace

ShrinkResult shrink_jpeg(Bytes data, ScalePercents percents, const Limits& limits)
{
    Decompressor decompressor;
    jpeg_decompress_struct& info = decompressor.info;
    JpegErrors& errors = decompressor.errors;
    jpeg_guarded(errors, [&] {
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
    });
    note_scan_components(info);
    check_frame_size(info.image_width, info.image_height, limits);

    const Size source{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    const Size target = scaled_size(source, percents);
    const std::uint64_t target_bytes =
        target == source ? 0 : std::uint64_t(target.width) * std::uint64_t(target.height) * info.num_components;
    const std::uint64_t encoder_bytes =
        target == source ? 0 : huffman_optimization_bytes(target, info.comp_info, info.num_components);
    check_memory_need(whole_picture_coefficient_bytes(info) + target_bytes + encoder_bytes, limits);
    Limits held_while_encoding = limits;
    held_while_encoding.memory_held += target_bytes + encoder_bytes;
    // Whatever else the library would allocate stays under the ceiling too.
    info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(memory_left(limits), LONG_MAX));
    if (target == source) {
        verify_decodes(info, errors);
        return {.unchanged = true, .bytes = {}, .warnings = damage_warnings(errors)};
    }

    JpegTraits traits = read_traits(info);
    for (auto& marker : traits.app1_markers)
        rewrite_exif_pixel_size(marker, target.width, target.height);
    choose_dct_scale(info, errors, target);
    info.dct_method = JDCT_ISLOW;
    jpeg_guarded(errors, [&] { jpeg_start_decompress(&info); });

    const SourceExtent extent{info.image_width * static_cast<double>(info.scale_num) / info.scale_denom,
                              info.image_height * static_cast<double>(info.scale_num) / info.scale_denom};
    Resizer<std::uint8_t> resizer(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                                  target.width, target.height, info.output_components, false, ResampleFilter::Lanczos3,
                                  {}, extent);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * info.output_components;
    std::vector<JSAMPROW> pointers(kRowsPerBatch);
    run_row_pipeline<JSAMPLE>(
        static_cast<int>(info.output_height), stride, kRowsPerBatch,
        [&](JSAMPLE* rows, int, int count) {
            for (int i = 0; i < count; ++i)
                pointers[i] = rows + stride * i;
            for (int done = 0; done < count;) {
                const JDIMENSION got = jpeg_guarded(errors, [&] {
                    return jpeg_read_scanlines(&info, pointers.data() + done, static_cast<JDIMENSION>(count - done));
                });
                if (got == 0)
                    throw ConversionError("truncated JPEG data");
                done += static_cast<int>(got);
            }
        },
        [&](const JSAMPLE* rows, int count) {
            for (int i = 0; i < count; ++i)
                resizer.push_row(rows + stride * i);
        });
    read_to_end_marker(info, errors);
    traits.icc_profile = read_icc_profile(info, errors);
    finish_decoding(info, errors);
    if (!resizer.complete())
        throw ConversionError("truncated JPEG data");
    return {.unchanged = false,
            .bytes = encode(resizer, info.out_color_space, traits, held_while_encoding),
            .warnings = damage_warnings(errors)};
}

}  // namespace pictograve::convert
