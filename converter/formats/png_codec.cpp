// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/png_codec.h"

#include "formats/png_image_data.h"
#include "formats/png_row_filter.h"

#include "basics/conversion_error.h"
#include "basics/exif_pixel_size.h"
#include "basics/output_sink.h"
#include "pixels/palette_quantizer.h"
#include "pixels/resizer.h"
#include "pixels/row_pipeline.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace pictograve::convert {

namespace {

constexpr int kRowsPerBatch = 32;
// Rows handed over at once are fewer when rows are long, so very wide
// pictures keep a small window of rows in flight.
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

int rows_per_batch(std::size_t row_bytes)
{
    return static_cast<int>(
        std::clamp<std::size_t>(kBatchBytes / std::max<std::size_t>(row_bytes, 1), 1, kRowsPerBatch));
}

// Carried metadata (ICC profile, Exif) is a few kilobytes in real files; a
// chunk over this is dropped rather than inflated.
constexpr png_alloc_size_t kMaxCarriedChunkBytes = png_alloc_size_t{1} << 20;

// Output pictures larger than this, as raw samples, are compressed row by
// row as the resampler finishes them instead of being held whole.
constexpr std::uint64_t kWholeOutputBytes = std::uint64_t{64} << 20;

// A streamed output is written to the file as it is made; the second try,
// with full matching, is held in memory up to this size and given up beyond
// it (see StreamingCompressor).
constexpr std::uint64_t kHeldFullMatchingBytes = std::uint64_t{64} << 20;

// A picture reduced to a palette is held whole: per pixel its RGBA samples,
// the indices, their packed copy, libimagequant's byte maps and two
// compressed attempts; beyond that libimagequant keeps a float copy only up
// to 64 MiB (larger pictures it converts row by row).
constexpr std::uint64_t kQuantizerBytesPerPixel = 4 + 1 + 1 + 2 + 2;
constexpr std::uint64_t kQuantizerFloatCopyBytes = std::uint64_t{64} << 20;

// What libpng's error callback leaves behind before it jumps back.
struct PngFailure {
    bool truncated = false;
    bool out_of_memory = false;
    bool output_failed = false;  // `message` is then the whole reason
    char message[200] = {};
};

// libpng is C: an exception must never unwind through its frames. Its errors
// are therefore reported by a jump back to the guard below, which turns them
// into ConversionError from our own frame.
[[noreturn]] void jump_back_on_png_error(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void ignore_png_warning(png_structp, png_const_charp) {}

[[noreturn]] void throw_png_failure(const PngFailure& failure)
{
    if (failure.truncated)
        throw ConversionError("truncated PNG data");
    if (failure.out_of_memory)
        throw std::bad_alloc();
    if (failure.output_failed)
        throw ConversionError(failure.message);
    throw ConversionError(std::string("damaged PNG data (") + failure.message + ")");
}

// Runs libpng calls with a landing point for their errors. Nothing in `call`
// may own an object with a destructor while libpng runs, since the jump skips
// it; nothing is changed between the setjmp and the jump that is read after.
template <typename Call>
void guarded(png_structp png, const PngFailure& failure, const Call& call)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        throw_png_failure(failure);
    call();
}

// Reads the pieces one after another, as one stream.
struct MemoryReader {
    explicit MemoryReader(Bytes data) : pieces{data} {}
    explicit MemoryReader(std::vector<Bytes> parts) : pieces(std::move(parts)) {}

    std::vector<Bytes> pieces;
    std::size_t piece = 0;
    std::size_t position = 0;  // within the current piece

    static void read(png_structp png, png_bytep out, png_size_t length)
    {
        auto* self = static_cast<MemoryReader*>(png_get_io_ptr(png));
        while (length > 0) {
            if (self->piece == self->pieces.size()) {
                static_cast<PngFailure*>(png_get_error_ptr(png))->truncated = true;
                png_error(png, "truncated");
            }
            const Bytes current = self->pieces[self->piece];
            const std::size_t count = std::min(length, current.size() - self->position);
            std::memcpy(out, current.data() + self->position, count);
            out += count;
            length -= count;
            self->position += count;
            if (self->position == current.size()) {
                ++self->piece;
                self->position = 0;
            }
        }
    }
};

// Called inside libpng: no exception may leave it.
void write_to_sink(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* out = static_cast<OutputSink*>(png_get_io_ptr(png));
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    bool stored = true;
    try {
        out->write({bytes, length});
    } catch (const std::bad_alloc&) {
        failure->out_of_memory = true;
        stored = false;
    } catch (const std::exception& error) {
        failure->output_failed = true;
        std::snprintf(failure->message, sizeof failure->message, "%s", error.what());
        stored = false;
    }
    if (!stored)
        png_longjmp(png, 1);
}

void flush_nothing(png_structp) {}

png_uint_32 side_limit(const Limits& limits)
{
    return static_cast<png_uint_32>(std::min<std::uint64_t>(limits.max_side, 0x7fffffff));
}

// Only the chunks the thumbnail carries are read. Text (whose compressed
// form can inflate to gigabytes), unknown chunks and the rest are skipped
// unread; a carried chunk over the cap is dropped with a warning.
void skip_chunks_not_carried(png_structp png)
{
    static constexpr png_byte kIgnored[] = "bKGD\0hIST\0iTXt\0oFFs\0pCAL\0sCAL\0sBIT\0sPLT\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, static_cast<int>(sizeof kIgnored / 5));
    png_set_chunk_cache_max(png, 16);
    png_set_chunk_malloc_max(png, kMaxCarriedChunkBytes);
}

// Both sides report libpng's benign errors (such as a colour profile it
// knows to be slightly off) as warnings, and take any size within our own
// limits rather than libpng's default of a million pixels a side.
struct PngReadState {
    PngFailure failure;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadState()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, jump_back_on_png_error, ignore_png_warning);
        if (png != nullptr)
            info = png_create_info_struct(png);
        if (png == nullptr || info == nullptr)
            throw ConversionError("out of memory");
    }
    PngReadState(const PngReadState&) = delete;
    PngReadState& operator=(const PngReadState&) = delete;
    ~PngReadState() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Reads up to the pixels with the settings every reader here uses. Called
// inside a guard: libpng may jump out of it.
void read_header(png_structp png, png_infop info, MemoryReader& reader, const Limits& limits)
{
    png_set_read_fn(png, &reader, MemoryReader::read);
    png_set_benign_errors(png, 1);
    png_set_user_limits(png, side_limit(limits), side_limit(limits));
    skip_chunks_not_carried(png);
    png_read_info(png, info);
}

struct PngWriteState {
    PngFailure failure;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriteState()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, jump_back_on_png_error, ignore_png_warning);
        if (png != nullptr)
            info = png_create_info_struct(png);
        if (png == nullptr || info == nullptr)
            throw ConversionError("out of memory");
    }
    PngWriteState(const PngWriteState&) = delete;
    PngWriteState& operator=(const PngWriteState&) = delete;
    ~PngWriteState() { png_destroy_write_struct(&png, &info); }
};

// Chunks that change how the pixels look, plus orientation and density.
struct PngTraits {
    bool palette = false;
    bool transparent = false;  // an alpha channel or a transparent colour in the source
    std::optional<std::pair<std::string, std::vector<std::uint8_t>>> icc;
    std::optional<int> srgb_intent;
    std::optional<png_fixed_point> gamma;
    std::optional<std::array<png_fixed_point, 8>> chromaticities;
    std::optional<std::array<png_uint_32, 3>> physical;
    std::vector<std::uint8_t> exif;
};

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
    std::vector<std::uint8_t> packed(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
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
    const std::uint8_t* data = nullptr;
    std::vector<std::uint8_t> owned;
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;
};

// The filter set and pixel size of rows as libpng's writer would treat them.
PngRowFilter row_filter_for(const EncodableRows& rows)
{
    const int channels = rows.colour_type == PNG_COLOR_TYPE_PALETTE      ? 1
                         : rows.colour_type == PNG_COLOR_TYPE_RGB        ? 3
                         : rows.colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : rows.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
    return PngRowFilter(
        rows.stride, channels * rows.depth / 8,
        png_filters_for(rows.width, rows.height, rows.depth, rows.colour_type == PNG_COLOR_TYPE_PALETTE));
}

// Copies a row of host-order samples into the file's byte order.
void load_row(const EncodableRows& rows, const std::uint8_t* row, std::uint8_t* out)
{
    if (rows.depth != 16) {
        std::memcpy(out, row, rows.stride);
        return;
    }
    for (std::size_t i = 0; i + 1 < rows.stride; i += 2) {
        std::uint16_t sample;
        std::memcpy(&sample, row + i, 2);
        sample = static_cast<std::uint16_t>(sample >> 8 | sample << 8);
        std::memcpy(out + i, &sample, 2);
    }
}

// A PNG encoder fed filtered rows; the file's bytes go to `out` as they are
// made. libpng writes the chunks around the pixels; the image data is
// compressed here, so that rows filtered once can feed several encoders.
class PngRowWriter {
public:
    PngRowWriter(const EncodableRows& rows, const PngTraits& traits, int strategy, const Limits& limits,
                 OutputSink& out)
        : out_(out), start_(out.size())
    {
        png_structp png = state_.png;
        png_infop info = state_.info;
        guarded(png, state_.failure, [&] {
            png_set_write_fn(png, &out_, write_to_sink, flush_nothing);
            png_set_benign_errors(png, 1);
            png_set_user_limits(png, side_limit(limits), side_limit(limits));
            png_set_IHDR(png, info, rows.width, rows.height, rows.depth, rows.colour_type, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
            if (rows.colour_type == PNG_COLOR_TYPE_PALETTE) {
                png_set_PLTE(png, info, rows.palette.data(), static_cast<int>(rows.palette.size()));
                if (!rows.palette_alpha.empty())
                    png_set_tRNS(png, info, rows.palette_alpha.data(), static_cast<int>(rows.palette_alpha.size()),
                                 nullptr);
            }
            write_colour_chunks(png, info, traits);
            png_write_info(png, info);
        });
        const std::uint64_t image_bytes = (std::uint64_t{rows.stride} + 1) * static_cast<std::uint64_t>(rows.height);
        compressor_.emplace(strategy, image_bytes, [this](std::span<const std::uint8_t> piece) {
            write_chunk("IDAT", piece.data(), piece.size());
        });
    }
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // A row as PngRowFilter gives it: the filter type byte, then the row.
    void write_row(std::span<const std::uint8_t> filtered) { compressor_->compress(filtered); }

    // The bytes written so far.
    std::uint64_t size() const { return out_.size() - start_; }

    // The compressed image data so far, whether written out yet or not.
    std::uint64_t compressed_bytes() const { return compressor_->compressed_bytes(); }

    void finish()
    {
        compressor_->finish();
        // libpng would write eXIf again after the pixels; once is right, so
        // nothing but the end chunk follows them.
        write_chunk("IEND", nullptr, 0);
    }

private:
    void write_chunk(const char* name, const std::uint8_t* data, std::size_t size)
    {
        png_structp png = state_.png;
        guarded(png, state_.failure,
                [&] { png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size); });
    }

    PngWriteState state_;
    OutputSink& out_;
    std::uint64_t start_;
    std::optional<PngImageDataCompressor> compressor_;
};

std::vector<std::uint8_t> write_png(const EncodableRows& rows, const PngTraits& traits, int strategy,
                                    const Limits& limits)
{
    MemorySink out;
    PngRowWriter writer(rows, traits, strategy, limits, out);
    PngRowFilter filter = row_filter_for(rows);
    for (int y = 0; y < rows.height; ++y) {
        load_row(rows, rows.data + rows.stride * y, filter.next_row());
        writer.write_row(filter.filter_row());
    }
    writer.finish();
    return out.take();
}

// Resampled photographs are noise to LZ77: run-length matching after the
// row filters packs them smaller than the slowest full search, at a tenth of
// its time. Flat artwork compresses far better with full matching; it is
// worth a second try only when the first result shows that kind of picture.
bool worth_full_matching(std::size_t compressed, std::uint64_t raw)
{
    return compressed * std::uint64_t{4} < raw;
}

std::vector<std::uint8_t> compress_best(const EncodableRows& rows, const PngTraits& traits, const Limits& limits)
{
    std::vector<std::uint8_t> bytes = write_png(rows, traits, Z_RLE, limits);
    if (worth_full_matching(bytes.size(), rows.stride * rows.height)) {
        std::vector<std::uint8_t> matched = write_png(rows, traits, Z_DEFAULT_STRATEGY, limits);
        if (matched.size() < bytes.size())
            bytes = std::move(matched);
    }
    return bytes;
}

// Memory for the full-matching try of a streamed picture: reserved once at
// its bound, and bytes past that are dropped and noted, so it never grows.
class CappedMemorySink final : public OutputSink {
public:
    explicit CappedMemorySink(std::size_t cap) { bytes_.reserve(cap); }

    void write(Bytes bytes) override
    {
        if (overflowed_ || bytes.size() > bytes_.capacity() - bytes_.size()) {
            overflowed_ = true;
            return;
        }
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    std::uint64_t size() const override { return bytes_.size(); }
    void truncate(std::uint64_t size) override { bytes_.resize(static_cast<std::size_t>(size)); }
    void overwrite(std::uint64_t offset, Bytes bytes) override
    {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    bool overflowed() const { return overflowed_; }
    Bytes bytes() const { return bytes_; }
    void release() { std::vector<std::uint8_t>().swap(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    bool overflowed_ = false;
};

// The same choice for rows that are never held together: both encoders take
// each row, filtered once. The run-length file goes to `out` as it is made;
// the full-matching one is held in memory (up to kHeldFullMatchingBytes) and
// replaces it at the end if smaller. Full matching is given up as soon as it
// cannot pay (see matched_may_pay).
class StreamingCompressor {
public:
    StreamingCompressor(const EncodableRows& format, const PngTraits& traits, const Limits& limits, OutputSink& out)
        : format_(format),
          filter_(row_filter_for(format)),
          out_(out),
          start_(out.size()),
          run_length_(format, traits, Z_RLE, limits, out),
          matched_bytes_(kHeldFullMatchingBytes)
    {
        matched_.emplace(format, traits, Z_DEFAULT_STRATEGY, limits, matched_bytes_);
    }

    void write_row(const void* row)
    {
        load_row(format_, static_cast<const std::uint8_t*>(row), filter_.next_row());
        const std::span<const std::uint8_t> filtered = filter_.filter_row();
        run_length_.write_row(filtered);
        raw_ += format_.stride;
        if (matched_) {
            matched_->write_row(filtered);
            if (!matched_may_pay()) {
                matched_.reset();
                matched_bytes_.release();
            }
        }
    }

    void finish()
    {
        run_length_.finish();
        if (!matched_)
            return;
        matched_->finish();
        if (!matched_bytes_.overflowed() && matched_->size() < run_length_.size()) {
            out_.truncate(start_);
            out_.write(matched_bytes_.bytes());
        }
    }

private:
    // Once a mebibyte of rows is in, full matching goes on only while its
    // output is at least a tenth smaller than run-length matching's, which
    // takes several times less time. Runs are all a flat picture or a
    // photograph holds, and there the run-length output is as small or
    // smaller; repeats farther than the row above (tiled patterns, text)
    // are what only full matching finds, and there it is far smaller. Below
    // 64 KiB of run-length output the sizes say too little to decide. The
    // sizes compared are what zlib has given out, which lags its input by a
    // block or so in both encoders.
    bool matched_may_pay() const
    {
        if (matched_bytes_.overflowed())
            return false;
        if (raw_ < (std::uint64_t{1} << 20))
            return true;
        const std::uint64_t runs = run_length_.compressed_bytes();
        return runs < (std::uint64_t{64} << 10) || matched_->compressed_bytes() * 10 <= runs * 9;
    }

    EncodableRows format_;
    PngRowFilter filter_;
    OutputSink& out_;
    std::uint64_t start_;
    PngRowWriter run_length_;
    CappedMemorySink matched_bytes_;
    std::optional<PngRowWriter> matched_;
    std::uint64_t raw_ = 0;
};

EncodableRows plain_rows(int width, int height, int channels, int sample_bytes, int colour_type)
{
    EncodableRows rows;
    rows.width = width;
    rows.height = height;
    rows.colour_type = colour_type;
    rows.depth = sample_bytes * 8;
    rows.stride = static_cast<std::size_t>(width) * channels * sample_bytes;
    return rows;
}

template <typename Sample>
std::vector<std::uint8_t> encode(const Resizer<Sample>& picture, int colour_type, const PngTraits& traits,
                                 const Limits& limits)
{
    EncodableRows rows;
    if (traits.palette) {
        rows.width = picture.width();
        rows.height = picture.height();
        PalettePictures reduced = quantize_rgba({reinterpret_cast<const std::uint8_t*>(picture.pixels().data())},
                                                rows.width, rows.height, 256);
        rows.colour_type = PNG_COLOR_TYPE_PALETTE;
        rows.depth = palette_bit_depth(reduced.palette.colors.size());
        for (const auto& c : reduced.palette.colors) {
            rows.palette.push_back({c[0], c[1], c[2]});
            rows.palette_alpha.push_back(c[3]);
        }
        while (!rows.palette_alpha.empty() && rows.palette_alpha.back() == 255)
            rows.palette_alpha.pop_back();
        rows.owned = pack_indices(reduced.indices.front(), rows.width, rows.height, rows.depth, rows.stride);
        rows.data = rows.owned.data();
    } else {
        rows = plain_rows(picture.width(), picture.height(), picture.channels(), sizeof(Sample), colour_type);
        rows.data = reinterpret_cast<const std::uint8_t*>(picture.pixels().data());
    }
    return compress_best(rows, traits, limits);
}

struct PngLayout {
    Size source;
    Size target;
    int colour_type = 0;  // after the transformations asked of libpng
    int channels = 0;
    std::size_t row_bytes = 0;
    bool interlaced = false;
};

// Reads `count` rows into consecutive rows of `rows`.
void read_rows(PngReadState& state, std::uint8_t* rows, std::size_t row_bytes, int count)
{
    png_structp png = state.png;
    guarded(png, state.failure, [&] {
        for (int i = 0; i < count; ++i)
            png_read_row(png, rows + row_bytes * i, nullptr);
    });
}

// Whether the output goes to the encoder row by row rather than held whole.
template <typename Sample>
bool streams_output(const PngLayout& layout, const PngTraits& traits)
{
    const std::uint64_t output = std::uint64_t{sizeof(Sample)} * layout.channels * layout.target.width *
                                 static_cast<std::uint64_t>(layout.target.height);
    return !traits.palette && output > kWholeOutputBytes;
}

// Everything a conversion of this picture holds at once, besides the mapped
// file: libpng's rows, the decoded rows in flight (all of them when
// interlaced), the resampler, and the output with its compressed copies.
template <typename Sample>
std::uint64_t memory_need(const PngLayout& layout, const PngTraits& traits, ResampleFilter filter)
{
    const std::uint64_t row_bytes = layout.row_bytes;
    const std::uint64_t source_height = static_cast<std::uint64_t>(layout.source.height);
    const std::uint64_t target_pixels =
        static_cast<std::uint64_t>(layout.target.width) * static_cast<std::uint64_t>(layout.target.height);
    const bool streamed = streams_output<Sample>(layout, traits);
    std::uint64_t need = 2 * (row_bytes + 1);
    need += layout.interlaced ? source_height * (row_bytes + sizeof(png_bytep))
                              : 2 * static_cast<std::uint64_t>(rows_per_batch(row_bytes)) * row_bytes;
    need += Resizer<Sample>::memory_need(layout.source.width, layout.source.height, layout.target.width,
                                         layout.target.height, layout.channels, filter, streamed);
    const std::uint64_t output_bytes = target_pixels * layout.channels * sizeof(Sample);
    if (traits.palette)
        need += target_pixels * kQuantizerBytesPerPixel + kQuantizerFloatCopyBytes;
    else if (!streamed)
        need += 2 * output_bytes;  // two compressed attempts, each about the raw size at worst
    else
        need += kHeldFullMatchingBytes;
    return need;
}

// At 100% the picture is only decoded, to check it: one row at a time, each
// pass of an interlaced one over the same row (its pixels are not wanted).
ShrinkResult check_decodes(PngReadState& state, const PngLayout& layout, const Limits& limits)
{
    check_memory_need(3 * (std::uint64_t{layout.row_bytes} + 1), limits);
    std::vector<png_byte> row(layout.row_bytes);
    const int passes = layout.interlaced ? 7 : 1;
    png_structp png = state.png;
    png_infop info = state.info;
    guarded(png, state.failure, [&] {
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < layout.source.height; ++y)
                png_read_row(png, row.data(), nullptr);
        png_read_end(png, info);
    });
    return {.unchanged = true, .bytes = {}};
}

template <typename Sample>
ShrinkResult decode_and_shrink(PngReadState& state, const PngLayout& layout, PngTraits& traits, const Limits& limits,
                               OutputSink& output)
{
    if (layout.target == layout.source)
        return check_decodes(state, layout, limits);
    const bool has_alpha = (layout.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    const ResampleFilter filter = traits.transparent ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3;
    check_memory_need(memory_need<Sample>(layout, traits, filter), limits);

    const Size source = layout.source;
    const Size target = layout.target;
    rewrite_exif_pixel_size(traits.exif, target.width, target.height);
    const bool streamed = target != source && streams_output<Sample>(layout, traits);
    // A streamed output's header is written before the pixels, so it carries
    // the chunks found before them (a profile or Exif after them is lost).
    std::optional<StreamingCompressor> compressor;
    typename Resizer<Sample>::RowSink sink;
    if (streamed) {
        compressor.emplace(plain_rows(target.width, target.height, layout.channels, sizeof(Sample), layout.colour_type),
                           traits, limits, output);
        sink = [&compressor](const Sample* row) { compressor->write_row(row); };
    }
    Resizer<Sample> resizer(source.width, source.height, target.width, target.height, layout.channels, has_alpha,
                            filter, std::move(sink));
    const std::size_t stride = layout.row_bytes / sizeof(Sample);
    if (layout.interlaced) {
        // Interlaced rows are only final after the last pass; hold them all.
        std::vector<Sample> whole(stride * source.height);
        std::vector<png_bytep> rows(source.height);
        for (int y = 0; y < source.height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(whole.data() + stride * y);
        png_structp png = state.png;
        guarded(png, state.failure, [&] { png_read_image(png, rows.data()); });
        for (int y = 0; y < source.height; ++y)
            resizer.push_row(whole.data() + stride * y);
    } else {
        run_row_pipeline<Sample>(
            source.height, stride, rows_per_batch(layout.row_bytes),
            [&](Sample* rows, int, int count) {
                read_rows(state, reinterpret_cast<std::uint8_t*>(rows), layout.row_bytes, count);
            },
            [&](const Sample* rows, int count) {
                for (int i = 0; i < count; ++i)
                    resizer.push_row(rows + stride * i);
            });
    }
    png_structp png = state.png;
    png_infop info = state.info;
    guarded(png, state.failure, [&] { png_read_end(png, info); });
    read_colour_chunks(png, info, traits);  // Exif may come after the pixels
    rewrite_exif_pixel_size(traits.exif, target.width, target.height);
    if (target == source)
        return {.unchanged = true, .bytes = {}};
    if (streamed) {
        compressor->finish();
        return {.unchanged = false, .bytes = {}, .written = true};
    }
    return {.unchanged = false, .bytes = encode(resizer, layout.colour_type, traits, limits)};
}

// The size in the header chunk, checked against our limits before libpng
// allocates anything for it.
void check_header_size(Bytes data, const Limits& limits)
{
    if (data.size() < 24 || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return;  // libpng reports what is wrong
    const auto be32 = [&](std::size_t at) {
        return std::uint64_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    };
    check_frame_size(be32(16), be32(20), limits);
}

}  // namespace

std::vector<std::uint8_t> decode_png_rgba(Bytes data, const Limits& limits)
{
    return decode_png_rgba_pieces({data}, false, limits);
}

std::vector<std::uint8_t> decode_png_rgba_pieces(std::vector<Bytes> pieces, bool image_data_checked,
                                                 const Limits& limits)
{
    PngReadState state;
    MemoryReader reader(std::move(pieces));
    png_structp png = state.png;
    png_infop info = state.info;
    if (image_data_checked)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t row_bytes = 0;
    guarded(png, state.failure, [&] {
        read_header(png, info, reader, limits);
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
        const int colour_type = png_get_color_type(png, info);
        png_set_expand(png);  // palette to RGB, grey to 8 bits, a transparent colour to alpha
        png_set_scale_16(png);
        if ((colour_type & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(png);
        if ((colour_type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        row_bytes = png_get_rowbytes(png, info);
    });
    check_frame_size(width, height, limits);
    if (row_bytes != std::size_t{width} * 4)
        throw ConversionError("damaged PNG data (unexpected row layout)");
    std::vector<std::uint8_t> rgba(row_bytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = rgba.data() + row_bytes * y;
    guarded(png, state.failure, [&] {
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    });
    return rgba;
}

ShrinkResult shrink_png(Bytes data, ScalePercents percents, const Limits& limits)
{
    MemorySink output;
    ShrinkResult result = shrink_png(data, percents, limits, output);
    if (result.written) {
        result.bytes = output.take();
        result.written = false;
    }
    return result;
}

std::vector<std::uint8_t> encode_png_rgba(const std::uint8_t* rgba, int width, int height, const Limits& limits)
{
    EncodableRows rows = plain_rows(width, height, 4, 1, PNG_COLOR_TYPE_RGB_ALPHA);
    rows.data = rgba;
    PngTraits traits;
    traits.transparent = true;
    return compress_best(rows, traits, limits);
}

ShrinkResult shrink_png(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    check_header_size(data, limits);
    PngReadState state;
    MemoryReader reader(data);
    png_structp png = state.png;
    png_infop info = state.info;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour_type = 0;
    int interlace = 0;
    guarded(png, state.failure, [&] {
        read_header(png, info, reader, limits);
        png_get_IHDR(png, info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    });
    check_frame_size(width, height, limits);

    PngTraits traits;
    read_colour_chunks(png, info, traits);
    const bool has_transparency_chunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    traits.transparent = has_transparency_chunk || (colour_type & PNG_COLOR_MASK_ALPHA) != 0;
    traits.palette = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (traits.palette)
        colour_type = PNG_COLOR_TYPE_RGB_ALPHA;  // the quantizer wants four channels whatever the palette holds
    else if (has_transparency_chunk)
        colour_type |= PNG_COLOR_MASK_ALPHA;
    PngLayout layout;
    guarded(png, state.failure, [&] {
        if (traits.palette) {
            png_set_palette_to_rgb(png);
            if (has_transparency_chunk)
                png_set_tRNS_to_alpha(png);
            else
                png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        } else {
            if (depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            if (has_transparency_chunk)
                png_set_tRNS_to_alpha(png);
        }
        if (depth == 16)
            png_set_swap(png);
        if (interlace != PNG_INTERLACE_NONE)
            png_set_interlace_handling(png);
        png_read_update_info(png, info);
        layout.row_bytes = png_get_rowbytes(png, info);
        layout.channels = png_get_channels(png, info);
    });
    layout.source = {static_cast<int>(width), static_cast<int>(height)};
    layout.target = scaled_size(layout.source, percents);
    layout.colour_type = colour_type;
    layout.interlaced = interlace != PNG_INTERLACE_NONE;
    if (depth == 16)
        return decode_and_shrink<std::uint16_t>(state, layout, traits, limits, output);
    return decode_and_shrink<std::uint8_t>(state, layout, traits, limits, output);
}

}  // namespace pictograve::convert
