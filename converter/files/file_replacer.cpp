// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/file_replacer.h"

#include "basics/conversion_error.h"
#include "files/system_error_text.h"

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

// The named temporary file that a signal must remove, if any: its folder and
// its name there. Set and cleared only while those signals are blocked, so
// the handler never sees it half made.
int g_temporary_folder = -1;
char g_temporary_name[NAME_MAX + 1];
volatile sig_atomic_t g_temporary_exists = 0;

void remove_temporary_and_die(int signal_number)
{
    if (g_temporary_exists)
        ::unlinkat(g_temporary_folder, g_temporary_name, 0);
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

struct OpenFile {
    int fd = -1;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Some file systems report write errors only here.
    void close_checked()
    {
        const int closing = fd;
        fd = -1;
        if (::close(closing) != 0 && errno != EINTR)
            throw ConversionError("cannot write: " + system_error_text(errno));
    }
};

// Removes the named temporary file unless it was renamed into place.
struct NamedTemporary {
    ~NamedTemporary()
    {
        SignalsBlocked blocked;
        if (g_temporary_exists) {
            ::unlinkat(g_temporary_folder, g_temporary_name, 0);
            g_temporary_exists = 0;
        }
    }
};

void arm(int folder, const std::string& name)
{
    static_assert(sizeof g_temporary_name > 32, "room for the temporary name");
    std::memcpy(g_temporary_name, name.c_str(), name.size() + 1);
    g_temporary_folder = folder;
    g_temporary_exists = 1;
}

void rename_into_place(int folder, const std::string& name)
{
    SignalsBlocked blocked;
    if (::renameat(folder, g_temporary_name, folder, name.c_str()) != 0)
        throw ConversionError("cannot replace the file: " + system_error_text(errno));
    g_temporary_exists = 0;
}

// Preferred: a file with no name until it is complete, so even SIGKILL in the
// middle leaves nothing behind. Returns false where the file system or a
// missing /proc does not allow it.
bool replace_through_unnamed_file(int folder, const std::string& name, Bytes contents, const struct stat& original)
{
    OpenFile file{::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        throw ConversionError("cannot create a file in the folder: " + system_error_text(errno));
    }
    write_all(file.fd, contents);
    set_attributes(file.fd, attributes_now(folder, name, original));

    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    NamedTemporary cleanup;
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = temporary_name();
        SignalsBlocked blocked;
        if (::linkat(AT_FDCWD, self.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            arm(folder, temporary);
            break;
        }
        if (errno == EEXIST && attempt < 8)
            continue;
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throw ConversionError("cannot create a file in the folder: " + system_error_text(errno));
    }
    file.close_checked();
    rename_into_place(folder, name);
    return true;
}

void replace_through_named_file(int folder, const std::string& name, Bytes contents, const struct stat& original)
{
    NamedTemporary cleanup;
    OpenFile file;
    for (int attempt = 0;; ++attempt) {
        const std::string temporary = temporary_name();
        SignalsBlocked blocked;
        file.fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file.fd >= 0) {
            arm(folder, temporary);
            break;
        }
        if (errno == EEXIST && attempt < 8)
            continue;
        throw ConversionError("cannot create a file in the folder: " + system_error_text(errno));
    }
    write_all(file.fd, contents);
    set_attributes(file.fd, attributes_now(folder, name, original));
    file.close_checked();
    rename_into_place(folder, name);
}

}  // namespace

void install_cleanup_on_signals()
{
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kCleanupSignals)
        ::sigaction(s, &action, nullptr);
}

void replace_file(int folder, const std::string& name, Bytes contents, const struct stat& original)
{
    if (!replace_through_unnamed_file(folder, name, contents, original))
        replace_through_named_file(folder, name, contents, original);
}

}  // namespace pictograve::convert
