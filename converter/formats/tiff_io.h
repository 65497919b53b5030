// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/byte_source.h"
#include "basics/picture_bytes.h"

#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

namespace pictograve::convert {

// What libtiff reported through a handle's error handler. libtiff reports
// errors by return values and a message; the message is kept here (never
// printed) and turned into the one line of a failed conversion.
struct TiffFailure {
    std::string message;
    bool failed() const { return !message.empty(); }
};

// Throws "damaged TIFF data (...)", or "truncated TIFF data" when libtiff's
// message says the data ran out.
[[noreturn]] void throw_tiff_failure(const TiffFailure& failure, const char* fallback);

// Where a TIFF is read from or written to.
struct TiffStream {
    const ByteSource* input{};            // reading: the file, read piece by piece
    std::vector<std::uint8_t>* output{};  // writing: grows as libtiff writes
    std::uint64_t position = 0;
    // Reading: small reads (directories, tag values, small strips) are served
    // from a window of the file read at once, so a file of many pages or
    // strips is not read in as many system calls.
    std::vector<std::uint8_t> window;
    std::uint64_t window_at = 0;
};

// A libtiff handle, closed when it goes, with its errors and warnings kept
// to itself.
class TiffHandle {
public:
    TiffHandle() = default;
    ~TiffHandle();
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    // Reads `file`, which must outlive the handle. libtiff reads each strip
    // or tile as it is decoded (long strips in parts) and never allocates
    // more than `max_allocation` bytes at once.
    void open_reader(const ByteSource& file, std::uint64_t max_allocation);
    // Writes into `bytes`, in the byte order and variant given.
    void open_writer(std::vector<std::uint8_t>& bytes, bool big_endian, bool big_tiff, std::uint64_t max_allocation);

    TIFF* get() const { return tiff_; }
    TiffFailure& failure() { return failure_; }
    // Throws when libtiff reported an error since the last check.
    void check(const char* fallback = "unreadable");
    // Writes what is pending (a writer's last directory) and closes.
    void close();

private:
    void open(const char* mode, std::uint64_t max_allocation);

    TiffStream stream_;
    TiffFailure failure_;
    TIFF* tiff_ = nullptr;
};

// Silences libtiff's process-wide handlers, which print to standard error.
void silence_libtiff();

}  // namespace pictograve::convert
