// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program/picture_format.h"

#include "formats/heif_boxes.h"
#include "formats/jxl_signature.h"
#include "formats/wmf_header.h"

#include <cstring>

namespace pictograve::convert {

namespace {

// True only when data holds at least at + length bytes and those bytes match magic, so a short
// input never matches and no check below reads past the end.
bool starts_with(Bytes data, const char* magic, std::size_t length, std::size_t at = 0)
{
    return data.size() >= at + length && std::memcmp(data.data() + at, magic, length) == 0;
}

}  // namespace

// The checks run in a fixed order and the first match wins: fixed signatures come first, then the
// structural HEIF and JPEG XL checks, then icons and metafiles.
PictureFormat detect_format(Bytes data)
{
    if (starts_with(data, "\xFF\xD8\xFF", 3))
        return PictureFormat::Jpeg;
    if (starts_with(data, "\x89PNG\r\n\x1A\n", 8))
        return PictureFormat::Png;
    if (starts_with(data, "GIF87a", 6) || starts_with(data, "GIF89a", 6))
        return PictureFormat::Gif;
    if (starts_with(data, "BM", 2))
        return PictureFormat::Bmp;
    // A RIFF container at offset 0 with the form type "WEBP" at offset 8; other RIFF files fall
    // through.
    if (starts_with(data, "RIFF", 4) && starts_with(data, "WEBP", 4, 8))
        return PictureFormat::WebP;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (starts_with(data, "II*\0", 4) || starts_with(data, "MM\0*", 4) || starts_with(data, "II+\0", 4) ||
        starts_with(data, "MM\0+", 4))
        return PictureFormat::Tiff;
    if (detect_heif_kind(data) != HeifKind::None)
        return PictureFormat::Heif;
    if (detect_jxl_wrapping(data) != JxlWrapping::None)
        return PictureFormat::Jxl;
    // Icons and cursors: a reserved zero, the type, then at least one picture.
    if (data.size() >= 6 && (data[4] != 0 || data[5] != 0)) {
        // The count in bytes 4 and 5 must be nonzero, so a file of zeros with the icon type is not
        // taken for an icon.
        if (starts_with(data, "\0\0\1\0", 4))
            return PictureFormat::Ico;
        if (starts_with(data, "\0\0\2\0", 4))
            return PictureFormat::Cursor;
    }
    // Metafiles are tried last, either by the placeable key or by a bare header.
    if (has_placeable_key(data) || is_bare_metafile_header(data))
        return PictureFormat::Wmf;
    return PictureFormat::Unknown;
}

}  // namespace pictograve::convert
