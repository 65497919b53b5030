// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_codec.h"

#include "basics/conversion_error.h"
#include "basics/exif_pixel_size.h"
#include "files/standard_error_silencer.h"
#include "formats/jxl_encoder_settings.h"
#include "formats/jxl_memory.h"
#include "formats/jxl_signature.h"
#include "formats/jxl_workers.h"
#include "pixels/resizer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pictograve::convert {

namespace {

// Exif and XMP boxes are small; one that inflates past this is a bomb.
constexpr std::size_t kMaxMetadataBox = std::size_t{64} << 20;

// A metadata box carried to the output, decompressed.
struct MetadataBox {
    // This is the type as the decoder reports it after decompression, so a compressed box is kept
    // under its inner type.
    std::string type;  // "Exif" or "xml "
    // Set when the stored box was brob, so that the encoder compresses it again on output.
    bool compressed = false;
    std::vector<std::uint8_t> bytes;
};

struct Frame {
    // Empty when the target size equals the source size, because such frames are decoded only to
    // check them.
    std::vector<std::uint8_t> pixels;  // the thumbnail's samples, 8 or 16 bits
    // Taken from the frame header and written back only for animations.
    std::uint32_t duration = 0;
};

// The colour space the decoded pixels are in: a named encoding where there
// is one, else an ICC profile.
struct ColourSpace {
    // read_colour_space fills one of these: the encoding when the decoded data has a named one,
    // otherwise the ICC bytes.
    std::optional<JxlColorEncoding> encoding;
    std::vector<std::uint8_t> icc;
};

// Exif's record of the picture size follows the new size; the box opens with
// the big-endian offset from its end to the TIFF header.
void rewrite_exif_size(std::vector<std::uint8_t>& box, Size size)
{
    // A box too short to hold the offset is left as it is.
    if (box.size() < 4)
        return;
    const std::uint64_t offset =
        std::uint64_t{box[0]} << 24 | std::uint64_t{box[1]} << 16 | std::uint64_t{box[2]} << 8 | std::uint64_t{box[3]};
    // The TIFF header must start inside the box. In a 100-byte box, offsets 0 through 96 are
    // accepted, and offset 0 puts the header at byte 4; anything larger leaves the box untouched.
    if (offset > box.size() - 4)
        return;
    rewrite_exif_pixel_size(std::span(box).subspan(static_cast<std::size_t>(4 + offset)),
                            static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height));
}

template <typename Sample>
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& source, Size from, Size to, int channels,
                                   bool last_is_alpha)
{
    const std::size_t row_bytes = std::size_t(to.width) * channels * sizeof(Sample);
    std::vector<std::uint8_t> out(row_bytes * to.height);
    std::size_t row = 0;
    // Mitchell is chosen whenever alpha may be present, whether flagged or implied by a channel
    // count of 2 or 4. Lanczos3 is used only for grey or RGB without alpha.
    const ResampleFilter filter =
        last_is_alpha || channels == 4 || channels == 2 ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3;
    // Each row the resizer hands back is copied into the next row of out, counted by row, so out
    // fills from top to bottom.
    Resizer<Sample> resizer(
        from.width, from.height, to.width, to.height, channels, last_is_alpha, filter,
        [&](const Sample* samples) { std::memcpy(out.data() + row_bytes * row++, samples, row_bytes); });
    const std::size_t source_row_bytes = std::size_t(from.width) * channels * sizeof(Sample);
    // Source rows are pushed top to bottom. The source must hold from.height tightly packed rows
    // of source_row_bytes each.
    for (int y = 0; y < from.height; ++y)
        resizer.push_row(reinterpret_cast<const Sample*>(source.data() + source_row_bytes * y));
    return out;
}

// Shrinks one JPEG XL picture. run decodes every frame and shrinks each as it arrives, so only
// thumbnails are held. It then encodes them with the source's basic info, colour space and
// metadata boxes. decode fills info_, colour_, frames_ and boxes_, which encode then reads.
// frames_ and the box totals only grow, so run is meant to be called once per shrinker.
class JxlShrinker {
public:
    JxlShrinker(const JxlApi& api, Bytes data, JxlWrapping wrapping, const Limits& limits)
        : api_(api), data_(data), wrapping_(wrapping), limits_(limits)
    {
    }

    ShrinkResult run(ScalePercents percents)
    {
        percents_ = percents;
        decode(percents);
        // The whole file is still decoded first, so damaged input is refused even when the size
        // would not change.
        if (target_ == source_)
            return {.unchanged = true, .bytes = {}};
        return {.unchanged = false, .bytes = encode()};
    }

private:
    // Every frame, shrunk as it is decoded, and the metadata boxes.
    void decode(ScalePercents percents)
    {
        // The decoder is destroyed when decode returns. Meanwhile decoder_ lets the helpers called
        // from the loop reach it; encode does not use it.
        std::unique_ptr<JxlDecoder, decltype(api_.JxlDecoderDestroy)> owned(api_.JxlDecoderCreate(nullptr),
                                                                            api_.JxlDecoderDestroy);
        JxlDecoder* decoder = owned.get();
        decoder_ = decoder;
        if (!decoder)
            throw ConversionError("picture too large: cannot start the JPEG XL decoder");
        // Boxes are requested only for the container form, so boxes_ stays empty for a bare
        // codestream.
        const int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE |
                           (wrapping_ == JxlWrapping::Container ? JXL_DEC_BOX : 0);
        check_decoder(api_.JxlDecoderSubscribeEvents(decoder, events));
        // The stored pixels: the viewer turns them by the orientation we keep.
        check_decoder(api_.JxlDecoderSetKeepOrientation(decoder, JXL_TRUE));
        // Compressed (brob) boxes arrive inflated. This is why grow_box can be needed and why the
        // box limit applies to the inflated bytes.
        check_decoder(api_.JxlDecoderSetDecompressBoxes(decoder, JXL_TRUE));
        // The same worker pool runs the decoder here and the encoder later.
        check_decoder(api_.JxlDecoderSetParallelRunner(decoder, &JxlWorkers::run, &workers_));
        // The input is closed only once the last frame is complete, so a
        // file that ends sooner reads as truncated rather than damaged.
        check_decoder(api_.JxlDecoderSetInput(decoder, data_.data(), data_.size()));
        // last_frame_done becomes true when the full image of a frame whose header marks it as
        // last has arrived.
        bool last_frame_done = false;
        bool last_frame = false;
        bool input_closed = false;

        std::vector<std::uint8_t> decoded;
        std::uint32_t duration = 0;
        for (;;) {
            const JxlDecoderStatus status = api_.JxlDecoderProcessInput(decoder);
            switch (status) {
            case JXL_DEC_ERROR: throw ConversionError("damaged JPEG XL data");
            case JXL_DEC_NEED_MORE_INPUT:
                // More input is accepted only once, after the last frame. Before that point the
                // codestream is cut short, and after closing there is nothing more to give.
                if (!last_frame_done || input_closed)
                    throw ConversionError("truncated JPEG XL data");
                // What follows the codestream (boxes) ends with the file.
                api_.JxlDecoderCloseInput(decoder);
                input_closed = true;
                break;
            case JXL_DEC_BASIC_INFO: read_basic_info(percents); break;
            case JXL_DEC_COLOR_ENCODING: read_colour_space(); break;
            // Limits are checked from the header, before any pixels of the new frame are decoded.
            case JXL_DEC_FRAME: {
                JxlFrameHeader header{};
                check_decoder(api_.JxlDecoderGetFrameHeader(decoder, &header));
                duration = header.duration;
                last_frame = header.is_last;
                check_frame_count(frames_.size() + 1, limits_);
                // The count includes this frame. With a 1000x1000 picture and a limit of 10
                // million pixels, the eleventh frame brings the total to 11 million and is
                // refused.
                const std::uint64_t pixels = std::uint64_t(source_.width) * std::uint64_t(source_.height);
                if (pixels * (frames_.size() + 1) > limits_.max_total_pixels)
                    throw ConversionError("picture too large: more than " + std::to_string(limits_.max_total_pixels) +
                                          " pixels in all");
                // The thumbnails made so far and this one are held beside the
                // next frame's work.
                check_memory_need(working_memory_ + jxl_frames_memory((frames_.size() + 1) * target_frame_bytes()),
                                  limits_);
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                const JxlPixelFormat format = pixel_format();
                std::size_t size = 0;
                check_decoder(api_.JxlDecoderImageOutBufferSize(decoder, &format, &size));
                // The buffer holds the full frame, tightly packed; for example, 100x50 RGBA at 16
                // bits must give 100·50·4·2 = 40000 bytes.
                if (size != source_bytes())
                    throw ConversionError("damaged JPEG XL data (the frame is not the size its header gives)");
                // The same buffer serves every frame, since each frame is shrunk before the next
                // one arrives.
                decoded.resize(size);
                check_decoder(api_.JxlDecoderSetImageOutBuffer(decoder, &format, decoded.data(), decoded.size()));
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                // Shrinking at once keeps only the thumbnail; the full-size samples in decoded are
                // overwritten by the next frame.
                frames_.push_back({shrink(decoded), duration});
                last_frame_done = last_frame;
                break;
            case JXL_DEC_BOX: start_box(); break;
            case JXL_DEC_BOX_NEED_MORE_OUTPUT: grow_box(); break;
            case JXL_DEC_SUCCESS:
                // The last box gets no following box event, so it is finished here.
                finish_box();
                if (frames_.empty())
                    throw ConversionError("damaged JPEG XL data (no picture)");
                return;
            default: throw ConversionError("damaged JPEG XL data");
            }
        }
    }

    void check_decoder(JxlDecoderStatus status) const
    {
        if (status != JXL_DEC_SUCCESS)
            throw ConversionError("damaged JPEG XL data");
    }

    void read_basic_info(ScalePercents percents)
    {
        check_decoder(api_.JxlDecoderGetBasicInfo(decoder_, &info_));
        // Size limits are checked before anything is derived from the size.
        check_frame_size(info_.xsize, info_.ysize, limits_);
        // Floating-point samples are refused for colour and alpha alike, since the pixel format
        // below asks only for unsigned integers.
        if (info_.exponent_bits_per_sample != 0 || (info_.alpha_bits != 0 && info_.alpha_exponent_bits != 0))
            throw ConversionError("unsupported JPEG XL feature (floating-point samples)");
        if (info_.bits_per_sample > 16 || info_.alpha_bits > 16)
            throw ConversionError("unsupported JPEG XL feature (" +
                                  std::to_string(std::max(info_.bits_per_sample, info_.alpha_bits)) + "-bit samples)");
        if (info_.num_color_channels != 1 && info_.num_color_channels != 3)
            throw ConversionError("damaged JPEG XL data");
        source_ = {static_cast<int>(info_.xsize), static_cast<int>(info_.ysize)};
        target_ = scaled_size(source_, percents);
        alpha_ = info_.alpha_bits != 0;
        // Grey has 1 colour channel and RGB has 3, plus one for alpha, so grey with alpha is 2 and
        // RGB with alpha is 4.
        channels_ = static_cast<int>(info_.num_color_channels) + (alpha_ ? 1 : 0);
        // One sample width serves all channels, so 8-bit colour with 12-bit alpha is read entirely
        // as 16-bit samples.
        sample_bytes_ = std::max(info_.bits_per_sample, info_.alpha_bits) > 8 ? 2 : 1;
        // Whether a recompressed JPEG's data follows is not known yet: it is
        // counted as the lossless picture it seems.
        working_memory_ = jxl_conversion_memory({.source = source_,
                                                 .target = target_,
                                                 .alpha = alpha_,
                                                 .high_depth = sample_bytes_ == 2,
                                                 .xyb = !info_.uses_original_profile,
                                                 .lossless_output = info_.uses_original_profile != 0,
                                                 .animated = info_.have_animation != 0});
        // This estimate is made once per picture and is the base of every later memory check for
        // frames and boxes.
        check_memory_need(working_memory_, limits_);
    }

    // Pixels of an original profile come as they are stored. Lossy (XYB)
    // pictures come in the named space they were made in; one whose original
    // is an ICC profile is asked for in sRGB, since libjxl 0.7 converts to
    // named spaces only.
    void read_colour_space()
    {
        // The first query passes no output and only tests whether the original is a named
        // encoding. A lossy picture whose original is an ICC profile is requested in sRGB instead,
        // using grey sRGB for one colour channel.
        if (!info_.uses_original_profile &&
            api_.JxlDecoderGetColorAsEncodedProfile(decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, nullptr) !=
                JXL_DEC_SUCCESS) {
            JxlColorEncoding srgb{};
            api_.JxlColorEncodingSetToSRGB(&srgb, info_.num_color_channels == 1);
            check_decoder(api_.JxlDecoderSetPreferredColorProfile(decoder_, &srgb));
        }
        JxlColorEncoding encoding{};
        // A named encoding for the data is kept as such. Otherwise the data's ICC profile is
        // copied, with its size asked for first.
        if (api_.JxlDecoderGetColorAsEncodedProfile(decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
            JXL_DEC_SUCCESS) {
            colour_.encoding = encoding;
            return;
        }
        std::size_t size = 0;
        check_decoder(api_.JxlDecoderGetICCProfileSize(decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size));
        colour_.icc.resize(size);
        check_decoder(api_.JxlDecoderGetColorAsICCProfile(decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                          colour_.icc.data(), colour_.icc.size()));
    }

    JxlPixelFormat pixel_format() const
    {
        // Channels are interleaved in native byte order. An alignment of 0 packs rows without
        // padding, which source_bytes and resample rely on.
        return {static_cast<std::uint32_t>(channels_), sample_bytes_ == 2 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                JXL_NATIVE_ENDIAN, 0};
    }

    std::size_t source_bytes() const
    {
        return std::size_t(source_.width) * std::size_t(source_.height) * std::size_t(channels_ * sample_bytes_);
    }

    std::uint64_t target_frame_bytes() const
    {
        // 64-bit arithmetic keeps the multiplied sizes in the memory checks from wrapping.
        return std::uint64_t(target_.width) * std::uint64_t(target_.height) * std::uint64_t(channels_ * sample_bytes_);
    }

    std::vector<std::uint8_t> shrink(const std::vector<std::uint8_t>& decoded) const
    {
        if (target_ == source_)
            return {};  // decoded only to check it
        // Premultiplied alpha is resized as an ordinary channel; only straight alpha is flagged to
        // the resizer.
        const bool last_is_alpha = alpha_ && !info_.alpha_premultiplied;
        if (sample_bytes_ == 2)
            return resample<std::uint16_t>(decoded, source_, target_, channels_, last_is_alpha);
        return resample<std::uint8_t>(decoded, source_, target_, channels_, last_is_alpha);
    }

    void start_box()
    {
        // A new box means the previous one has ended, so that box's buffer is released and trimmed
        // first.
        finish_box();
        JxlBoxType type{};
        JxlBoxType stored{};
        // The type is read twice: decompressed to get the name, and raw to see whether the box was
        // stored as brob.
        if (api_.JxlDecoderGetBoxType(decoder_, type, JXL_TRUE) != JXL_DEC_SUCCESS ||
            api_.JxlDecoderGetBoxType(decoder_, stored, JXL_FALSE) != JXL_DEC_SUCCESS)
            throw ConversionError("damaged JPEG XL data");
        const std::string name(type, 4);
        // The JPEG reconstruction data (jbrd) describes pixels that are
        // gone; other boxes are the codestream's or not ours to keep.
        if (name == "jbrd")
            recompressed_jpeg_ = true;
        // Only Exif and XML boxes are kept. A jbrd box has already set recompressed_jpeg_, which
        // makes encode choose lossy output.
        if (name != "Exif" && name != "xml ")
            return;
        // As stored, the box's own size (never more than the file); a
        // compressed one grows as it inflates.
        std::uint64_t stored_size = 0;
        check_decoder(api_.JxlDecoderGetBoxSizeRaw(decoder_, &stored_size));
        // The first buffer is the stored size, at least 1 byte and at most the file size, so a
        // stored size of 0 gets a 1-byte buffer. A compressed box starts at its stored size and
        // doubles in grow_box as it inflates.
        const std::uint64_t first = std::clamp<std::uint64_t>(stored_size, 1, data_.size());
        if (first > kMaxMetadataBox)
            refuse_large_box();
        check_box_memory(first);
        // The box is appended before the decoder gets its buffer, so boxes_.back() is the box
        // being written while box_open_ is set.
        boxes_.push_back({name, std::string(stored, 4) == "brob", std::vector<std::uint8_t>(first)});
        box_open_ = true;
        check_decoder(api_.JxlDecoderSetBoxBuffer(decoder_, boxes_.back().bytes.data(), boxes_.back().bytes.size()));
    }

    [[noreturn]] static void refuse_large_box()
    {
        // The limit is shown in megabytes: shifting it back by 20 gives 64.
        throw ConversionError("picture too large: a metadata box of more than " +
                              std::to_string(kMaxMetadataBox >> 20) + " MB");
    }

    // The boxes kept so far, and the one being read at `open_size`, beside
    // the rest of the conversion.
    void check_box_memory(std::uint64_t open_size) const
    {
        // Counts the finished boxes and the box being read on top of the conversion's own memory.
        check_memory_need(working_memory_ + kept_box_bytes_ + open_size, limits_);
    }

    void grow_box()
    {
        // A request for more box output while no box is open is treated as damaged data.
        if (!box_open_)
            throw ConversionError("damaged JPEG XL data");
        std::vector<std::uint8_t>& bytes = boxes_.back().bytes;
        // The decoder reports how many bytes of the buffer it left unused, and the rest count as
        // filled. For example, with a 4096-byte buffer and 0 unused, 4096 bytes are filled; the
        // buffer grows to 8192 and the decoder continues at offset 4096 with 4096 bytes.
        const std::size_t filled = bytes.size() - api_.JxlDecoderReleaseBoxBuffer(decoder_);
        // Doubling past 64 MB is refused before any memory is taken.
        if (bytes.size() * 2 > kMaxMetadataBox)
            refuse_large_box();
        // The old buffer and the new one, while it is copied.
        check_box_memory(bytes.size() * 3);
        // Resizing may move the bytes, so the pointer handed to the decoder is taken after the
        // resize.
        bytes.resize(bytes.size() * 2);
        check_decoder(api_.JxlDecoderSetBoxBuffer(decoder_, bytes.data() + filled, bytes.size() - filled));
    }

    void finish_box()
    {
        if (!box_open_)
            return;
        std::vector<std::uint8_t>& bytes = boxes_.back().bytes;
        // The unused tail is dropped and the capacity trimmed, so kept_box_bytes_ counts only what
        // is held.
        bytes.resize(bytes.size() - api_.JxlDecoderReleaseBoxBuffer(decoder_));
        bytes.shrink_to_fit();
        kept_box_bytes_ += bytes.size();
        box_open_ = false;
    }

    void check_encoder(JxlEncoderStatus status) const
    {
        if (status != JXL_ENC_SUCCESS)
            throw ConversionError("cannot encode the JPEG XL picture");
    }

    std::vector<std::uint8_t> encode()
    {
        // The encoder is destroyed on return, after its output has been collected into out.
        std::unique_ptr<JxlEncoder, decltype(api_.JxlEncoderDestroy)> owned(api_.JxlEncoderCreate(nullptr),
                                                                            api_.JxlEncoderDestroy);
        JxlEncoder* encoder = owned.get();
        if (!encoder)
            throw ConversionError("picture too large: cannot start the JPEG XL encoder");
        check_encoder(api_.JxlEncoderSetParallelRunner(encoder, &JxlWorkers::run, &workers_));
        const bool container = wrapping_ == JxlWrapping::Container;
        // The output keeps the input's wrapping. Metadata boxes exist only when the input was a
        // container, since only then were they read.
        check_encoder(api_.JxlEncoderUseContainer(encoder, container ? JXL_TRUE : JXL_FALSE));
        // A lossless source stays lossless: it was made so for exact
        // colours (drawings, screenshots, scans), which a thumbnail keeps.
        // libjxl tells it by the original colour space, which recompressed
        // JPEGs keep too: those photos become lossy, as the others, in XYB.
        const bool lossless = info_.uses_original_profile && !recompressed_jpeg_;

        JxlBasicInfo info;
        // Defaults are set first, then the source's fields are copied in with the size replaced by
        // the target size.
        api_.JxlEncoderInitBasicInfo(&info);
        info.xsize = static_cast<std::uint32_t>(target_.width);
        info.ysize = static_cast<std::uint32_t>(target_.height);
        info.bits_per_sample = info_.bits_per_sample;
        info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
        info.orientation = info_.orientation;
        info.num_color_channels = info_.num_color_channels;
        info.num_extra_channels = alpha_ ? 1 : 0;
        info.alpha_bits = info_.alpha_bits;
        info.alpha_premultiplied = info_.alpha_premultiplied;
        info.intensity_target = info_.intensity_target;
        info.min_nits = info_.min_nits;
        info.relative_to_max_display = info_.relative_to_max_display;
        info.linear_below = info_.linear_below;
        info.have_animation = info_.have_animation;
        info.animation = info_.animation;
        // The frame headers below set only durations, so timecodes are switched off.
        info.animation.have_timecodes = JXL_FALSE;
        // The intrinsic size is scaled by the same width and height percents as the pixels, and
        // only when both sides are set.
        if (info_.intrinsic_xsize != 0 && info_.intrinsic_ysize != 0) {
            info.intrinsic_xsize =
                static_cast<std::uint32_t>(scaled_side(static_cast<int>(info_.intrinsic_xsize), percents_.width));
            info.intrinsic_ysize =
                static_cast<std::uint32_t>(scaled_side(static_cast<int>(info_.intrinsic_ysize), percents_.height));
        }
        check_encoder(api_.JxlEncoderSetBasicInfo(encoder, &info));
        if (alpha_) {
            // Alpha becomes extra channel 0, with the source's depth and premultiplication.
            JxlExtraChannelInfo alpha{};
            api_.JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alpha);
            alpha.bits_per_sample = info_.alpha_bits;
            alpha.alpha_premultiplied = info_.alpha_premultiplied;
            check_encoder(api_.JxlEncoderSetExtraChannelInfo(encoder, 0, &alpha));
        }
        // One colour description is given, matching the space the decoded pixels are in.
        if (colour_.encoding)
            check_encoder(api_.JxlEncoderSetColorEncoding(encoder, &*colour_.encoding));
        else
            check_encoder(api_.JxlEncoderSetICCProfile(encoder, colour_.icc.data(), colour_.icc.size()));

        if (!boxes_.empty()) {
            // Boxes are added before any frame. Each Exif box first has its size record changed to
            // the target size, in place.
            check_encoder(api_.JxlEncoderUseBoxes(encoder));
            for (MetadataBox& box : boxes_) {
                if (box.type == "Exif")
                    rewrite_exif_size(box.bytes, target_);
                check_encoder(api_.JxlEncoderAddBox(encoder, box.type.data(), box.bytes.data(), box.bytes.size(),
                                                    box.compressed ? JXL_TRUE : JXL_FALSE));
            }
            // Closing the boxes tells the encoder that no more will come, so it can finish once
            // the frame input is closed.
            api_.JxlEncoderCloseBoxes(encoder);
        }

        JxlEncoderFrameSettings* settings = api_.JxlEncoderFrameSettingsCreate(encoder, nullptr);
        if (!settings)
            throw ConversionError("cannot encode the JPEG XL picture");
        // Effort and distance come from jxl_encoder_settings, and the distance is used only for
        // lossy output.
        const JxlEncoderSettings chosen = jxl_encoder_settings(lossless);
        check_encoder(api_.JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, chosen.effort));
        if (lossless)
            check_encoder(api_.JxlEncoderSetFrameLossless(settings, JXL_TRUE));
        else
            check_encoder(api_.JxlEncoderSetFrameDistance(settings, chosen.distance));

        const JxlPixelFormat format = pixel_format();
        Output out;
        for (Frame& frame : frames_) {
            // Durations are written only for animations; still pictures keep the default frame
            // header.
            if (info_.have_animation) {
                JxlFrameHeader header;
                api_.JxlEncoderInitFrameHeader(&header);
                header.duration = frame.duration;
                check_encoder(api_.JxlEncoderSetFrameHeader(settings, &header));
            }
            check_encoder(api_.JxlEncoderAddImageFrame(settings, &format, frame.pixels.data(), frame.pixels.size()));
            // Swapping with an empty vector frees the thumbnail's memory once the encoder has its
            // copy.
            std::vector<std::uint8_t>().swap(frame.pixels);
            // The encoder keeps a copy of each frame it is given (four floats
            // a pixel) until it writes: it writes each frame before the next.
            // The last is written after the input is closed, so that it is
            // coded as the last.
            if (&frame != &frames_.back())
                write_output(encoder, out);
        }
        api_.JxlEncoderCloseInput(encoder);
        write_output(encoder, out);
        // Only the bytes the encoder wrote are returned.
        out.bytes.resize(out.used);
        return std::move(out.bytes);
    }

    struct Output {
        // The output buffer starts at 64 KiB and doubles whenever the encoder runs out of room.
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(std::size_t{64} << 10);
        std::size_t used = 0;
    };

    void write_output(JxlEncoder* encoder, Output& out) const
    {
        for (;;) {
            std::uint8_t* next = out.bytes.data() + out.used;
            std::size_t left = out.bytes.size() - out.used;
            const JxlEncoderStatus status = api_.JxlEncoderProcessOutput(encoder, &next, &left);
            // used is recomputed from where the encoder stopped, before any resize moves the data.
            // For example, a full 64 KiB buffer grows to 128 KiB and writing continues at byte
            // 65536.
            out.used = static_cast<std::size_t>(next - out.bytes.data());
            // Any status other than a request for more room ends the loop: success returns and an
            // error throws.
            if (status != JXL_ENC_NEED_MORE_OUTPUT) {
                check_encoder(status);
                return;
            }
            out.bytes.resize(out.bytes.size() * 2);
        }
    }

    // api_ and limits_ are references, so the objects they refer to must outlive the shrinker.
    const JxlApi& api_;
    Bytes data_;
    JxlWrapping wrapping_;
    const Limits& limits_;
    JxlWorkers workers_;
    // Set only while decode runs, for the helpers it calls.
    JxlDecoder* decoder_ = nullptr;
    JxlBasicInfo info_{};
    ColourSpace colour_;
    ScalePercents percents_;
    Size source_;
    Size target_;
    bool alpha_ = false;
    int channels_ = 3;
    int sample_bytes_ = 1;
    // Set in read_basic_info; it is the base of every memory check.
    std::uint64_t working_memory_ = 0;
    std::vector<Frame> frames_;
    std::vector<MetadataBox> boxes_;
    // True while the decoder is writing into the last entry of boxes_.
    bool box_open_ = false;
    bool recompressed_jpeg_ = false;
    // The sum of the finished boxes' sizes, added into the memory checks for later boxes.
    std::uint64_t kept_box_bytes_ = 0;
};

}  // namespace

ShrinkResult shrink_jxl(Bytes data, ScalePercents percents, const Limits& limits, const char* library_name)
{
    // The wrapping is detected before libjxl is loaded, so input that is not JPEG XL is refused
    // without needing the library.
    const JxlWrapping wrapping = detect_jxl_wrapping(data);
    if (wrapping == JxlWrapping::None)
        throw ConversionError("not a picture in a known format");
    const JxlApi& api = jxl_api(library_name);
    // The silencer lives until run returns, covering both the decode and the encode.
    const StandardErrorSilencer quiet;
    return JxlShrinker(api, data, wrapping, limits).run(percents);
}

}  // namespace pictograve::convert
