// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/file_replacer.h"

#include "basics/conversion_error.h"
#include "files/system_error_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace pictograve::convert {

namespace {

constexpr std::array<int, 3> kCleanupSignals = {SIGTERM, SIGINT, SIGHUP};
// Faults are never blocked (a blocked fault kills at once), so they are kept
// apart from the signals above.
constexpr std::array<int, 5> kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The named temporary file that a signal must remove, if any: its folder and
// its name there. Set and cleared only while those signals are blocked, so
// the handler never sees it half made.
int g_temporary_folder = -1;
char g_temporary_name[NAME_MAX + 1];
volatile sig_atomic_t g_temporary_exists = 0;

LastWordsOnFault g_last_words = nullptr;

void remove_temporary_and_die(int signal_number)
{
    if (g_temporary_exists)
        ::unlinkat(g_temporary_folder, g_temporary_name, 0);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void remove_temporary_after_fault(int signal_number)
{
    if (g_temporary_exists)
        ::unlinkat(g_temporary_folder, g_temporary_name, 0);
    g_temporary_exists = 0;
    if (g_last_words)
        g_last_words();
    // Held until the handler returns, then delivered with the default action.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

class SignalsBlocked {
public:
    SignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCleanupSignals)
            sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// An unpredictable hidden name, so no one can prepare it beforehand.
std::string temporary_name()
{
    std::array<unsigned char, 8> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        throw ConversionError("cannot make a temporary name: " + system_error_text(errno));
    char text[sizeof random * 2 + 1];
    for (std::size_t i = 0; i < random.size(); ++i)
        std::snprintf(text + i * 2, 3, "%02x", random[i]);
    return std::string(".pictograve-") + text + ".tmp";
}

void write_all(int fd, Bytes contents)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            throw ConversionError("cannot write: " + system_error_text(errno));
        done += static_cast<std::size_t>(wrote);
    }
}

// Same owner (where allowed) and permissions as the original. The contents
// are not forced to disk here: a process that dies leaves the original intact
// either way, and an fsync costs more than converting a small picture (see
// converter/README.md); ext4 flushes a file renamed over another by itself.
void set_attributes(int fd, const struct stat& original)
{
    // Owner first: changing it clears set-id bits that the mode then restores.
    if (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) {
        const int not_allowed_is_fine = ::fchown(fd, original.st_uid, original.st_gid);
        (void)not_allowed_is_fine;
    }
    if (::fchmod(fd, original.st_mode & 07777) != 0)
        throw ConversionError("cannot set permissions: " + system_error_text(errno));
}

// The original as it is now, just before it is replaced, so a change of
// permissions or owner made while it was converted is kept. Another file put
// in its place meanwhile is not replaced.
struct stat attributes_now(int folder, const std::string& name, const struct stat& original)
{
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != original.st_dev ||
        now.st_ino != original.st_ino)
        throw ConversionError("the file changed while it was read");
    return now;
}

void arm(int folder, const std::string& name)
{
    static_assert(sizeof g_temporary_name > 32, "room for the temporary name");
    std::memcpy(g_temporary_name, name.c_str(), name.size() + 1);
    g_temporary_folder = folder;
    g_temporary_exists = 1;
}

void remove_armed_temporary() noexcept
{
    SignalsBlocked blocked;
    if (g_temporary_exists) {
        ::unlinkat(g_temporary_folder, g_temporary_name, 0);
        g_temporary_exists = 0;
    }
}

void rename_into_place(int folder, const std::string& name)
{
    SignalsBlocked blocked;
    if (::renameat(folder, g_temporary_name, folder, name.c_str()) != 0)
        throw ConversionError("cannot replace the file: " + system_error_text(errno));
    g_temporary_exists = 0;
}

// Bytes are handed to the file in pieces of this size: encoders write a few
// bytes at a time, and a system call for each would cost more than the work.
constexpr std::size_t kPendingBytes = std::size_t{64} << 10;

}  // namespace

void install_cleanup_on_signals(LastWordsOnFault last_words)
{
    g_last_words = last_words;
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kCleanupSignals)
        ::sigaction(s, &action, nullptr);
    // A fault handler also keeps the others out, so the two never interleave.
    action.sa_handler = remove_temporary_after_fault;
    for (int s : kFaultSignals)
        ::sigaction(s, &action, nullptr);
}

FileReplacement::FileReplacement(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}

FileReplacement::~FileReplacement()
{
    abandon();
}

void FileReplacement::open()
{
    pending_.reserve(kPendingBytes);
    if (!open_unnamed())
        open_named();
}

// Preferred: a file with no name until it is complete, so even SIGKILL in the
// middle leaves nothing behind. Returns false where the file system, or a
// missing /proc through which it is named at the end, does not allow it.
bool FileReplacement::open_unnamed()
{
    const int fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        throw ConversionError("cannot create a file in the folder: " + system_error_text(errno));
    }
    struct stat through_proc {};
    if (::stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &through_proc) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    unnamed_ = true;
    return true;
}

void FileReplacement::open_named()
{
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = temporary_name();
        SignalsBlocked blocked;
        fd_ = ::openat(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            arm(folder_, temporary);
            return;
        }
        if (errno == EEXIST && attempt < 8)
            continue;
        throw ConversionError("cannot create a file in the folder: " + system_error_text(errno));
    }
}

void FileReplacement::write(Bytes bytes)
{
    if (fd_ < 0)
        open();
    if (pending_.size() + bytes.size() > kPendingBytes)
        flush();
    if (bytes.size() >= kPendingBytes)
        write_all(fd_, bytes);
    else
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    size_ += bytes.size();
}

void FileReplacement::flush()
{
    write_all(fd_, pending_);
    pending_.clear();
}

void FileReplacement::truncate(std::uint64_t size)
{
    if (size >= size_)
        return;
    const std::uint64_t in_file = size_ - pending_.size();
    if (size >= in_file) {
        pending_.resize(static_cast<std::size_t>(size - in_file));
    } else {
        pending_.clear();
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
            throw ConversionError("cannot write: " + system_error_text(errno));
    }
    size_ = size;
}

void FileReplacement::overwrite(std::uint64_t offset, Bytes bytes)
{
    const std::uint64_t in_file = size_ - pending_.size();
    std::size_t done = 0;
    while (offset + done < in_file && done < bytes.size()) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - done, in_file - offset - done));
        const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, count, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            throw ConversionError("cannot write: " + system_error_text(errno));
        done += static_cast<std::size_t>(wrote);
    }
    if (done < bytes.size())
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(),
                  pending_.begin() + static_cast<std::ptrdiff_t>(offset + done - in_file));
}

// An unnamed file gets a hidden temporary name in the folder, so it can be
// renamed over the original.
void FileReplacement::give_name()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = temporary_name();
        SignalsBlocked blocked;
        if (::linkat(AT_FDCWD, self.c_str(), folder_, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            arm(folder_, temporary);
            unnamed_ = false;
            return;
        }
        if (errno == EEXIST && attempt < 8)
            continue;
        throw ConversionError("cannot create a file in the folder: " + system_error_text(errno));
    }
}

void FileReplacement::commit(const struct stat& original)
{
    if (fd_ < 0)
        open();
    flush();
    set_attributes(fd_, attributes_now(folder_, name_, original));
    if (unnamed_)
        give_name();
    // Some file systems report write errors only when the file is closed.
    const int closing = fd_;
    fd_ = -1;
    if (::close(closing) != 0 && errno != EINTR)
        throw ConversionError("cannot write: " + system_error_text(errno));
    rename_into_place(folder_, name_);
}

void FileReplacement::abandon() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    remove_armed_temporary();
    pending_.clear();
    size_ = 0;
}

void replace_file(int folder, const std::string& name, Bytes contents, const struct stat& original)
{
    FileReplacement replacement(folder, name);
    replacement.write(contents);
    replacement.commit(original);
}

}  // namespace pictograve::convert
