// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/byte_source.h"
#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace pictograve::convert {

using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t count);
using PositionedReadCall = ssize_t (*)(int fd, void* buffer, std::size_t count, off_t offset);

// A regular file, read into memory in full or read piece by piece by
// position. It is never mapped: a mapped file that another program shortens
// kills the reader with SIGBUS, whereas a short read is an error like any
// other, and a change is told by the file's size and modification time.
class InputFile final : public ByteSource {
public:
    // Opens `name` in the open `folder` without waiting on a FIFO or device
    // and refuses anything but a non-empty regular file; reads nothing yet.
    // Throws ConversionError. `read` and `pread` stand in for ::read and
    // ::pread in tests.
    InputFile(int folder, const std::string& name, ReadCall read = ::read, PositionedReadCall pread = ::pread);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads the whole file into memory (once) and returns it. Refuses a file
    // whose size alone exceeds the memory ceiling, and one that changes while
    // it is read.
    Bytes read_whole(const Limits& limits);

    // Piece by piece: the size the file had when it was opened, and the
    // bytes at a position, read from the file each time.
    std::uint64_t size() const override { return static_cast<std::uint64_t>(status_.st_size); }
    std::int64_t read_at(std::uint64_t offset, void* buffer, std::size_t count) const noexcept override;

    const struct stat& status() const { return status_; }

    // Throws ConversionError when the file has been written to since it was
    // opened: what was read of it may mix old and new bytes.
    void check_not_written() const;
    // Throws ConversionError when the file has been written to, or another
    // file put in its place, since it was opened: replacing it would lose that.
    void check_unchanged(int folder, const std::string& name) const;

private:
    struct Descriptor {
        int fd = -1;
        ~Descriptor();
    };
    Descriptor file_;
    struct stat status_ {};
    ReadCall read_;
    PositionedReadCall pread_;
    std::unique_ptr<std::uint8_t[]> data_;
};

}  // namespace pictograve::convert
