// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "basics/picture_bytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pictograve::convert {

// Where a converted file's bytes go as they are made: the file that will
// replace the original, or memory. Failures throw ConversionError.
class OutputSink {
public:
    virtual void write(Bytes bytes) = 0;
    // How many bytes were written so far.
    virtual std::uint64_t size() const = 0;
    // Keeps only the first `size` bytes; writing goes on after them.
    virtual void truncate(std::uint64_t size) = 0;
    // Replaces bytes already written, from `offset` (a header's sizes,
    // known only at the end).
    virtual void overwrite(std::uint64_t offset, Bytes bytes) = 0;

protected:
    OutputSink() = default;
    OutputSink(const OutputSink&) = default;
    OutputSink& operator=(const OutputSink&) = default;
    ~OutputSink() = default;
};

// An output held in memory, for the pieces of a file that are assembled
// before they are written, and for callers that want the bytes.
class MemorySink final : public OutputSink {
public:
    void write(Bytes bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    std::uint64_t size() const override { return bytes_.size(); }
    void truncate(std::uint64_t size) override { bytes_.resize(static_cast<std::size_t>(size)); }
    void overwrite(std::uint64_t offset, Bytes bytes) override
    {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Runs a codec that writes to an output, with the new file's bytes put in
// its result, for callers that want them.
template <typename Shrink>
ShrinkResult with_bytes_held(const Shrink& shrink)
{
    MemorySink output;
    ShrinkResult result = shrink(static_cast<OutputSink&>(output));
    if (result.written) {
        result.bytes = output.take();
        result.written = false;
    }
    return result;
}

}  // namespace pictograve::convert
