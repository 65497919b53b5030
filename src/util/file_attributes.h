// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The attribute word that folder scans read, made from POSIX facts.

#include <QString>
#include <optional>

namespace pictograve {

namespace file_attribute {
inline constexpr int kReadOnly = 1;
inline constexpr int kHidden = 2;
inline constexpr int kSystem = 4;
inline constexpr int kDirectory = 16;
inline constexpr int kArchive = 32;
inline constexpr int kReparsePoint = 1024;
}  // namespace file_attribute

// read-only 1 (the user may not write it), hidden 2 (name begins with "."),
// directory 16, archive 32 (regular file), reparse point 1024 (the path itself
// is a symbolic link). Empty when the path cannot be examined.
std::optional<int> GetFileAttributeWord(const QString& path);

}  // namespace pictograve
