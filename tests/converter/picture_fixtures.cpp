// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "picture_fixtures.h"

#include "gif_memory_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace pictograve::convert::testing {

namespace {

// Writes v big-endian into the four bytes starting at `at`, overwriting what is there. The vector
// must already reach at + 4; the ICC profile builder relies on this by sizing the profile first.
void put_be32(ByteVector& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v >> 24);
    out[at + 1] = static_cast<std::uint8_t>(v >> 16);
    out[at + 2] = static_cast<std::uint8_t>(v >> 8);
    out[at + 3] = static_cast<std::uint8_t>(v);
}

// Appends the low `bytes` bytes of v, least significant first. For example, v = 0x1234 with bytes
// = 2 appends 0x34 and then 0x12. The BMP, ICO and icon writers build their little-endian headers
// field by field with it.
void put_le(ByteVector& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Replaces libjpeg's default error exit, which ends the process, with a C++ exception that carries
// libjpeg's own message text. Callers must catch it and destroy their libjpeg object, as
// inspect_jpeg does.
[[noreturn]] void jpeg_fail(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(std::string("jpeg: ") + text);
}

// The libpng error callback. It throws, so libpng errors reach the caller as std::runtime_error
// instead of being handled with longjmp.
[[noreturn]] void png_fail(png_structp, png_const_charp message)
{
    throw std::runtime_error(std::string("png: ") + message);
}

// Warning callback that ignores every libpng warning, so only real errors stop a read or a write.
void png_quiet(png_structp, png_const_charp) {}

// libpng write callback. It appends each chunk of output to the ByteVector that png_set_write_fn
// registered as the io pointer.
void png_append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<ByteVector*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng read source over a byte vector. `at` is the read position. A request past the end goes
// through png_error, and so through png_fail, and becomes an exception instead of a short read.
struct PngSource {
    const ByteVector* bytes;
    std::size_t at = 0;
    static void read(png_structp png, png_bytep out, png_size_t length)
    {
        auto* self = static_cast<PngSource*>(png_get_io_ptr(png));
        if (self->at + length > self->bytes->size())
            png_error(png, "read past end");
        std::memcpy(out, self->bytes->data() + self->at, length);
        self->at += length;
    }
};

// Grey value with weights 299/587/114 per thousand, rounded by adding 500 before the division. For
// example, pure red (255, 0, 0) gives (76245 + 500) / 1000 = 76, and white gives 255.
std::uint8_t grey_of(const std::uint8_t* px)
{
    return static_cast<std::uint8_t>((px[0] * 299 + px[1] * 587 + px[2] * 114 + 500) / 1000);
}

// Fills facts from a JPEG by decoding it with libjpeg: size, component count, the first
// quantisation table, Exif, ICC and the pixels as RGBA. libjpeg errors become exceptions through
// jpeg_fail, and the catch block destroys the decompressor before rethrowing.
void inspect_jpeg(const ByteVector& bytes, PictureFacts& facts)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_fail;
    jpeg_create_decompress(&info);
    try {
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        // APP1 and APP2 markers must be saved before the header is read, or libjpeg discards them.
        // APP1 holds the Exif data looked for below, and jpeg_read_icc_profile assembles the
        // profile from the saved APP2 markers.
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        facts.format = "jpeg";
        facts.width = static_cast<int>(info.image_width);
        facts.height = static_cast<int>(info.image_height);
        facts.frames = 1;
        // Taken from the file before out_color_space is changed, so a grey JPEG reports 1 here
        // even though it is decoded to RGB. The Ultra HDR test relies on this for its gain map.
        facts.components = info.num_components;
        if (info.quant_tbl_ptrs[0] != nullptr)
            std::copy(std::begin(info.quant_tbl_ptrs[0]->quantval), std::end(info.quant_tbl_ptrs[0]->quantval),
                      facts.luminance_table.begin());
        // Only an APP1 marker whose data starts with the 6-byte Exif header counts. That header is
        // stripped, so facts.exif starts at the TIFF header, the same layout exif_with_orientation
        // produces.
        for (auto* m = info.marker_list; m != nullptr; m = m->next)
            if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
                facts.exif.assign(m->data + 6, m->data + m->data_length);
        JOCTET* icc = nullptr;
        unsigned int icc_length = 0;
        if (jpeg_read_icc_profile(&info, &icc, &icc_length))
            facts.icc.assign(icc, icc + icc_length);
        // jpeg_read_icc_profile allocates the profile with malloc. Freeing a null pointer does
        // nothing, so this line also covers files without a profile.
        std::free(icc);
        // Asking for RGB output makes libjpeg convert grey input too, so every decoded row holds
        // exactly width * 3 bytes, matching the row buffer.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        RgbaPicture& picture = facts.first_frame;
        picture.width = facts.width;
        picture.height = facts.height;
        picture.rgba.resize(static_cast<std::size_t>(facts.width) * facts.height * 4);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(facts.width) * 3);
        // Decodes one scanline at a time. output_scanline is read before each call to know which
        // RGBA row to fill, and alpha is always opaque because JPEG stores none.
        while (info.output_scanline < info.output_height) {
            const std::size_t y = info.output_scanline;
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
            for (int x = 0; x < facts.width; ++x) {
                std::uint8_t* px = picture.rgba.data() + (y * facts.width + x) * 4;
                px[0] = row[x * 3];
                px[1] = row[x * 3 + 1];
                px[2] = row[x * 3 + 2];
                px[3] = 255;
            }
        }
        jpeg_finish_decompress(&info);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_destroy_decompress(&info);
}

// PNG counterpart of inspect_jpeg. It records the header facts, ICC and Exif, then uses libpng
// transforms to turn any colour type and bit depth into 8-bit RGBA. png_fail throws, and the catch
// block frees the read structs before rethrowing.
void inspect_png(const ByteVector& bytes, PictureFacts& facts)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png_create_info_struct(png);
    try {
        PngSource source{&bytes};
        png_set_read_fn(png, &source, PngSource::read);
        png_read_info(png, info);
        facts.format = "png";
        facts.frames = 1;
        facts.width = static_cast<int>(png_get_image_width(png, info));
        facts.height = static_cast<int>(png_get_image_height(png, info));
        facts.bit_depth = png_get_bit_depth(png, info);
        facts.colour_type = png_get_color_type(png, info);
        // Transparency is judged from the colour type as stored, before any transform: the type
        // has an alpha channel or the file has a tRNS chunk.
        facts.transparency = (facts.colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 profile_length = 0;
        if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_length))
            facts.icc.assign(profile, profile + profile_length);
        // These transforms bring every PNG to 8-bit RGBA. expand widens palettes, sub-byte grey
        // and tRNS, strip_16 drops the low byte of 16-bit samples, grey_to_rgb copies grey into
        // three channels, and add_alpha puts an opaque alpha last when there is none.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        // Turning on interlace handling lets png_read_image run every Adam7 pass over the whole
        // row array, so interlaced fixtures come out complete. The pass count itself is not
        // needed.
        const int passes = png_set_interlace_handling(png);
        (void)passes;
        // Applies the transforms above to info, so the row layout libpng writes into matches the
        // 4-bytes-per-pixel rows set up below.
        png_read_update_info(png, info);
        RgbaPicture& picture = facts.first_frame;
        picture.width = facts.width;
        picture.height = facts.height;
        picture.rgba.resize(static_cast<std::size_t>(facts.width) * facts.height * 4);
        std::vector<png_bytep> rows(facts.height);
        for (int y = 0; y < facts.height; ++y)
            rows[y] = picture.rgba.data() + static_cast<std::size_t>(y) * facts.width * 4;
        png_read_image(png, rows.data());
        // An eXIf chunk may follow the image data, so Exif is asked for only after png_read_end
        // has read the rest of the file.
        png_read_end(png, info);
        png_uint_32 exif_length = 0;
        png_bytep exif = nullptr;
        if (png_get_eXIf_1(png, info, &exif_length, &exif))
            facts.exif.assign(exif, exif + exif_length);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

// Reads a whole GIF into memory with giflib. It records the per-frame delays and transparency,
// reads the loop count from the NETSCAPE2.0 extension, and renders only the first frame onto the
// logical screen.
void inspect_gif(const ByteVector& bytes, PictureFacts& facts)
{
    GifSource source{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifSource::read, &error);
    // DGifOpen may fail and return no handle, or open and then fail to slurp. The handle is closed
    // only in the second case before the error is thrown.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        if (gif != nullptr)
            DGifCloseFile(gif, &error);
        throw std::runtime_error("gif: cannot read");
    }
    facts.format = "gif";
    facts.width = gif->SWidth;
    facts.height = gif->SHeight;
    facts.frames = gif->ImageCount;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        // Frames without a graphics control extension add no delay, so delays can be shorter than
        // frames.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            facts.delays.push_back(control.DelayTime);
            if (control.TransparentColor != NO_TRANSPARENT_COLOR)
                facts.transparency = true;
        }
        const SavedImage& image = gif->SavedImages[i];
        // The application block is followed by its data sub-block. The loop stops one block early
        // so that block e + 1 always exists.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                // Byte 0 of the sub-block is its identifier, and bytes 1 and 2 hold the loop count
                // little-endian, the same layout make_gif writes. For example, {1, 0x2C, 0x01}
                // gives 300.
                facts.loops = data.Bytes[1] | (data.Bytes[2] << 8);
            }
        }
    }
    if (gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        // The frame's own colour map wins. Otherwise the screen's global map is used, and if
        // neither exists every pixel is skipped.
        const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        // TransparentColor is preset to none, so a first frame without a control block keeps every
        // pixel it draws.
        DGifSavedExtensionToGCB(gif, 0, &control);
        RgbaPicture& picture = facts.first_frame;
        picture.width = facts.width;
        picture.height = facts.height;
        // The canvas starts all zero, fully transparent black. Pixels outside the first frame's
        // rectangle, and pixels with the transparent index, stay that way.
        picture.rgba.assign(static_cast<std::size_t>(facts.width) * facts.height * 4, 0);
        for (int y = 0; y < image.ImageDesc.Height; ++y) {
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int index = image.RasterBits[y * image.ImageDesc.Width + x];
                const int cx = image.ImageDesc.Left + x;
                const int cy = image.ImageDesc.Top + y;
                // Pixels that fall beyond the logical screen are clipped rather than written out
                // of bounds.
                if (index == control.TransparentColor || cx >= facts.width || cy >= facts.height || map == nullptr)
                    continue;
                std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(cy) * facts.width + cx) * 4;
                px[0] = map->Colors[index].Red;
                px[1] = map->Colors[index].Green;
                px[2] = map->Colors[index].Blue;
                px[3] = 255;
            }
        }
    }
    DGifCloseFile(gif, &error);
}

// Reads a little-endian 32-bit value and throws when the four bytes would run past the end. Both
// the BMP and the icon readers get their bounds checks on header fields from it.
std::uint32_t le32(const ByteVector& b, std::size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("bmp: short");
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Reads an uncompressed BMP at 24 or 32 bits per pixel into RGBA. The fields are taken at their
// fixed offsets: the pixel data offset at 10, the info header size at 14, width at 18, signed
// height at 22, bit count at 28 and compression at 30.
void inspect_bmp(const ByteVector& bytes, PictureFacts& facts)
{
    facts.format = "bmp";
    facts.frames = 1;
    const std::uint32_t offset = le32(bytes, 10);
    const std::uint32_t header = le32(bytes, 14);
    facts.width = static_cast<int>(le32(bytes, 18));
    const auto signed_height = static_cast<std::int32_t>(le32(bytes, 22));
    // A negative height means the rows are stored top-down; only its magnitude is the picture
    // height.
    facts.height = signed_height < 0 ? -signed_height : signed_height;
    facts.bit_depth = bytes.at(28) | (bytes.at(29) << 8);
    const std::uint32_t compression = le32(bytes, 30);
    // Alpha is used only for 32-bit bitfield images whose header is long enough to hold an alpha
    // mask, and whose mask at 14 + 52 is non-zero. make_bmp's 108-byte header puts its alpha mask
    // there.
    facts.transparency = facts.bit_depth == 32 && compression == 3 && header >= 56 && le32(bytes, 14 + 52) != 0;
    // Rows are padded to a multiple of four bytes. For example, a width of 3 at 24 bits gives (72
    // + 31) / 32 * 4 = 12 bytes, three of them padding.
    const std::size_t stride = ((static_cast<std::size_t>(facts.width) * facts.bit_depth + 31) / 32) * 4;
    RgbaPicture& picture = facts.first_frame;
    picture.width = facts.width;
    picture.height = facts.height;
    picture.rgba.resize(static_cast<std::size_t>(facts.width) * facts.height * 4);
    if (offset + stride * facts.height > bytes.size())
        throw std::runtime_error("bmp: short pixel data");
    const int step = facts.bit_depth / 8;
    for (int y = 0; y < facts.height; ++y) {
        // Bottom-up files keep the last picture row first, so output row y reads stored row height
        // - 1 - y. Top-down files read row y.
        const std::uint8_t* row = bytes.data() + offset + stride * (signed_height < 0 ? y : facts.height - 1 - y);
        for (int x = 0; x < facts.width; ++x) {
            std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * facts.width + x) * 4;
            // BMP stores pixels as blue, green, red (and alpha), so the channels are swapped into
            // RGBA order.
            px[0] = row[x * step + 2];
            px[1] = row[x * step + 1];
            px[2] = row[x * step];
            px[3] = facts.transparency ? row[x * step + 3] : 255;
        }
    }
}

// Reads a WebP in two passes. The demuxer gives the canvas size, frame count, loop count,
// per-frame durations, alpha, and the ICCP and EXIF chunks. The animation decoder then renders the
// first full canvas as RGBA, still images included.
void inspect_webp(const ByteVector& bytes, PictureFacts& facts)
{
    const WebPData input{bytes.data(), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&input);
    if (demux == nullptr)
        throw std::runtime_error("webp: cannot read");
    facts.format = "webp";
    facts.width = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    facts.height = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    facts.frames = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
    const std::uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    if (flags & ANIMATION_FLAG)
        facts.loops = static_cast<int>(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT));
    WebPIterator frame;
    // Frame numbers are 1-based. Delays are collected only for animated files, while alpha counts
    // if any frame has it.
    if (WebPDemuxGetFrame(demux, 1, &frame)) {
        do {
            if (flags & ANIMATION_FLAG)
                facts.delays.push_back(frame.duration);
            facts.transparency = facts.transparency || frame.has_alpha;
        } while (WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    }
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        facts.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        facts.exif.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    // The demuxer is deleted before decoding. The decoder reads `input` again, which still points
    // into the caller's bytes.
    WebPDemuxDelete(demux);

    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&input, &options);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (decoder == nullptr || !WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
        WebPAnimDecoderDelete(decoder);
        throw std::runtime_error("webp: cannot decode");
    }
    // The decoder owns the canvas, so it is copied out before the decoder is deleted.
    facts.first_frame = {
        facts.width, facts.height,
        std::vector<std::uint8_t>(canvas, canvas + static_cast<std::size_t>(facts.width) * facts.height * 4)};
    WebPAnimDecoderDelete(decoder);
}

}  // namespace

// Encodes frames through the animation encoder. Each frame takes the size of the first, and the
// next frame starts options.frame_ms later. ICCP and EXIF chunks are added afterwards when asked
// for.
ByteVector make_webp(const std::vector<RgbaPicture>& frames, const WebpOptions& options)
{
    const int width = frames.front().width;
    const int height = frames.front().height;
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = options.lossless ? 1 : 0;
    config.quality = 90;
    WebPAnimEncoderOptions anim_options;
    WebPAnimEncoderOptionsInit(&anim_options);
    // Without a loop count, 0 is used, which WebP treats as looping forever.
    anim_options.anim_params.loop_count = options.loops.value_or(0);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &anim_options);
    int timestamp = 0;
    for (const RgbaPicture& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureImportRGBA(&picture, frame.rgba.data(), width * 4);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += options.frame_ms;
    }
    // A null frame ends the stream. Its timestamp tells the encoder how long the last frame lasts.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!WebPAnimEncoderAssemble(encoder, &assembled))
        throw std::runtime_error("webp: cannot encode");
    WebPAnimEncoderDelete(encoder);
    const ByteVector encoded(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    std::vector<std::pair<std::string, ByteVector>> chunks;
    if (options.with_icc)
        chunks.emplace_back("ICCP", minimal_icc_profile(false));
    if (options.with_exif)
        chunks.emplace_back("EXIF", exif_with_orientation(6));
    return with_webp_chunks(encoded, chunks);
}

// Puts each given chunk into an existing WebP with libwebp's mux. The input is copied in, and the
// result is a fresh assembled file.
ByteVector with_webp_chunks(const ByteVector& webp, const std::vector<std::pair<std::string, ByteVector>>& chunks)
{
    const WebPData input{webp.data(), webp.size()};
    WebPMux* mux = WebPMuxCreate(&input, 1);
    for (const auto& [fourcc, bytes] : chunks) {
        const WebPData data{bytes.data(), bytes.size()};
        WebPMuxSetChunk(mux, fourcc.c_str(), &data, 1);
    }
    WebPData out;
    WebPDataInit(&out);
    WebPMuxAssemble(mux, &out);
    ByteVector result(out.bytes, out.bytes + out.size);
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    return result;
}

// Builds the test pattern used throughout: red top-left, green top-right, blue bottom-left, white
// bottom-right. The split is at width / 2 and height / 2; for example, with width 200, columns 100
// and up are the right half. With alpha, the top half is opaque, the bottom left has alpha 128 and
// the bottom right alpha 0.
RgbaPicture quadrants(int width, int height, bool with_alpha)
{
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            const auto& c = colours[(bottom ? 2 : 0) + (right ? 1 : 0)];
            px[0] = c[0];
            px[1] = c[1];
            px[2] = c[2];
            px[3] = !with_alpha || !bottom ? 255 : (right ? 0 : 128);
        }
    }
    return picture;
}

// Builds a small ICC profile as bytes. It has a 128-byte header, a tag count, two 12-byte tag
// entries, a 20-byte white point tag and a block of noise, 432 bytes in all, with the total size
// written into the first field. grey only changes the colour space field.
ByteVector minimal_icc_profile(bool grey)
{
    // Header, a table of two tags: the media white point, and private bytes
    // that keep the profile from compressing to less than libpng accepts.
    constexpr std::uint32_t kNoiseSize = 256;
    constexpr std::uint32_t kSize = 128 + 4 + 2 * 12 + 20 + kNoiseSize;
    ByteVector profile(kSize, 0);
    put_be32(profile, 0, kSize);
    put_be32(profile, 8, 0x02100000);
    std::memcpy(profile.data() + 12, "mntr", 4);
    std::memcpy(profile.data() + 16, grey ? "GRAY" : "RGB ", 4);
    std::memcpy(profile.data() + 20, "XYZ ", 4);
    std::memcpy(profile.data() + 36, "acsp", 4);
    put_be32(profile, 68, 0x0000F6D6);  // D50 illuminant
    put_be32(profile, 72, 0x00010000);
    put_be32(profile, 76, 0x0000D32D);
    std::memcpy(profile.data() + 80, "pgvt", 4);  // creator: our tests
    // The tag table: a count of 2, then each entry's signature, offset and size. The white point
    // tag lies at 156 for 20 bytes, and the private tag at 176 for kNoiseSize bytes, which ends
    // exactly at kSize.
    put_be32(profile, 128, 2);
    std::memcpy(profile.data() + 132, "wtpt", 4);
    put_be32(profile, 136, 156);
    put_be32(profile, 140, 20);
    std::memcpy(profile.data() + 144, "pgvn", 4);
    put_be32(profile, 148, 176);
    put_be32(profile, 152, kNoiseSize);
    std::memcpy(profile.data() + 156, "XYZ ", 4);
    put_be32(profile, 164, 0x0000F6D6);
    put_be32(profile, 168, 0x00010000);
    put_be32(profile, 172, 0x0000D32D);
    // A fixed seed and a linear congruential step give the same noise on every call, so profiles
    // compare equal across fixtures, while staying varied enough not to compress away.
    std::uint32_t state = 12345;
    for (std::uint32_t i = 0; i < kNoiseSize; ++i) {
        state = state * 1103515245u + 12345u;
        profile[176 + i] = static_cast<std::uint8_t>(state >> 16);
    }
    return profile;
}

// Builds a minimal little-endian TIFF block with one orientation entry. Only the low byte of
// orientation is stored, so it is meant for values 1 to 8.
ByteVector exif_with_orientation(int orientation)
{
    return {'I',  'I',  0x2A, 0, 8, 0, 0, 0,  // header, first directory at 8
            1,    0,                          // one entry
            0x12, 0x01, 3,    0, 1, 0, 0, 0, static_cast<std::uint8_t>(orientation),
            0,    0,    0,    0, 0, 0, 0};  // no next directory
}

// Encodes an RGBA picture as JPEG with libjpeg, in grey or RGB, at the given quality. It can be
// progressive, use restart intervals or a custom scan script, and carry Exif and ICC. Alpha is
// always dropped.
ByteVector make_jpeg(const RgbaPicture& picture, const JpegOptions& options)
{
    ByteVector result;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_fail;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = options.grey ? 1 : 3;
    info.in_color_space = options.grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults depends on in_color_space, so the colour space must be set first. The
    // quality and progression settings after it would be overwritten if the order were swapped.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = options.restart_in_rows;
    std::vector<jpeg_scan_info> scans;
    for (const JpegScan& scan : options.scans) {
        jpeg_scan_info coded{};
        coded.comps_in_scan = scan.components;
        std::copy(scan.component_index.begin(), scan.component_index.end(), coded.component_index);
        coded.Ss = scan.ss;
        coded.Se = scan.se;
        coded.Ah = scan.ah;
        coded.Al = scan.al;
        scans.push_back(coded);
    }
    // A custom scan list replaces whatever jpeg_simple_progression set up. The vector must outlive
    // jpeg_start_compress, because libjpeg keeps the pointer rather than a copy.
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    // Markers can be written only after jpeg_start_compress and before the first scanline. The
    // Exif APP1 payload is the 6-byte Exif header followed by the TIFF block.
    if (options.with_exif) {
        ByteVector app1 = {'E', 'x', 'i', 'f', 0, 0};
        const ByteVector tiff = exif_with_orientation(6);
        app1.insert(app1.end(), tiff.begin(), tiff.end());
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned int>(app1.size()));
    }
    if (options.with_icc) {
        const ByteVector icc = minimal_icc_profile(options.grey);
        jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned int>(icc.size()));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
    while (info.next_scanline < info.image_height) {
        const std::uint8_t* src =
            picture.rgba.data() + static_cast<std::size_t>(info.next_scanline) * picture.width * 4;
        for (int x = 0; x < picture.width; ++x) {
            if (options.grey) {
                row[x] = grey_of(src + x * 4);
            } else {
                std::memcpy(row.data() + x * 3, src + x * 4, 3);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the output with malloc and set size. The bytes are copied out and
    // the buffer freed.
    result.assign(buffer, buffer + size);
    std::free(buffer);
    return result;
}

// Encodes an RGBA picture as PNG in the layout that options.kind selects. Each kind sets the
// colour type, bit depth and samples per pixel, and the RGBA source is converted to match.
// Optional ICC, Exif, interlacing and tRNS chunks are added before the header is written.
ByteVector make_png(const RgbaPicture& picture, const PngOptions& options)
{
    ByteVector result;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &result, png_append, nullptr);
    int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    int channels = 4;
    bool grey = false;
    switch (options.kind) {
    case PngKind::Grey1:
        colour_type = PNG_COLOR_TYPE_GRAY;
        depth = 1;
        channels = 1;
        grey = true;
        break;
    case PngKind::Grey8:
        colour_type = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        grey = true;
        break;
    case PngKind::GreyAlpha8:
        colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
        channels = 2;
        grey = true;
        break;
    case PngKind::Rgb8:
    case PngKind::RgbTransparentColour:
        colour_type = PNG_COLOR_TYPE_RGB;
        channels = 3;
        break;
    case PngKind::Rgba8: break;
    case PngKind::Rgb16:
        colour_type = PNG_COLOR_TYPE_RGB;
        depth = 16;
        channels = 3;
        break;
    case PngKind::Rgba16: depth = 16; break;
    case PngKind::Palette:
    case PngKind::PaletteAlpha:
        colour_type = PNG_COLOR_TYPE_PALETTE;
        channels = 1;
        break;
    }
    png_set_IHDR(png, info, picture.width, picture.height, depth, colour_type,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    // Palette fixtures use the quadrant colours plus see-through white.
    const png_color palette[5] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 255}};
    const png_byte palette_alpha[5] = {255, 255, 255, 0, 128};
    // Pixels are matched to palette entries 0 to 3 by colour. With PaletteAlpha, the tRNS alphas
    // make entry 3 (white) fully transparent and entry 4 (blue) half transparent.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 5);
        if (options.kind == PngKind::PaletteAlpha)
            png_set_tRNS(png, info, palette_alpha, 5, nullptr);
    }
    // A single transparent colour, white, so quadrants' white corner becomes see-through in an RGB
    // PNG without an alpha channel.
    if (options.kind == PngKind::RgbTransparentColour) {
        png_color_16 transparent{};
        transparent.red = transparent.green = transparent.blue = 255;
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (options.with_icc) {
        const ByteVector icc = minimal_icc_profile(grey);
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, icc.data(), static_cast<png_uint_32>(icc.size()));
    }
    if (options.with_exif) {
        ByteVector exif = exif_with_orientation(6);
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
    }
    png_write_info(png, info);
    // Samples below are written one per byte. For 1-bit grey, packing tells libpng to squeeze
    // eight of them into each byte, and it has to be set after png_write_info.
    if (depth == 1)
        png_set_packing(png);
    // Bytes per row before any packing. For example, Rgb16 at width 10 gives 10 * 3 * 2 = 60.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * channels * (depth == 16 ? 2 : 1);
    std::vector<std::uint8_t> image(stride * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
            std::uint8_t* out = image.data() + stride * y;
            std::uint8_t samples[4] = {px[0], px[1], px[2], px[3]};
            int count = channels;
            // Grey kinds put the weighted grey in sample 0 and the alpha in sample 1, which only
            // GreyAlpha8 writes. At 1 bit, grey values of 128 and above become 1.
            if (grey) {
                samples[0] = grey_of(px);
                samples[1] = px[3];
                if (depth == 1)
                    samples[0] = samples[0] >= 128 ? 1 : 0;
            }
            if (colour_type == PNG_COLOR_TYPE_PALETTE) {
                // A colour that matches no entry falls back to index 0. With PaletteAlpha, a pixel
                // whose alpha is 128 is forced to entry 4, whatever its colour. In quadrants with
                // alpha, bottom-left blue at 128 gets entry 4 and bottom-right white at 0 gets
                // entry 3.
                int index = 0;
                for (int i = 0; i < 4; ++i)
                    if (px[0] == palette[i].red && px[1] == palette[i].green && px[2] == palette[i].blue)
                        index = i;
                if (options.kind == PngKind::PaletteAlpha && px[3] == 128)
                    index = 4;
                samples[0] = static_cast<std::uint8_t>(index);
            }
            for (int c = 0; c < count; ++c) {
                if (depth == 16) {
                    out[(x * count + c) * 2] = samples[c];  // big-endian, value v*257
                    out[(x * count + c) * 2 + 1] = samples[c];
                } else {
                    out[x * count + c] = samples[c];
                }
            }
        }
    }
    std::vector<png_bytep> rows(picture.height);
    for (int y = 0; y < picture.height; ++y)
        rows[y] = image.data() + stride * y;
    png_write_image(png, rows.data());
    png_set_invalid(png, info, PNG_INFO_eXIf);  // else written twice
    // png_write_end writes any chunks still marked valid after the image, which is why eXIf is
    // cleared just before it.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return result;
}

// Writes a GIF89 with an 8-entry global map into memory through gif_append. The map holds the
// quadrant colours with black filling the rest, since GIF map sizes are powers of two. An optional
// loop extension comes first, and every frame covers the whole screen at 0,0.
ByteVector make_gif(const std::vector<RgbaPicture>& frames, const GifOptions& options)
{
    ByteVector result;
    int error = 0;
    GifFileType* gif = EGifOpen(&result, gif_append, &error);
    EGifSetGifVersion(gif, true);
    GifColorType colours[8] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                               {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(8, colours);
    const int width = frames.front().width;
    const int height = frames.front().height;
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    if (options.loops) {
        const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // The loop count goes out as sub-block identifier 1 followed by the count low byte first.
        // inspect_gif reads it from those same three bytes.
        const GifByteType count[] = {1, static_cast<GifByteType>(*options.loops & 0xFF),
                                     static_cast<GifByteType>(*options.loops >> 8)};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, sizeof name, name);
        EGifPutExtensionBlock(gif, sizeof count, count);
        EGifPutExtensionTrailer(gif);
    }
    for (const RgbaPicture& frame : frames) {
        // Each frame's control block restores the background after display, carries the delay and,
        // for transparent_corner, makes index 4 transparent. Map entry 4 is black, but it is never
        // drawn.
        GraphicsControlBlock control{DISPOSE_BACKGROUND, false, options.delay,
                                     options.transparent_corner ? 4 : NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        std::vector<GifPixelType> line(width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* px = frame.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                int index = 0;
                // An unmatched colour falls back to index 0 (red). A pixel with alpha 0 takes the
                // transparent index 4 only when transparent_corner is on.
                for (int i = 0; i < 4; ++i)
                    if (px[0] == colours[i].Red && px[1] == colours[i].Green && px[2] == colours[i].Blue)
                        index = i;
                if (options.transparent_corner && px[3] == 0)
                    index = 4;
                line[x] = static_cast<GifPixelType>(index);
            }
            EGifPutLine(gif, line.data(), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return result;
}

// Writes a bottom-up BMP. At 24 bits it uses a 40-byte info header without compression; at 32 bits
// it uses a 108-byte header with bitfield compression and explicit masks, the alpha mask among
// them. Rows are padded to four bytes.
ByteVector make_bmp(const RgbaPicture& picture, int bits_per_pixel)
{
    const bool alpha = bits_per_pixel == 32;
    const std::uint32_t header = alpha ? 108 : 40;
    const std::size_t stride = ((static_cast<std::size_t>(picture.width) * bits_per_pixel + 31) / 32) * 4;
    const std::uint32_t offset = 14 + header;
    ByteVector out = {'B', 'M'};
    // The file size field equals the header offset plus all padded rows. For example, 24 bits at
    // width 3 and height 2 gives 54 + 12 * 2 = 78.
    put_le(out, static_cast<std::uint32_t>(offset + stride * picture.height), 4);
    put_le(out, 0, 4);
    put_le(out, offset, 4);
    put_le(out, header, 4);
    put_le(out, static_cast<std::uint32_t>(picture.width), 4);
    put_le(out, static_cast<std::uint32_t>(picture.height), 4);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(bits_per_pixel), 2);
    put_le(out, alpha ? 3 : 0, 4);
    put_le(out, static_cast<std::uint32_t>(stride * picture.height), 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    if (alpha) {
        put_le(out, 0x00FF0000, 4);
        put_le(out, 0x0000FF00, 4);
        put_le(out, 0x000000FF, 4);
        put_le(out, 0xFF000000, 4);
        put_le(out, 0x73524742, 4);
        // The remaining 48 bytes of the 108-byte header are left zero.
        out.resize(out.size() + 48, 0);
    }
    // Rows go out from the bottom picture row up, matching the positive height written above. Each
    // row is then zero-padded to the stride.
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
            out.push_back(px[2]);
            out.push_back(px[1]);
            out.push_back(px[0]);
            if (alpha)
                out.push_back(px[3]);
        }
        out.resize(start + stride, 0);
    }
    return out;
}

// Builds the bitmap form of an icon entry, with no file header. A 40-byte info header whose height
// is doubled is followed by the colour rows and then a 1-bit mask, both bottom-up and each padded
// to four bytes.
ByteVector make_icon_bitmap(const RgbaPicture& picture, int bits_per_pixel)
{
    const int step = bits_per_pixel / 8;
    const std::size_t stride = ((static_cast<std::size_t>(picture.width) * bits_per_pixel + 31) / 32) * 4;
    // The mask has one bit per pixel. For example, width 10 needs (10 + 31) / 32 * 4 = 4 bytes per
    // row.
    const std::size_t mask_stride = ((static_cast<std::size_t>(picture.width) + 31) / 32) * 4;
    ByteVector out;
    put_le(out, 40, 4);
    put_le(out, static_cast<std::uint32_t>(picture.width), 4);
    put_le(out, static_cast<std::uint32_t>(picture.height * 2), 4);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(bits_per_pixel), 2);
    out.resize(40, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
            out.insert(out.end(), {px[2], px[1], px[0]});
            if (step == 4)
                out.push_back(px[3]);
        }
        out.resize(start + stride, 0);
    }
    // A mask bit is set, most significant bit first, for every pixel whose alpha is 0. The reader
    // treats those bits as transparent when the colours carry no alpha.
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        out.resize(start + mask_stride, 0);
        for (int x = 0; x < picture.width; ++x)
            if (picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3] == 0)
                out[start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return out;
}

// Assembles an ICO file: a 6-byte header with type 1 and the entry count, one 16-byte directory
// entry per picture, then the pictures in the same order. Each entry may hold PNG bytes or a
// bitmap from make_icon_bitmap.
ByteVector make_ico(const std::vector<ByteVector>& pictures)
{
    ByteVector out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(pictures.size()), 2);
    // The first picture starts right after the directory; each following one starts where the
    // previous one ends. With two pictures, for example, the first starts at 6 + 32 = 38.
    std::size_t offset = 6 + 16 * pictures.size();
    for (const ByteVector& picture : pictures) {
        const bool png = picture.size() > 24 && picture[0] == 0x89;
        // A PNG entry takes its size from the big-endian width and height in IHDR, of which only
        // the low two bytes are read. A bitmap entry reads its header instead and halves the
        // height, which make_icon_bitmap doubled for the mask.
        const std::uint32_t width = png ? picture[19] | picture[18] << 8 : picture[4] | picture[5] << 8;
        const std::uint32_t height = png ? picture[23] | picture[22] << 8 : (picture[8] | picture[9] << 8) / 2;
        // Sizes of 256 and more are written as 0 in the one-byte directory fields. inspect_ico
        // maps 0 back to 256.
        out.push_back(static_cast<std::uint8_t>(width >= 256 ? 0 : width));
        out.push_back(static_cast<std::uint8_t>(height >= 256 ? 0 : height));
        put_le(out, 0, 2);
        put_le(out, 1, 2);
        put_le(out, png ? 32 : picture[14], 2);
        put_le(out, static_cast<std::uint32_t>(picture.size()), 4);
        put_le(out, static_cast<std::uint32_t>(offset), 4);
        offset += picture.size();
    }
    for (const ByteVector& picture : pictures)
        out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

namespace {

// Reads 24- and 32-bit icon bitmaps; the mask gives the alpha when the
// colours carry none.
void inspect_icon_bitmap(const ByteVector& bytes, IconFacts& icon)
{
    const int width = static_cast<int>(le32(bytes, 4));
    const int height = static_cast<int>(le32(bytes, 8)) / 2;
    icon.bit_depth = bytes.at(14);
    if (icon.bit_depth != 24 && icon.bit_depth != 32)
        throw std::runtime_error("icon: unexpected bit depth");
    const int step = icon.bit_depth / 8;
    const std::size_t stride = ((static_cast<std::size_t>(width) * icon.bit_depth + 31) / 32) * 4;
    const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t mask_start = le32(bytes, 0) + stride * height;
    if (mask_start + mask_stride * height > bytes.size())
        throw std::runtime_error("icon: short bitmap");
    // Any non-zero alpha in a 32-bit bitmap means the colours carry their own alpha. Otherwise
    // every alpha comes from the mask: 0 where a mask bit is set, 255 elsewhere.
    bool colours_have_alpha = false;
    for (std::size_t y = 0; step == 4 && y < static_cast<std::size_t>(height); ++y)
        for (int x = 0; x < width; ++x)
            colours_have_alpha = colours_have_alpha || bytes[le32(bytes, 0) + stride * y + x * 4 + 3] != 0;
    RgbaPicture& picture = icon.picture;
    picture = {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + le32(bytes, 0) + stride * (height - 1 - y);
        const std::uint8_t* mask = bytes.data() + mask_start + mask_stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const bool masked = (mask[x / 8] >> (7 - x % 8)) & 1;
            std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            px[0] = row[x * step + 2];
            px[1] = row[x * step + 1];
            px[2] = row[x * step];
            px[3] = colours_have_alpha ? row[x * step + 3] : (masked ? 0 : 255);
            // The flag can only turn false here. It becomes false when a set mask bit and zero
            // alpha disagree for any pixel.
            icon.mask_matches_alpha = icon.mask_matches_alpha && masked == (px[3] == 0);
        }
    }
}

// Reads each directory entry of an ICO and checks that its byte range lies inside the file. It
// decodes the entry as PNG or as a bitmap, and reports the first entry as the picture's size and
// first frame.
void inspect_ico(const ByteVector& bytes, PictureFacts& facts)
{
    facts.format = "ico";
    const int count = bytes.at(4) | bytes.at(5) << 8;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
        const std::size_t length = le32(bytes, at + 8);
        const std::size_t offset = le32(bytes, at + 12);
        if (offset + length > bytes.size())
            throw std::runtime_error("icon: picture out of bounds");
        const ByteVector picture(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
        IconFacts icon;
        // A stored 0 stands for 256, the reverse of make_ico's mapping.
        icon.listed_width = bytes[at] == 0 ? 256 : bytes[at];
        icon.listed_height = bytes[at + 1] == 0 ? 256 : bytes[at + 1];
        icon.png = picture.size() >= 8 && std::memcmp(picture.data(), "\x89PNG", 4) == 0;
        if (icon.png) {
            PictureFacts png;
            inspect_png(picture, png);
            icon.picture = png.first_frame;
        } else {
            inspect_icon_bitmap(picture, icon);
        }
        facts.icons.push_back(icon);
    }
    facts.frames = count;
    if (!facts.icons.empty()) {
        facts.first_frame = facts.icons.front().picture;
        facts.width = facts.first_frame.width;
        facts.height = facts.first_frame.height;
    }
}

}  // namespace

// Picks a reader by the file's leading bytes and fills facts from it. A file that matches no
// format comes back with format "unknown" and every other field at its default. Reader errors
// propagate as exceptions.
PictureFacts inspect(const ByteVector& bytes)
{
    PictureFacts facts;
    facts.format = "unknown";
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        inspect_jpeg(bytes, facts);
    else if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0)
        inspect_png(bytes, facts);
    else if (bytes.size() >= 6 && std::memcmp(bytes.data(), "GIF8", 4) == 0)
        inspect_gif(bytes, facts);
    else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        inspect_bmp(bytes, facts);
    else if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
             std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        inspect_webp(bytes, facts);
    else if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0)
        inspect_ico(bytes, facts);
    return facts;
}

// Samples the pixel at fractions of the width and height. Each coordinate is clamped, so 1.0 gives
// the last column or row. For example, fx = 0.75 on a 200-wide picture reads column 150.
std::array<int, 4> colour_at(const RgbaPicture& picture, double fx, double fy)
{
    const int x = std::min(picture.width - 1, static_cast<int>(fx * picture.width));
    const int y = std::min(picture.height - 1, static_cast<int>(fy * picture.height));
    const std::uint8_t* px = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

}  // namespace pictograve::convert::testing
