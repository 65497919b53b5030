// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program/failure_line.h"

#include <algorithm>

namespace pictograve::convert {

namespace {

// Bytes 0x00 to 0x1F and DEL (0x7F) count as control characters; the cast makes bytes from 0x80 up
// compare as 128 to 255 rather than as negative values, so UTF-8 names never count.
bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string file_name_for_line(std::string_view name)
{
    // When no byte needs escaping the name comes back as it is, so a backslash stays single;
    // backslashes are doubled only once some control byte forces escaping.
    if (std::none_of(name.begin(), name.end(), is_control))
        return std::string(name);
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(name.size() + 8);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        case '\\': text += "\\\\"; break;
        default:
            if (is_control(c)) {
                text += "\\x";
                // The high nibble, then the low one, in lower-case hex: the byte 0x1B becomes
                // "\x1b".
                text += kHex[byte >> 4];
                text += kHex[byte & 0xF];
            } else {
                text += c;
            }
        }
    }
    return text;
}

}  // namespace pictograve::convert
