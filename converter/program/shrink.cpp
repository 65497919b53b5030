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
        return is_animated_png(data) ? shrink_apng(data, percents, limits) : shrink_png(data, percents, limits, output);
    case PictureFormat::Gif: return shrink_gif(data, percents, limits);
    case PictureFormat::Bmp: return shrink_bmp(data, percents, limits);
    case PictureFormat::WebP: return shrink_webp(data, percents, limits);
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

}  // namespace

ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits, OutputSink& output)
{
    ShrinkResult result = shrink_by_format(data, percents, limits, output);
    if (!result.unchanged && !result.written) {
        output.write(result.bytes);
        result.bytes = {};
        result.written = true;
    }
    return result;
}

ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits)
{
    MemorySink output;
    ShrinkResult result = shrink_by_format(data, percents, limits, output);
    if (result.written) {
        result.bytes = output.take();
        result.written = false;
    }
    return result;
}

}  // namespace pictograve::convert
