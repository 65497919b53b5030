// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pictograve::convert::testing {

// Saves `original` as `file_name` in a fresh folder and shrinks it to 40%:
// the converter must refuse it with exactly one line, "PATH: " and `reason`
// (what follows it may vary), whatever the codec libraries would have
// logged, and leave the file as it was with nothing beside it.
inline void expect_refused_untouched(const std::string& file_name, const std::vector<std::uint8_t>& original,
                                     const std::string& reason)
{
    TemporaryFolder folder;
    const std::string path = folder.file(file_name);
    write_bytes(path, original);
    const ProcessResult result = run_converter({"-resize", "40%", "40%", path});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.standard_error.rfind(path + ": " + reason, 0), 0u) << result.standard_error;
    EXPECT_EQ(result.standard_error.find('\n'), result.standard_error.size() - 1) << result.standard_error;
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{file_name});
}

}  // namespace pictograve::convert::testing
