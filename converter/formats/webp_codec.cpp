// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/webp_codec.h"

#include "basics/conversion_error.h"
#include "basics/exif_pixel_size.h"
#include "formats/webp_animation.h"
#include "formats/webp_picture.h"
#include "pixels/resizer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace pictograve::convert {

namespace {

// Lossless WebP at its default effort is slow; this level is several times
// quicker for a file a few percent larger.
constexpr int kLosslessLevel = 2;

// Lets unique_ptr free the demuxer and mux through libwebp's own delete calls.
struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct MuxDeleter {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// Owns a WebPData filled by the mux and clears it once. Copying is deleted so it cannot be freed
// twice.
struct OwnedWebPData {
    WebPData data;
    OwnedWebPData() { WebPDataInit(&data); }
    ~OwnedWebPData() { WebPDataClear(&data); }
    OwnedWebPData(const OwnedWebPData&) = delete;
    OwnedWebPData& operator=(const OwnedWebPData&) = delete;
};

// Colour profile, Exif (with its orientation) and XMP travel unchanged.
struct Metadata {
    WebpMetadata chunks;
};

// Takes the first ICCP, EXIF and XMP chunk, in that order, copies each and releases its iterator.
// Absent ones are simply left out.
Metadata read_metadata(WebPDemuxer* demux)
{
    Metadata metadata;
    for (const char* id : {"ICCP", "EXIF", "XMP "}) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux, id, 1, &chunk)) {
            metadata.chunks.emplace_back(
                id, std::vector<std::uint8_t>(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    return metadata;
}

// A lossless encode uses the preset at kLosslessLevel; any other uses quality kWebpQuality.
WebPConfig encoder_config(bool lossless)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw ConversionError("cannot start the WebP encoder");
    if (lossless) {
        WebPConfigLosslessPreset(&config, kLosslessLevel);
    } else {
        config.quality = kWebpQuality;
    }
    return config;
}

// Without metadata, the encoded bytes are returned as they are. Otherwise a mux copies the
// picture, gets each chunk set under its id and assembles a new file. Any mux failure throws.
std::vector<std::uint8_t> with_metadata(const WebPData& image, const Metadata& metadata)
{
    if (metadata.chunks.empty())
        return {image.bytes, image.bytes + image.size};
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 1));
    if (!mux)
        throw ConversionError("cannot assemble the WebP file");
    for (const auto& [id, bytes] : metadata.chunks) {
        const WebPData chunk{bytes.data(), bytes.size()};
        if (WebPMuxSetChunk(mux.get(), id.c_str(), &chunk, 1) != WEBP_MUX_OK)
            throw ConversionError("cannot assemble the WebP file");
    }
    OwnedWebPData out;
    if (WebPMuxAssemble(mux.get(), &out.data) != WEBP_MUX_OK)
        throw ConversionError("cannot assemble the WebP file");
    return {out.data.bytes, out.data.bytes + out.data.size};
}

// Rows are taken as packed, with a stride of width × channels, matching what resize_pixels
// returns.
void import_pixels(WebpPicture& picture, const std::vector<std::uint8_t>& pixels, Size size, int channels)
{
    picture.picture.width = size.width;
    picture.picture.height = size.height;
    const int ok = channels == 4 ? WebPPictureImportRGBA(&picture.picture, pixels.data(), size.width * 4)
                                 : WebPPictureImportRGB(&picture.picture, pixels.data(), size.width * 3);
    if (!ok)
        throw ConversionError("out of memory");
}

// The output keeps the source's kind: a lossless source is encoded lossless, otherwise lossy.
ShrinkResult shrink_still(Bytes data, const WebPBitstreamFeatures& features, Size source, Size target,
                          const Metadata& metadata, const Limits& limits)
{
    const int channels = features.has_alpha ? 4 : 3;
    // Peak memory: while decoding, the decoded picture (and for lossless,
    // the decoder's own full-size copy of the picture, whatever the output);
    // then the decoded and the shrunk pictures; then the shrunk one and the
    // encoder's work on it.
    const bool lossless_source = features.format == 2;
    const std::uint64_t source_pixels = static_cast<std::uint64_t>(source.width) * source.height;
    const std::uint64_t target_pixels = static_cast<std::uint64_t>(target.width) * target.height;
    // For a 4000×3000 RGB lossy source and a 400×300 target: decoding needs 36,000,000 bytes, and
    // decoded plus shrunk needs 36,360,000. The encoder stage needs 120,000 × 37 = 4,440,000, so
    // the peak is 36,360,000. Decoding at 800×600 instead brings the peak down to 4,440,000.
    const auto memory_need = [&](Size decoded) {
        const std::uint64_t decoded_bytes = static_cast<std::uint64_t>(decoded.width) * decoded.height * channels;
        const std::uint64_t decoding = decoded_bytes + (lossless_source ? source_pixels * 4 : 0);
        if (target == source)
            return decoding;
        const std::uint64_t encoder = lossless_source ? kLosslessEncoderBytesPerPixel : kLossyEncoderBytesPerPixel;
        return std::max({decoding, decoded_bytes + target_pixels * channels, target_pixels * (channels + encoder)});
    };
    // When the whole decoded picture does not fit, the decoder itself shrinks
    // it (by averaging) to twice the thumbnail on the way, and only that is
    // resampled.
    Size decoded_size = source;
    // min keeps the scaled size no larger than the source. check_memory_need still throws if even
    // that size does not fit.
    if (memory_need(source) > memory_left(limits))
        decoded_size = {std::min(source.width, target.width * 2), std::min(source.height, target.height * 2)};
    check_memory_need(memory_need(decoded_size), limits);

    WebPDecoderConfig decoder;
    if (!WebPInitDecoderConfig(&decoder))
        throw ConversionError("cannot start the WebP decoder");
    // The source's alpha decides whether decoding gives RGBA or RGB.
    decoder.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    if (!(decoded_size == source)) {
        decoder.options.use_scaling = 1;
        decoder.options.scaled_width = decoded_size.width;
        decoder.options.scaled_height = decoded_size.height;
    }
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &decoder);
    // The decoder's output buffer is freed on every path, including the throws below. It is reset
    // early once the pixels are resampled.
    std::unique_ptr<WebPDecBuffer, void (*)(WebPDecBuffer*)> owned(&decoder.output, WebPFreeDecBuffer);
    if (status != VP8_STATUS_OK)
        throw ConversionError("damaged or truncated WebP data");
    const int width = decoder.output.width;
    const int height = decoder.output.height;
    const std::uint8_t* decoded = decoder.output.u.RGBA.rgba;
    // The stride must equal a packed row, because resize_pixels is given no stride.
    if (width != decoded_size.width || height != decoded_size.height ||
        decoder.output.u.RGBA.stride != width * channels)
        throw ConversionError("damaged WebP data (size)");
    // At the same size, decoding served only to check the data.
    if (target == source)
        return {.unchanged = true, .bytes = {}};

    const std::vector<std::uint8_t> pixels =
        resize_pixels(decoded, width, height, target.width, target.height, channels, channels == 4,
                      channels == 4 ? ResampleFilter::Mitchell : ResampleFilter::Lanczos3);
    owned.reset();  // the encoder needs the room
    WebPConfig config = encoder_config(lossless_source);
    WebpPicture picture;
    picture.picture.use_argb = lossless_source ? 1 : 0;
    import_pixels(picture, pixels, target, channels);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.picture.writer = WebPMemoryWrite;
    picture.picture.custom_ptr = &writer;
    const int ok = WebPEncode(&config, &picture.picture);
    std::unique_ptr<std::uint8_t, void (*)(void*)> encoded(writer.mem, WebPFree);
    if (!ok)
        throw ConversionError("cannot encode the WebP picture");
    const WebPData image{writer.mem, writer.size};
    return {.unchanged = false, .bytes = with_metadata(image, metadata)};
}

}  // namespace

// Checks the data with WebPGetFeatures and the demuxer, then enforces the frame size, frame count
// and total pixels: frames × width × height, held in 64 bits because frames is. It rewrites the
// Exif pixel size to the target and sends animations and stills down separate paths. The still
// path returns bytes instead of writing to output.
ShrinkResult shrink_webp(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        throw ConversionError("damaged WebP data");
    const WebPData input{data.data(), data.size()};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&input));
    if (!demux)
        throw ConversionError("damaged or truncated WebP data");
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    check_frame_size(width, height, limits);
    const std::uint64_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    check_frame_count(frames, limits);
    if (frames * width * height > limits.max_total_pixels)
        throw ConversionError("picture too large: the animation has more than " +
                              std::to_string(limits.max_total_pixels) + " pixels in all");

    const Size source{static_cast<int>(width), static_cast<int>(height)};
    const Size target = scaled_size(source, percents);
    Metadata metadata = read_metadata(demux.get());
    for (auto& [id, bytes] : metadata.chunks)
        if (id == "EXIF")
            rewrite_exif_pixel_size(bytes, target.width, target.height);
    if (features.has_animation) {
        // When the size is unchanged, nothing is encoded, so the lossless check is skipped.
        const bool lossless = target == source || webp_animation_is_lossless(data);
        return shrink_webp_animation(data, source, target, metadata.chunks, lossless, limits, output);
    }
    return shrink_still(data, features, source, target, metadata, limits);
}

// Collects what the writing overload sends to its sink into bytes held by the result, via
// with_bytes_held.
ShrinkResult shrink_webp(Bytes data, ScalePercents percents, const Limits& limits)
{
    return with_bytes_held([&](OutputSink& output) { return shrink_webp(data, percents, limits, output); });
}

}  // namespace pictograve::convert
