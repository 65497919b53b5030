// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/picture_bytes.h"
#include "basics/picture_size.h"

#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace pictograve::convert {

using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t count);

// A regular file's bytes, read into memory in full. The file is not mapped:
// a mapped file that another program shortens kills the reader with SIGBUS,
// whereas a copy can be checked after reading and then stays as it was.
class InputFile {
public:
    // Opens `name` in the open `folder` without waiting on a FIFO or device,
    // refuses anything but a non-empty regular file, and refuses a file whose
    // size alone exceeds the memory ceiling. Throws ConversionError, also when
    // the file changes while it is read. `read` stands in for ::read in tests.
    InputFile(int folder, const std::string& name, const Limits& limits, ReadCall read = ::read);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Bytes bytes() const { return {data_.get(), size_}; }
    const struct stat& status() const { return status_; }

    // Throws ConversionError when the file has been written to, or another
    // file put in its place, since it was read: replacing it would lose that.
    void check_unchanged(int folder, const std::string& name) const;

private:
    struct Descriptor {
        int fd = -1;
        ~Descriptor();
    };
    Descriptor file_;
    struct stat status_ {};
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

}  // namespace pictograve::convert
