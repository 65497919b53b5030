// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Path text routines. They work on the text only: no relative paths are
// resolved, no letter case changed, no name checked.

#include <QString>

namespace pictograve {

inline constexpr QChar kPathSeparator = QLatin1Char('/');

// Up to and including the last separator; "" when there is none.
QString GetParentFolder(const QString& path);
// After the last separator; the whole text when there is none.
QString GetFileName(const QString& path);
// Doubled separators collapse in one left-to-right pass ("//" -> "/",
// "///" -> "//"); a leading run of separators becomes exactly one.
QString NormalizeBackslashes(const QString& path);

// True when the path's last-modified time can be read (it exists at all).
bool FileExists(const QString& path);
// True when the path opens as an existing file, never a folder. "?" and "*"
// are ordinary characters of a name here, not wildcards.
bool IsExistingFile(const QString& path);
// True when the path is a folder; false also when it cannot be examined.
bool FolderExists(const QString& path);

}  // namespace pictograve
