// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the converter treats the file itself: odd names on the failure line,
// long paths, file-size limits, files that are not regular, and files that
// change while they are read.
#include "basics/conversion_error.h"
#include "converter_process.h"
#include "files/file_replacer.h"
#include "files/folder_entry.h"
#include "files/input_file.h"
#include "picture_fixtures.h"
#include "program/failure_line.h"
#include "program/shrink.h"
#include "temporary_folder.h"
#include "tiff_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictograve::convert::testing {
namespace {

// One case for file_name_for_line: the raw path it is given and the exact text it must return.
struct NameCase {
    std::string name;
    std::string expected;
};

class FailureLineNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FailureLineNameTest, KeepsPlainNamesAndEscapesControlCharacters)
{
    EXPECT_EQ(file_name_for_line(GetParam().name), GetParam().expected);
}

// The cases show the rule: bytes from 0x80 up pass through unchanged, whether or not they form
// valid UTF-8. Newline, tab and carriage return become \n, \t and \r. Other control bytes,
// including 0x7F, become \x with two lowercase hex digits. A backslash is doubled only in a name
// that also has something escaped, so a typed-out "\n" can be told apart from an escaped newline.
INSTANTIATE_TEST_SUITE_P(
    Names, FailureLineNameTest,
    ::testing::Values(NameCase{"/out/a b.png", "/out/a b.png"},
                      NameCase{"/out/back\\slash.png", "/out/back\\slash.png"},  // nothing to escape: kept
                      NameCase{"/out/\xC3\xA9t\xC3\xA9.jpg", "/out/\xC3\xA9t\xC3\xA9.jpg"},
                      NameCase{"/out/latin1-\xE9\xFF.jpg", "/out/latin1-\xE9\xFF.jpg"},
                      NameCase{"/out/two\nlines.png", "/out/two\\nlines.png"},
                      NameCase{"/out/tab\there\r.png", "/out/tab\\there\\r.png"},
                      NameCase{"/out/\x01\x1F\x7F\xE9.gif", "/out/\\x01\\x1f\\x7f\xE9.gif"},
                      NameCase{"/out/a\\n\n.png", "/out/a\\\\n\\n.png"}));  // "\n" typed out stays apart

// The fields keep their defaults unless waitpid reports an exit or a signal. A child killed by a
// signal therefore shows exit_code -1 and a nonzero signal_number.
struct ChildResult {
    int exit_code = -1;
    int signal_number = 0;
    std::string standard_error;
};

// Runs the converter with SIGXFSZ at its default and, when given, a file-size
// limit; an alarm ends it should it ever wait instead of failing.
ChildResult run_plain_child(const std::vector<std::string>& arguments, rlim_t file_size_limit = 0)
{
    // The converter path is both the program execv runs and argv[0].
    std::vector<std::string> command{converter_path()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // These pointers point into the strings held by command, so command must stay alive until
    // execv. data() on a non-const string gives the char* that execv needs.
    std::vector<char*> argv;
    for (std::string& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    int err[2];
    // With O_CLOEXEC, neither pipe end survives exec. The copy that dup2 makes on STDERR_FILENO
    // has no such flag, so the converter keeps only its stderr. The parent then reads EOF once the
    // child and its own write end are both closed.
    if (::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    // The child runs this branch. If execv fails it leaves with 127. If the converter is still
    // running after 30 seconds, SIGALRM at its default ends it, and that shows up as
    // signal_number.
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::signal(SIGXFSZ, SIG_DFL);
        // Zero means no limit. When a limit is given, it is set as both the soft and the hard
        // limit.
        if (file_size_limit > 0) {
            const rlimit limit{file_size_limit, file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::alarm(30);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    ChildResult result;
    char buffer[4096];
    // The parent must have closed its write end before this loop, or read would never return 0.
    // The loop retries when EINTR interrupts a read and stops on any other error.
    for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            result.standard_error.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(err[0]);
    int status = 0;
    // The wait is retried when a signal interrupts it. Without this, status would stay 0 and look
    // like a clean exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal_number = WTERMSIG(status);
    return result;
}

TEST(FileHandling, NameWithControlCharactersGivesOneLine)
{
    TemporaryFolder folder;
    const std::string name = "first\nsecond\tthird.jpg";
    write_bytes(folder.file(name), {'n', 'o', 't', '\n'});
    const ChildResult result = run_plain_child({"-resize", "40%", "40%", folder.file(name)});
    // The file holds only the bytes "not\n", so the converter fails on it, and the test can check
    // that a name holding a newline and a tab still gives a failure line that is a single line.
    EXPECT_EQ(result.exit_code, 1);
    // Only the file name is escaped. The folder part is printed as it is.
    EXPECT_EQ(result.standard_error, folder.path() + "/first\\nsecond\\tthird.jpg: not a picture in a known format\n");
}

// A 400x300 24-bit BMP shrunk to 40% still needs 160*120*3 = 57600 bytes of pixels, which is far
// over the 4096-byte limit. The child starts with SIGXFSZ at its default, yet the test requires
// the converter to end with exit code 1 rather than be killed by the signal.
TEST(FileHandling, FileSizeLimitIsReportedAsAWriteFailure)
{
    TemporaryFolder folder;
    const std::string path = folder.file("big.bmp");
    const ByteVector original = make_bmp(quadrants(400, 300, false), 24);
    write_bytes(path, original);

    const ChildResult result = run_plain_child({"-resize", "40%", "40%", path}, 4096);
    EXPECT_EQ(result.signal_number, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.standard_error, path + ": cannot write: File too large\n");
    // The failed write must leave the original as it was and no temporary file beside it.
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"big.bmp"});
}

// A chain of folders holding a short name whose path has exactly `length`
// bytes: a temporary name beside it would be too long for one path.
std::string path_of_length(const TemporaryFolder& folder, std::size_t length, const std::string& name)
{
    // Example: for length 4064 and "n.png", folder_length is 4064 - 1 - 5 = 4058. Folders of at
    // most 200 'd's are added, and the last one is cut so that the slash plus the name lands
    // exactly on 4058. Adding "/n.png" then gives 4064. The length must leave room for the folder
    // path, a slash and the name.
    const std::size_t folder_length = length - 1 - name.size();
    std::string path = folder.path();
    while (path.size() < folder_length) {
        const std::size_t component = std::min<std::size_t>(200, folder_length - path.size() - 1);
        path += "/" + std::string(component, 'd');
        if (::mkdir(path.c_str(), 0700) != 0)
            throw std::runtime_error("mkdir failed");
    }
    return path + "/" + name;
}

TEST(FileHandling, FileWithALongPathIsReplaced)
{
    // 4095 bytes plus the terminating NUL exactly fill Linux's PATH_MAX of 4096.
    for (const std::size_t length : {std::size_t{4064}, std::size_t{4095}}) {
        TemporaryFolder folder;
        const std::string path = path_of_length(folder, length, "n.png");
        ASSERT_EQ(path.size(), length);
        write_bytes(path, make_png(quadrants(100, 50, false), {.kind = PngKind::Rgb8}));

        const ChildResult result = run_plain_child({"-resize", "40%", "40%", path});
        EXPECT_EQ(result.exit_code, 0) << result.standard_error;
        // A 100x50 picture at 40% of each side gives 40x20.
        const PictureFacts facts = inspect(read_bytes(path));
        EXPECT_EQ(facts.width, 40);
        EXPECT_EQ(facts.height, 20);
        const std::string inner = path.substr(0, path.find_last_of('/'));
        // Only regular files are counted, because the inner folder may also hold the next folder
        // of the chain.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(inner))
            entries += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    }
}

// make builds the object to convert inside the case's own temporary folder.
struct NotRegularCase {
    std::string name;
    std::function<std::string(const TemporaryFolder&)> make;  // returns the path to convert
};

// Google Test prints the parameter with this, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const NotRegularCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotRegularTest : public ::testing::TestWithParam<NotRegularCase> {};

// Refused at once: a FIFO without a writer would block a plain open forever.
TEST_P(NotRegularTest, IsRefusedWithoutWaiting)
{
    TemporaryFolder folder;
    const std::string path = GetParam().make(folder);
    const ChildResult result = run_plain_child({"-resize", "40%", "40%", path});
    // A nonzero signal here means the 30-second alarm ended the child.
    EXPECT_EQ(result.signal_number, 0) << "the converter waited until the alarm";
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.standard_error, path + ": not a regular file\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotRegularTest,
    ::testing::Values(NotRegularCase{"fifo",
                                     [](const TemporaryFolder& folder) {
                                         // No process ever opens this FIFO for writing.
                                         const std::string path = folder.file("pipe.png");
                                         if (::mkfifo(path.c_str(), 0600) != 0)
                                             throw std::runtime_error("mkfifo failed");
                                         return path;
                                     }},
                      NotRegularCase{"device", [](const TemporaryFolder&) { return std::string("/dev/null"); }},
                      NotRegularCase{"folder",
                                     [](const TemporaryFolder& folder) {
                                         // The picture-like name does not make it a regular file.
                                         // The result of mkdir is not checked.
                                         const std::string path = folder.file("album.jpg");
                                         ::mkdir(path.c_str(), 0700);
                                         return path;
                                     }}),
    [](const ::testing::TestParamInfo<NotRegularCase>& info) { return info.param.name; });

// What the stand-in for ::read does to the file after its first call.
std::string g_file_being_read;
// Set by each test to the change its case makes and cleared after the first use, so the file is
// changed only once per test.
std::function<void()> g_after_first_read;

void change_after_first_read()
{
    if (g_after_first_read) {
        g_after_first_read();
        g_after_first_read = nullptr;
    }
}

// Each call returns at most 100 bytes. The reader therefore needs several calls, and the change
// lands after it has only part of the file.
ssize_t read_then_change(int fd, void* buffer, std::size_t count)
{
    const ssize_t got = ::read(fd, buffer, std::min<std::size_t>(count, 100));
    change_after_first_read();
    return got;
}

// Positioned reads are passed through whole. Only the change after the first call is added.
ssize_t pread_then_change(int fd, void* buffer, std::size_t count, off_t offset)
{
    const ssize_t got = ::pread(fd, buffer, count, offset);
    change_after_first_read();
    return got;
}

struct ChangeCase {
    std::string name;
    std::function<void()> change;  // nullptr: the file stays as it is
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChangeWhileReadingTest : public ::testing::TestWithParam<ChangeCase> {};

// A file read whole before it is decoded.
TEST_P(ChangeWhileReadingTest, IsNoticed)
{
    // The change lambdas capture nothing, so they find the file through this global.
    TemporaryFolder folder;
    g_file_being_read = folder.file("photo.png");
    const ByteVector original = make_png(quadrants(64, 48, false), {.kind = PngKind::Rgb8});
    write_bytes(g_file_being_read, original);
    g_after_first_read = GetParam().change;
    const bool changes = GetParam().change != nullptr;

    const FolderEntry entry(g_file_being_read);
    try {
        // read_then_change is handed in as the reading function, so every read of this file goes
        // through it.
        InputFile input(entry.folder(), entry.name(), read_then_change);
        const Bytes bytes = input.read_whole(Limits{});
        // Reaching this line after a change means the change was missed.
        EXPECT_FALSE(changes) << "a change went unnoticed";
        EXPECT_EQ(ByteVector(bytes.begin(), bytes.end()), original);
    } catch (const ConversionError& error) {
        EXPECT_TRUE(changes) << error.what();
        EXPECT_STREQ(error.what(), "the file changed while it was read");
    }
}

// A TIFF, read piece by piece as it is decoded: a change makes it fail or
// seem damaged, or goes unseen until the end; either way it is told as a
// change, before anything is replaced.
TEST_P(ChangeWhileReadingTest, IsNoticedWhenReadPieceByPiece)
{
    TemporaryFolder folder;
    g_file_being_read = folder.file("scan.tif");
    write_bytes(g_file_being_read, make_tiff({{.width = 300, .height = 200, .compression = COMPRESSION_LZW}}));
    g_after_first_read = GetParam().change;
    const bool changes = GetParam().change != nullptr;

    const FolderEntry entry(g_file_being_read);
    try {
        // Whole reads use plain ::read. Only the positioned reads the TIFF decoder makes trigger
        // the change.
        InputFile input(entry.folder(), entry.name(), ::read, pread_then_change);
        // A 300x200 page shrunk to 50% is expected to be 150 wide.
        const ShrinkResult result = shrink_file(input, {50, 50}, Limits{});
        // Checked after shrinking, so a change the decoder never noticed is still reported before
        // the result counts.
        input.check_unchanged(entry.folder(), entry.name());
        EXPECT_FALSE(changes) << "a change went unnoticed";
        EXPECT_EQ(inspect_tiff(result.bytes).pages.at(0).width, 150);
    } catch (const ConversionError& error) {
        EXPECT_TRUE(changes) << error.what();
        EXPECT_STREQ(error.what(), "the file changed while it was read");
    }
}

// Truncating to 150 bytes cuts the file short, and truncating to 0 empties it. Truncating to
// 100000 bytes extends the file with zero bytes.
INSTANTIATE_TEST_SUITE_P(Changes, ChangeWhileReadingTest,
                         ::testing::Values(ChangeCase{"unchanged", nullptr},
                                           ChangeCase{"truncated", [] { ::truncate(g_file_being_read.c_str(), 150); }},
                                           ChangeCase{"emptied", [] { ::truncate(g_file_being_read.c_str(), 0); }},
                                           ChangeCase{"grown", [] { ::truncate(g_file_being_read.c_str(), 100000); }},
                                           ChangeCase{
                                               "rewritten_in_place",
                                               [] {
                                                   // Same size, new contents: only the modification time tells.
                                                   const int fd = ::open(g_file_being_read.c_str(), O_WRONLY);
                                                   // UTIME_OMIT leaves the access time alone, and the
                                                   // modification time is set to a fixed value.
                                                   const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
                                                   ::pwrite(fd, "X", 1, 0);
                                                   ::futimens(fd, later);
                                                   ::close(fd);
                                               }}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// A file removed while it is read keeps its contents for the reader, so that
// copy is good; but nothing may then be written where the file was, nor over
// a file put in its place or written to meanwhile.
TEST(FileHandling, ReplacedOrRewrittenFileIsNotOverwritten)
{
    TemporaryFolder folder;
    const std::string path = folder.file("photo.png");
    write_bytes(path, make_png(quadrants(64, 48, false), {.kind = PngKind::Rgb8}));
    const FolderEntry entry(path);

    // Each of the three InputFiles is opened on whatever file holds the name at that moment. Each
    // is then made stale in a different way: by a rename over the name, by a new modification
    // time, or by unlinking.
    const InputFile replaced(entry.folder(), entry.name());
    // The check passes while the file is untouched, so the failure that follows comes from the
    // rename alone.
    replaced.check_unchanged(entry.folder(), entry.name());
    write_bytes(folder.file("other.png"), {'o'});
    ASSERT_EQ(::rename(folder.file("other.png").c_str(), path.c_str()), 0);
    EXPECT_THROW(replaced.check_unchanged(entry.folder(), entry.name()), ConversionError);

    const InputFile rewritten(entry.folder(), entry.name());
    const timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    // Only the time changes and the contents stay the same, yet the check still fails.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_THROW(rewritten.check_unchanged(entry.folder(), entry.name()), ConversionError);

    const InputFile removed(entry.folder(), entry.name());
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_THROW(removed.check_unchanged(entry.folder(), entry.name()), ConversionError);
}

// A chmod (or chown) made while the file is converted is what the new file
// gets: the permissions are read again just before the replacement.
TEST(FileHandling, PermissionsChangedWhileConvertingAreKept)
{
    TemporaryFolder folder;
    const std::string path = folder.file("photo.png");
    write_bytes(path, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const FolderEntry entry(path);
    const InputFile input(entry.folder(), entry.name());
    // The mode changes after input's status has been taken, while the mode was still 0640.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);

    const std::vector<std::uint8_t> contents = {'n', 'e', 'w'};
    replace_file(entry.folder(), entry.name(), contents, input.status());
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    // The result 0604 is the mode at replacement time, not the one in input.status().
    EXPECT_EQ(now.st_mode & 07777, 0604u);
    EXPECT_EQ(read_bytes(path), contents);

    // Another file put under the name meanwhile is not replaced.
    write_bytes(folder.file("other.png"), {'o'});
    // A different file now holds the name, while input.status() still describes the earlier one.
    ASSERT_EQ(::rename(folder.file("other.png").c_str(), path.c_str()), 0);
    try {
        replace_file(entry.folder(), entry.name(), contents, input.status());
        ADD_FAILURE() << "replaced a file that was put in the original's place";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "the file changed while it was read");
    }
    EXPECT_EQ(read_bytes(path), std::vector<std::uint8_t>{'o'});
    // The refused replacement must not leave a temporary file behind either.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"photo.png"});
}

// Converting a symbolic link shrinks the picture it leads to (through a
// chain of links, relative or absolute) and keeps every link; a name with
// another hard link is replaced by name, the other link keeping the original.
TEST(FileHandling, LinksAreFollowedAndKeptAndHardLinksReplacedByName)
{
    TemporaryFolder folder;
    ASSERT_EQ(::mkdir(folder.file("pictures").c_str(), 0755), 0);
    const ByteVector original = make_png(quadrants(64, 48, false), {.kind = PngKind::Rgb8});
    const std::string real = folder.file("pictures/real.png");
    write_bytes(real, original);
    // The relative target is resolved from the link's own folder, and chain.png points by absolute
    // path at that link.
    ASSERT_EQ(::symlink("pictures/real.png", folder.file("relative.png").c_str()), 0);
    ASSERT_EQ(::symlink(folder.file("relative.png").c_str(), folder.file("chain.png").c_str()), 0);

    const ProcessResult through_chain = run_converter({"-resize", "50%", "50%", folder.file("chain.png")});
    ASSERT_EQ(through_chain.exit_code, 0) << through_chain.standard_error;
    // A 64-wide picture at 50% gives 32. The file at the end of the chain changed, and the links
    // (checked next) did not.
    EXPECT_EQ(inspect(read_bytes(real)).width, 32);
    EXPECT_EQ(std::filesystem::read_symlink(folder.file("relative.png")), "pictures/real.png");
    EXPECT_EQ(std::filesystem::read_symlink(folder.file("chain.png")), folder.file("relative.png"));
    // Both links are still links, and no temporary file is left beside them.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"chain.png", "pictures", "relative.png"}));

    // The original is written back so the hard-link case starts from the full-size picture.
    write_bytes(real, original);
    const std::string other_name = folder.file("hard.png");
    ASSERT_EQ(::link(real.c_str(), other_name.c_str()), 0);
    const ProcessResult hard = run_converter({"-resize", "50%", "50%", real});
    ASSERT_EQ(hard.exit_code, 0) << hard.standard_error;
    EXPECT_EQ(inspect(read_bytes(real)).width, 32);
    // The other name still reads the original bytes, so the converted picture is a new file placed
    // under the converted name only.
    EXPECT_EQ(read_bytes(other_name), original);

    ASSERT_EQ(::symlink("missing.png", folder.file("dangling.png").c_str()), 0);
    const ProcessResult dangling = run_converter({"-resize", "50%", "50%", folder.file("dangling.png")});
    EXPECT_EQ(dangling.exit_code, 1);
    // The failed run leaves the dangling link in place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("dangling.png")));
}

TEST(FileHandling, FileLargerThanTheMemoryCeilingIsRefusedBeforeReading)
{
    TemporaryFolder folder;
    const std::string path = folder.file("photo.png");
    // 3 << 20 bytes is 3 MiB, against a ceiling of 2 << 20 bytes. The message gives them as 3 MB
    // and 2 MB.
    write_bytes(path, ByteVector(3 << 20, 0x55));
    const FolderEntry entry(path);
    Limits limits;
    // Nothing is said to be held already, so the file size alone goes over the ceiling.
    limits.max_memory_bytes = 2 << 20;
    try {
        InputFile input(entry.folder(), entry.name());
        input.read_whole(limits);
        ADD_FAILURE() << "read a file over the ceiling";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(),
                     "picture too large: converting it needs 3 MB, more than the 2 MB this converter allows");
    }
}

TEST(FileHandling, WhatIsHeldCountsWithANeedAndTheWholeCeilingIsNamed)
{
    Limits limits;
    limits.max_memory_bytes = 4 << 20;
    limits.memory_held = 3 << 20;
    // 3 MiB held plus 1 MiB needed equals the 4 MiB ceiling exactly, and that passes.
    EXPECT_NO_THROW(check_memory_need(1 << 20, limits));
    try {
        // 3 MiB plus 2 MiB is 5 MiB. The message names that total and the whole 4 MiB ceiling, not
        // the 1 MiB still free.
        check_memory_need(2 << 20, limits);
        ADD_FAILURE() << "a need over what the ceiling leaves passed";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(),
                     "picture too large: converting it needs 5 MB, more than the 4 MB this converter allows");
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
