// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "converter_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictograve::convert::testing {

namespace {

// Starts the converter, or another program, as a child process and gathers its results. spawn
// forks, points the child's standard output and error at two pipes when asked, applies the
// ProcessOptions limits in the child and execs. collect drains both pipes to end of file before
// reaping the child, so a child that fills a pipe never blocks against a parent that is waiting
// for it. run_converter pairs the two in one call, while start_converter and wait_for split them
// and use no pipes.
struct Pipes {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
};

// Only async-signal-safe calls: this runs in the child between fork and exec.
void drop_override_capabilities()
{
    // Drops each capability from the bounding set so a later exec cannot regain it, clears the
    // ambient set, and then clears the three thread sets below.
    const int capabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (int capability : capabilities)
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);  // fails harmlessly where not held
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    // Version 3 reports each set as two 32-bit words, so capability / 32 picks the word and
    // capability % 32 the bit; a failed capget leaves the sets untouched.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    for (int capability : capabilities) {
        const unsigned int bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    ::syscall(SYS_capset, &header, data);
}

int spawn(const std::vector<std::string>& command, const ProcessOptions& options, Pipes* pipes)
{
    // argv points into command's strings, and building it before fork keeps allocation out of the
    // child.
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // Both pipes are close-on-exec, so after exec the child holds only the dup2 copies on
    // descriptors 1 and 2, which lack that flag.
    if (pipes != nullptr && (::pipe2(pipes->out, O_CLOEXEC) != 0 || ::pipe2(pipes->err, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (pipes != nullptr) {
            ::dup2(pipes->out[1], STDOUT_FILENO);
            ::dup2(pipes->err[1], STDERR_FILENO);
        }
        // Status 126 marks a failed directory change and 127 a failed exec.
        if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0)
            ::_exit(126);
        if (options.without_override_capabilities)
            drop_override_capabilities();
        // Soft and hard limits are set alike, so the child cannot raise them again.
        if (options.file_size_limit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a too-large write then fails with EFBIG
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                               static_cast<rlim_t>(options.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.data_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.data_limit), static_cast<rlim_t>(options.data_limit)};
            ::setrlimit(RLIMIT_DATA, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Unless the parent closes its write ends, the read ends never reach end of file and collect
    // would hang.
    if (pipes != nullptr) {
        ::close(pipes->out[1]);
        ::close(pipes->err[1]);
    }
    return pid;
}

ProcessResult collect(int pid, Pipes* pipes)
{
    ProcessResult result;
    if (pipes != nullptr) {
        pollfd fds[2] = {{pipes->out[0], POLLIN, 0}, {pipes->err[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.standard_output, &result.standard_error};
        int open = 2;
        // Runs until both pipes have closed; a hang-up shows in revents and makes the read return
        // 0.
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                char buffer[4096];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(got));
                } else {
                    ::close(fds[i].fd);
                    // poll skips negative descriptors, so a closed pipe is not polled again.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // exit_code stays -1 after a death by signal, and signal_number stays 0 after a normal exit.
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal_number = WTERMSIG(status);
    }
    return result;
}

std::vector<std::string> with_converter(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{converter_path()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

}  // namespace

std::string converter_path()
{
    const char* overridden = std::getenv("PICTOGRAVE_CONVERTER");
    // An unset or empty PICTOGRAVE_CONVERTER falls back to the built-in path.
    return overridden != nullptr && *overridden != '\0' ? overridden : PICTOGRAVE_CONVERTER_PATH;
}

ProcessResult run_converter(const std::vector<std::string>& arguments, const ProcessOptions& options)
{
    Pipes pipes;
    const int pid = spawn(with_converter(arguments), options, &pipes);
    return collect(pid, &pipes);
}

int start_converter(const std::vector<std::string>& arguments)
{
    // Without pipes the child writes straight to this process's standard output and error.
    return spawn(with_converter(arguments), {}, nullptr);
}

ProcessResult wait_for(int pid)
{
    return collect(pid, nullptr);
}

bool restriction_denies_writing(const std::string& folder)
{
    const std::string probe = folder + "/.probe";
    ProcessOptions options;
    options.without_override_capabilities = true;
    Pipes pipes;
    // sh -c binds the argument after the script to $0, so the probe path is never spliced into the
    // script text.
    const int pid = spawn({"/bin/sh", "-c", ": > \"$0\"", probe}, options, &pipes);
    collect(pid, &pipes);
    // Only the file's existence decides. If the file appears, the restriction failed and the file
    // is removed; if it is absent for any reason, including sh failing, writing counts as denied.
    if (::access(probe.c_str(), F_OK) == 0) {
        ::unlink(probe.c_str());
        return false;
    }
    return true;
}

}  // namespace pictograve::convert::testing
