/*
 * Decodes a picture in memory, shrinks it and encodes it again, choosing the codec from the format
 * detect_format reports. JPEG, PNG (still or animated), GIF, BMP, WebP and ICO are handled. TIFF
 * and cursor files are recognised but refused with their own reason. Empty or unrecognised input
 * throws ConversionError.
 */
#include "shrink.h"

#include "apng_codec.h"
#include "apng_structure.h"
#include "bmp_codec.h"
#include "conversion_error.h"
#include "gif_codec.h"
#include "ico_codec.h"
#include "jpeg_codec.h"
#include "picture_format.h"
#include "png_codec.h"
#include "webp_codec.h"

namespace pictograve::convert {

ShrinkResult shrink_picture(Bytes data, ScalePercents percents, const Limits& limits)
{
    // Empty input is refused before detection, so its error names that cause rather than an
    // unknown format.
    if (data.empty())
        throw ConversionError("empty file");
    switch (detect_format(data)) {
    case PictureFormat::Jpeg: return shrink_jpeg(data, percents, limits);
    case PictureFormat::Png:
        // A PNG that is_animated_png reports as animated goes to the APNG codec so its frames are
        // kept; every other PNG goes to the still-picture codec.
        return is_animated_png(data) ? shrink_apng(data, percents, limits) : shrink_png(data, percents, limits);
    case PictureFormat::Gif: return shrink_gif(data, percents, limits);
    case PictureFormat::Bmp: return shrink_bmp(data, percents, limits);
    case PictureFormat::WebP: return shrink_webp(data, percents, limits);
    case PictureFormat::Tiff: throw ConversionError("TIFF pictures are not supported");
    case PictureFormat::Ico: return shrink_ico(data, percents, limits);
    case PictureFormat::Cursor: throw ConversionError("cursor (CUR) files are not supported");
    // Unknown breaks out of the switch to the throw below.
    case PictureFormat::Unknown: break;
    }
    throw ConversionError("not a picture in a known format");
}

}  // namespace pictograve::convert
