// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"

#include <string>

#include <sys/stat.h>

namespace pictograve::convert {

// Makes an interrupted conversion leave no temporary file behind: SIGTERM,
// SIGINT and SIGHUP remove the one being written before the process ends.
void install_cleanup_on_signals();

// Replaces the file `name` in the open `folder` with `contents` all at once:
// they are written to a new file in the same folder, given the original's
// permissions and owner as they are just before the replacement (`original`
// is its status when read: another file now under that name is refused as
// "the file changed while it was read"), and only then renamed over it. On
// failure the original is untouched, nothing new stays in the folder, and
// ConversionError is thrown. A name with several hard links, or a file held
// open elsewhere, is replaced by name: the other links and open descriptors
// keep the old contents.
void replace_file(int folder, const std::string& name, Bytes contents, const struct stat& original);

}  // namespace pictograve::convert
