// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiff_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pictograve::convert::testing {

namespace {

// A file in memory for libtiff, for writing and reading back.
struct MemoryFile {
    // The whole file as libtiff has written it or is to read it.
    ByteVector bytes;
    // Offset of the next read or write; a seek may leave it past the end of bytes.
    std::uint64_t position = 0;

    // The handle given to TIFFClientOpen is this object's address, cast back here for every
    // callback.
    static MemoryFile& of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }
    // Copies at most what lies between position and the end; at or past the end it copies nothing,
    // which libtiff reads as end of file. Example: 10 bytes, position 8, 5 asked for gives 2 and
    // leaves position at 10.
    static tmsize_t read(thandle_t handle, void* buffer, tmsize_t size)
    {
        MemoryFile& f = of(handle);
        const std::uint64_t have = f.position < f.bytes.size() ? f.bytes.size() - f.position : 0;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(have, static_cast<std::uint64_t>(size)));
        std::memcpy(buffer, f.bytes.data() + f.position, count);
        f.position += count;
        return static_cast<tmsize_t>(count);
    }
    // Grows the buffer when the write reaches past its end, zero filling any gap left by an
    // earlier seek, and always reports the full size as written. Example: 4 bytes, position 6, 3
    // written resizes to 9 with bytes 4 and 5 zero.
    static tmsize_t write(thandle_t handle, void* buffer, tmsize_t size)
    {
        MemoryFile& f = of(handle);
        const std::uint64_t end = f.position + static_cast<std::uint64_t>(size);
        if (end > f.bytes.size())
            f.bytes.resize(end);
        std::memcpy(f.bytes.data() + f.position, buffer, static_cast<std::size_t>(size));
        f.position = end;
        return size;
    }
    // SEEK_END counts from the current size; the result is not clamped, so a read there gets
    // nothing and a write there extends the buffer.
    static toff_t seek(thandle_t handle, toff_t offset, int whence)
    {
        MemoryFile& f = of(handle);
        f.position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : f.bytes.size()) + offset;
        return f.position;
    }
    // The memory belongs to the caller, so closing releases nothing.
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return of(handle).bytes.size(); }
    // Returning 0 tells libtiff the file cannot be mapped, so it goes through read instead.
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}
};

// The MemoryFile must outlive the returned handle, which keeps its address.
TIFF* open_memory(MemoryFile& file, const char* mode)
{
    // Null handlers stop libtiff from printing errors and warnings for the whole process; failures
    // show only as return values, which require turns into exceptions.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return TIFFClientOpen("fixture", mode, &file, MemoryFile::read, MemoryFile::write, MemoryFile::seek,
                          MemoryFile::close, MemoryFile::size, MemoryFile::map, MemoryFile::unmap);
}

// Turns libtiff's zero for failure into an exception naming the step.
void require(int ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("tiff fixture: ") + what);
}

// Colour samples per pixel, not counting alpha; palette, grey and any other photometric take one.
int colour_samples(std::uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: return 3;
    case PHOTOMETRIC_SEPARATED: return 4;
    default: return 1;
    }
}

// Quadrant colours, as RGB fractions.
constexpr double kQuadrants[4][3] = {{0.9, 0.1, 0.1}, {0.1, 0.8, 0.2}, {0.2, 0.2, 0.9}, {0.95, 0.95, 0.9}};

// 0 top left, 1 top right, 2 bottom left, 3 bottom right. Integer halving puts an odd middle
// column on the right: width 7 splits at x = 3.
int quadrant(const TiffPagePlan& plan, int x, int y)
{
    return (x >= plan.width / 2 ? 1 : 0) + (y >= plan.height / 2 ? 2 : 0);
}

// The left half is opaque, the top right half-transparent and the bottom right fully transparent.
double alpha_at(const TiffPagePlan& plan, int x, int y)
{
    if (x < plan.width / 2)
        return 1.0;
    return y < plan.height / 2 ? 0.5 : 0.0;
}

// Sample c of pixel (x, y) as a fraction, before alpha.
double sample_at(const TiffPagePlan& plan, int x, int y, int c)
{
    // rgb is the quadrant's colour, indexing kQuadrants by the value quadrant returns.
    const double* rgb = kQuadrants[quadrant(plan, x, y)];
    // A ramp from 0 at the left edge to just under 0.08 at the right: width 100, x 50 gives 0.04.
    const double slope = 0.08 * x / plan.width;
    // One-bit pages ignore quadrants and photometric: white where x is a multiple of 5 or y of 7,
    // black elsewhere.
    if (plan.bits == 1)  // thin strokes, as on a scanned page of text
        return (x % 5 == 0 || y % 7 == 0) ? 1.0 : 0.0;
    switch (plan.photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR: return rgb[c] * 0.9 + slope;
    // Separated pages take the complement of the RGB colour for the first three samples; the
    // fourth is 0.1 to 0.4 by quadrant, so quadrant 3 gives 0.4.
    case PHOTOMETRIC_SEPARATED: return c < 3 ? (1.0 - rgb[c]) * 0.9 + slope : 0.1 + 0.1 * quadrant(plan, x, y);
    // Grey weights red, green and blue 0.3, 0.59 and 0.11.
    default: return (0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]) * 0.9 + slope;
    }
}

// Every sample of the page as stored values, interleaved.
std::vector<std::uint32_t> page_values(const TiffPagePlan& plan)
{
    const int colour = colour_samples(plan.photometric);
    const int samples = colour + (plan.alpha ? 1 : 0);
    // The largest stored value: 255 at 8 bits, 1 at 1 bit.
    const std::uint32_t top = (1u << plan.bits) - 1;
    std::vector<std::uint32_t> values;
    values.reserve(static_cast<std::size_t>(plan.width) * plan.height * samples);
    for (int y = 0; y < plan.height; ++y) {
        for (int x = 0; x < plan.width; ++x) {
            // Palette pages store the quadrant number as the index and never an alpha sample;
            // write_page's colour map gives entries 0 to 3 the kQuadrants colours.
            if (plan.photometric == PHOTOMETRIC_PALETTE) {
                values.push_back(static_cast<std::uint32_t>(quadrant(plan, x, y)));
                continue;
            }
            const double a = plan.alpha ? alpha_at(plan, x, y) : 1.0;
            for (int c = 0; c < colour; ++c) {
                // Clamped so the scaled value never passes top.
                double v = std::clamp(sample_at(plan, x, y, c), 0.0, 1.0);
                // Associated alpha stores premultiplied colour; unassociated alpha stores it as it
                // is.
                if (plan.alpha && plan.alpha_kind == EXTRASAMPLE_ASSOCALPHA)
                    v *= a;
                // Rounded to nearest: 0.5 at 8 bits gives lround(127.5) = 128.
                std::uint32_t stored = static_cast<std::uint32_t>(std::lround(v * top));
                // Flipping the top bit shifts the unsigned range onto two's complement: at 8 bits
                // 0 becomes 0x80 (-128) and 255 becomes 0x7f (127). signed_page_rgba flips it
                // back.
                if (plan.sample_format == SAMPLEFORMAT_INT)
                    stored ^= 1u << (plan.bits - 1);
                values.push_back(stored);
            }
            // Alpha comes last in each pixel, is never premultiplied, and is not flipped even for
            // signed samples.
            if (plan.alpha)
                values.push_back(static_cast<std::uint32_t>(std::lround(a * top)));
        }
    }
    return values;
}

// Packs `count` values starting at `first`, `step` apart, as TIFF stores them.
void pack(const std::vector<std::uint32_t>& values, std::size_t first, std::size_t count, std::size_t step, int bits,
          std::uint8_t* out)
{
    // Sixteen-bit values are copied in the machine's own byte order, two bytes each.
    if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(values[first + i * step]);
            std::memcpy(out + 2 * i, &v, 2);
        }
        return;
    }
    // Any other depth is packed most significant bit first, running on across sample boundaries
    // with no padding until the end; the bytes are cleared first because bits are only ORed in.
    // Example: 4 bits, values 0xA then 0x3 give the byte 0xA3.
    std::memset(out, 0, (count * bits + 7) / 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = values[first + i * step];
        for (int b = 0; b < bits; ++b) {
            const std::size_t at = i * bits + b;
            if (v >> (bits - 1 - b) & 1)
                out[at / 8] |= static_cast<std::uint8_t>(0x80 >> (at % 8));
        }
    }
}

void write_page(TIFF* tiff, const TiffPagePlan& plan)
{
    const int colour = colour_samples(plan.photometric);
    const int samples = colour + (plan.alpha ? 1 : 0);
    // A single-sample page stays one plane whatever plan.planar says.
    const bool separate = plan.planar == PLANARCONFIG_SEPARATE && samples > 1;
    // All layout fields are set before any data is written, since libtiff sizes strips and tiles
    // from them.
    require(TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, plan.width), "width");
    require(TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, plan.height), "height");
    require(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, plan.bits), "bits");
    require(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples), "samples");
    require(TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, plan.sample_format), "sample format");
    require(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, plan.photometric), "photometric");
    require(TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, plan.planar), "planar");
    require(TIFFSetField(tiff, TIFFTAG_COMPRESSION, plan.compression), "compression");
    if (plan.alpha) {
        // EXTRASAMPLES takes a count and a pointer to 16-bit values, hence the local of that type.
        const std::uint16_t kind = plan.alpha_kind;
        require(TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind), "extra samples");
    }
    if (plan.predictor != PREDICTOR_NONE)
        require(TIFFSetField(tiff, TIFFTAG_PREDICTOR, plan.predictor), "predictor");
    // JPEG in YCbCr gets 2x2 chroma subsampling and libtiff's RGB colour mode; YCbCr without JPEG
    // is given 1x1, so every pixel keeps its own three samples.
    const bool jpeg_rgb = plan.compression == COMPRESSION_JPEG && plan.photometric == PHOTOMETRIC_YCBCR;
    if (jpeg_rgb) {
        require(TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2), "subsampling");
        require(TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB), "colour mode");
    } else if (plan.photometric == PHOTOMETRIC_YCBCR) {
        require(TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1), "subsampling");
    }
    // Codec fields such as quality and WebP losslessness exist only once the compression is set,
    // so these must follow it.
    if (plan.compression == COMPRESSION_JPEG)
        require(TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90), "quality");
    if (plan.compression == COMPRESSION_WEBP)
        require(TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, plan.lossless ? 1 : 0), "webp");
    if (plan.photometric == PHOTOMETRIC_PALETTE) {
        // The map holds 2^bits entries per channel as three consecutive arrays of red, green and
        // blue; only the first four (fewer at 1 bit) get quadrant colours scaled to 16 bits, the
        // rest stay black.
        const std::size_t entries = std::size_t{1} << plan.bits;
        std::vector<std::uint16_t> map(3 * entries, 0);
        for (std::size_t q = 0; q < 4 && q < entries; ++q)
            for (std::size_t c = 0; c < 3; ++c)
                map[c * entries + q] = static_cast<std::uint16_t>(std::lround(kQuadrants[q][c] * 65535));
        require(TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries),
                "colormap");
    }
    // Zero means the tag is left out, so readers see the TIFF default.
    if (plan.orientation != 0)
        require(TIFFSetField(tiff, TIFFTAG_ORIENTATION, plan.orientation), "orientation");
    if (plan.subfile_type != 0)
        require(TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, plan.subfile_type), "subfile type");
    if (plan.with_metadata) {
        // A grey profile is chosen when the page has one colour sample.
        const ByteVector icc = minimal_icc_profile(colour == 1);
        require(TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data()), "icc");
        const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>thumbnail test</x:xmpmeta>";
        require(TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(xmp.size()), xmp.data()), "xmp");
        require(TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, "Invoice, page one"), "description");
        require(TIFFSetField(tiff, TIFFTAG_MAKE, "Testmaker"), "make");
        require(TIFFSetField(tiff, TIFFTAG_MODEL, "Scanner 300"), "model");
        require(TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f), "x resolution");
        require(TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f), "y resolution");
        require(TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH), "unit");
    }

    const std::vector<std::uint32_t> values = page_values(plan);
    // Separate pages pack one plane per sample, each holding one value per pixel; contiguous pages
    // pack everything into one plane.
    const int planes = separate ? samples : 1;
    const std::size_t in_row = separate ? 1 : static_cast<std::size_t>(samples);
    // Each row starts on a byte, so row bytes are rounded up: width 10, one sample, 1 bit gives 2
    // bytes.
    const std::size_t row_bytes = (static_cast<std::size_t>(plan.width) * in_row * plan.bits + 7) / 8;
    // Each plane packed whole; pieces are cut from it.
    std::vector<ByteVector> plane_rows(planes, ByteVector(row_bytes * plan.height));
    // In separate mode, starting at the row's first value plus p and stepping by samples picks
    // plane p's sample of each pixel: RGBA with p = 2 takes every fourth value, starting at blue.
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < plan.height; ++y)
            pack(values, static_cast<std::size_t>(y) * plan.width * samples + (separate ? p : 0),
                 static_cast<std::size_t>(plan.width) * in_row, separate ? samples : 1, plan.bits,
                 plane_rows[p].data() + row_bytes * y);

    if (plan.tile != 0) {
        require(TIFFSetField(tiff, TIFFTAG_TILEWIDTH, plan.tile), "tile width");
        require(TIFFSetField(tiff, TIFFTAG_TILELENGTH, plan.tile), "tile length");
        // tile_row is the bytes in one tile row, packed the same way as a picture row.
        const std::size_t tile_row = (static_cast<std::size_t>(plan.tile) * in_row * plan.bits + 7) / 8;
        // TIFFTileSize is the size of one tile of one plane, known only after the tile fields
        // above are set.
        ByteVector tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (int p = 0; p < planes; ++p) {
            for (std::uint32_t top = 0; top < static_cast<std::uint32_t>(plan.height); top += plan.tile) {
                for (std::uint32_t left = 0; left < static_cast<std::uint32_t>(plan.width); left += plan.tile) {
                    // Cleared for every tile, so the parts of edge tiles beyond the picture are
                    // zeros.
                    std::fill(tile.begin(), tile.end(), 0);
                    // at is the byte offset of the tile's left column within a packed row; bytes
                    // is clipped so the rightmost tile copies only what the row has left.
                    const std::size_t at = left * in_row * plan.bits / 8;
                    const std::size_t bytes = std::min(tile_row, row_bytes - at);
                    // Rows below the picture's bottom are skipped and stay zero.
                    for (std::uint32_t r = 0; r < plan.tile && top + r < static_cast<std::uint32_t>(plan.height); ++r)
                        std::memcpy(tile.data() + r * tile_row, plane_rows[p].data() + (top + r) * row_bytes + at,
                                    bytes);
                    // TIFFComputeTile turns the tile's top-left pixel and plane into its tile
                    // number; the whole tile buffer is always written.
                    require(
                        TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, static_cast<std::uint16_t>(p)),
                                             tile.data(), static_cast<tmsize_t>(tile.size())) >= 0,
                        "tile");
                }
            }
        }
    } else {
        require(TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, plan.rows_per_strip), "rows per strip");
        // Strips rounded up: height 10 with 4 rows per strip gives 3, the last holding 2 rows.
        const std::uint32_t strips =
            (static_cast<std::uint32_t>(plan.height) + plan.rows_per_strip - 1) / plan.rows_per_strip;
        // JPEG in YCbCr takes RGB rows, converted by libjpeg.
        const std::size_t fed_row = jpeg_rgb ? static_cast<std::size_t>(plan.width) * 3 : row_bytes;
        // Strips are numbered plane after plane, so plane p's strip s is p * strips + s.
        for (int p = 0; p < planes; ++p) {
            for (std::uint32_t s = 0; s < strips; ++s) {
                // Only the last strip can hold fewer rows than rows_per_strip.
                const std::uint32_t rows = std::min<std::uint32_t>(
                    plan.rows_per_strip, static_cast<std::uint32_t>(plan.height) - s * plan.rows_per_strip);
                require(TIFFWriteEncodedStrip(
                            tiff, p * strips + s,
                            plane_rows[p].data() + static_cast<std::size_t>(s) * plan.rows_per_strip * row_bytes,
                            static_cast<tmsize_t>(rows * fed_row)) >= 0,
                        "strip");
            }
        }
    }
    // Ends this page's directory and starts a fresh one, so the next write_page call adds the next
    // page.
    require(TIFFWriteDirectory(tiff), "directory");
}

// For fields stored as a count and a pointer; a missing field gives an empty vector, and present
// data is copied out of libtiff's storage.
ByteVector field_bytes(TIFF* tiff, ttag_t tag)
{
    std::uint32_t length = 0;
    const std::uint8_t* data = nullptr;
    if (!TIFFGetField(tiff, tag, &length, &data) || data == nullptr)
        return {};
    return ByteVector(data, data + length);
}

// A missing field and an empty one both give an empty string.
std::string field_text(TIFF* tiff, ttag_t tag)
{
    const char* text = nullptr;
    return TIFFGetField(tiff, tag, &text) && text != nullptr ? std::string(text) : std::string();
}

}  // namespace

// w, then b or l for the byte order, then 8 for BigTIFF: a big-endian BigTIFF opens as "wb8".
std::string write_mode(const TiffFilePlan& file)
{
    std::string mode = "w";
    mode += file.big_endian ? "b" : "l";
    if (file.big_tiff)
        mode += "8";
    return mode;
}

// Pages become directories in vector order; on any exception the handle is closed before
// rethrowing.
ByteVector make_tiff(const std::vector<TiffPagePlan>& pages, const TiffFilePlan& file)
{
    MemoryFile memory;
    TIFF* tiff = open_memory(memory, write_mode(file).c_str());
    require(tiff != nullptr, "open");
    try {
        for (const TiffPagePlan& page : pages)
            write_page(tiff, page);
    } catch (...) {
        TIFFClose(tiff);
        throw;
    }
    // The bytes are taken only after TIFFClose, which flushes whatever libtiff still holds.
    TIFFClose(tiff);
    return memory.bytes;
}

ByteVector make_tiff_with_exif(const TiffPagePlan& page, const std::string& date_original, const TiffFilePlan& file)
{
    MemoryFile memory;
    TIFF* tiff = open_memory(memory, write_mode(file).c_str());
    require(tiff != nullptr, "open");
    try {
        // The page's directory must be written before the EXIF directory is started.
        write_page(tiff, page);
        // libtiff's way: the private directory first, then the page again
        // with its pointer.
        require(TIFFCreateEXIFDirectory(tiff) == 0, "exif directory");
        require(TIFFSetField(tiff, EXIFTAG_DATETIMEORIGINAL, date_original.c_str()), "exif date");
        require(TIFFSetField(tiff, EXIFTAG_PIXELXDIMENSION, static_cast<std::uint32_t>(page.width)), "exif width");
        require(TIFFSetField(tiff, EXIFTAG_PIXELYDIMENSION, static_cast<std::uint32_t>(page.height)), "exif height");
        std::uint64_t exif_offset = 0;
        // exif_offset receives where the EXIF directory was written.
        require(TIFFWriteCustomDirectory(tiff, &exif_offset), "exif write");
        // Reopening the page's directory lets its pointer field be set, and TIFFRewriteDirectory
        // then writes that directory again with the pointer.
        require(TIFFSetDirectory(tiff, 0), "back to the page");
        require(TIFFSetField(tiff, TIFFTAG_EXIFIFD, exif_offset), "exif pointer");
        require(TIFFRewriteDirectory(tiff), "page again");
    } catch (...) {
        TIFFClose(tiff);
        throw;
    }
    TIFFClose(tiff);
    return memory.bytes;
}

// Reads only the first page; the facts keep their defaults when the page has no EXIF pointer or
// its directory cannot be read.
TiffExifFacts tiff_exif(const ByteVector& bytes)
{
    // The reader works on its own copy of the bytes.
    MemoryFile memory{bytes, 0};
    TIFF* tiff = open_memory(memory, "r");
    if (tiff == nullptr)
        throw std::runtime_error("libtiff cannot open the file");
    TiffExifFacts facts;
    std::uint64_t offset = 0;
    // A zero offset means no EXIF directory.
    if (TIFFGetField(tiff, TIFFTAG_EXIFIFD, &offset) && offset != 0 && TIFFReadEXIFDirectory(tiff, offset)) {
        const char* text = nullptr;
        if (TIFFGetField(tiff, EXIFTAG_DATETIMEORIGINAL, &text) && text != nullptr)
            facts.date_original = text;
        // A missing dimension leaves that field untouched.
        TIFFGetField(tiff, EXIFTAG_PIXELXDIMENSION, &facts.pixel_width);
        TIFFGetField(tiff, EXIFTAG_PIXELYDIMENSION, &facts.pixel_height);
    }
    TIFFClose(tiff);
    return facts;
}

// libtiff's RGBA reader takes every sample as unsigned. Signed samples are
// shown as a reader that knows them shows them: from the most negative value
// (black) to the most positive (white).
RgbaPicture signed_page_rgba(TIFF* tiff, const TiffPageFacts& page)
{
    const bool grey = page.photometric == PHOTOMETRIC_MINISBLACK && page.samples == 1;
    const bool rgb = page.photometric == PHOTOMETRIC_RGB && page.samples == 3;
    // Only one-sample grey and three-sample RGB at 8 or 16 bits are read; anything else throws.
    if ((page.bits != 8 && page.bits != 16) || (!grey && !rgb))
        throw std::runtime_error("signed samples in a layout the tests do not read");
    RgbaPicture picture;
    picture.width = page.width;
    picture.height = page.height;
    picture.rgba.resize(static_cast<std::size_t>(page.width) * page.height * 4);
    // One row's bytes; rows are read one at a time from plane 0, which fits the contiguous layouts
    // accepted above.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tiff)));
    const std::uint32_t sign = 1u << (page.bits - 1);
    for (int y = 0; y < page.height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            throw std::runtime_error("libtiff cannot decode a page");
        for (int x = 0; x < page.width; ++x) {
            std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(y) * page.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = static_cast<std::size_t>(x) * page.samples + (grey ? 0 : c);
                // Starts as byte i for 8 bits; at 16 bits it is replaced by the two bytes at 2 *
                // i.
                std::uint32_t value = row[i];
                if (page.bits == 16) {
                    std::uint16_t wide = 0;
                    std::memcpy(&wide, &row[2 * i], 2);  // libtiff gives native byte order
                    value = wide;
                }
                // top is the largest unsigned value at this depth: 255 or 65535.
                const std::uint32_t top = (1u << page.bits) - 1;
                // Flipping the sign bit back turns the most negative value into 0, then scaling
                // rounds to 0-255. Examples: 8 bits, 0x80 gives 0 and 0x7f gives 255; 16 bits,
                // 0x0000 becomes 32768 and gives (32768 * 255 + 32767) / 65535 = 128.
                out[c] = static_cast<std::uint8_t>(((value ^ sign) * 255 + top / 2) / top);
            }
            // Alpha is always opaque here, since the accepted layouts carry no alpha sample.
            out[3] = 255;
        }
    }
    return picture;
}

TiffFacts inspect_tiff(const ByteVector& bytes)
{
    MemoryFile memory{bytes, 0};
    TIFF* tiff = open_memory(memory, "r");
    if (tiff == nullptr)
        throw std::runtime_error("libtiff cannot open the file");
    TiffFacts facts;
    // BigTIFF and byte order belong to the whole file, so they are read once before the pages.
    facts.big_tiff = TIFFIsBigTIFF(tiff) != 0;
    facts.big_endian = TIFFIsBigEndian(tiff) != 0;
    do {
        TiffPageFacts page;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // Width and height come as 32-bit values and are narrowed to int.
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        page.width = static_cast<int>(width);
        page.height = static_cast<int>(height);
        // The defaulted reads give the TIFF default when the field is absent, so these are always
        // set; the plain reads leave a field as TiffPageFacts starts it.
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &page.compression);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &page.bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &page.planar);
        // Only the schemes that take a predictor know the field.
        page.predictor = PREDICTOR_NONE;
        TIFFGetField(tiff, TIFFTAG_PREDICTOR, &page.predictor);
        std::uint16_t extra_count = 0;
        std::uint16_t* extra = nullptr;
        // extra points into libtiff's storage, so its values are copied.
        if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra))
            page.extra_samples.assign(extra, extra + extra_count);
        page.tiled = TIFFIsTiled(tiff) != 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &page.tile_width);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &page.tile_height);
        TIFFGetField(tiff, TIFFTAG_ORIENTATION, &page.orientation);
        TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &page.subfile_type);
        page.icc = field_bytes(tiff, TIFFTAG_ICCPROFILE);
        page.xmp = field_bytes(tiff, TIFFTAG_XMLPACKET);
        page.description = field_text(tiff, TIFFTAG_IMAGEDESCRIPTION);
        page.make = field_text(tiff, TIFFTAG_MAKE);
        page.model = field_text(tiff, TIFFTAG_MODEL);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &page.x_resolution);
        TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &page.resolution_unit);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &page.sample_format);
        char message[1024];
        // Signed pages go to signed_page_rgba; the rest are decoded only if libtiff's RGBA reader
        // accepts them, and otherwise page.rgba stays empty. message receives libtiff's reason for
        // refusing, which is not kept.
        if (page.sample_format == SAMPLEFORMAT_INT) {
            page.rgba = signed_page_rgba(tiff, page);
        } else if (TIFFRGBAImageOK(tiff, message)) {
            std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
            // Oriented to top left, so a page with another orientation comes back turned to top
            // left; the handle is closed before throwing.
            if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
                TIFFClose(tiff);
                throw std::runtime_error("libtiff cannot decode a page");
            }
            page.rgba.width = page.width;
            page.rgba.height = page.height;
            page.rgba.rgba.resize(raster.size() * 4);
            // Each raster value packs the four channels; the TIFFGet macros take them apart.
            for (std::size_t i = 0; i < raster.size(); ++i) {
                page.rgba.rgba[4 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
                page.rgba.rgba[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
                page.rgba.rgba[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
                page.rgba.rgba[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
            }
        }
        // libtiff premultiplies the colour of RGB pages with alpha, but not
        // of grey ones; these are premultiplied here the same way.
        const bool grey = page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
        // Premultiplied with rounding: colour 200 at alpha 128 gives (200 * 128 + 127) / 255 =
        // 100.
        if (grey && !page.extra_samples.empty() && page.extra_samples[0] == EXTRASAMPLE_UNASSALPHA) {
            for (std::size_t i = 0; i < page.rgba.rgba.size(); i += 4)
                for (std::size_t c = 0; c < 3; ++c)
                    page.rgba.rgba[i + c] =
                        static_cast<std::uint8_t>((page.rgba.rgba[i + c] * page.rgba.rgba[i + 3] + 127) / 255);
        }
        facts.pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return facts;
}

// Expects a little-endian classic TIFF: the first directory's offset at byte 4, a 16-bit entry
// count, then 12-byte entries whose value field starts 8 bytes in. Example: a directory at 8 puts
// entry 1 at 22 and its value at 30.
std::size_t tiff_entry_value_at(const ByteVector& bytes, std::uint16_t tag)
{
    const std::uint32_t directory = get_le32(bytes, 4);
    const std::size_t entries = bytes[directory] | bytes[directory + 1] << 8;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if ((bytes[entry] | bytes[entry + 1] << 8) == tag)
            return entry + 8;
    }
    throw std::runtime_error("tag not in the first directory");
}

void put_le32(ByteVector& bytes, std::size_t at, std::uint32_t value)
{
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_le32(const ByteVector& bytes, std::size_t at)
{
    // The top byte is widened to 32 bits before the 24-bit shift, so a byte of 0x80 or more cannot
    // overflow int; the other bytes stay below bit 24.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace pictograve::convert::testing
