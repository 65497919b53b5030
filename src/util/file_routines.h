// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Copying, writing and removing files. None of them raises an error for a
// missing file.

#include <QByteArray>
#include <QString>

namespace pictograve {

// Copies source to destination (replacing a file there) when both are given,
// the source is an existing file and the destination's folder exists. Errors
// are swallowed; the answer says whether the copy was made, for callers that
// must not take a failed copy for a good one. A source and destination that
// are the same file are never copied onto themselves, and a destination that
// is a symbolic link is never written through.
bool CopyFileChecked(const QString& source, const QString& destination);

// Writes the bytes as a new file; an existing file of that name is left as it
// is. Lets window messages run first. Creation and write errors are raised as
// run-time errors to the caller.
void WriteNewFile(const QByteArray& bytes, const QString& path);

// Deletes the file, read-only or not, if it can; never reports anything.
// Lets window messages run first.
void RemoveFile(const QString& path);

}  // namespace pictograve
