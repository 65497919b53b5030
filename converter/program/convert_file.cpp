// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program/convert_file.h"

#include "files/file_replacer.h"
#include "files/folder_entry.h"
#include "files/input_file.h"
#include "program/shrink.h"

namespace pictograve::convert {

std::vector<std::string> convert_file(const std::string& path, ScalePercents percents, const Limits& limits)
{
    const FolderEntry entry(path);
    InputFile input(entry.folder(), entry.name());
    // A large output goes to the new file as it is made rather than into memory.
    FileReplacement output(entry.folder(), entry.name());
    const ShrinkResult result = shrink_file(input, percents, limits, output);
    if (!result.unchanged) {
        input.check_unchanged(entry.folder(), entry.name());
        output.commit(input.status());
    }
    return result.warnings;
}

}  // namespace pictograve::convert
