#pragma once

#include "shrink.h"

#include <string>
#include <vector>

#include <sys/stat.h>

namespace pictograve::convert {

// A regular file's bytes, mapped read-only (read in full where mapping fails).
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Bytes bytes() const { return {data_, size_}; }
    const struct stat& status() const { return status_; }

private:
    struct stat status_ {};
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<std::uint8_t> copy_;
};

}  // namespace pictograve::convert
