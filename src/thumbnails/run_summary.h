// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The closing message of a batch run.

#include <QString>
#include <vector>

namespace pictograve {

struct FailedFile {
  QString inputPath;
  QString reason;
};

inline constexpr int kFailedFilesNamed = 20;

// "Done." when every file succeeded. Otherwise "Done.", a blank line,
// "F of N files failed:" and one line "path: reason" for each of the first 20
// failures, then "and K more." for the rest.
QString RunSummaryText(int fileCount, const std::vector<FailedFile>& failures);

// The reason a conversion failed: the converter's line for this file in its
// error output ("FILE: reason"; the file's own name is left off), or, when it
// wrote no such line, its exit code.
QString ConversionFailureReason(int exitCode, const QString& errorOutput, const QString& convertedFile);

}  // namespace pictograve
