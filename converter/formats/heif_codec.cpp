// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_codec.h"

#include "basics/conversion_error.h"
#include "basics/exif_pixel_size.h"
#include "files/one_processor_scope.h"
#include "files/standard_error_silencer.h"
#include "formats/heif_boxes.h"
#include "formats/heif_encoder_settings.h"
#include "formats/heif_memory.h"
#include "formats/heif_orientation_writer.h"
#include "formats/heif_samples.h"
#include "formats/heif_ycbcr.h"
#include "pixels/resizer.h"

#include <malloc.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pictograve::convert {

namespace {

// A 16384x16384 picture in 256-pixel tiles has 4,096; phones use 512-pixel
// tiles. More tiles than that only come from a crafted file, and each costs a
// decoder of its own.
constexpr std::uint64_t kMaxGridTiles = 4096;

// Carries one fallback reason and turns a failed libheif call into a ConversionError. The reason
// is chosen by the error's code and subcode, so the same error maps to the same message wherever
// it is checked.
class Failure {
public:
    // The reason is used for the "picture too large" case when libheif gives no message, and as
    // the prefix of the catch-all case.
    explicit Failure(std::string what) : what_(std::move(what)) {}
    // Turns a libheif error into the converter's reason.
    void check(const heif_error& error) const
    {
        // Each test below either returns or throws, so a caller can treat a normal return from
        // check as success.
        if (error.code == heif_error_Ok)
            return;
        // The subcode is tested before the code, so a truncated stream reads as truncated whatever
        // its top-level code is.
        if (error.subcode == heif_suberror_End_of_data)
            throw ConversionError("truncated HEIF data");
        // A failed allocation or an exceeded security limit both count as oversize. The library's
        // own message is preferred, and the fallback reason fills in when it gives none.
        if (error.code == heif_error_Memory_allocation_error || error.subcode == heif_suberror_Security_limit_exceeded)
            throw ConversionError("picture too large: " + std::string(error.message ? error.message : what_));
        if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype)
            throw ConversionError("unsupported HEIF feature (" + std::string(error.message ? error.message : "") + ")");
        // Any other error keeps the fallback reason and adds the library's message in brackets, or
        // empty brackets when there is none.
        throw ConversionError(what_ + " (" + std::string(error.message ? error.message : "") + ")");
    }

private:
    std::string what_;
};

// Reading and decoding calls report through this one, so their failures read as damaged input.
const Failure kDamaged("damaged HEIF data");
// Calls that build, encode or write the output report through this one instead.
const Failure kCannotEncode("cannot encode the HEIF picture");

// A std::function deleter lets each pointer carry a lambda that releases it through the HeifApi in
// use, rather than a fixed free function.
template <typename T>
using Owned = std::unique_ptr<T, std::function<void(T*)>>;

// One top-level picture, as read from its headers.
struct Picture {
    // The item ID, used to look the picture up in the HeifLayout maps and to tell the primary
    // picture apart.
    heif_item_id id = 0;
    Owned<heif_image_handle> handle;
    // The size from the ispe property. The decoded image must match it, as decode checks.
    Size stored;   // before any transformation, as decoded
    Size cropped;  // after the clean aperture
    // The offset of the crop inside the stored picture. It stays 0,0 when the item has no clean
    // aperture.
    int left = 0, top = 0;
    // The luma bit depth, never below 8 and never above 16 once read_pictures accepts it. Above 8
    // means two bytes per sample.
    int bits = 8;
    bool alpha = false;
    bool premultiplied = false;
    HeifChroma chroma = HeifChroma::Unknown;
    std::optional<YcbcrMatrix> matrix;  // how its YCbCr planes make RGB, when we can tell
    std::vector<OrientationProperty> orientation;
};

// The crop a clean aperture makes, rounded as libheif rounds it.
void apply_clean_aperture(Picture& picture, const CleanAperture& clap)
{
    // A zero denominator gives an infinite or NaN ratio. Every comparison with NaN is false, so
    // the bounds test below throws for it.
    const auto ratio = [](std::int64_t n, std::int64_t d) { return static_cast<double>(n) / static_cast<double>(d); };
    const double width = ratio(clap.width_n, clap.width_d);
    const double height = ratio(clap.height_n, clap.height_d);
    const double centre_x =
        ratio(clap.horizontal_offset_n, clap.horizontal_offset_d) + (picture.stored.width - 1) / 2.0;
    const double centre_y = ratio(clap.vertical_offset_n, clap.vertical_offset_d) + (picture.stored.height - 1) / 2.0;
    // Worked example: stored 100x80, clap 50x40 with zero offsets. centre_x is 49.5, so left is
    // floor(25) = 25 and right is round(74) = 74.
    const double left = std::floor(centre_x - (width - 1) / 2.0);
    const double right = std::round(centre_x + (width - 1) / 2.0);
    const double top = std::floor(centre_y - (height - 1) / 2.0);
    const double bottom = std::round(centre_y + (height - 1) / 2.0);
    // Every edge must lie inside the stored picture and must not cross its opposite edge.
    // Otherwise the item is rejected before anything is decoded.
    if (!(left >= 0 && top >= 0 && right >= left && bottom >= top && right < picture.stored.width &&
          bottom < picture.stored.height))
        throw ConversionError("damaged HEIF data (the crop lies outside the picture)");
    picture.left = static_cast<int>(left);
    picture.top = static_cast<int>(top);
    // The edges are inclusive, hence the +1. In the example, 74 - 25 + 1 = 50 wide and 59 - 20 + 1
    // = 40 high.
    picture.cropped = {static_cast<int>(right - left) + 1, static_cast<int>(bottom - top) + 1};
}

// Chooses the interleaved output layout. Depths above 8 use little-endian 16-bit samples, and
// alpha adds a fourth channel.
heif_chroma interleaved_chroma(bool alpha, bool high_depth)
{
    if (high_depth)
        return alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
    return alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
}

// Runs one conversion. It opens an input context, reads every top-level picture's headers, checks
// limits, then decodes, shrinks and encodes each picture into an output context, and finally
// serialises it. One instance is built per call of shrink_heif.
class HeifShrinker {
public:
    HeifShrinker(const HeifApi& api, Bytes data, HeifKind kind, const Limits& limits)
        : api_(api), data_(data), kind_(kind), limits_(limits)
    {
    }

    // Every picture is scaled by the same percents. The result is unchanged only when every target
    // equals its stored size.
    ShrinkResult run(const HeifLayout& layout, ScalePercents percents)
    {
        // A lone AV1 picture decodes on one thread (grids keep a thread per
        // tile, each small): see OneProcessorScope.
        av1_on_one_processor_ = kind_ == HeifKind::Avif && layout.largest_grid_tiles == 0;
        input_ = own_context();
        // libheif takes an int, so a larger max_side is clamped to INT_MAX instead of wrapping.
        api_.context_set_maximum_image_size_limit(input_.get(),
                                                  static_cast<int>(std::min<std::uint64_t>(limits_.max_side, INT_MAX)));
        // Without a copy, libheif reads straight from data_, so the caller's bytes must stay alive
        // until run returns.
        kDamaged.check(api_.context_read_from_memory_without_copy(input_.get(), data_.data(), data_.size(), nullptr));
        // Tiles of a grid decode on both cores.
        api_.context_set_max_decoding_threads(input_.get(), 2);

        std::vector<Picture> pictures = read_pictures(layout);
        bool unchanged = true;
        // Pictures are decoded and encoded one at a time, so only the costliest single picture has
        // to fit the memory limit.
        std::uint64_t largest_need = 0;
        for (const Picture& picture : pictures) {
            const Size target = scaled_size(picture.cropped, percents);
            // Compared with stored rather than cropped. A crop alone therefore still counts as a
            // change.
            unchanged = unchanged && target == picture.stored;
            largest_need = std::max(largest_need,
                                    heif_conversion_memory(picture.stored, target, picture.bits, picture.alpha, kind_));
        }
        check_memory_need(largest_need, limits_);

        output_ = own_context();
        const heif_item_id primary = primary_id();
        for (Picture& picture : pictures) {
            // Every picture is decoded even when the output will be unchanged, so damaged pixel
            // data still throws.
            auto image = decode(picture);
            if (unchanged)
                continue;
            const Size target = scaled_size(picture.cropped, percents);
            auto shrunk = shrink(picture, *image, target);
            // Releases the full-size decode before encoding starts, so the two never coexist with
            // the encoder's own buffers.
            image.reset();
            encode(picture, *shrunk, target, picture.id == primary);
        }
        if (unchanged)
            return {.unchanged = true, .bytes = {}};
        // The orientation lists stay in picture order. That order is how
        // add_orientation_properties matches them to the written pictures.
        std::vector<std::vector<OrientationProperty>> orientations;
        for (const Picture& picture : pictures)
            orientations.push_back(picture.orientation);
        return {.unchanged = false, .bytes = add_orientation_properties(write(), orientations)};
    }

private:
    Owned<heif_context> own_context()
    {
        // The deleter captures api_ by reference, so the HeifApi must outlive every context made
        // here.
        return Owned<heif_context>(api_.context_alloc(), [&api = api_](heif_context* c) { api.context_free(c); });
    }

    heif_item_id primary_id()
    {
        heif_item_id id = 0;
        kDamaged.check(api_.context_get_primary_image_ID(input_.get(), &id));
        return id;
    }

    std::vector<Picture> read_pictures(const HeifLayout& layout)
    {
        // A count of zero or below, which includes a failed read, is rejected as a file with no
        // picture.
        const int count = api_.context_get_number_of_top_level_images(input_.get());
        if (count <= 0)
            throw ConversionError("damaged HEIF data (no picture)");
        check_frame_count(static_cast<std::uint64_t>(count), limits_);
        // IDs come back in libheif's order, and that order is kept through encoding and into the
        // orientation list.
        std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
        api_.context_get_list_of_top_level_image_IDs(input_.get(), ids.data(), count);

        std::vector<Picture> pictures;
        std::uint64_t total_pixels = 0;
        for (heif_item_id id : ids) {
            Picture picture;
            picture.id = id;
            heif_image_handle* handle = nullptr;
            kDamaged.check(api_.context_get_image_handle(input_.get(), id, &handle));
            // The handle is wrapped before any later check can throw, so an early failure still
            // releases it.
            picture.handle =
                Owned<heif_image_handle>(handle, [&api = api_](heif_image_handle* h) { api.image_handle_release(h); });
            const int width = api_.image_handle_get_ispe_width(handle);
            const int height = api_.image_handle_get_ispe_height(handle);
            // Negative sizes are clamped to 0 for the per-frame check.
            check_frame_size(static_cast<std::uint64_t>(std::max(width, 0)),
                             static_cast<std::uint64_t>(std::max(height, 0)), limits_);
            // A running total across all pictures. It throws as soon as the sum passes the limit,
            // before later pictures are read.
            total_pixels += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
            if (total_pixels > limits_.max_total_pixels)
                throw ConversionError("picture too large: more than " + std::to_string(limits_.max_total_pixels) +
                                      " pixels in all");
            // cropped starts as the whole stored picture, and is narrowed only if the item has a
            // clean aperture.
            picture.stored = picture.cropped = {width, height};
            // Depths below 8 are treated as 8, so sample width is only ever one or two bytes.
            picture.bits = std::max(8, api_.image_handle_get_luma_bits_per_pixel(handle));
            if (picture.bits > 16)
                throw ConversionError("unsupported HEIF feature (" + std::to_string(picture.bits) + "-bit samples)");
            picture.alpha = api_.image_handle_has_alpha_channel(handle) != 0;
            // Premultiplication is only recorded when there is alpha to be premultiplied.
            picture.premultiplied = picture.alpha && api_.image_handle_is_premultiplied_alpha(handle) != 0;
            // A missing chroma entry leaves Unknown, which later makes decode ask libheif for
            // interleaved RGB.
            if (const auto found = layout.chroma.find(id); found != layout.chroma.end())
                picture.chroma = found->second;
            picture.matrix = ycbcr_matrix_of(handle, picture.bits);
            // Only items present in the transformations map have rotations, mirrorings or a crop.
            if (const auto found = layout.transformations.find(id); found != layout.transformations.end()) {
                picture.orientation = found->second.orientation;
                if (found->second.clean_aperture)
                    apply_clean_aperture(picture, *found->second.clean_aperture);
            }
            pictures.push_back(std::move(picture));
        }
        return pictures;
    }

    // The source's own nclx description, or libheif's default for a
    // picture without one (BT.601, full range).
    std::optional<YcbcrMatrix> ycbcr_matrix_of(heif_image_handle* handle, int bits)
    {
        heif_color_profile_nclx* nclx = nullptr;
        // A failed read and an absent profile both fall back to the default described above.
        if (api_.image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
            return ycbcr_matrix(6, true, bits);
        const auto matrix = ycbcr_matrix(nclx->matrix_coefficients, nclx->full_range_flag != 0, bits);
        // The profile is freed after the matrix has been built from it, because ycbcr_matrix reads
        // its fields.
        api_.nclx_color_profile_free(nclx);
        return matrix;
    }

    Owned<heif_image> own_image(heif_image* image)
    {
        return Owned<heif_image>(image, [&api = api_](heif_image* i) { api.image_release(i); });
    }

    // The stored pixels: rotations, mirrorings and the crop stay to the
    // viewer. Without alpha, the decoder's own planes (YCbCr at its chroma
    // subsampling, or grey), converted to RGB a row at a time as the resizer
    // takes them, which spares libheif's converted copy of the whole picture;
    // with alpha (or a colour matrix we leave to libheif), interleaved RGB(A).
    Owned<heif_image> decode(const Picture& picture)
    {
        Owned<heif_decoding_options> options(api_.decoding_options_alloc(),
                                             [&api = api_](heif_decoding_options* o) { api.decoding_options_free(o); });
        // Ignoring transformations keeps the output at the stored size, which the size check below
        // relies on.
        options->ignore_transformations = 1;
        // Older option structs lack the field, so strict decoding is only asked for when the
        // struct's version has it.
        if (options->version >= 3)
            options->strict_decoding = 1;
        const auto decode_as = [&](heif_colorspace colorspace, heif_chroma chroma) {
            heif_image* image = nullptr;
            kDamaged.check(api_.decode_image(picture.handle.get(), &image, colorspace, chroma, options.get()));
            return own_image(image);
        };
        // The scope lives until decode returns, so it covers only the decoding call.
        std::optional<OneProcessorScope> one_processor;
        if (av1_on_one_processor_)
            one_processor.emplace();
        Owned<heif_image> image;
        // Planes are used directly only without alpha, and only for grey or for a YCbCr picture
        // whose matrix is known. Example: 4:2:0 with alpha falls through to Unknown and decodes as
        // interleaved RGBA.
        const bool own_planes = !picture.alpha && (picture.chroma == HeifChroma::Grey || picture.matrix);
        switch (own_planes ? picture.chroma : HeifChroma::Unknown) {
        case HeifChroma::Grey: image = decode_as(heif_colorspace_monochrome, heif_chroma_monochrome); break;
        case HeifChroma::Subsampled420: image = decode_as(heif_colorspace_YCbCr, heif_chroma_420); break;
        case HeifChroma::Subsampled422: image = decode_as(heif_colorspace_YCbCr, heif_chroma_422); break;
        case HeifChroma::Full444: image = decode_as(heif_colorspace_YCbCr, heif_chroma_444); break;
        case HeifChroma::Unknown:
            image = decode_as(heif_colorspace_RGB, interleaved_chroma(picture.alpha, picture.bits > 8));
            break;
        }
        // Rejects a decode whose size differs from the ispe size. Otherwise the crop and row
        // offsets used later could read past the planes.
        if (api_.image_get_primary_width(image.get()) != picture.stored.width ||
            api_.image_get_primary_height(image.get()) != picture.stored.height)
            throw ConversionError("damaged HEIF data (the picture is not the size its header gives)");
        return image;
    }

    // The thumbnail: interleaved RGB(A), or grey for a grey picture.
    Owned<heif_image> shrink(const Picture& picture, const heif_image& source, Size target)
    {
        const heif_colorspace colorspace = api_.image_get_colorspace(&source);
        const heif_chroma chroma = api_.image_get_chroma_format(&source);
        // A grey decode stays grey. Every other decode is written as interleaved RGB, with or
        // without alpha.
        const bool grey = colorspace == heif_colorspace_monochrome;
        const bool high_depth = picture.bits > 8;
        const int channels = grey ? 1 : picture.alpha ? 4 : 3;
        const heif_chroma target_chroma = grey ? heif_chroma_monochrome : interleaved_chroma(picture.alpha, high_depth);
        const heif_channel target_channel = grey ? heif_channel_Y : heif_channel_interleaved;
        heif_image* created = nullptr;
        kCannotEncode.check(api_.image_create(target.width, target.height, grey ? colorspace : heif_colorspace_RGB,
                                              target_chroma, &created));
        auto shrunk = own_image(created);
        // The target plane keeps the source's bit depth, so 10-bit input stays 10-bit.
        kCannotEncode.check(api_.image_add_plane(created, target_channel, target.width, target.height, picture.bits));
        int target_stride = 0;
        // The resizer writes straight into this plane using its stride.
        std::uint8_t* target_rows = api_.image_get_plane(created, target_channel, &target_stride);
        if (!target_rows)
            throw ConversionError("cannot encode the HEIF picture");

        struct Plane {
            const std::uint8_t* rows = nullptr;
            int stride = 0;
        };
        const auto plane = [&](heif_channel channel) {
            Plane p;
            p.rows = api_.image_get_plane_readonly(&source, channel, &p.stride);
            if (!p.rows)
                throw ConversionError("damaged HEIF data (a plane is missing)");
            return p;
        };
        const std::size_t sample_bytes = high_depth ? 2 : 1;
        // Bytes per cropped row. Example: 1000 pixels of RGB above 8 bits is 1000 × 3 × 2 = 6000.
        const std::size_t row_bytes = static_cast<std::size_t>(picture.cropped.width) * channels * sample_bytes;
        HeifRowSource rows;
        if (grey || colorspace == heif_colorspace_RGB) {
            const Plane whole = plane(grey ? heif_channel_Y : heif_channel_interleaved);
            // The plane is captured by value, while picture and the byte counts come by reference.
            // The function therefore must not outlive this call.
            rows = [&, whole](int y, std::uint8_t* row) {
                // Adds the crop offsets, so source row y is stored row top + y, starting left
                // pixels in.
                const std::uint8_t* from = whole.rows + static_cast<std::size_t>(picture.top + y) * whole.stride +
                                           static_cast<std::size_t>(picture.left) * channels * sample_bytes;
                std::copy_n(from, row_bytes, row);
            };
        } else {
            // YCbCr planes can only be turned into RGB with a matrix, so a picture without one
            // cannot be converted here.
            if (!picture.matrix)
                throw ConversionError("cannot encode the HEIF picture");
            const Plane luma = plane(heif_channel_Y), blue = plane(heif_channel_Cb), red = plane(heif_channel_Cr);
            // The chroma plane's step per luma pixel across and per luma row down. 4:2:0 gives 2
            // and 2, 4:2:2 gives 2 and 1, and 4:4:4 gives 1 and 1.
            const int across = chroma == heif_chroma_444 ? 1 : 2;
            const int down = chroma == heif_chroma_420 ? 2 : 1;
            rows = [&, luma, blue, red, across, down](int y, std::uint8_t* row) {
                const int stored = picture.top + y;
                const auto at = [&](const Plane& p, int r) { return p.rows + static_cast<std::size_t>(r) * p.stride; };
                // Chroma rows are found by integer division. Example: stored luma row 7 in 4:2:0
                // reads chroma row 3.
                const YcbcrRow planes{.y = at(luma, stored),
                                      .cb = at(blue, stored / down),
                                      .cr = at(red, stored / down),
                                      .across = across};
                // Above 8 bits the row buffer holds 16-bit samples, so it is passed as uint16_t.
                if (high_depth)
                    ycbcr_to_rgb(*picture.matrix, planes, picture.left, picture.cropped.width,
                                 reinterpret_cast<std::uint16_t*>(row));
                else
                    ycbcr_to_rgb(*picture.matrix, planes, picture.left, picture.cropped.width, row);
            };
        }
        // Straight alpha is marked as the last channel, while premultiplied alpha is resampled
        // like any colour channel. Pictures with alpha use the Mitchell filter and the rest use
        // Lanczos3.
        resample_heif_rows(rows, picture.cropped,
                           {.channels = channels,
                            .bits = picture.bits,
                            .last_is_alpha = picture.alpha && !picture.premultiplied,
                            .filter = picture.alpha ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3},
                           target, target_rows, target_stride);
        // The new image is flagged as premultiplied, matching the source.
        if (picture.premultiplied)
            api_.image_set_premultiplied_alpha(created, 1);
        return shrunk;
    }

    // The colour profile of the source picture, ICC or nclx or both.
    bool copy_colour_profile(const Picture& picture, heif_image& image)
    {
        heif_image_handle* handle = picture.handle.get();
        const heif_color_profile_type type = api_.image_handle_get_color_profile_type(handle);
        bool icc = false;
        // Only prof and rICC carry raw ICC bytes, and the same fourcc is kept when they are
        // written.
        if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
            // An empty profile or a failed read is skipped without error, and icc stays false.
            std::vector<std::uint8_t> profile(api_.image_handle_get_raw_color_profile_size(handle));
            if (!profile.empty() &&
                api_.image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok) {
                const char* fourcc = type == heif_color_profile_type_prof ? "prof" : "rICC";
                kCannotEncode.check(api_.image_set_raw_color_profile(&image, fourcc, profile.data(), profile.size()));
                icc = true;
            }
        }
        heif_color_profile_nclx* nclx = nullptr;
        if (api_.image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
            // The profile is freed before the result is checked, so a throw cannot leak it.
            const heif_error set = api_.image_set_nclx_color_profile(&image, nclx);
            api_.nclx_color_profile_free(nclx);
            kCannotEncode.check(set);
            return icc;
        }
        // With ICC alone the ICC stays set, but false is returned because there are not two
        // profiles to save.
        return false;
    }

    // Exif's record of the picture size follows the new size; the item opens
    // with the big-endian offset from its end to the TIFF header.
    static void rewrite_exif_size(std::vector<std::uint8_t>& item, Size size)
    {
        // An item too short to hold the offset is copied untouched.
        if (item.size() < 4)
            return;
        const std::uint64_t offset = std::uint64_t{item[0]} << 24 | std::uint64_t{item[1]} << 16 |
                                     std::uint64_t{item[2]} << 8 | std::uint64_t{item[3]};
        // Since the size is at least 4 here, the subtraction cannot wrap. Example: a 10-byte item
        // with offset 6 passes and leaves an empty span.
        if (offset > item.size() - 4)
            return;
        rewrite_exif_pixel_size(std::span(item).subspan(static_cast<std::size_t>(4 + offset)),
                                static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height));
    }

    void copy_metadata(const Picture& picture, heif_image_handle* target, Size size)
    {
        heif_image_handle* handle = picture.handle.get();
        // A null type filter counts metadata blocks of every type.
        const int count = api_.image_handle_get_number_of_metadata_blocks(handle, nullptr);
        if (count <= 0)
            return;
        std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
        api_.image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
        for (heif_item_id id : ids) {
            const std::string type = api_.image_handle_get_metadata_type(handle, id);
            if (type != "Exif" && type != "mime")
                continue;  // URI-typed items need their URI, which libheif does not hand out
            const std::string content_type = api_.image_handle_get_metadata_content_type(handle, id);
            std::vector<std::uint8_t> block(api_.image_handle_get_metadata_size(handle, id));
            kDamaged.check(api_.image_handle_get_metadata(handle, id, block.data()));
            // Copied as stored but for Exif's size fields: XMP as written.
            if (type == "Exif")
                rewrite_exif_size(block, size);
            // An empty content type is passed as null rather than as an empty string.
            kCannotEncode.check(
                api_.context_add_generic_metadata(output_.get(), target, block.data(), static_cast<int>(block.size()),
                                                  type.c_str(), content_type.empty() ? nullptr : content_type.c_str()));
        }
    }

    void encode(const Picture& picture, heif_image& image, Size size, bool primary)
    {
        // The profiles are attached to the image before encoding, so the encoder writes them with
        // the picture.
        const bool two_profiles = copy_colour_profile(picture, image);
        // Quality and codec parameters depend on the kind and on the source's chroma layout.
        const HeifEncoderSettings settings = heif_encoder_settings(kind_, picture.chroma);
        heif_encoder* created = nullptr;
        // The output keeps the input's codec: AV1 for AVIF and HEVC otherwise.
        kCannotEncode.check(api_.context_get_encoder_for_format(
            nullptr, kind_ == HeifKind::Avif ? heif_compression_AV1 : heif_compression_HEVC, &created));
        Owned<heif_encoder> encoder(created, [&api = api_](heif_encoder* e) { api.encoder_release(e); });
        kCannotEncode.check(api_.encoder_set_lossy_quality(created, settings.quality));
        for (const auto& [name, value] : settings.strings)
            kCannotEncode.check(api_.encoder_set_parameter_string(created, name, value));
        for (const auto& [name, value] : settings.integers)
            kCannotEncode.check(api_.encoder_set_parameter_integer(created, name, value));

        Owned<heif_encoding_options> options(api_.encoding_options_alloc(),
                                             [&api = api_](heif_encoding_options* o) { api.encoding_options_free(o); });
        // Like the decoding options, the field exists only from struct version 3.
        if (two_profiles && options->version >= 3)
            options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
        heif_image_handle* written = nullptr;
        kCannotEncode.check(api_.context_encode_image(output_.get(), &image, created, options.get(), &written));
        // The handle is released when encode returns. Before that it is used to mark the primary
        // picture and to attach metadata.
        Owned<heif_image_handle> handle(written, [&api = api_](heif_image_handle* h) { api.image_handle_release(h); });
        if (primary)
            kCannotEncode.check(api_.context_set_primary_image(output_.get(), written));
        // Metadata is attached to the newly written item, with Exif sizes set to the new size.
        copy_metadata(picture, written, size);
    }

    std::vector<std::uint8_t> write()
    {
        std::vector<std::uint8_t> bytes;
        heif_writer writer{};
        writer.writer_api_version = 1;
        // A capture-free lambda converts to the plain function pointer heif_writer needs. The
        // output vector arrives as the target argument.
        writer.write = [](heif_context*, const void* data, size_t size, void* target) {
            auto& out = *static_cast<std::vector<std::uint8_t>*>(target);
            const auto* begin = static_cast<const std::uint8_t*>(data);
            out.insert(out.end(), begin, begin + size);
            // Appending to a vector either succeeds or throws, so the callback always reports
            // success.
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
        };
        kCannotEncode.check(api_.context_write(output_.get(), &writer, &bytes));
        return bytes;
    }

    // The API, the input bytes and the limits are held by reference or as a view, so the caller's
    // objects must outlive the shrinker.
    const HeifApi& api_;
    Bytes data_;
    HeifKind kind_;
    const Limits& limits_;
    Owned<heif_context> input_;
    Owned<heif_context> output_;
    // Set at the start of run and read by each decode.
    bool av1_on_one_processor_ = false;
};

}  // namespace

ShrinkResult shrink_heif(Bytes data, ScalePercents percents, const Limits& limits, const char* library_name)
{
    // Files that are neither HEIC nor AVIF are rejected before any box parsing.
    const HeifKind kind = detect_heif_kind(data);
    if (kind == HeifKind::None)
        throw ConversionError("not a picture in a known format");
    // The boxes are checked before the library is even loaded.
    const HeifLayout layout = read_heif_layout(data);
    // Rejects oversized grids from the box layout alone, before libheif builds a decoder per tile.
    if (layout.largest_grid_tiles > kMaxGridTiles)
        throw ConversionError("picture too large: a grid of " + std::to_string(layout.largest_grid_tiles) +
                              " tiles, more than " + std::to_string(kMaxGridTiles));
    // Large blocks straight from the system and back to it when freed: the
    // decoders free and allocate picture-sized blocks in turn, and glibc's
    // growing threshold would otherwise keep the freed ones (6 MB more peak
    // for a 12-megapixel HEIC).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Kept alive for the whole conversion, so the silencing covers libheif's loading, decoding and
    // encoding.
    const StandardErrorSilencer quiet;
    // The shrinker is a temporary, so its contexts are freed before the result is returned.
    return HeifShrinker(heif_api(library_name), data, kind, limits).run(layout, percents);
}

}  // namespace pictograve::convert
