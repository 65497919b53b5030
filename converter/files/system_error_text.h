// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstring>
#include <string>

namespace pictograve::convert {

inline std::string system_error_text(int error)
{
    return std::strerror(error);
}

}  // namespace pictograve::convert
