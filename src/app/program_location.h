// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's own place and the command line's words as path text, through
// the lossless name mapping: a folder or file named in bytes that are not
// UTF-8 keeps its name.

#include <QString>
#include <QStringList>

namespace pictograve {

// The folder that really holds the running executable (links resolved),
// without a trailing separator: where the files shipped beside it are.
QString ApplicationFolder();

// The process's working folder.
QString WorkingFolder();

// argv, every word mapped from its bytes.
QStringList ArgumentsFromBytes(int argc, const char* const* argv);

}  // namespace pictograve
