// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program/command_line.h"
#include "converter_process.h"

#include <gtest/gtest.h>

namespace pictograve::convert::testing {
namespace {

using Action = CommandLine::Action;

// One argument list with the action it must parse to and, for conversions, the percents and path
// expected.
struct ParseCase {
    std::vector<std::string_view> arguments;
    Action action;
    int width = 0;
    int height = 0;
    std::string path;
};

// Builds a conversion expectation. The string views must outlive the case, as the string literals
// used here do.
ParseCase converts(std::vector<std::string_view> arguments, int width, int height, std::string path)
{
    return {std::move(arguments), Action::Convert, width, height, std::move(path)};
}

// Builds an expectation for any other action, with no percents or path to check.
ParseCase gives(std::vector<std::string_view> arguments, Action action)
{
    return {std::move(arguments), action, 0, 0, ""};
}

// Brackets each argument so that empty ones and ones containing spaces stay visible in failure
// output.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    for (std::string_view argument : c.arguments)
        *out << '[' << argument << ']';
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Parses)
{
    const ParseCase& c = GetParam();
    const CommandLine line = parse_command_line(c.arguments);
    // Streams the parser's error text when the action differs.
    EXPECT_EQ(line.action, c.action) << line.error;
    if (c.action == Action::Convert) {
        EXPECT_EQ(line.percents.width, c.width);
        EXPECT_EQ(line.percents.height, c.height);
        EXPECT_EQ(line.path, c.path);
    } else if (c.action == Action::UsageError) {
        // A usage error must carry an explanation.
        EXPECT_FALSE(line.error.empty());
    }
}

// The percent sign is optional, and values must be whole numbers from 1 to 100. Exactly one path
// is taken: "--" lets a path start with a dash and a bare "-" counts as a path. --help wins even
// after a complete conversion. A repeated -resize or an unknown option is a usage error.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseTest,
    ::testing::Values(converts({"-resize", "40%", "40%", "/out/a.jpg"}, 40, 40, "/out/a.jpg"),
                      converts({"-resize", "1%", "100%", "a b.png"}, 1, 100, "a b.png"),
                      converts({"-resize", "25", "75", "x.gif"}, 25, 75, "x.gif"),
                      converts({"-resize", "40%", "40%", "--", "-x.jpg"}, 40, 40, "-x.jpg"),
                      converts({"-resize", "40%", "40%", "-"}, 40, 40, "-"), gives({"--help"}, Action::Help),
                      gives({"-resize", "40%", "40%", "a.jpg", "--help"}, Action::Help),
                      gives({"--version"}, Action::Version), gives({}, Action::UsageError),
                      gives({"a.jpg"}, Action::UsageError), gives({"-resize", "40%", "40%"}, Action::UsageError),
                      gives({"-resize", "40%", "a.jpg"}, Action::UsageError),
                      gives({"-resize", "0%", "40%", "a.jpg"}, Action::UsageError),
                      gives({"-resize", "101%", "40%", "a.jpg"}, Action::UsageError),
                      gives({"-resize", "40.5%", "40%", "a.jpg"}, Action::UsageError),
                      gives({"-resize", "-40%", "40%", "a.jpg"}, Action::UsageError),
                      gives({"-resize", "%", "40%", "a.jpg"}, Action::UsageError),
                      gives({"-resize", "40%", "40%", "a.jpg", "b.jpg"}, Action::UsageError),
                      gives({"-resize", "40%", "40%", "-x.jpg"}, Action::UsageError),
                      gives({"-resize", "40%", "40%", "-resize", "50%", "50%", "a.jpg"}, Action::UsageError),
                      gives({"-quality", "80", "a.jpg"}, Action::UsageError)));

TEST(CommandLineProcess, HelpAndVersionSucceed)
{
    const ProcessResult help = run_converter({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // The help must show the usage line and name every format listed.
    EXPECT_NE(help.standard_output.find("usage: pictograve-convert -resize"), std::string::npos);
    for (const char* format : {"JPEG", "multi-picture", "PNG", "GIF", "BMP", "WebP", "ICO", "TIFF", "WMF"})
        EXPECT_NE(help.standard_output.find(format), std::string::npos) << format;
    const ProcessResult version = run_converter({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(version.standard_output.rfind("pictograve-convert ", 0), 0u);
}

TEST(CommandLineProcess, UsageErrorsExplainAndFail)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"-resize", "0%", "40%", "a.jpg"}, {"--bogus"}}) {
        // Each case must exit with 2, explain itself on standard error and print nothing on
        // standard output.
        const ProcessResult result = run_converter(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.standard_error.find("usage:"), std::string::npos);
        EXPECT_EQ(result.standard_output, "");
    }
}

}  // namespace
}  // namespace pictograve::convert::testing
