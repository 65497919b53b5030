// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "heif_fixtures.h"

#include "formats/heif_orientation_writer.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace pictograve::convert::testing {

namespace {

// Takes a by value and appends b to it, so boxes can be chained as box(...) + box(...) when meta,
// iprp and the whole file are put together.
HeifBytes operator+(HeifBytes a, const HeifBytes& b)
{
    const std::size_t at = a.size();
    a.resize(at + b.size());
    std::copy(b.begin(), b.end(), a.begin() + at);
    return a;
}

// Turns any libheif error into a std::runtime_error carrying libheif's message, so a fixture step
// that fails stops the test instead of handing on half-built bytes.
void check(const heif_error& error)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string("libheif: ") + error.message);
}

// These deleters let std::unique_ptr free libheif objects on every path, including when check
// throws part way through building a file.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct ImageDeleter {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct HandleDeleter {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// Smooth ramps, a bright square in the upper left third, and alpha fading
// from opaque at the top to clear at the bottom.
Image synthetic_image(int width, int height, int bits, bool alpha, int variant)
{
    // Above 8 bits each sample takes two bytes in a little-endian interleaved layout, and at 8
    // bits it takes one; alpha adds a fourth channel in either layout.
    const bool high = bits > 8;
    const heif_chroma chroma = high ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* created = nullptr;
    check(heif_image_create(width, height, heif_colorspace_RGB, chroma, &created));
    Image image(created);
    check(heif_image_add_plane(created, heif_channel_interleaved, width, height, bits));
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(created, heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    // The largest sample at this depth: 255 at 8 bits, 1023 at 10 and 4095 at 12. Each channel
    // value in 0..1 is scaled by it and rounded.
    const double top = (1 << bits) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The square lies strictly between one eighth and one third of each side. For the
            // default 96x64 that is columns 13..31 and rows 9..20.
            const bool square = x > width / 8 && x < width / 3 && y > height / 8 && y < height / 3;
            const double fx = double(x) / width, fy = double(y) / height;
            // Red ramps from left to right and green from top to bottom. Blue is a sine across the
            // width whose phase moves with variant, so pictures with different variants differ.
            // The fourth value is alpha and is written only when channels is 4. For example, at 8
            // bits a red sample inside the square is 0.95 × 255 = 242.25, rounded to 242.
            const double values[4] = {square ? 0.95 : 0.1 + 0.7 * fx, square ? 0.95 : 0.15 + 0.6 * fy,
                                      square ? 0.9 : 0.5 + 0.3 * std::sin(6 * fx + variant), 1.0 - 0.8 * fy};
            for (int c = 0; c < channels; ++c) {
                const auto sample = static_cast<std::uint32_t>(std::lround(values[c] * top));
                // Two-byte samples are addressed as uint16 from the start of each row, because
                // stride is in bytes and a row may be padded beyond width × channels samples.
                if (high)
                    reinterpret_cast<std::uint16_t*>(rows + y * stride)[x * channels + c] =
                        static_cast<std::uint16_t>(sample);
                else
                    rows[y * stride + x * channels + c] = static_cast<std::uint8_t>(sample);
            }
        }
    }
    return image;
}

// The same picture's first channel, as a grey picture of its own.
Image grey_image(int width, int height, int bits, int variant)
{
    // Builds the three-channel colour picture first and takes its red samples, so the grey picture
    // keeps the same ramps, square and variant.
    const Image colour = synthetic_image(width, height, bits, false, variant);
    int colour_stride = 0;
    const std::uint8_t* colour_rows =
        heif_image_get_plane_readonly(colour.get(), heif_channel_interleaved, &colour_stride);
    heif_image* created = nullptr;
    check(heif_image_create(width, height, heif_colorspace_monochrome, heif_chroma_monochrome, &created));
    Image image(created);
    check(heif_image_add_plane(created, heif_channel_Y, width, height, bits));
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(created, heif_channel_Y, &stride);
    // Copies bytes, not values. Above 8 bits both bytes of each sample move, from offset x × 3 × 2
    // in the colour row to x × 2 in the grey row.
    const int bytes = bits > 8 ? 2 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(colour_rows + y * colour_stride + x * 3 * bytes, bytes, rows + y * stride + x * bytes);
    return image;
}

// Collects in memory the file libheif writes: each call to the write callback appends its chunk,
// in order, to the vector passed as the target pointer.
HeifBytes write_context(heif_context* context)
{
    HeifBytes bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* target) {
        auto& out = *static_cast<HeifBytes*>(target);
        out.insert(out.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    check(heif_context_write(context, &writer, &bytes));
    return bytes;
}

HeifPixels decode(const heif_image_handle* handle, bool transformations)
{
    HeifPixels pixels;
    // The depth comes from the luma channel. Samples are then requested in an interleaved layout
    // that matches depth and alpha, so high depths arrive as two-byte samples.
    pixels.bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const bool high = pixels.bits > 8;
    pixels.channels = alpha ? 4 : 3;
    const heif_chroma chroma = high ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(heif_decoding_options_alloc(),
                                                                                     heif_decoding_options_free);
    // With transformations off the picture comes out as stored; with them on, libheif applies the
    // item's transformation properties. This is what gives read_heif both a stored and a shown
    // version.
    options->ignore_transformations = transformations ? 0 : 1;
    heif_image* decoded = nullptr;
    check(heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get()));
    Image image(decoded);
    pixels.width = heif_image_get_primary_width(decoded);
    pixels.height = heif_image_get_primary_height(decoded);
    int stride = 0;
    const std::uint8_t* rows = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // Samples in one row without padding. The copy below drops each row's stride padding, so the
    // samples end up tightly packed, row after row.
    const std::size_t row_samples = static_cast<std::size_t>(pixels.width) * pixels.channels;
    pixels.samples.resize(row_samples * pixels.height);
    for (int y = 0; y < pixels.height; ++y)
        for (std::size_t i = 0; i < row_samples; ++i)
            pixels.samples[y * row_samples + i] =
                high ? reinterpret_cast<const std::uint16_t*>(rows + y * stride)[i] : rows[y * stride + i];
    return pixels;
}

// --- hand-written boxes, for grids libheif 1.15 cannot write ---

void put(HeifBytes& out, std::uint64_t value, int bytes)
{
    // Writes value big-endian in the given number of bytes, as box fields are stored: put(out,
    // 0x0102, 2) appends 01 02. A 12-byte zero appends twelve zero bytes, because shifts of 64 or
    // more are skipped.
    const std::size_t at = out.size();
    out.resize(at + bytes);
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bytes - 1 - i);  // fields wider than 8 bytes are zero-padded
        out[at + i] = shift < 64 ? static_cast<std::uint8_t>(value >> shift) : 0;
    }
}
void put(HeifBytes& out, std::string_view text)
{
    const std::size_t at = out.size();
    out.resize(at + text.size());
    std::copy(text.begin(), text.end(), out.begin() + at);
}
void append(HeifBytes& out, const HeifBytes& more)
{
    const std::size_t at = out.size();
    out.resize(at + more.size());
    std::copy(more.begin(), more.end(), out.begin() + at);
}

// A version of -1 makes a plain box with an 8-byte header. A version of 0 or more makes a full
// box, whose header adds one byte of version and three of flags. The size counts header and body:
// an 11-byte infe body at version 2 gives 8 + 4 + 11 = 23.
HeifBytes box(std::string_view type, const HeifBytes& body, int version = -1, std::uint32_t flags = 0)
{
    HeifBytes out;
    put(out, 8 + (version >= 0 ? 4 : 0) + body.size(), 4);
    put(out, type);
    if (version >= 0)
        put(out, (std::uint32_t(version) << 24) | flags, 4);
    append(out, body);
    return out;
}

// The boxes directly inside `data` with their whole bytes.
std::vector<std::pair<std::string, HeifBytes>> boxes_in(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::pair<std::string, HeifBytes>> boxes;
    std::size_t at = 0;
    // Reads each box's 32-bit big-endian size and its type, then copies the whole box with its
    // header. A trailing run shorter than a header is ignored.
    while (at + 8 <= size) {
        std::size_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | data[at + i];
        boxes.emplace_back(std::string(reinterpret_cast<const char*>(data + at + 4), 4),
                           HeifBytes(data + at, data + at + length));
        at += length;
    }
    return boxes;
}

// header is the number of bytes of the parent's own header to skip before its children start: 12
// for a full box such as meta, 8 for a plain one. Returns the first child of the given type and
// throws when there is none.
HeifBytes child(const HeifBytes& parent, std::string_view type, std::size_t header)
{
    for (auto& [name, bytes] : boxes_in(parent.data() + header, parent.size() - header))
        if (name == type)
            return bytes;
    throw std::runtime_error("no " + std::string(type) + " box");
}

// The hvcC property and the coded data of a one-picture file libheif wrote.
struct CodedTile {
    HeifBytes configuration;
    HeifBytes data;
};
// Lets libheif's own HEVC encoder code one 8-bit picture, then keeps from the written file only
// what a grid tile needs: the decoder configuration property and the coded bytes.
CodedTile coded_tile(const HeifFixture& fixture, int variant)
{
    Context context(heif_context_alloc());
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder));
    std::unique_ptr<heif_encoder, EncoderDeleter> owned(encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    Image image = synthetic_image(fixture.width, fixture.height, 8, false, variant);
    check(heif_context_encode_image(context.get(), image.get(), encoder, nullptr, nullptr));
    const HeifBytes file = write_context(context.get());
    HeifBytes meta, mdat;
    for (auto& [name, bytes] : boxes_in(file.data(), file.size())) {
        if (name == "meta")
            meta = bytes;
        if (name == "mdat")
            mdat = bytes;
    }
    // meta is a full box, so its children start after 12 bytes, while iprp and ipco are plain
    // boxes. The mdat header's 8 bytes are dropped so that only coded data remains.
    const HeifBytes ipco = child(child(meta, "iprp", 12), "ipco", 8);
    return {child(ipco, "hvcC", 8), HeifBytes(mdat.begin() + 8, mdat.end())};
}

HeifBytes grid_file(const std::vector<CodedTile>& coded, int tile_width, int tile_height, int columns, int rows)
{
    // Item 1 is the grid and items 2..tiles+1 are its tiles. Tile t uses coded[t % coded.size()],
    // so a shorter list of coded tiles is reused in turn.
    const int tiles = columns * rows;
    const std::uint16_t grid_id = 1;
    HeifBytes hdlr_body;
    // The hdlr body is four zero bytes, the pict handler type, twelve reserved zero bytes, and an
    // empty name ended by a zero byte.
    put(hdlr_body, 0, 4);
    put(hdlr_body, "pict");
    put(hdlr_body, 0, 12);
    put(hdlr_body, 0, 1);
    HeifBytes pitm_body;
    put(pitm_body, grid_id, 2);

    HeifBytes iinf_body;
    // One infe entry for the grid plus one per tile. Each infe body holds the item ID, a zero
    // protection index, the item type and an empty name.
    put(iinf_body, 1 + tiles, 2);
    HeifBytes infe_body;
    put(infe_body, grid_id, 2);
    put(infe_body, 0, 2);
    put(infe_body, "grid");
    put(infe_body, 0, 1);
    append(iinf_body, box("infe", infe_body, 2));
    for (int t = 0; t < tiles; ++t) {
        HeifBytes tile_body;
        put(tile_body, 2 + t, 2);
        put(tile_body, 0, 2);
        put(tile_body, "hvc1");
        put(tile_body, 0, 1);
        // Flag 1 on a tile's infe marks the tile hidden, so only the grid counts as a top-level
        // picture.
        append(iinf_body, box("infe", tile_body, 2, 1));
    }

    // The dimg reference lists the tiles in the order the grid fills them, row after row.
    HeifBytes dimg_body;
    put(dimg_body, grid_id, 2);
    put(dimg_body, tiles, 2);
    for (int t = 0; t < tiles; ++t)
        put(dimg_body, 2 + t, 2);
    const HeifBytes iref = box("iref", box("dimg", dimg_body), 0);

    HeifBytes tile_ispe, full_ispe;
    put(tile_ispe, tile_width, 4);
    put(tile_ispe, tile_height, 4);
    put(full_ispe, tile_width * columns, 4);
    put(full_ispe, tile_height * rows, 4);
    HeifBytes ipco_body;
    for (const CodedTile& tile : coded)
        append(ipco_body, tile.configuration);  // properties 1..n
    append(ipco_body, box("ispe", tile_ispe, 0));
    append(ipco_body, box("ispe", full_ispe, 0));
    // Properties are numbered from 1 in ipco order. With six coded tiles, the hvcC boxes are 1..6,
    // the tile ispe is 7 and the full ispe is 8; the grid then takes 8, and tile t takes hvcC 1 +
    // t % 6 and ispe 7.
    const int tile_ispe_index = static_cast<int>(coded.size()) + 1;
    HeifBytes ipma_body;
    // ipma at version 0 with flags 0 holds a 4-byte entry count, then for each item a 16-bit item
    // ID, a count byte and one byte per association, whose high bit marks it essential.
    put(ipma_body, 1 + tiles, 4);
    put(ipma_body, grid_id, 2);
    put(ipma_body, 1, 1);
    put(ipma_body, tile_ispe_index + 1, 1);
    for (int t = 0; t < tiles; ++t) {
        put(ipma_body, 2 + t, 2);
        put(ipma_body, 2, 1);
        // 0x80 marks the decoder configuration essential, so a reader must understand it before
        // decoding the tile.
        put(ipma_body, 0x80 | (1 + t % coded.size()), 1);
        put(ipma_body, tile_ispe_index, 1);
    }
    const HeifBytes iprp = box("iprp", box("ipco", ipco_body) + box("ipma", ipma_body, 0));

    HeifBytes grid_data;
    put(grid_data, 0, 2);  // version, flags: 16-bit output size
    // The grid stores rows and columns minus one, so each can be at most 256. Its 16-bit output
    // sizes give the full picture, for example 3 × 64 = 192 by 2 × 64 = 128.
    put(grid_data, rows - 1, 1);
    put(grid_data, columns - 1, 1);
    put(grid_data, tile_width * columns, 2);
    put(grid_data, tile_height * rows, 2);
    const HeifBytes idat = box("idat", grid_data);

    HeifBytes ftyp_body;
    // Major brand heic, minor version 0, then mif1 and heic as the compatible brands.
    put(ftyp_body, "heic");
    put(ftyp_body, 0, 4);
    put(ftyp_body, "mif1heic");
    const HeifBytes ftyp = box("ftyp", ftyp_body);

    // iloc is written twice: the second time with the mdat offsets the
    // first one's size gives.
    const auto build = [&](std::size_t mdat_data_start) {
        HeifBytes iloc_body;
        put(iloc_body, 0x44, 1);  // 4-byte offsets and lengths
        put(iloc_body, 0x00, 1);  // no base offset, no index
        // At version 1 each iloc entry holds the item ID, a construction method (1 reads from
        // idat, 0 from file offsets), a data reference index and one extent with a 4-byte offset
        // and length. The grid's extent is all of grid_data, at offset 0 within idat.
        put(iloc_body, 1 + tiles, 2);
        put(iloc_body, grid_id, 2);
        put(iloc_body, 1, 2);  // from idat
        put(iloc_body, 0, 2);
        put(iloc_body, 1, 2);
        put(iloc_body, 0, 4);
        put(iloc_body, grid_data.size(), 4);
        std::vector<std::size_t> offsets;
        // Tile offsets are absolute file positions. Coded tiles lie one after another in mdat and
        // reused tiles share an offset, so all 10000 claimed tiles can point at the same bytes.
        std::size_t at = mdat_data_start;
        for (const CodedTile& tile : coded) {
            offsets.push_back(at);
            at += tile.data.size();
        }
        for (int t = 0; t < tiles; ++t) {
            const CodedTile& tile = coded[t % coded.size()];
            put(iloc_body, 2 + t, 2);
            put(iloc_body, 0, 2);
            put(iloc_body, 0, 2);
            put(iloc_body, 1, 2);
            put(iloc_body, offsets[t % coded.size()], 4);
            put(iloc_body, tile.data.size(), 4);
        }
        return box("meta",
                   box("hdlr", hdlr_body, 0) + box("pitm", pitm_body, 0) + box("iloc", iloc_body, 1) +
                       box("iinf", iinf_body, 0) + iref + iprp + idat,
                   0);
    };
    // Every iloc field has a fixed width, so the meta size does not depend on the offset values.
    // The first build's size therefore gives the exact start of mdat data: ftyp, then meta, then
    // the 8-byte mdat header.
    const HeifBytes first = build(0);
    const HeifBytes meta = build(ftyp.size() + first.size() + 8);
    HeifBytes mdat_body;
    for (const CodedTile& tile : coded)
        append(mdat_body, tile.data);
    return ftyp + meta + box("mdat", mdat_body);
}

}  // namespace

// Uses quality 90 and, for speed, the ultrafast preset for HEVC or speed 9 for AV1. Those two
// settings are not checked.
HeifBytes make_heif(const HeifFixture& fixture)
{
    Context context(heif_context_alloc());
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(),
                                              fixture.avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder));
    std::unique_ptr<heif_encoder, EncoderDeleter> owned(encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    if (!fixture.avif)
        heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
    else
        heif_encoder_set_parameter_integer(encoder, "speed", 9);
    // Unlike the speed settings, a chroma value the encoder rejects stops the fixture.
    check(heif_encoder_set_parameter_string(encoder, "chroma", fixture.chroma));
    for (int p = 0; p < fixture.pictures; ++p) {
        // Picture p is 8p pixels narrower and shorter than the first and uses variant p, so each
        // picture decodes differently. With the default 96x64 and three pictures the sizes are
        // 96x64, 88x56 and 80x48.
        Image image = fixture.grey ? grey_image(fixture.width - 8 * p, fixture.height - 8 * p, fixture.bits, p)
                                   : synthetic_image(fixture.width - 8 * p, fixture.height - 8 * p, fixture.bits,
                                                     fixture.alpha, p);
        heif_image_handle* written = nullptr;
        check(heif_context_encode_image(context.get(), image.get(), encoder, nullptr, &written));
        Handle handle(written);
        // A primary outside 0..pictures-1 leaves the primary as libheif set it.
        if (p == fixture.primary)
            check(heif_context_set_primary_image(context.get(), written));
        // The same Exif block is attached to every picture.
        if (!fixture.exif.empty())
            check(heif_context_add_exif_metadata(context.get(), written, fixture.exif.data(),
                                                 static_cast<int>(fixture.exif.size())));
    }
    // libheif 1.15 writes orientations with the stored size swapped, so the
    // properties are added afterwards, as the converter adds them.
    std::vector<OrientationProperty> orientation;
    // Each property is a 9-byte box: a 4-byte size, a 4-byte type and one byte of angle or axis.
    // irot goes before imir, and every picture gets the same list.
    if (fixture.rotation != 0)
        orientation.push_back({{0, 0, 0, 9, 'i', 'r', 'o', 't', std::uint8_t(fixture.rotation)}, true});
    if (fixture.mirror_axis >= 0)
        orientation.push_back({{0, 0, 0, 9, 'i', 'm', 'i', 'r', std::uint8_t(fixture.mirror_axis)}, true});
    return add_orientation_properties(write_context(context.get()),
                                      std::vector<std::vector<OrientationProperty>>(fixture.pictures, orientation));
}

// The context reads straight from file without copying; this holds because the context is freed on
// return, while file still exists.
std::vector<HeifPicture> read_heif(const HeifBytes& file)
{
    Context context(heif_context_alloc());
    check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
    const int count = heif_context_get_number_of_top_level_images(context.get());
    std::vector<heif_item_id> ids(count);
    heif_context_get_list_of_top_level_image_IDs(context.get(), ids.data(), count);
    std::vector<HeifPicture> pictures;
    // Each top-level picture is decoded twice, once without and once with its transformations, and
    // its Exif blocks are copied as stored.
    for (heif_item_id id : ids) {
        heif_image_handle* opened = nullptr;
        check(heif_context_get_image_handle(context.get(), id, &opened));
        Handle handle(opened);
        HeifPicture picture;
        picture.primary = heif_image_handle_is_primary_image(opened);
        picture.stored = decode(opened, false);
        picture.shown = decode(opened, true);
        const int blocks = heif_image_handle_get_number_of_metadata_blocks(opened, "Exif");
        std::vector<heif_item_id> block_ids(blocks);
        heif_image_handle_get_list_of_metadata_block_IDs(opened, "Exif", block_ids.data(), blocks);
        for (heif_item_id block : block_ids) {
            HeifBytes bytes(heif_image_handle_get_metadata_size(opened, block));
            check(heif_image_handle_get_metadata(opened, block, bytes.data()));
            picture.exif.push_back(std::move(bytes));
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

double heif_psnr(const HeifPixels& a, const HeifPixels& b)
{
    // Mismatched shapes or an empty picture give 0, which fails any minimum a test sets.
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.samples.empty())
        return 0;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        // In four-channel pictures every fourth sample is alpha, and it is left out.
        if (a.channels == 4 && i % 4 == 3)
            continue;
        const double d = double(a.samples[i]) - double(b.samples[i]);
        sum += d * d;
        ++count;
    }
    // For example, at 8 bits the top is 255, and a mean squared error of 6.5 gives 10 ×
    // log10(65025 / 6.5) ≈ 40 dB. Identical pictures return 99 instead of infinity.
    const double top = (1 << a.bits) - 1;
    const double mse = sum / count;
    return mse == 0 ? 99 : 10 * std::log10(top * top / mse);
}

HeifBytes make_heif_grid_of(int tile_side, int columns, int rows)
{
    // Each tile is coded on its own with variant t, so neighbouring tiles differ. Tiles of 64
    // pixels in 3 columns and 2 rows make a 192x128 picture.
    HeifFixture tile;
    tile.width = tile.height = tile_side;
    std::vector<CodedTile> coded;
    for (int t = 0; t < columns * rows; ++t)
        coded.push_back(coded_tile(tile, t));
    return grid_file(coded, tile_side, tile_side, columns, rows);
}

HeifBytes make_heif_grid_claiming(int tiles)
{
    // One 16x16 coded tile serves every claimed tile. For 10000 tiles that means 100 columns by
    // 100 rows, a 1600x1600 grid, in a file that holds only one tile's data.
    HeifFixture tile;
    tile.width = tile.height = 16;
    const int columns = 100;
    return grid_file({coded_tile(tile, 0)}, 16, 16, columns, tiles / columns);
}

}  // namespace pictograve::convert::testing
