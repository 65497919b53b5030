// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "basics/output_sink.h"
#include "basics/picture_bytes.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pictograve::convert {

// Called when the process dies of a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE
// or SIGABRT), after the temporary file is removed; it runs in a signal
// handler, so it may only do what is safe there, and it may end the process
// itself. Otherwise the fault then ends the process as it would have.
using LastWordsOnFault = void (*)();

// Makes an interrupted conversion leave no temporary file behind: SIGTERM,
// SIGINT and SIGHUP remove the one being written before the process ends,
// and so does a fault, which then calls `last_words` if given.
void install_cleanup_on_signals(LastWordsOnFault last_words = nullptr);

// The new contents of the file `name` in the open `folder`, written as they
// are made to a new file in the same folder (opened at the first byte, so a
// conversion that writes nothing creates nothing). `commit` gives it the
// original's permissions and owner as they are just before the replacement
// (`original` is its status when read: another file now under that name is
// refused as "the file changed while it was read") and only then renames it
// over the original. Until then, and on any failure, the original is
// untouched; a replacement not committed is removed (by `abandon` or when it
// is destroyed), so nothing new stays in the folder. Failures throw
// ConversionError. A name with several hard links, or a file held open
// elsewhere, is replaced by name: the other links and open descriptors keep
// the old contents. One replacement at a time per process.
class FileReplacement final : public OutputSink {
public:
    FileReplacement(int folder, std::string name);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    void write(Bytes bytes) override;
    std::uint64_t size() const override { return size_; }
    void truncate(std::uint64_t size) override;
    void overwrite(std::uint64_t offset, Bytes bytes) override;

    void commit(const struct stat& original);
    void abandon() noexcept;

private:
    void open();
    bool open_unnamed();
    void open_named();
    void flush();
    void give_name();

    int folder_;
    std::string name_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> pending_;  // written, not yet handed to the file
};

// Replaces the file all at once with `contents`, as FileReplacement does.
void replace_file(int folder, const std::string& name, Bytes contents, const struct stat& original);

}  // namespace pictograve::convert
