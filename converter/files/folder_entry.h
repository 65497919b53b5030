// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace pictograve::convert {

// A file named by its open folder and its name there. Everything is done
// relative to the folder, so any file that can be opened can be replaced,
// however long its path, and reading and replacing happen in the same folder
// even if a folder on the way is renamed meanwhile.
class FolderEntry {
public:
    // Opens the folder of `path`; throws ConversionError when it cannot. A
    // symbolic link is followed: the entry is the file it leads to, so that
    // file is replaced and the link stays, as an editor saves through one.
    explicit FolderEntry(const std::string& path);
    ~FolderEntry();
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;

    int folder() const { return folder_; }
    const std::string& name() const { return name_; }

private:
    int folder_ = -1;
    std::string name_;
};

}  // namespace pictograve::convert
