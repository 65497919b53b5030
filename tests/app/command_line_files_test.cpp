// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line_files.h"

#include "app/program_location.h"
#include "util/file_name_text.h"

#include <gtest/gtest.h>

namespace pictograve::testing {
namespace {

using Action = CommandLine::Action;

// One parsed line. what names the case in test output; paths are absolute, and refusedOption stays
// empty unless the action is kRefuse.
struct LineCase {
  const char* what;
  QStringList arguments;  // after the program name
  Action action;
  QStringList paths;
  QStringList toolkitArguments;  // after the program name
  QString refusedOption;
};

// Lets gtest print a failing case by its what text rather than by its bytes.
void PrintTo(const LineCase& line, std::ostream* out) { *out << line.what; }

class CommandLineCase : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCase, IsReadAsExpected) {
  const LineCase& expected = GetParam();
  // Every case prepends the same program path and resolves relative names against "/home/u/work".
  const CommandLine line = ReadCommandLine(QStringList{"/usr/bin/pictograve"} + expected.arguments, "/home/u/work");
  EXPECT_EQ(line.action, expected.action);
  EXPECT_EQ(line.paths, expected.paths);
  // The program path always stays first among the toolkit arguments, even when nothing else is
  // passed on.
  EXPECT_EQ(line.toolkitArguments, QStringList{"/usr/bin/pictograve"} + expected.toolkitArguments);
  EXPECT_EQ(line.refusedOption, expected.refusedOption);
}

// The cases pin down several rules. "../x/./c.png" resolves to "/home/u/x/c.png". After "--" a
// dash starts a name, and a lone "-" is always a name. Help wins even over a later unknown option
// and still keeps its names, while version drops them. A toolkit option keeps its separate value
// ("-platform offscreen"). A near miss, a toolkit option missing its value and a flag given one
// are each refused as typed.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineCase,
    ::testing::Values(
        LineCase{"nothing", {}, Action::kStart, {}, {}, {}},
        LineCase{"files and folders keep their order, relative ones made absolute",
                 {"b.jpg", "/pics/a folder", "../x/./c.png", "/pics/a.gif"},
                 Action::kStart,
                 {"/home/u/work/b.jpg", "/pics/a folder", "/home/u/x/c.png", "/pics/a.gif"},
                 {},
                 {}},
        LineCase{"the same file twice is named twice",
                 {"/p/a.jpg", "/p/a.jpg"},
                 Action::kStart,
                 {"/p/a.jpg", "/p/a.jpg"},
                 {},
                 {}},
        LineCase{"after -- a dash starts a name; a lone dash is a name",
                 {"-", "--", "--help", "-x.jpg"},
                 Action::kStart,
                 {"/home/u/work/-", "/home/u/work/--help", "/home/u/work/-x.jpg"},
                 {},
                 {}},
        LineCase{"help wins over names", {"/p/a.jpg", "--help", "--bogus"}, Action::kShowHelp, {"/p/a.jpg"}, {}, {}},
        LineCase{"short help", {"-h"}, Action::kShowHelp, {}, {}, {}},
        LineCase{"version", {"--version", "/p/a.jpg"}, Action::kShowVersion, {}, {}, {}},
        LineCase{"toolkit options go to the toolkit, names do not",
                 {"-platform", "offscreen", "/p/a.jpg", "--style=fusion", "-reverse"},
                 Action::kStart,
                 {"/p/a.jpg"},
                 {"-platform", "offscreen", "--style=fusion", "-reverse"},
                 {}},
        LineCase{"unknown long option", {"/p/a.jpg", "--bogus"}, Action::kRefuse, {}, {}, "--bogus"},
        LineCase{"unknown short option", {"-q"}, Action::kRefuse, {}, {}, "-q"},
        LineCase{"a near miss of a known option", {"--versions"}, Action::kRefuse, {}, {}, "--versions"},
        LineCase{"a toolkit option without its value", {"-style"}, Action::kRefuse, {}, {}, "-style"},
        LineCase{"a toolkit flag given a value", {"-reverse=1"}, Action::kRefuse, {}, {}, "-reverse=1"}));

TEST(CommandLineTexts, NameTheProgramTheVersionAndTheOption) {
  // Only the opening of each text is fixed, so later lines may change freely.
  EXPECT_TRUE(UsageText("pictograve").startsWith("Usage: pictograve [OPTION]... [FILE|FOLDER]...\n"));
  EXPECT_TRUE(VersionText().startsWith("pictograve "));
  EXPECT_TRUE(VersionText().endsWith("\n"));
  EXPECT_EQ(RefusalText("pictograve", "--bogus"), "pictograve: unknown option '--bogus' (try 'pictograve --help')\n");
}

TEST(CommandLineBytes, ANameThatIsNotUtf8KeepsItsBytesThroughTheLine) {
  // Mixes bytes that are not valid UTF-8 with a valid UTF-8 sequence, in both a name and the
  // working folder.
  const char* argv[] = {"/usr/bin/pictograve", "caf\xe9 \xc3\xa9t\xe9.jpg", "rel/\xff"};
  const QStringList arguments = ArgumentsFromBytes(3, argv);
  const CommandLine line = ReadCommandLine(arguments, PathFromBytes("/home/\xe9"));
  // Only the two names become paths; the program path is not one of them.
  ASSERT_EQ(line.paths.size(), 2);
  // The bytes compare exactly, so any decoding or re-encoding along the way would fail here.
  EXPECT_EQ(PathToBytes(line.paths[0]), QByteArray("/home/\xe9/caf\xe9 \xc3\xa9t\xe9.jpg"));
  EXPECT_EQ(PathToBytes(line.paths[1]), QByteArray("/home/\xe9/rel/\xff"));
}

}  // namespace
}  // namespace pictograve::testing
