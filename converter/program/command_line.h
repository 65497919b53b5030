// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_size.h"

#include <string>
#include <string_view>
#include <vector>

namespace pictograve::convert {

struct CommandLine {
    enum class Action { Convert, Help, Version, UsageError };
    Action action = Action::UsageError;
    ScalePercents percents;
    std::string path;
    std::string error;  // why the arguments were refused
};

// Accepts `-resize W% H% FILE` (the percent signs may be left out), `--help`
// and `--version`. Options end at `--`; everything after it is a file name.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments);

std::string usage_text();

}  // namespace pictograve::convert
