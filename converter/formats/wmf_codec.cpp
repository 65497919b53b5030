// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/wmf_codec.h"

#include "basics/conversion_error.h"
#include "formats/wmf_header.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pictograve::convert {

namespace {

// A record: its size in 16-bit words (at least its own 3 words of size and
// function), then the function; function 0 ends the metafile.
constexpr std::size_t kRecordHeaderBytes = 6;

// The records are not drawn, but each must lie inside the file, so that a
// metafile cut short or with a broken record is not passed on as shrunk.
void check_records(Bytes data)
{
    std::size_t at = kPlaceableHeaderBytes + kMetafileHeaderBytes;
    while (at < data.size()) {
        if (data.size() - at < kRecordHeaderBytes)
            throw ConversionError("truncated WMF data");
        const std::uint64_t words = read_le32(data, at);
        const std::uint16_t function = read_le16(data, at + 4);
        if (words < 3)
            throw ConversionError("damaged WMF data (a record shorter than its own header)");
        if (words * 2 > data.size() - at)
            throw ConversionError("truncated WMF data");
        if (function == 0)
            return;
        at += words * 2;
    }
}

std::int16_t clamp_to_int16(double value)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(value), long{std::numeric_limits<std::int16_t>::min()},
                                                long{std::numeric_limits<std::int16_t>::max()}));
}

// One side of the box, from `low` to `high`, scaled by `factor` about `low`.
std::int16_t scaled_far_edge(std::int16_t low, std::int16_t high, double factor)
{
    const double extent = double(high) - double(low);
    double scaled = extent * factor;
    if (std::fabs(scaled) < 1)
        scaled = extent < 0 ? -1 : 1;
    return clamp_to_int16(double(low) + scaled);
}

}  // namespace

ShrinkResult shrink_wmf(Bytes data, ScalePercents percents)
{
    const PlaceableHeader header = read_placeable_header(data);
    check_records(data);
    if (percents.width == 100 && percents.height == 100)
        return {.unchanged = true, .bytes = {}};

    // The units per inch carry the shrink, so the records' coordinates keep
    // meaning the same part of the drawing in every viewer. The box changes
    // only for what one unit size cannot carry: sides shrunk by different
    // percents, or an inch past 65535 units at the smallest percents.
    PlaceableHeader shrunk = header;
    const int larger_percent = std::max(percents.width, percents.height);
    const double wanted_inch = double(header.units_per_inch) * 100.0 / larger_percent;
    shrunk.units_per_inch = static_cast<std::uint16_t>(std::min(std::lround(wanted_inch), 65535L));
    const bool inch_carries_larger = shrunk.units_per_inch == std::lround(wanted_inch);
    const double unit_change = double(shrunk.units_per_inch) / header.units_per_inch;
    const auto box_factor = [&](int percent) { return percent / 100.0 * unit_change; };
    if (percents.width != larger_percent || !inch_carries_larger)
        shrunk.right = scaled_far_edge(header.left, header.right, box_factor(percents.width));
    if (percents.height != larger_percent || !inch_carries_larger)
        shrunk.bottom = scaled_far_edge(header.top, header.bottom, box_factor(percents.height));

    ShrinkResult result;
    result.bytes.assign(data.begin(), data.end());
    write_placeable_header(result.bytes, shrunk);
    return result;
}

}  // namespace pictograve::convert
