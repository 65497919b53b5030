#include "basics/conversion_error.h"
#include "files/file_replacer.h"
#include "program/command_line.h"
#include "program/convert_file.h"
#include "program/failure_line.h"

#include <csignal>
#include <cstdio>
#include <new>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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

    install_cleanup_on_signals();
    // Over a file-size limit a write then fails with EFBIG and is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string reason;
    try {
        for (const std::string& warning : convert_file(line.path, line.percents))
            std::fprintf(stderr, "%s: warning: %s\n", file_name_for_line(line.path).c_str(), warning.c_str());
        return 0;
    } catch (const ConversionError& error) {
        reason = error.what();
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& error) {
        reason = error.what();
    }
    std::fprintf(stderr, "%s: %s\n", file_name_for_line(line.path).c_str(), reason.c_str());
    return kExitFailed;
}
