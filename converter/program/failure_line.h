// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace pictograve::convert {

// The file name as written before the reason on the failure line. A name
// without control characters is kept byte for byte (bytes from 0x80 up
// included). In one with them, those become \n, \t, \r or \xHH and a
// backslash becomes \\, so the line stays one line and reads back exactly.
std::string file_name_for_line(std::string_view name);

}  // namespace pictograve::convert
