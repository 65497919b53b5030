// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "png_fixtures.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <csetjmp>

#include <png.h>
#include <zlib.h>

namespace pictograve::convert::testing {

namespace {

// Writes the value most significant byte first into four bytes that must already exist at this
// offset.
void set_be32(ByteVector& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Reads four bytes at this offset as a big-endian number, the byte order PNG uses for lengths and
// sizes.
std::uint32_t be32(const ByteVector& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// Deflates what it is given piece by piece, keeping only the output.
class Deflater {
public:
    // Uses the fastest compression level, since only a valid zlib stream matters here.
    Deflater()
    {
        if (deflateInit(&stream_, Z_BEST_SPEED) != Z_OK)
            throw std::runtime_error("deflateInit");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Each call hands zlib one piece. Only the call with last set asks zlib to finish the stream,
    // and only after that call does take return a complete zlib stream.
    void add(const std::uint8_t* data, std::size_t size, bool last)
    {
        stream_.next_in = const_cast<std::uint8_t*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        std::uint8_t buffer[1 << 15];
        int status = Z_OK;
        // A full buffer may mean zlib has more output waiting, so the loop keeps draining. When
        // finishing, it also keeps going until zlib reports the stream end.
        do {
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            out_.insert(out_.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
        } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    ByteVector take() { return std::move(out_); }

private:
    z_stream stream_{};
    ByteVector out_;
};

// Colour types 2 (RGB), 4 (grey with alpha) and 6 (RGBA) have several samples. Grey (0) and
// palette (3) have one sample per pixel.
int samples_per_pixel(int colour_type)
{
    switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

}  // namespace

// Lays out a chunk as length, four-byte type, data, then a CRC over the type and data. An empty
// chunk such as IEND is 12 bytes.
ByteVector png_chunk(const std::string& type, const ByteVector& data)
{
    ByteVector chunk(12 + data.size());
    set_be32(chunk, 0, static_cast<std::uint32_t>(data.size()));
    std::memcpy(chunk.data() + 4, type.data(), 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    set_be32(chunk, 8 + data.size(),
             static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4))));
    return chunk;
}

ByteVector zlib_compress(const ByteVector& data)
{
    Deflater deflater;
    deflater.add(data.data(), data.size(), true);
    return deflater.take();
}

// Feeds zeros in 1 MiB pieces so a huge count never needs a buffer of its own size. Only the piece
// that reaches count finishes the stream.
ByteVector zlib_of_zeros(std::size_t count)
{
    Deflater deflater;
    const ByteVector block(1 << 20, 0);
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(block.size(), count - done);
        done += piece;
        deflater.add(block.data(), piece, done == count);
    }
    return deflater.take();
}

ByteVector assemble_png(const RawPngHeader& header, const RowMaker& make_row, const std::vector<ByteVector>& before,
                        const std::vector<ByteVector>& after)
{
    ByteVector png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The compression, filter and interlace bytes stay 0, so the picture is never interlaced.
    ByteVector ihdr(13, 0);
    set_be32(ihdr, 0, header.width);
    set_be32(ihdr, 4, header.height);
    ihdr[8] = static_cast<std::uint8_t>(header.bit_depth);
    ihdr[9] = static_cast<std::uint8_t>(header.colour_type);
    const ByteVector ihdr_chunk = png_chunk("IHDR", ihdr);
    png.insert(png.end(), ihdr_chunk.begin(), ihdr_chunk.end());
    for (const ByteVector& chunk : before)
        png.insert(png.end(), chunk.begin(), chunk.end());

    // The row size is bits rounded up to bytes plus one filter byte. For example, width 10 RGB at
    // depth 8 gives 240 bits, so 30 bytes plus 1 is 31. Width 3 grey at depth 1 gives 3 bits, so 1
    // byte plus 1 is 2.
    const std::size_t bits = std::size_t{header.width} * samples_per_pixel(header.colour_type) * header.bit_depth;
    // The buffer is reused, so any byte make_row leaves unwritten keeps the previous row's value.
    ByteVector row(1 + (bits + 7) / 8, 0);  // filter byte 0: none
    Deflater deflater;
    for (std::uint32_t y = 0; y < header.height; ++y) {
        make_row(y, row.data() + 1);
        deflater.add(row.data(), row.size(), y + 1 == header.height);
    }
    // All rows go into a single IDAT chunk.
    const ByteVector idat = png_chunk("IDAT", deflater.take());
    png.insert(png.end(), idat.begin(), idat.end());
    for (const ByteVector& chunk : after)
        png.insert(png.end(), chunk.begin(), chunk.end());
    const ByteVector iend = png_chunk("IEND", {});
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

RowMaker rows_of(const RgbaPicture& picture, bool with_alpha)
{
    // Captures the picture by reference, so the picture must outlive the returned function. Copies
    // three or four of each pixel's RGBA bytes, which fits 8-bit RGB or RGBA rows.
    return [&picture, with_alpha](std::uint32_t y, std::uint8_t* row) {
        const std::uint8_t* source = picture.rgba.data() + std::size_t{y} * picture.width * 4;
        for (int x = 0; x < picture.width; ++x) {
            const int channels = with_alpha ? 4 : 3;
            std::memcpy(row + x * channels, source + x * 4, channels);
        }
    };
}

ByteVector iccp_chunk(const ByteVector& profile)
{
    // The profile name ends with its NUL, then a compression method byte of 0 (deflate) follows
    // before the compressed profile.
    ByteVector data = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
    const ByteVector compressed = zlib_compress(profile);
    data.insert(data.end(), compressed.begin(), compressed.end());
    return png_chunk("iCCP", data);
}

// Walks chunks from just after the signature and returns the data of the first chunk of this type.
// The result is empty both when no such chunk exists and when the chunk is empty.
ByteVector chunk_data(const ByteVector& png, const std::string& type)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        if (std::memcmp(png.data() + at + 4, type.data(), 4) == 0)
            return ByteVector(png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + std::size_t{length};
    }
    return {};
}

namespace {

struct PngSource {
    const ByteVector& bytes;
    // Starts at 8 because the decoder is told the signature is already read, so those bytes are
    // skipped and never checked.
    std::size_t position = 8;
};

void read_from_source(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return; it jumps back to the setjmp in decode_grey_into.
    if (length > source->bytes.size() - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->position, length);
    source->position += length;
}

// Fills `out`; false when libpng fails. No object with a destructor lives
// between the setjmp and libpng's jump.
bool decode_grey_into(png_structp png, png_infop info, PngSource& source, DecodedGrey& out)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, &source, read_from_source);
    png_set_sig_bytes(png, 8);
    // Raises libpng's width and height limits so large pictures are still read.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    // These transforms turn every input into one 8-bit grey sample per pixel. Colour pictures are
    // mixed to grey with libpng's default weights, which the -1 arguments select.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_expand(png);
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) != 0)
        png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.samples.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        png_read_row(png, out.samples.data() + static_cast<std::size_t>(y) * out.width, nullptr);
    return true;
}

}  // namespace

DecodedGrey decode_png_grey(const ByteVector& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource source{bytes};
    DecodedGrey out;
    // The read structures are destroyed on both paths before any throw.
    const bool decoded = decode_grey_into(png, info, source, out);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        throw std::runtime_error("undecodable PNG");
    return out;
}

}  // namespace pictograve::convert::testing
