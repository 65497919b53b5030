// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/png_image_data.h"

#include "basics/conversion_error.h"

#include <algorithm>
#include <limits>
#include <new>

namespace pictograve::convert {

namespace {

// Every piece handed out is this size except the last, so each image data chunk holds at most 64
// KiB.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

// A window no larger than the data needs (as libpng chooses it): the same
// compressed bytes, less memory for small pictures.
int window_bits_for(std::uint64_t total_bytes)
{
    // Example: 1000 bytes start the loop at a half window of 16384 and halve it while 1262 still
    // fits, stopping at 11 bits, a 2048-byte window; above 16384 bytes the window stays at 15
    // bits.
    int bits = 15;
    if (total_bytes <= 16384) {
        std::uint64_t half_window = std::uint64_t{1} << (bits - 1);
        while (total_bytes + 262 <= half_window && bits > 9) {
            half_window >>= 1;
            --bits;
        }
    }
    return bits;
}

}  // namespace

PngImageDataCompressor::PngImageDataCompressor(int strategy, std::uint64_t total_bytes, Emit emit)
    : piece_(kPieceBytes), emit_(std::move(emit))
{
    // A zlib memory failure is reported as std::bad_alloc, like any other failed allocation; any
    // other failure is a conversion error.
    const int result =
        deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits_for(total_bytes), 8, strategy);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_OK)
        throw ConversionError("cannot start PNG compression");
    stream_.next_out = piece_.data();
    stream_.avail_out = static_cast<uInt>(piece_.size());
}

PngImageDataCompressor::~PngImageDataCompressor()
{
    deflateEnd(&stream_);
}

void PngImageDataCompressor::compress(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // avail_in is a uInt, so a longer span is fed in slices of at most its maximum.
        const std::size_t count = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(count);
        // Without flushing, deflate can stop when the piece fills; run hands the piece out, and
        // this loop calls it again until the slice is used up.
        while (stream_.avail_in > 0)
            run(Z_NO_FLUSH);
        bytes = bytes.subspan(count);
    }
}

void PngImageDataCompressor::finish()
{
    run(Z_FINISH);
    // If the stream ended exactly at a full piece, run has already emitted it and held is zero, so
    // no empty piece goes out.
    const std::size_t held = piece_.size() - stream_.avail_out;
    if (held > 0)
        emit_({piece_.data(), held});
}

// One deflate call (with Z_FINISH, until the stream ends); a full piece is
// handed out at once.
void PngImageDataCompressor::run(int flush)
{
    for (;;) {
        const int result = deflate(&stream_, flush);
        // Z_BUF_ERROR only means that this call could make no progress, not that the stream is
        // broken.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw ConversionError("PNG compression failed");
        if (stream_.avail_out == 0) {
            emit_(piece_);
            stream_.next_out = piece_.data();
            stream_.avail_out = static_cast<uInt>(piece_.size());
        }
        if (flush != Z_FINISH || result == Z_STREAM_END)
            return;
    }
}

}  // namespace pictograve::convert
