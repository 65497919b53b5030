// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/jpeg_quality.h"
#include "converter_process.h"
#include "formats/jpeg_codec.h"
#include "picture_fixtures.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

namespace pictograve::convert::testing {
namespace {

// Each listed quality is turned into a luminance table and must come back exactly from the
// estimate, across the whole range from 5 to 100, so an off-by-one in the mapping fails one of
// these equalities.
TEST(JpegQuality, EstimateRecoversTheStandardScale)
{
    for (int quality : {5, 30, 50, 75, 90, 95, 100}) {
        std::uint16_t table[64];
        scaled_luminance_table(quality, table);
        EXPECT_EQ(estimate_jpeg_quality(table), quality);
    }
}

// Output tables are never finer than the source's, and follow it up to the cap.
TEST(JpegQuality, OutputNeverFinerThanSource)
{
    for (int quality : {40, 75, 98}) {
        TemporaryFolder folder;
        const std::string path = folder.file("q.jpg");
        const ByteVector original = make_jpeg(quadrants(320, 240, false), {.quality = quality});
        write_bytes(path, original);
        // The converter rewrites the file at path in place, which is why the source bytes are kept
        // in original and compared with what is read back.
        const ProcessResult result = run_converter({"-resize", "50%", "50%", path});
        ASSERT_EQ(result.exit_code, 0) << result.standard_error;
        const PictureFacts before = inspect(original);
        const PictureFacts after = inspect(read_bytes(path));
        // A larger quantisation step is a coarser one, so every one of the 64 entries must be at
        // least the source's.
        for (int i = 0; i < 64; ++i)
            EXPECT_GE(after.luminance_table[i], before.luminance_table[i]) << "quality " << quality << " entry " << i;
        // std::min gives the source quality when it is at or below kJpegQualityCap and the cap
        // otherwise, so a source above the cap must come out exactly at it.
        EXPECT_EQ(estimate_jpeg_quality(after.luminance_table.data()), std::min(quality, kJpegQualityCap));
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
