// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/folder_entry.h"

#include "basics/conversion_error.h"
#include "files/system_error_text.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictograve::convert {

namespace {

// The path of the file a symbolic link leads to (through any chain of links),
// or `path` itself when it names no link.
std::string followed_link(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    std::unique_ptr<char, void (*)(void*)> target(::realpath(path.c_str(), nullptr), std::free);
    if (target == nullptr)
        throw ConversionError("cannot open: " + system_error_text(errno));
    return target.get();
}

}  // namespace

FolderEntry::FolderEntry(const std::string& given_path)
{
    const std::string path = followed_link(given_path);
    const auto slash = path.find_last_of('/');
    std::string folder = ".";
    name_ = path;
    if (slash != std::string::npos) {
        folder.assign(path, 0, slash == 0 ? 1 : slash);
        name_.erase(0, slash + 1);
    }
    if (name_.empty())
        name_.assign(1, '.');  // "folder/" names the folder itself, refused as not a regular file
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        throw ConversionError("cannot open: " + system_error_text(errno));
}

FolderEntry::~FolderEntry()
{
    ::close(folder_);
}

}  // namespace pictograve::convert
