// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/input_file.h"

#include "basics/conversion_error.h"
#include "files/system_error_text.h"

#include <cerrno>

#include <fcntl.h>

namespace pictograve::convert {

namespace {

// Shared by read_whole, check_not_written and check_unchanged, so every way a change is found
// gives the same message.
const char kChanged[] = "the file changed while it was read";

// Compares only the size and the modification time to the nanosecond; check_unchanged tests device
// and inode separately.
bool same_contents_stamp(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads up to `count` bytes, fewer only at the end of the file.
std::size_t read_fully(int fd, std::uint8_t* buffer, std::size_t count, ReadCall read)
{
    // Loops because read may return fewer bytes than asked for. EINTR is retried, and a zero
    // return ends the loop early, so the caller can tell a shortened file by a count below
    // `count`.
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

InputFile::InputFile(int folder, const std::string& name, ReadCall read, PositionedReadCall pread)
    : read_(read), pread_(pread)
{
    // Looked at before it is opened: opening a device can have effects of
    // its own. O_NONBLOCK still, should a FIFO be put in its place meanwhile:
    // opening one for reading would wait for a writer.
    struct stat named {};
    // With flags 0, fstatat follows a symbolic link, so the test applies to the file the name
    // leads to.
    if (::fstatat(folder, name.c_str(), &named, 0) != 0)
        throw ConversionError("cannot open: " + system_error_text(errno));
    if (!S_ISREG(named.st_mode))
        throw ConversionError("not a regular file");
    file_.fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file_.fd < 0)
        throw ConversionError("cannot open: " + system_error_text(errno));
    // Checked again through the descriptor because the name may now lead to another file than the
    // one fstatat saw. status_ comes from the opened file and later stands for its size and its
    // stamp.
    if (::fstat(file_.fd, &status_) != 0)
        throw ConversionError("cannot read: " + system_error_text(errno));
    if (!S_ISREG(status_.st_mode))
        throw ConversionError("not a regular file");
    // An empty file is refused here, so size() is at least 1 for every InputFile that gets built.
    if (status_.st_size == 0)
        throw ConversionError("empty file");
}

// Also runs when the constructor throws after openat, since file_ is by then a fully built member.
InputFile::Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

Bytes InputFile::read_whole(const Limits& limits)
{
    const auto size = static_cast<std::size_t>(status_.st_size);
    // A second call returns the buffer already read and does not touch the file.
    if (data_)
        return {data_.get(), size};
    // Checked before allocating, so a file that is too large fails before its memory is taken.
    check_memory_need(static_cast<std::uint64_t>(status_.st_size), limits);
    data_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    // Reading one byte past `size` catches a file that grew. Example: a 100-byte file that grew to
    // 101 gives 100 bytes and then 1, and it is refused.
    std::uint8_t beyond = 0;
    if (read_fully(file_.fd, data_.get(), size, read_) != size || read_fully(file_.fd, &beyond, 1, read_) != 0) {
        // Dropped so that a later call reads again instead of returning partial bytes.
        data_.reset();
        throw ConversionError(kChanged);
    }
    check_not_written();
    return {data_.get(), size};
}

std::int64_t InputFile::read_at(std::uint64_t offset, void* buffer, std::size_t count) const noexcept
{
    // Uses the size at opening. Example: with size 10, offset 8 and count 5, at most 2 bytes are
    // read.
    const std::uint64_t size = this->size();
    if (offset >= size)
        return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread_(file_.fd, static_cast<std::uint8_t*>(buffer) + done, count - done,
                                   static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // The function is noexcept, so failure is told by -1, with errno as pread left it.
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

void InputFile::check_not_written() const
{
    struct stat now {};
    // A failing fstat also counts as a change.
    if (::fstat(file_.fd, &now) != 0 || !same_contents_stamp(status_, now))
        throw ConversionError(kChanged);
}

void InputFile::check_unchanged(int folder, const std::string& name) const
{
    check_not_written();
    struct stat named {};
    // The same device and inode mean the name still leads to the opened file. A replaced or
    // vanished name gives other numbers or a failing fstatat.
    if (::fstatat(folder, name.c_str(), &named, 0) != 0 || named.st_dev != status_.st_dev ||
        named.st_ino != status_.st_ino)
        throw ConversionError(kChanged);
}

}  // namespace pictograve::convert
