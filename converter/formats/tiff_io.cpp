// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_io.h"

#include "basics/conversion_error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace pictograve::convert {

namespace {

// `vsnprintf` cuts any longer libtiff message down to 199 characters.
constexpr std::size_t kMessageBytes = 200;
// Reads of at least this size bypass the window and go straight to the source.
constexpr std::size_t kWindowBytes = std::size_t{64} << 10;

// The handle is the `TiffStream` pointer that `open` passes to `TIFFClientOpenExt`.
TiffStream& stream_of(thandle_t handle)
{
    return *static_cast<TiffStream*>(handle);
}

std::uint64_t stream_size(const TiffStream& s)
{
    return s.output != nullptr ? s.output->size() : s.input->size();
}

// When writing, reads are served from the bytes written so far. A position past the end yields 0
// bytes.
tmsize_t read_stream(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffStream& s = stream_of(handle);
    if (size < 0)
        return -1;
    if (s.output != nullptr) {
        const std::uint64_t have = s.position < s.output->size() ? s.output->size() - s.position : 0;
        const std::uint64_t count = std::min<std::uint64_t>(have, static_cast<std::uint64_t>(size));
        std::memcpy(buffer, s.output->data() + s.position, count);
        s.position += count;
        return static_cast<tmsize_t>(count);
    }
    const auto count = static_cast<std::size_t>(size);
    if (count >= kWindowBytes) {
        const std::int64_t got = s.input->read_at(s.position, buffer, count);
        if (got < 0)
            return -1;
        s.position += static_cast<std::uint64_t>(got);
        return static_cast<tmsize_t>(got);
    }
    // Checks whether the request lies wholly inside the window, using subtraction so nothing
    // overflows. For example, with window_at 1000 and a 65536-byte window, a read of 600 at
    // position 66000 starts at offset 65000. Only 536 bytes remain, so the window is refilled from
    // 66000.
    const bool inside = s.position >= s.window_at && s.position - s.window_at <= s.window.size() &&
                        s.window.size() - (s.position - s.window_at) >= count;
    if (!inside) {
        s.window.resize(kWindowBytes);
        // The refill starts at the current position. Near the end of the file the window comes
        // back shorter, and a failed read leaves it empty.
        const std::int64_t got = s.input->read_at(s.position, s.window.data(), kWindowBytes);
        s.window.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        s.window_at = s.position;
        if (got < 0)
            return -1;
    }
    const std::size_t from = static_cast<std::size_t>(s.position - s.window_at);
    // At the end of the file fewer bytes than asked are copied, and libtiff sees a short read.
    const std::size_t copied = std::min(count, s.window.size() - from);
    std::memcpy(buffer, s.window.data() + from, copied);
    s.position += copied;
    return static_cast<tmsize_t>(copied);
}

// Grows the output to cover the write. Doubling the capacity keeps many small writes cheap, and a
// write after a seek past the end fills the gap with zeros.
tmsize_t write_stream(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffStream& s = stream_of(handle);
    if (s.output == nullptr || size < 0)
        return -1;
    const std::uint64_t end = s.position + static_cast<std::uint64_t>(size);
    try {
        if (end > s.output->size()) {
            if (end > s.output->capacity())
                s.output->reserve(std::max<std::uint64_t>(end, s.output->capacity() * 2));
            s.output->resize(end);
        }
    } catch (const std::bad_alloc&) {
        return -1;  // libtiff reports the failed write
    }
    std::memcpy(s.output->data() + s.position, buffer, static_cast<std::size_t>(size));
    s.position = end;
    return size;
}

// SEEK_SET uses base 0. The offset is unsigned, so a seek only moves forward from its base, and a
// sum that would overflow returns -1. The position may pass the end of the data.
toff_t seek_stream(thandle_t handle, toff_t offset, int whence)
{
    TiffStream& s = stream_of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s.position;
    else if (whence == SEEK_END)
        base = stream_size(s);
    if (offset > std::numeric_limits<std::uint64_t>::max() - base)
        return static_cast<toff_t>(-1);
    s.position = base + offset;
    return s.position;
}

// Nothing to release: the stream belongs to `TiffHandle`, and the bytes belong to the caller.
int close_stream(thandle_t)
{
    return 0;
}

toff_t size_of_stream(thandle_t handle)
{
    return stream_size(stream_of(handle));
}

// Never mapped: libtiff reads what it decodes, and only that is held.
int map_stream(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmap_stream(thandle_t, void*, toff_t) {}

// Only the first message is kept; later ones are dropped. An empty message is stored as "error" so
// that `failed()` still becomes true.
int keep_error(TIFF*, void* user_data, const char*, const char* format, va_list arguments)
{
    auto* failure = static_cast<TiffFailure*>(user_data);
    if (failure->message.empty()) {
        char text[kMessageBytes];
        std::vsnprintf(text, sizeof text, format, arguments);
        failure->message = text[0] != '\0' ? text : "error";
    }
    return 1;
}

int ignore_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Case-sensitive substring matches against libtiff messages about reading past the data, which is
// why both "Premature EOF" and "premature end" are listed.
bool says_data_ran_out(const std::string& message)
{
    for (const char* phrase :
         {"Read error", "Not enough data", "Premature EOF", "premature end", "Seek error", "Cannot read", "past end"}) {
        if (message.find(phrase) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

void throw_tiff_failure(const TiffFailure& failure, const char* fallback)
{
    if (says_data_ran_out(failure.message))
        throw ConversionError("truncated TIFF data");
    throw ConversionError(std::string("damaged TIFF data (") + (failure.failed() ? failure.message : fallback) + ")");
}

// These handlers are process-wide. Clearing them on every open keeps libtiff from printing, while
// per-handle errors reach `keep_error` through the open options.
void silence_libtiff()
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandlerExt(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
}

TiffHandle::~TiffHandle()
{
    if (tiff_ != nullptr)
        TIFFClose(tiff_);
}

void TiffHandle::open(const char* mode, std::uint64_t max_allocation)
{
    silence_libtiff();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        throw std::bad_alloc();
    // The per-allocation cap is clamped to the largest `tmsize_t`. The handlers are set before
    // `TIFFClientOpenExt`, so errors raised while opening already land in `failure_`.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options, static_cast<tmsize_t>(std::min<std::uint64_t>(max_allocation, std::numeric_limits<tmsize_t>::max())));
    TIFFOpenOptionsSetErrorHandlerExtR(options, keep_error, &failure_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignore_warning, nullptr);
    tiff_ = TIFFClientOpenExt("TIFF", mode, &stream_, read_stream, write_stream, seek_stream, close_stream,
                              size_of_stream, map_stream, unmap_stream, options);
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr)
        throw_tiff_failure(failure_, "not a readable TIFF file");
}

void TiffHandle::open_reader(const ByteSource& file, std::uint64_t max_allocation)
{
    stream_.input = &file;
    // Strip and tile positions are read when they are needed, so a page that
    // claims millions of them costs nothing until it is checked.
    open("rOm", max_allocation);
}

void TiffHandle::open_writer(std::vector<std::uint8_t>& bytes, bool big_endian, bool big_tiff,
                             std::uint64_t max_allocation)
{
    stream_.output = &bytes;
    // 'b' selects big-endian, 'l' little-endian, and '8' BigTIFF.
    std::string mode = "w";
    mode += big_endian ? "b" : "l";
    if (big_tiff)
        mode += "8";
    open(mode.c_str(), max_allocation);
}

void TiffHandle::close()
{
    // `tiff_` is cleared before closing, so the destructor cannot close it a second time if
    // `check` throws.
    TIFF* tiff = tiff_;
    tiff_ = nullptr;
    if (tiff != nullptr)
        TIFFClose(tiff);
    check("the file could not be finished");
}

void TiffHandle::check(const char* fallback)
{
    if (failure_.failed())
        throw_tiff_failure(failure_, fallback);
}

}  // namespace pictograve::convert
