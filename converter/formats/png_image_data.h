// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <zlib.h>

namespace pictograve::convert {

// The zlib stream of a PNG's filtered rows, made as libpng makes it (level 6,
// default memory, the window narrowed for small pictures), handed out in
// pieces of up to 64 KiB, one image data chunk each.
class PngImageDataCompressor {
public:
    using Emit = std::function<void(std::span<const std::uint8_t>)>;

    // `total_bytes`: every filtered row with its filter type byte.
    PngImageDataCompressor(int strategy, std::uint64_t total_bytes, Emit emit);
    ~PngImageDataCompressor();
    PngImageDataCompressor(const PngImageDataCompressor&) = delete;
    PngImageDataCompressor& operator=(const PngImageDataCompressor&) = delete;

    void compress(std::span<const std::uint8_t> bytes);
    // What zlib has given out so far (it holds back up to a block).
    std::uint64_t compressed_bytes() const { return stream_.total_out; }
    // Ends the stream; nothing may be compressed after.
    void finish();

private:
    void run(int flush);

    z_stream stream_{};
    std::vector<std::uint8_t> piece_;
    Emit emit_;
};

}  // namespace pictograve::convert
