// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program/shrink.h"

#include "basics/conversion_error.h"
#include "formats/apng_codec.h"
#include "formats/apng_structure.h"
#include "formats/bmp_codec.h"
#include "formats/gif_codec.h"
#include "formats/heif_codec.h"
#include "formats/ico_codec.h"
#include "formats/jxl_codec.h"
#include "formats/multi_picture_jpeg.h"
#include "formats/png_codec.h"
#include "formats/tiff_codec.h"
#include "formats/webp_codec.h"
#include "formats/wmf_codec.h"
#include "program/picture_format.h"

namespace pictograve::convert {

namespace {

ShrinkResult shrink_by_format(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    if (data.empty())
        throw ConversionError("empty file");
    switch (detect_format(data)) {
    case PictureFormat::Jpeg: return shrink_jpeg_file(data, percents, limits);
    case PictureFormat::Png:
        return is_animated_png(data) ? shrink_apng(data, percents, limits, output)
                                     : shrink_png(data, percents, limits, output);
    case PictureFormat::Gif: return shrink_gif(data, percents, limits, output);
    case PictureFormat::Bmp: return shrink_bmp(data, percents, limits);
    case PictureFormat::WebP: return shrink_webp(data, percents, limits, output);
    case PictureFormat::Tiff: return shrink_tiff(data, percents, limits);
    case PictureFormat::Ico: return shrink_ico(data, percents, limits);
    case PictureFormat::Heif: return shrink_heif(data, percents, limits);
    case PictureFormat::Jxl: return shrink_jxl(data, percents, limits);
    case PictureFormat::Cursor: throw ConversionError("cursor (CUR) files are not supported");
    case PictureFormat::Wmf: return shrink_wmf(data, percents);
    case PictureFormat::Unknown: break;
    }
    throw ConversionError("not a picture in a known format");
}

// Whatever the codec did not write to the output as it went is written now.
ShrinkResult written_to(OutputSink& output, ShrinkResult result)
{
    if (!result.unchanged && !result.written) {
        output.write(result.bytes);
        result.bytes = {};
        result.written = true;
    }
    return result;
}

// The new file's bytes, wherever the codec put them, in the result.
ShrinkResult held_from(MemorySink& output, ShrinkResult result)
{
    if (result.written) {
        result.bytes = output.take();
        result.written = false;
    }
    return result;
}

}  // namespace

ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    return written_to(output, shrink_by_format(data, percents, limits, output));
}

ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits)
{
    MemorySink output;
    return held_from(output, shrink_by_format(data, percents, limits, output));
}

ShrinkResult shrink_file(InputFile& file, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    // Enough of the start of the file to tell TIFF from every other format.
    std::uint8_t start[16] = {};
    const std::int64_t got = file.read_at(0, start, sizeof start);
    if (got > 0 && detect_format({start, static_cast<std::size_t>(got)}) == PictureFormat::Tiff) {
        try {
            return written_to(output, shrink_tiff(file, percents, limits));
        } catch (const ConversionError&) {
            // A file written to while it was read seems damaged; say what happened.
            file.check_not_written();
            throw;
        }
    }
    const Bytes bytes = file.read_whole(limits);
    // The file's bytes are held throughout, so they count against the ceiling.
    Limits rest = limits;
    rest.memory_held += bytes.size();
    return shrink_picture(bytes, percents, rest, output);
}

ShrinkResult shrink_file(InputFile& file, ScalePercents percents, const Limits& limits)
{
    MemorySink output;
    return held_from(output, shrink_file(file, percents, limits, output));
}

}  // namespace pictograve::convert
