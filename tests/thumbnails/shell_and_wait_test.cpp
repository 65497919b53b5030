// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QThread>
#include <cerrno>

#include "fake_programs.h"
#include "support/file_fixtures.h"
#include "thumbnails/shell_and_wait.h"
#include "util/progress_display.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

using testing::PretendedPeriods;
using testing::TempFolder;
using testing::WriteScript;

// A call with no arguments, for programs that need none.
ProgramCall Call(const QString& program) { return {program, {}}; }

// A bar set to known values, so a test can check that ShellAndWait puts them back.
RememberedProgress BarShowing(const QString& text, int value) {
  RememberedProgress bar;
  bar.setText(text);
  bar.setValue(value);
  return bar;
}

TEST(ShellAndWaitTest, ReturnsTheExitCodeAndWhatTheProgramSaidOnItsErrorOutput) {
  TempFolder folder;
  struct Case {
    QString body;
    int exitCode;
    QString errorOutput;
  };
  // A script killed by signal 9 reports 128 + 9 = 137, the way a shell reports it.
  const Case cases[] = {
      {"exit 0", 0, ""},
      {"exit 3", 3, ""},
      {"echo \"$1: not a picture\" >&2; exit 1", 1, "/out/a.jpg: not a picture\n"},
      {"kill -9 $$", 128 + 9, ""},
  };
  for (const auto& c : cases) {
    const QString program = WriteScript(folder, "fake", c.body);
    RememberedProgress bar = BarShowing("Processing: a.jpg", 50);
    QString errorOutput;
    // The last braces give no poll period of its own, so the default applies, and a string that
    // receives what the program wrote to its error output.
    EXPECT_EQ(ShellAndWait({program, {"/out/a.jpg"}}, 0, &bar, bar.text(), bar.value(), 2, {nullptr, &errorOutput}),
              c.exitCode)
        << c.body.toStdString();
    EXPECT_EQ(errorOutput, c.errorOutput);
    // The text and value given are the bar's own, and a quick program leaves the bar showing them.
    EXPECT_EQ(bar.text(), "Processing: a.jpg");
    EXPECT_EQ(bar.value(), 50);
  }
}

TEST(ShellAndWaitTest, AStartFailureReturnsItsCodeAndLeavesTheBarAlone) {
  TempFolder folder;
  const QString notExecutable = folder.write("plain", "#!/bin/sh\nexit 0\n");
  // Sixty-four 0x01 bytes, made executable, form a file that is no runnable program.
  const QString notAProgram = folder.write("garbage", QByteArray(64, '\x01'));
  ::chmod(notAProgram.toUtf8().constData(), 0700);
  struct Case {
    QString program;
    int expected;
  };
  // A missing path, a name not found on the search path, and an empty name share one code. A plain
  // file and a folder share another. A runnable file that is no program gets a third.
  const Case cases[] = {
      {folder.file("missing"), -2147221451},
      {"pictograve-no-such-program", -2147221451},
      {"", -2147221451},
      {notExecutable, kStartErrorOffset + 70},
      {folder.path(), kStartErrorOffset + 70},
      {notAProgram, kStartErrorOffset + 75},
  };
  for (const auto& c : cases) {
    RememberedProgress bar = BarShowing("Processing: a.jpg", 50);
    // Other text and value are passed, yet a program that never starts leaves the bar as it was.
    EXPECT_EQ(ShellAndWait(Call(c.program), 0, &bar, "changed", 10, 2), c.expected) << c.program.toStdString();
    EXPECT_EQ(bar.text(), "Processing: a.jpg");
    EXPECT_EQ(bar.value(), 50);
  }
}

TEST(ShellAndWaitTest, WaitingTextAfterFiftyPeriodsThenTheTextComesBack) {
  TempFolder folder;
  const QString program = WriteScript(folder, "fake", "exit 0");
  struct Case {
    QString progressText;
    QString waitingAt50;
    QString waitingAt52;
    QString after;
  };
  const Case cases[] = {
      {"Processing: a.jpg", "Processing: a.jpg, Please wait.. 0", "Processing: a.jpg, Please wait.. 2",
       "Processing: a.jpg"},
      {"", "Please wait.. 0", "Please wait.. 2", "Progress Bar"},
  };
  for (const auto& c : cases) {
    RememberedProgress bar = BarShowing(c.progressText, 25);
    // There are 52 pretended periods and then the real wait, which makes 53 records. The text is
    // unchanged up to seen[49]. From 50 on, the waiting text appears with a counter. An empty
    // progress text shows the waiting text alone, and afterwards "Progress Bar".
    PretendedPeriods periods(52, &bar);
    EXPECT_EQ(ShellAndWait(Call(program), 0, &bar, c.progressText, 25, 4, {&periods}), 0);
    ASSERT_EQ(periods.seen.size(), 53u);
    EXPECT_EQ(periods.seen[49].text, c.progressText);
    EXPECT_EQ(periods.seen[50].text, c.waitingAt50);
    EXPECT_EQ(periods.seen[52].text, c.waitingAt52);
    EXPECT_EQ(bar.text(), c.after);
  }
}

TEST(ShellAndWaitTest, TheBarIsNudgedEveryHundredAndFiftyPeriodsUpToItsCap) {
  TempFolder folder;
  const QString program = WriteScript(folder, "fake", "exit 0");
  // step = round(100 / count / 10), cap = round(100 / count + value - step),
  // both rounding halves to even.
  struct Case {
    int count;
    int value;
    int periods;
    int expected;
  };
  // The first nudge comes after 200 periods, then one every 150. With 4 files at 25, the step is
  // round(2.5) = 2. After 3050 periods, 20 nudges would pass 48, so the bar stops at the cap.
  const Case cases[] = {
      {4, 25, 199, 25},  // no nudge yet
      {4, 25, 200, 27},  // step 2.5 -> 2
      {4, 25, 350, 29},
      {4, 25, 50 + 150 * 20, 48},    // cap: value + 25 - 2
      {4, 100, 50 + 150 * 20, 100},  // the last file's cap lies past the bar's end
      {8, 12, 50 + 150 * 30, 24},    // cap 23.5 -> 24
      {8, 13, 50 + 150 * 30, 24},    // cap 24.5 -> 24
      {16, 50, 200, 51},             // step 0.625 -> 1
      {20, 5, 50 + 150 * 3, 5},      // step 0.5 -> 0: the bar stays
  };
  for (const auto& c : cases) {
    RememberedProgress bar = BarShowing("Processing: a.jpg", c.value);
    PretendedPeriods periods(c.periods);
    // The bar starts at the case's value, and the same value is passed as the file's progress.
    ShellAndWait(Call(program), 0, &bar, bar.text(), c.value, c.count, {&periods});
    EXPECT_EQ(bar.value(), c.expected) << c.count << " files, value " << c.value << ", " << c.periods << " periods";
  }
}

TEST(ShellAndWaitTest, WithoutABarItOnlyWaits) {
  TempFolder folder;
  PretendedPeriods periods(80);
  // With no bar, only the exit code, 5, comes back.
  EXPECT_EQ(ShellAndWait(Call(WriteScript(folder, "fake", "exit 5")), 0, nullptr, "", 0, 1, {&periods}), 5);
}

TEST(ShellAndWaitTest, WindowStyleOutsideItsRangeBecomesSix) {
  struct Case {
    std::optional<int> given;
    int used;
  };
  // No value, -1 and 7 become 6. Values from 0 to 6 pass through.
  const Case cases[] = {{std::nullopt, 6}, {-1, 6}, {7, 6}, {0, 0}, {3, 3}, {6, 6}};
  for (const auto& c : cases) EXPECT_EQ(ClampWindowStyle(c.given), c.used) << c.given.value_or(-99);
}

TEST(ShellAndWaitTest, EndingTheProgramStopsTheRunningConverterAndLetsItTidyUp) {
  TempFolder folder;
  const QString pidFile = folder.file("pid");
  // Like our converter, the fake removes its unfinished file when asked to stop.
  const QString unfinished = folder.write("unfinished");
  // The pid is written to a temporary file and renamed, so the hook sees the pid file only once it
  // is whole. The TERM trap removes the unfinished file, stops the background sleep and exits with
  // 143.
  const QString program = WriteScript(folder, "fake",
                                      "trap 'rm -f \"" + unfinished +
                                          "\"; kill $!; exit 143' TERM\n"
                                          "echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; sleep 60 & wait");
  ReplaceWindowMessagePump([&] {
    if (QFile::exists(pidFile)) MarkProgramEnding();
    // The one-millisecond pause keeps the wait loop from spinning at full speed.
    QThread::msleep(1);
  });
  EXPECT_THROW(ShellAndWait({program, {pidFile}}, 0, nullptr, "", 0, 1), ProgramEnding);
  ReplaceWindowMessagePump({});
  ClearProgramEnding();

  const pid_t pid = testing::ReadBytes(pidFile).trimmed().toInt();
  ASSERT_GT(pid, 0);
  // kill with signal 0 failing with ESRCH shows the script's process is gone.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // The unfinished file is gone, so the script's TERM trap ran before it ended.
  EXPECT_FALSE(QFile::exists(unfinished));
}

}  // namespace
}  // namespace pictograve
