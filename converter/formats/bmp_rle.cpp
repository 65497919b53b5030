// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/bmp_rle.h"

#include "basics/conversion_error.h"

#include <algorithm>

namespace pictograve::convert {

namespace {

// A pair whose first byte is kEscape is a code, not a run: its second byte picks end of line, end
// of bitmap, a delta, or (3 and up) a stretch of stored pixels.
constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

[[noreturn]] void damaged(const char* what)
{
    throw ConversionError(std::string("damaged BMP data (") + what + ")");
}

}  // namespace

RleRows::RleRows(Bytes stream, int width, int height, int bits_per_pixel, const Limits& limits)
    : stream_(stream), width_(width), height_(height), bits_(bits_per_pixel)
{
    // The memory check comes before the resize, so an absurd height is refused before anything is
    // allocated.
    check_memory_need(index_bytes(height), limits);
    starts_.resize(static_cast<std::size_t>(height));
    starts_[0] = {0, 0};
    // This indexing pass walks the whole stream, so damage throws here and never in decode; rows
    // it never enters keep kUntouched.
    walk(starts_[0], 0, nullptr, &starts_);
}

std::uint64_t RleRows::index_bytes(int height)
{
    return static_cast<std::uint64_t>(height) * sizeof(RowStart);
}

void RleRows::decode(int stored_row, std::uint8_t* indices) const
{
    // Pixels the stream leaves unset must read as index 0, so the row is cleared before any run is
    // drawn.
    std::fill(indices, indices + width_, std::uint8_t{0});
    const RowStart start = starts_[static_cast<std::size_t>(stored_row)];
    if (start.position != kUntouched)
        walk(start, stored_row, indices, nullptr);
}

// With `starts`, follows the whole stream, checking it and noting where each
// row starts; with `indices`, follows it only until it leaves `row`.
void RleRows::walk(RowStart from, int row, std::uint8_t* indices, std::vector<RowStart>* starts) const
{
    const std::size_t size = stream_.size();
    std::size_t at = from.position;
    int x = from.x;
    int y = row;
    const auto need = [&](std::size_t bytes) {
        // Since at never passes size, this subtraction cannot wrap.
        if (size - at < bytes)
            throw ConversionError("truncated BMP data");
    };
    const auto enter_row = [&](int next_y, int next_x) {
        y = next_y;
        x = next_x;
        if (starts != nullptr && y < height_)
            (*starts)[static_cast<std::size_t>(y)] = {at, x};
    };
    for (;;) {
        // A stream that runs out after the last row is accepted.
        if (at == size && y >= height_)
            return;  // every row ended, only the end-of-bitmap code is missing
        need(2);
        const std::uint8_t first = stream_[at];
        const std::uint8_t second = stream_[at + 1];
        at += 2;
        if (first != kEscape) {
            // A run of `first` pixels, repeating the one or two indices in `second`.
            if (y >= height_)
                damaged("run past the last row");
            // Written as a subtraction so the sum cannot overflow; for width 10 and x 7, a run of
            // 4 is refused because 4 > 3.
            if (first > width_ - x)
                damaged("run past the end of a row");
            if (indices != nullptr) {
                // At 4 bits the run alternates the high and low nibble; a run of 3 with 0x12 gives
                // 1, 2, 1.
                for (int i = 0; i < first; ++i)
                    indices[x + i] = bits_ == 8 ? second : (i % 2 == 0 ? second >> 4 : second & 0x0F);
            }
            x += first;
            continue;
        }
        switch (second) {
        case kEndOfLine:
            // When decoding, end of line closes the only row wanted.
            if (indices != nullptr)
                return;
            enter_row(y + 1, 0);
            break;
        case kEndOfBitmap: return;
        case kDelta: {
            need(2);
            const int right = stream_[at];
            const int down = stream_[at + 1];
            at += 2;
            // Moving down leaves the decoded row, and its remaining pixels stay 0.
            if (down > 0 && indices != nullptr)
                return;
            // down may reach height_ - y exactly, which ends the picture; enter_row then records
            // no row.
            if (right > width_ - x || down > height_ - y)
                damaged("delta past the picture");
            if (down == 0)
                x += right;
            else
                enter_row(y + down, x + right);
            break;
        }
        default: {
            // `second` pixels stored as they are, padded to a whole word.
            const int count = second;
            // At 4 bits two pixels share a byte, so a count of 5 reads 3 bytes.
            const std::size_t bytes = bits_ == 8 ? count : (count + 1) / 2;
            need(bytes);
            if (y >= height_)
                damaged("run past the last row");
            if (count > width_ - x)
                damaged("run past the end of a row");
            if (indices != nullptr) {
                for (int i = 0; i < count; ++i) {
                    const std::uint8_t byte = stream_[at + (bits_ == 8 ? i : i / 2)];
                    indices[x + i] = bits_ == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F);
                }
            }
            x += count;
            // The stored bytes are padded to an even count, so 3 bytes advance at by 4; min keeps
            // at within size.
            at = std::min(size, at + bytes + bytes % 2);  // a missing last pad byte loses nothing
        }
        }
    }
}

}  // namespace pictograve::convert
