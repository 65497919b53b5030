// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pictograve::convert {

// A file's bytes read by position as a decoder needs them: an open file read
// piece by piece, so that it is never held whole, or bytes already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size the file had when it was opened; nothing past it is read.
    virtual std::uint64_t size() const = 0;
    // Copies up to `count` bytes from `offset` into `buffer` and returns how
    // many: fewer only at the end, -1 when reading failed. Never throws, as
    // C libraries call it. Safe to call from several threads at once.
    virtual std::int64_t read_at(std::uint64_t offset, void* buffer, std::size_t count) const noexcept = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::int64_t read_at(std::uint64_t offset, void* buffer, std::size_t count) const noexcept override
    {
        if (offset >= bytes_.size())
            return 0;
        const std::size_t copied = std::min<std::uint64_t>(count, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, copied);
        return static_cast<std::int64_t>(copied);
    }

private:
    Bytes bytes_;
};

}  // namespace pictograve::convert
