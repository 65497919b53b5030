// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "basics/conversion_error.h"
#include "basics/picture_size.h"
#include "files/file_replacer.h"
#include "program/allocation_watch.h"
#include "program/command_line.h"
#include "program/convert_file.h"
#include "program/failure_line.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The data limit sits this far above the memory ceiling: the program itself,
// its stacks and the allocator's slack, which the formulas do not count.
constexpr std::uint64_t kBackstopMarginBytes = std::uint64_t{64} << 20;

// Sanitizers reserve terabytes for their own bookkeeping, and a debug build
// is for finding faults: only release builds limit themselves.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr bool kLimitOwnMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kLimitOwnMemory = false;
#else
constexpr bool kLimitOwnMemory = true;
#endif
#else
constexpr bool kLimitOwnMemory = true;
#endif

std::string too_large_reason()
{
    return "picture too large: converting it needs more memory than this converter may use";
}

// The line a fault after a failed allocation leaves, made before converting:
// a signal handler may not build strings.
char g_too_large_line[PATH_MAX + 256];
std::size_t g_too_large_line_length = 0;
// Standard error as it is now: a codec may have it silenced when it faults.
int g_fault_report_fd = STDERR_FILENO;
// The failure line is written once, whichever thread gets there first.
std::atomic<bool> g_failure_reported{false};

void prepare_too_large_line(const std::string& path)
{
    const std::string line = pictograve::convert::file_name_for_line(path) + ": " + too_large_reason() + "\n";
    g_too_large_line_length = std::min(line.size(), sizeof g_too_large_line);
    std::memcpy(g_too_large_line, line.data(), g_too_large_line_length);
    const int copy = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0)
        g_fault_report_fd = copy;
}

// Some codec libraries do not check every allocation and fault when one
// fails: that fault is still the memory limit, and is reported as such.
void report_fault_after_failed_allocation()
{
    if (!pictograve::convert::allocation_failed())
        return;
    if (!g_failure_reported.exchange(true)) {
        [[maybe_unused]] const ssize_t written = ::write(g_fault_report_fd, g_too_large_line, g_too_large_line_length);
    }
    ::_exit(kExitFailed);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace pictograve::convert;
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = parse_command_line(arguments);
    switch (line.action) {
    case CommandLine::Action::Help: std::fputs(usage_text().c_str(), stdout); return 0;
    case CommandLine::Action::Version: std::puts("pictograve-convert " PICTOGRAVE_VERSION); return 0;
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "pictograve-convert: %s\n%s", line.error.c_str(), usage_text().c_str());
        return kExitUsage;
    case CommandLine::Action::Convert: break;
    }

    prepare_too_large_line(line.path);
    install_cleanup_on_signals(report_fault_after_failed_allocation);
    // Over a file-size limit a write then fails with EFBIG and is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    if (kLimitOwnMemory)
        limit_own_memory(kDefaultMaxMemoryBytes + kBackstopMarginBytes);
    std::string reason;
    try {
        for (const std::string& warning : convert_file(line.path, line.percents))
            std::fprintf(stderr, "%s: warning: %s\n", file_name_for_line(line.path).c_str(), warning.c_str());
        return 0;
    } catch (const ConversionError& error) {
        reason = error.what();
    } catch (const std::bad_alloc&) {
        reason = too_large_reason();
    } catch (const std::system_error& error) {
        // A thread whose stack cannot be mapped.
        reason = error.code() == std::errc::resource_unavailable_try_again ? too_large_reason() : error.what();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // However a codec reported it, a failed allocation is the memory limit.
    if (allocation_failed())
        reason = too_large_reason();
    if (!g_failure_reported.exchange(true))
        std::fprintf(stderr, "%s: %s\n", file_name_for_line(line.path).c_str(), reason.c_str());
    return kExitFailed;
}
