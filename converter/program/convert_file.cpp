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
    const InputFile input(entry.folder(), entry.name(), limits);
    // The file's bytes are held throughout, so they count against the ceiling.
    Limits rest = limits;
    rest.memory_held += input.bytes().size();
    // A large output goes to the new file as it is made rather than into memory.
    FileReplacement output(entry.folder(), entry.name());
    const ShrinkResult result = shrink_picture(input.bytes(), percents, rest, output);
    if (!result.unchanged) {
        input.check_unchanged(entry.folder(), entry.name());
        output.commit(input.status());
    }
    return result.warnings;
}

}  // namespace pictograve::convert
