// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "jxl_fixtures.h"

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace pictograve::convert::testing {

namespace {

// These deleters let unique_ptr call the libjxl destroy functions, so the encoder or decoder is
// freed on every exit, including when check throws midway.
struct EncoderDeleter {
    void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
};
struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using Encoder = std::unique_ptr<JxlEncoder, EncoderDeleter>;
using Decoder = std::unique_ptr<JxlDecoder, DecoderDeleter>;

// Turns any status other than success into a runtime_error that names the failing step; the
// decoder overload below does the same.
void check(JxlEncoderStatus status, const char* what)
{
    if (status != JXL_ENC_SUCCESS)
        throw std::runtime_error(std::string("libjxl encoder: ") + what);
}

void check(JxlDecoderStatus status, const char* what)
{
    if (status != JXL_DEC_SUCCESS)
        throw std::runtime_error(std::string("libjxl decoder: ") + what);
}

// Closes the input, then drains the encoder into a buffer that starts at 4096 bytes and doubles
// each time libjxl asks for more output (4096, 8192, 16384, and so on), so any size of file fits.
JxlBytes finish(JxlEncoder* encoder)
{
    JxlEncoderCloseInput(encoder);
    JxlBytes out(4096);
    std::size_t used = 0;
    for (;;) {
        // next and left are rebuilt from out on every pass because the resize below may move the
        // buffer, which would leave an old pointer dangling.
        std::uint8_t* next = out.data() + used;
        std::size_t left = out.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
        // libjxl advances next past what it wrote, so the distance from the start gives the bytes
        // used so far.
        used = static_cast<std::size_t>(next - out.data());
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            check(status, "writing");
            break;
        }
        out.resize(out.size() * 2);
    }
    // Trims the spare capacity left by the last doubling, so the result holds only encoded bytes.
    out.resize(used);
    return out;
}

// Smooth ramps, a bright square in the upper left third, and alpha fading
// from opaque at the top to clear at the bottom; `variant` moves the ramps.
std::vector<std::uint16_t> synthetic_samples(const JxlFixture& f, int variant)
{
    const int colours = f.grey ? 1 : 3;
    const int channels = colours + (f.alpha ? 1 : 0);
    std::vector<std::uint16_t> samples;
    samples.reserve(std::size_t(f.width) * f.height * channels);
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // For the default 96x64 fixture the square covers x from 13 to 31 and y from 9 to 20,
            // well off centre, so any turn or mirror moves it visibly.
            const bool square = x > f.width / 8 && x < f.width / 3 && y > f.height / 8 && y < f.height / 3;
            const double fx = double(x) / f.width, fy = double(y) / f.height;
            // Red rises with x from 0.1 to 0.8, green with y from 0.15 to 0.75, and blue follows a
            // sine shifted by variant, so each animation frame differs; grey pictures take only
            // the first value.
            const double values[3] = {square ? 0.95 : 0.1 + 0.7 * fx, square ? 0.95 : 0.15 + 0.6 * fy,
                                      square ? 0.9 : 0.5 + 0.3 * std::sin(6 * fx + variant)};
            for (int c = 0; c < colours; ++c)
                samples.push_back(static_cast<std::uint16_t>(std::lround(values[c] * 65535)));
            if (f.alpha)
                samples.push_back(static_cast<std::uint16_t>(std::lround((1.0 - 0.8 * fy) * 65535)));
        }
    }
    return samples;
}

}  // namespace

// Basic info and the colour encoding are set before any box or frame is added, and frames are
// added before finish closes the input; libjxl needs the basic info before the colour encoding.
JxlBytes make_jxl(const JxlFixture& f)
{
    Encoder owned(JxlEncoderCreate(nullptr));
    JxlEncoder* encoder = owned.get();
    check(JxlEncoderUseContainer(encoder, f.container), "container");
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(f.width);
    info.ysize = static_cast<std::uint32_t>(f.height);
    info.bits_per_sample = static_cast<std::uint32_t>(f.bits);
    info.num_color_channels = f.grey ? 1 : 3;
    info.num_extra_channels = f.alpha ? 1 : 0;
    info.alpha_bits = f.alpha ? static_cast<std::uint32_t>(f.bits) : 0;
    info.orientation = static_cast<JxlOrientation>(f.orientation);
    // Lossless frames need the original colour profile kept, so this flag follows lossless.
    info.uses_original_profile = f.lossless;
    info.have_animation = f.frames > 1;
    // 1000 ticks a second makes frame durations milliseconds: frames last 100, 200, and 300 ms.
    info.animation.tps_numerator = 1000;
    info.animation.tps_denominator = 1;
    check(JxlEncoderSetBasicInfo(encoder, &info), "basic info");
    if (!f.icc.empty()) {
        check(JxlEncoderSetICCProfile(encoder, f.icc.data(), f.icc.size()), "ICC profile");
    } else {
        JxlColorEncoding srgb;
        // The second argument marks the encoding as grey, so it matches the channel count set
        // above.
        JxlColorEncodingSetToSRGB(&srgb, f.grey);
        check(JxlEncoderSetColorEncoding(encoder, &srgb), "colour encoding");
    }
    if (!f.exif.empty() || !f.xmp.empty()) {
        check(JxlEncoderUseBoxes(encoder), "boxes");
        if (!f.exif.empty()) {
            // The Exif box begins with a four-byte offset word, zero here so the TIFF block
            // follows at once; read_jxl returns that word as part of exif.
            JxlBytes box{0, 0, 0, 0};
            box.insert(box.end(), f.exif.begin(), f.exif.end());
            // With compress_exif set, libjxl stores the box Brotli-compressed in a brob box, which
            // the decoder in this file is set to inflate.
            check(JxlEncoderAddBox(encoder, "Exif", box.data(), box.size(), f.compress_exif), "Exif box");
        }
        // The XMP box type ends in a space, and it is never compressed here.
        if (!f.xmp.empty())
            check(JxlEncoderAddBox(encoder, "xml ", reinterpret_cast<const std::uint8_t*>(f.xmp.data()), f.xmp.size(),
                                   JXL_FALSE),
                  "XMP box");
        // Tells libjxl that no more boxes follow, so finish can complete the file.
        JxlEncoderCloseBoxes(encoder);
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    // Effort 3 keeps encoding fast.
    check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3), "effort");
    if (f.lossless)
        check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
    else
        check(JxlEncoderSetFrameDistance(settings, 0.5f), "distance");
    // The buffer layout matches the basic info: one or three colour channels plus optional alpha,
    // interleaved, with 16-bit samples above 8 bits, native byte order and no row padding.
    const JxlPixelFormat format{static_cast<std::uint32_t>((f.grey ? 1 : 3) + (f.alpha ? 1 : 0)),
                                f.bits > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (int frame = 0; frame < f.frames; ++frame) {
        // Frame headers are set only for animations, where frame k lasts 100 * (k + 1) ticks.
        if (f.frames > 1) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = static_cast<std::uint32_t>(100 * (frame + 1));
            check(JxlEncoderSetFrameHeader(settings, &header), "frame header");
        }
        const std::vector<std::uint16_t> samples = synthetic_samples(f, frame);
        if (f.bits > 8) {
            // The size argument is in bytes, two for each 16-bit sample.
            check(JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size() * 2), "frame");
        } else {
            std::vector<std::uint8_t> narrow(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i)
                narrow[i] = static_cast<std::uint8_t>((samples[i] + 128) / 257);
            check(JxlEncoderAddImageFrame(settings, &format, narrow.data(), narrow.size()), "frame");
        }
    }
    return finish(encoder);
}

// No animation or alpha is set; the crop makes the single frame a layer of 8x8 at the default
// offset inside the claimed canvas, which keeps the file small whatever size it claims.
JxlBytes make_jxl_claiming(int width, int height)
{
    Encoder owned(JxlEncoderCreate(nullptr));
    JxlEncoder* encoder = owned.get();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 8;
    check(JxlEncoderSetBasicInfo(encoder, &info), "basic info");
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    check(JxlEncoderSetColorEncoding(encoder, &srgb), "colour encoding");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlFrameHeader header;
    JxlEncoderInitFrameHeader(&header);
    header.layer_info.have_crop = JXL_TRUE;
    header.layer_info.xsize = header.layer_info.ysize = 8;
    check(JxlEncoderSetFrameHeader(settings, &header), "frame header");
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const std::vector<std::uint8_t> pixels(8 * 8 * 3, 100);
    check(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()), "frame");
    return finish(encoder);
}

// The encoding starts from sRGB and changes only the primaries, so the white point and transfer
// curve stay sRGB's; the 8x8 grey picture exists only so the file can be decoded and libjxl's ICC
// profile for that encoding read back.
JxlBytes display_p3_profile()
{
    Encoder owned(JxlEncoderCreate(nullptr));
    JxlEncoder* encoder = owned.get();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = info.ysize = 8;
    info.bits_per_sample = 8;
    // Lossless coding requires the original profile to be kept.
    info.uses_original_profile = JXL_TRUE;
    check(JxlEncoderSetBasicInfo(encoder, &info), "basic info");
    JxlColorEncoding p3;
    JxlColorEncodingSetToSRGB(&p3, JXL_FALSE);
    p3.primaries = JXL_PRIMARIES_P3;
    check(JxlEncoderSetColorEncoding(encoder, &p3), "colour encoding");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const std::vector<std::uint8_t> pixels(8 * 8 * 3, 128);
    check(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()), "frame");
    return read_jxl(finish(encoder)).icc;
}

// The container plus stored JPEG metadata is what makes libjxl write the jbrd box that the tests
// look for.
JxlBytes make_jxl_from_jpeg(const std::vector<std::uint8_t>& jpeg)
{
    Encoder owned(JxlEncoderCreate(nullptr));
    JxlEncoder* encoder = owned.get();
    check(JxlEncoderUseContainer(encoder, JXL_TRUE), "container");
    check(JxlEncoderStoreJPEGMetadata(encoder, JXL_TRUE), "JPEG metadata");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    check(JxlEncoderAddJPEGFrame(settings, jpeg.data(), jpeg.size()), "JPEG frame");
    return finish(encoder);
}

namespace {

// Decodes every frame, as stored or as shown, and the container's boxes.
void decode(const JxlBytes& file, bool keep_orientation, JxlPicture& picture)
{
    Decoder owned(JxlDecoderCreate(nullptr));
    JxlDecoder* decoder = owned.get();
    // JXL_DEC_BOX is subscribed in both passes, but only the stored pass records box types; the
    // Exif and XMP contents are captured in either pass.
    check(JxlDecoderSubscribeEvents(
              decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX),
          "events");
    // True yields pixels as stored; false makes libjxl apply the orientation, giving the picture
    // as a viewer shows it.
    check(JxlDecoderSetKeepOrientation(decoder, keep_orientation), "orientation");
    // Compressed brob boxes are inflated, so a compressed Exif box arrives as plain Exif bytes.
    check(JxlDecoderSetDecompressBoxes(decoder, JXL_TRUE), "boxes");
    check(JxlDecoderSetInput(decoder, file.data(), file.size()), "input");
    // All bytes are given at once and the input is closed, so a truncated file cannot wait for
    // more data; it ends in a status the switch does not handle, which throws.
    JxlDecoderCloseInput(decoder);
    JxlBasicInfo info{};
    JxlPixels frame;
    JxlPixelFormat format{};
    JxlBytes box;
    std::string box_type;
    // Called when the next box starts or decoding ends: the buffer is trimmed by the unused bytes
    // libjxl hands back, so a 300-byte box in the 1 MiB buffer is cut to 300 bytes.
    const auto finish_box = [&] {
        if (box_type.empty())
            return;
        box.resize(box.size() - JxlDecoderReleaseBoxBuffer(decoder));
        // Only Exif and "xml " set box_type, so any other case here is the XMP box.
        if (box_type == "Exif")
            picture.exif = box;
        else
            picture.xmp.assign(box.begin(), box.end());
        box_type.clear();
    };
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
        if (status == JXL_DEC_SUCCESS) {
            finish_box();
            return;
        }
        switch (status) {
        case JXL_DEC_BASIC_INFO:
            check(JxlDecoderGetBasicInfo(decoder, &info), "basic info");
            picture.container = info.have_container;
            picture.width = static_cast<int>(info.xsize);
            picture.height = static_cast<int>(info.ysize);
            picture.bits = static_cast<int>(info.bits_per_sample);
            picture.alpha_bits = static_cast<int>(info.alpha_bits);
            picture.orientation = info.orientation;
            picture.lossless = info.uses_original_profile;
            frame.width = picture.width;
            frame.height = picture.height;
            // Output is always 16-bit, one sample for each colour channel plus one for alpha
            // whenever alpha bits are present, so 8-bit and 16-bit files compare on one scale.
            frame.channels = static_cast<int>(info.num_color_channels) + (info.alpha_bits ? 1 : 0);
            format = {static_cast<std::uint32_t>(frame.channels), JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
            break;
        case JXL_DEC_COLOR_ENCODING: {
            std::size_t size = 0;
            // The profile is read only when libjxl can report its size; otherwise icc stays empty.
            if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) ==
                JXL_DEC_SUCCESS) {
                picture.icc.resize(size);
                check(JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                     picture.icc.data(), size),
                      "ICC");
            }
            break;
        }
        case JXL_DEC_FRAME: {
            JxlFrameHeader header{};
            check(JxlDecoderGetFrameHeader(decoder, &header), "frame header");
            // One duration is recorded per frame, including the single frame of a still picture.
            picture.durations.push_back(header.duration);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            // The buffer is reallocated for each frame and zeroed; its byte size is twice the
            // sample count.
            frame.samples.assign(std::size_t(frame.width) * frame.height * frame.channels, 0);
            check(JxlDecoderSetImageOutBuffer(decoder, &format, frame.samples.data(), frame.samples.size() * 2),
                  "image buffer");
            break;
        case JXL_DEC_FULL_IMAGE:
            // The stored pass keeps every frame; the shown pass keeps only the first one it sees.
            if (keep_orientation)
                picture.stored.push_back(frame);
            else if (picture.shown.samples.empty())
                picture.shown = frame;
            break;
        case JXL_DEC_BOX: {
            // A new box ends the one being buffered, so that one is finished before this box's
            // buffer replaces it.
            finish_box();
            JxlBoxType type;
            // Passing JXL_TRUE asks for the decompressed type, so a brob box holding Exif reports
            // "Exif".
            check(JxlDecoderGetBoxType(decoder, type, JXL_TRUE), "box type");
            const std::string name(type, 4);
            if (keep_orientation)
                picture.box_types.push_back(name);
            if (name == "Exif" || name == "xml ") {
                box_type = name;
                // A 1 MiB buffer holds each Exif or XMP box; a bigger box needs more output, a
                // status the switch does not handle, which throws.
                box.assign(1 << 20, 0);
                check(JxlDecoderSetBoxBuffer(decoder, box.data(), box.size()), "box buffer");
            }
            break;
        }
        // Errors, missing input and any status not subscribed to all land here.
        default: throw std::runtime_error("libjxl decoder: cannot read the picture");
        }
    }
}

}  // namespace

// Two decodes: the stored pass fills every field, then only the first shown frame of the second
// pass is copied in.
JxlPicture read_jxl(const JxlBytes& file)
{
    JxlPicture picture;
    decode(file, true, picture);
    JxlPicture shown;
    decode(file, false, shown);
    picture.shown = shown.shown;
    return picture;
}

// Returns 0 when the shapes differ or the picture is empty, and 99 when they are identical.
double jxl_psnr(const JxlPixels& a, const JxlPixels& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.samples.empty())
        return 0;
    // Two or four channels put alpha last, so colours leaves it out: for RGBA, samples with i % 4
    // == 3 are skipped.
    const int colours = a.channels == 2 || a.channels == 4 ? a.channels - 1 : a.channels;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        if (static_cast<int>(i % a.channels) >= colours)
            continue;
        const double d = double(a.samples[i]) - double(b.samples[i]);
        sum += d * d;
        ++count;
    }
    const double mse = sum / count;
    // If every sample is off by 655 (about 1%), mse is about 429025 and the result is 10 *
    // log10(10011), about 40 dB.
    return mse == 0 ? 99 : 10 * std::log10(65535.0 * 65535.0 / mse);
}

double jxl_alpha_psnr(const JxlPixels& a, const JxlPixels& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.samples.empty())
        return 0;
    double sum = 0;
    std::size_t count = 0;
    // The stride starts at the last channel, so for this to measure alpha the pixels must have
    // one; the test calls it only when alpha_bits is set.
    for (std::size_t i = a.channels - 1; i < a.samples.size(); i += a.channels) {
        const double d = double(a.samples[i]) - double(b.samples[i]);
        sum += d * d;
        ++count;
    }
    const double mse = sum / count;
    return mse == 0 ? 99 : 10 * std::log10(65535.0 * 65535.0 / mse);
}

}  // namespace pictograve::convert::testing
