// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// JPEG thumbnails measured against an exact shrink: the whole picture decoded
// at full size, resampled with Lanczos-3 to the thumbnail's size, and encoded
// with the thumbnail's own quantisation tables and chroma subsampling.

#include "basics/picture_size.h"
#include "pixels/resizer.h"
#include "program/shrink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace pictograve::convert::testing {
namespace {

using ByteVector = std::vector<std::uint8_t>;

// The order of these values is the index into the name tables in PrintTo and case_name, so a new
// value must be added to both tables in the same place. In encode, S422 gives luma 2x1 sampling
// and S420 gives luma 2x2, against 1x1 chroma.
enum class Sampling { Grey, S444, S422, S420 };

// Samples are interleaved and row-major: each row holds width * channels bytes, with one channel
// for grey and three for RGB.
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> samples;
};

// Replaces libjpeg's default error_exit, which ends the process, so that a failure reaches the
// test as an exception carrying libjpeg's formatted message.
[[noreturn]] void throw_jpeg_error(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    throw std::runtime_error(message);
}

// Drops warnings and trace messages at every level, so libjpeg prints nothing while a test runs.
void ignore_jpeg_message(j_common_ptr, int) {}

// Clamps before rounding, and lround rounds halves away from zero: -3.2 gives 0, 255.6 gives 255,
// and 127.5 gives 128.
std::uint8_t to_sample(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// Gradients, waves, a checker and per-pixel noise: every block differs, and
// each edge block holds detail the encoder's padding does not repeat.
Pixels synthetic_pixels(int width, int height, bool grey)
{
    Pixels pixels{width, height, grey ? 1 : 3, {}};
    pixels.samples.reserve(static_cast<std::size_t>(width) * height * pixels.channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            const double v = (y + 0.5) / height;
            // The hash spreads neighbouring pixels apart, and its low six bits give noise from
            // -31.5 to 31.5. Red takes half of it, so it varies by up to about 16 levels from
            // pixel to pixel.
            std::uint32_t hash =
                (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
            hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
            hash ^= hash >> 15;
            const double noise = static_cast<double>(hash & 63) - 31.5;
            const double r = 40 + 180 * u + 25 * std::sin(0.7 * x + 0.4 * y) + 0.5 * noise;
            const double g = 200 - 150 * v + 30 * std::cos(0.45 * x - 0.8 * y);
            // The last term flips between +20 and -20 across cells 5 pixels wide and 7 pixels
            // tall, which makes a checker.
            const double b = 128 + 100 * std::sin(6.0 * u * v + 1) + ((x / 5 + y / 7) % 2 != 0 ? 20 : -20);
            if (grey) {
                // These weights sum to 1, so grey stays in the same 0..255 range as the colour
                // channels.
                pixels.samples.push_back(to_sample(0.3 * r + 0.59 * g + 0.11 * b));
            } else {
                pixels.samples.push_back(to_sample(r));
                pixels.samples.push_back(to_sample(g));
                pixels.samples.push_back(to_sample(b));
            }
        }
    }
    return pixels;
}

// Encodes `pixels`; with a `model` JPEG, with its colour space, quantisation
// tables and sampling factors, else at quality 90 with `sampling`.
ByteVector encode(const Pixels& pixels, Sampling sampling, const ByteVector* model = nullptr)
{
    // The reader is only needed to parse a model's header, but it is created in every case so that
    // the cleanup at the end is the same on both paths.
    jpeg_decompress_struct reader{};
    jpeg_error_mgr reader_errors{};
    reader.err = jpeg_std_error(&reader_errors);
    reader_errors.error_exit = throw_jpeg_error;
    jpeg_create_decompress(&reader);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = throw_jpeg_error;
    errors.emit_message = ignore_jpeg_message;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself, which is why it is released with std::free
    // after the bytes are copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = pixels.channels;
    info.in_color_space = pixels.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    if (model != nullptr) {
        jpeg_mem_src(&reader, model->data(), model->size());
        jpeg_read_header(&reader, TRUE);
        // jpeg_set_colorspace rewrites the component settings, so the model's sampling factors and
        // table numbers are copied after this call rather than before it.
        jpeg_set_colorspace(&info, reader.jpeg_color_space);
        for (int c = 0; c < reader.num_components; ++c) {
            info.comp_info[c].h_samp_factor = reader.comp_info[c].h_samp_factor;
            info.comp_info[c].v_samp_factor = reader.comp_info[c].v_samp_factor;
            info.comp_info[c].quant_tbl_no = reader.comp_info[c].quant_tbl_no;
        }
        for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
            if (reader.quant_tbl_ptrs[t] == nullptr)
                continue;
            unsigned int table[DCTSIZE2];
            for (int i = 0; i < DCTSIZE2; ++i)
                table[i] = reader.quant_tbl_ptrs[t]->quantval[i];
            // A scale of 100 keeps the model's quantisation values as they are. FALSE for
            // force_baseline keeps values above 255 instead of clamping them, so the tables match
            // the model exactly.
            jpeg_add_quant_table(&info, t, table, 100, FALSE);
        }
    } else {
        // Only the luma sampling factors are changed here. The chroma components keep the 1x1 they
        // got from jpeg_set_defaults, so 2x2 luma gives 4:2:0.
        jpeg_set_quality(&info, 90, TRUE);
        if (sampling != Sampling::Grey) {
            info.comp_info[0].h_samp_factor = sampling == Sampling::S444 ? 1 : 2;
            info.comp_info[0].v_samp_factor = sampling == Sampling::S420 ? 2 : 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(pixels.width) * pixels.channels;
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is non-const, but the compressor only reads the input rows.
        auto* row = const_cast<JSAMPROW>(pixels.samples.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    jpeg_destroy_decompress(&reader);
    ByteVector bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// The whole picture at full size, as libjpeg decodes it by default.
Pixels decode(const ByteVector& jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = throw_jpeg_error;
    errors.emit_message = ignore_jpeg_message;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // output_components follows libjpeg's default output colour space: 1 for a grey JPEG and 3 for
    // a colour one.
    Pixels pixels{
        static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.output_components, {}};
    const std::size_t stride = static_cast<std::size_t>(pixels.width) * pixels.channels;
    pixels.samples.resize(stride * pixels.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.samples.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

// a and b must have the same number of samples. If every sample differs by exactly one level, the
// mean squared error is 1 and the result is 10*log10(65025), about 48.1 dB.
double psnr(const Pixels& a, const Pixels& b)
{
    double squares = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        const double difference = static_cast<double>(a.samples[i]) - b.samples[i];
        squares += difference * difference;
    }
    // Identical pictures would divide by zero, so a fixed 99 dB stands in for infinity.
    if (squares == 0)
        return 99.0;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.samples.size()) / squares);
}

struct ExactnessCase {
    int width;
    int height;
    Sampling sampling;
};

void PrintTo(const ExactnessCase& c, std::ostream* out)
{
    // These labels follow the enum order, like kNames in case_name.
    static const char* const kNames[] = {"grey", "4:4:4", "4:2:2", "4:2:0"};
    *out << c.width << "x" << c.height << " " << kNames[static_cast<int>(c.sampling)];
}

class JpegExactnessTest : public ::testing::TestWithParam<ExactnessCase> {};

// At most 0.5 dB below the exact shrink, or within about one level of it
// everywhere: for a thumbnail of a few pixels one level more or less in its
// quantisation moves the figure by tens of decibels.
TEST_P(JpegExactnessTest, EveryPercentComesCloseToAnExactShrink)
{
    const ExactnessCase c = GetParam();
    const Pixels painted = synthetic_pixels(c.width, c.height, c.sampling == Sampling::Grey);
    const ByteVector original = encode(painted, c.sampling);
    const Pixels whole = decode(original);
    for (const int percent : {1, 7, 13, 25, 33, 50, 67, 80, 99}) {
        const Size target = scaled_size({c.width, c.height}, {percent, percent});
        // A percent that leaves the size unchanged produces no shrink to measure, so it is
        // skipped.
        if (target == Size{c.width, c.height})
            continue;
        const ByteVector ours = shrink_picture(original, {percent, percent}).bytes;
        const Pixels shrunk = decode(ours);
        ASSERT_EQ(shrunk.width, target.width) << percent << "%";
        ASSERT_EQ(shrunk.height, target.height) << percent << "%";
        // The reference resamples the fully decoded picture straight to the thumbnail's size.
        const Pixels exact{target.width, target.height, whole.channels,
                           resize_pixels(whole.samples.data(), whole.width, whole.height, target.width, target.height,
                                         whole.channels, false)};
        // The reference is encoded with the thumbnail's own tables and sampling, using ours as the
        // model. Both pictures then lose the same to quantisation, and the comparison measures
        // only how each was shrunk.
        const double exact_encoded = psnr(decode(encode(exact, c.sampling, &ours)), exact);
        const double ours_psnr = psnr(shrunk, exact);
        // 48 dB is roughly an error of one level at every sample, as worked out at psnr.
        EXPECT_TRUE(ours_psnr >= exact_encoded - 0.5 || ours_psnr >= 48.0)
            << percent << "%: " << ours_psnr << " dB against " << exact_encoded << " dB for the exact shrink";
    }
}

std::vector<ExactnessCase> exactness_cases()
{
    std::vector<ExactnessCase> cases;
    // There are 4 samplings, each with 17 square sizes and 7 other shapes, so 96 cases in all.
    for (const Sampling sampling : {Sampling::Grey, Sampling::S444, Sampling::S422, Sampling::S420}) {
        for (int side = 1; side <= 17; ++side)
            cases.push_back({side, side, sampling});
        // These shapes cover single rows and columns, sizes that are not multiples of 8 or 16, and
        // wide pictures.
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{
                 {17, 1}, {1, 17}, {5, 13}, {227, 149}, {531, 373}, {1001, 667}, {2049, 299}})
            cases.push_back({width, height, sampling});
    }
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<ExactnessCase>& info)
{
    // Test names may hold only letters, digits and underscores, which is why these names differ
    // from PrintTo's "4:4:4" style. An example name is 5x13_s422.
    static const char* const kNames[] = {"grey", "s444", "s422", "s420"};
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           kNames[static_cast<int>(info.param.sampling)];
}

INSTANTIATE_TEST_SUITE_P(TinyAndSmall, JpegExactnessTest, ::testing::ValuesIn(exactness_cases()), case_name);

// A 9x9 picture shrunk to one pixel is its mean colour, near enough.
TEST(JpegExactness, OnePixelIsTheMeanColour)
{
    const Pixels painted = synthetic_pixels(9, 9, false);
    // The mean is taken from the decoded JPEG, not from the painted pixels, so the JPEG's own loss
    // does not count against the shrink.
    const Pixels whole = decode(encode(painted, Sampling::S420));
    const Pixels shrunk = decode(shrink_picture(encode(painted, Sampling::S420), {11, 11}).bytes);
    // Three samples means the shrink made exactly one RGB pixel.
    ASSERT_EQ(shrunk.samples.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = 0; i < 81; ++i)
            sum += whole.samples[i * 3 + c];
        // A difference of up to 6 levels is allowed per channel, to cover resampling and
        // re-encoding loss on a single pixel.
        EXPECT_NEAR(shrunk.samples[c], sum / 81, 6) << "channel " << c;
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
