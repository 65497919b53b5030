// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace pictograve::convert::testing {

struct ProcessOptions {
    // Runs without the capabilities that let root write anywhere, so a
    // read-only folder is read-only for the converter even under root.
    bool without_override_capabilities = false;
    // Largest file the converter may write (RLIMIT_FSIZE), 0 for no limit;
    // stands in for a full disk.
    long long file_size_limit = 0;
    // Largest data segment (RLIMIT_DATA), 0 for no limit: makes allocations
    // fail where memory would run out.
    long long data_limit = 0;
    std::string working_directory;  // empty: the test's own
};

struct ProcessResult {
    int exit_code = -1;  // -1 when killed by a signal
    int signal_number = 0;
    std::string standard_output;
    std::string standard_error;
};

std::string converter_path();

// Runs the converter with `arguments` and waits for it.
ProcessResult run_converter(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// Starts the converter and returns its process id without waiting.
int start_converter(const std::vector<std::string>& arguments);
ProcessResult wait_for(int pid);

// Whether a process restricted as above really cannot create a file in `folder`.
bool restriction_denies_writing(const std::string& folder);

}  // namespace pictograve::convert::testing
