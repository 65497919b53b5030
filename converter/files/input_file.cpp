// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/input_file.h"

#include "basics/conversion_error.h"
#include "files/system_error_text.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace pictograve::convert {

namespace {

const char kChanged[] = "the file changed while it was read";

bool same_contents_stamp(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads up to `count` bytes, fewer only at the end of the file.
std::size_t read_fully(int fd, std::uint8_t* buffer, std::size_t count, ReadCall read)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd, buffer + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ConversionError("cannot read: " + system_error_text(errno));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

InputFile::InputFile(int folder, const std::string& name, const Limits& limits, ReadCall read)
{
    // Looked at before it is opened: opening a device can have effects of
    // its own. O_NONBLOCK still, should a FIFO be put in its place meanwhile:
    // opening one for reading would wait for a writer.
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, 0) != 0)
        throw ConversionError("cannot open: " + system_error_text(errno));
    if (!S_ISREG(named.st_mode))
        throw ConversionError("not a regular file");
    file_.fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file_.fd < 0)
        throw ConversionError("cannot open: " + system_error_text(errno));
    if (::fstat(file_.fd, &status_) != 0)
        throw ConversionError("cannot read: " + system_error_text(errno));
    if (!S_ISREG(status_.st_mode))
        throw ConversionError("not a regular file");
    if (status_.st_size == 0)
        throw ConversionError("empty file");
    check_memory_need(static_cast<std::uint64_t>(status_.st_size), limits);

    size_ = static_cast<std::size_t>(status_.st_size);
    data_ = std::make_unique_for_overwrite<std::uint8_t[]>(size_);
    std::uint8_t beyond = 0;
    struct stat after {};
    if (read_fully(file_.fd, data_.get(), size_, read) != size_ || read_fully(file_.fd, &beyond, 1, read) != 0 ||
        ::fstat(file_.fd, &after) != 0 || !same_contents_stamp(status_, after))
        throw ConversionError(kChanged);
}

InputFile::Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

void InputFile::check_unchanged(int folder, const std::string& name) const
{
    struct stat now {};
    struct stat named {};
    if (::fstat(file_.fd, &now) != 0 || !same_contents_stamp(status_, now) ||
        ::fstatat(folder, name.c_str(), &named, 0) != 0 || named.st_dev != status_.st_dev ||
        named.st_ino != status_.st_ino)
        throw ConversionError(kChanged);
}

}  // namespace pictograve::convert
