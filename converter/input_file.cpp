/*
 * Opens a path read-only and accepts only a non-empty regular file. Its bytes are mapped privately
 * and read-only; when mapping fails, the file is read in full into copy_ instead. bytes() points
 * at whichever of the two holds the data, and only a mapping is released in the destructor.
 */
#include "input_file.h"

#include "conversion_error.h"
#include "system_error_text.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pictograve::convert {

namespace {

// Closes the descriptor on every exit from the constructor; a mapping already made stays valid
// after the close.
struct FileDescriptor {
    int fd;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

InputFile::InputFile(const std::string& path)
{
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        throw ConversionError("cannot open: " + system_error_text(errno));
    if (::fstat(file.fd, &status_) != 0)
        throw ConversionError("cannot read: " + system_error_text(errno));
    if (!S_ISREG(status_.st_mode))
        throw ConversionError("not a regular file");
    size_ = static_cast<std::size_t>(status_.st_size);
    // An empty file is refused before mmap, which cannot map zero bytes.
    if (size_ == 0)
        throw ConversionError("empty file");
    void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapping != MAP_FAILED) {
        mapping_ = mapping;
        data_ = static_cast<const std::uint8_t*>(mapping);
        return;
    }
    copy_.resize(size_);
    std::size_t done = 0;
    // Retries on EINTR and stops at end of file, so a file that shrank since fstat yields only the
    // bytes actually read.
    while (done < size_) {
        const ssize_t got = ::read(file.fd, copy_.data() + done, size_ - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ConversionError("cannot read: " + system_error_text(errno));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    copy_.resize(done);
    data_ = copy_.data();
    size_ = done;
}

InputFile::~InputFile()
{
    // size_ still equals the mapped length here, because only the read fallback changes it.
    if (mapping_ != nullptr)
        ::munmap(mapping_, size_);
}

}  // namespace pictograve::convert
