// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "thumbnails/run_summary.h"
#include "thumbnails/shell_and_wait.h"
#include "util/file_name_text.h"

namespace pictograve {
namespace {

TEST(RunSummaryTest, DoneAloneOnlyWhenNothingFailed) {
  // An empty failure list gives "Done." alone.
  EXPECT_EQ(RunSummaryText(3, {}), "Done.");
  EXPECT_EQ(RunSummaryText(3, {{"/in/a.jpg", "not a picture"}, {"/in/b.png", "it could not be copied"}}),
            "Done.\n\n2 of 3 files failed:\n/in/a.jpg: not a picture\n/in/b.png: it could not be copied");
  // With one file in all, the count line says "file", not "files".
  EXPECT_EQ(RunSummaryText(1, {{"/in/a.jpg", "broken"}}), "Done.\n\n1 of 1 file failed:\n/in/a.jpg: broken");
  // A byte that is no character shows as the replacement mark.
  EXPECT_EQ(RunSummaryText(1, {{PathFromBytes("/in/caf\xe9.jpg"), "broken"}}),
            QString::fromUtf8("Done.\n\n1 of 1 file failed:\n/in/caf\xef\xbf\xbd.jpg: broken"));
}

// The names stop after twenty. There are 23 failures, so the lines are "Done.", a blank line, the
// count line, 20 names, and "and 3 more.": 24 lines in all.
TEST(RunSummaryTest, ALongListIsCutAfterTwentyNames) {
  std::vector<FailedFile> failures;
  for (int i = 1; i <= 23; ++i) failures.push_back({QStringLiteral("/in/%1.jpg").arg(i), "broken"});
  const QStringList lines = RunSummaryText(30, failures).split('\n');
  ASSERT_EQ(lines.size(), 3 + 20 + 1);
  EXPECT_EQ(lines[2], "23 of 30 files failed:");
  EXPECT_EQ(lines[22], "/in/20.jpg: broken");
  EXPECT_EQ(lines[23], "and 3 more.");
}

// The reason is taken from the converter's error-output line that begins with this file's name and
// ": ". Other lines and a trailing carriage return are dropped. Control characters in the name are
// matched in their escaped form, and a non-UTF-8 name is matched by its bytes.
TEST(RunSummaryTest, ReasonsComeFromTheConvertersOwnWords) {
  struct Case {
    int exitCode;
    QString errorOutput;
    QString file;
    QString expected;
  };
  const QString latin1 = PathFromBytes("/out/caf\xe9.jpg");
  // Lines naming another file, a longer name such as "a.jpg.tmp", or "?" in place of the Latin-1
  // byte do not match, so the exit code is reported instead.
  const Case cases[] = {
      {1, "/out/a.jpg: not a picture this converter reads\n", "/out/a.jpg", "not a picture this converter reads"},
      {1, "warning: something\n/out/a.jpg: truncated file\r\nmore noise\n", "/out/a.jpg", "truncated file"},
      {1, PathFromBytes("/out/caf\xe9.jpg: truncated file\n"), latin1, "truncated file"},
      {1, "/out/a\\nb\\x01.jpg: truncated file\n", "/out/a\nb\x01.jpg", "truncated file"},
      {1, "/out/a\\nb\\x1B.jpg: truncated file\n", "/out/a\nb\x1b.jpg", "truncated file"},
      // Without this file's own line the exit code is all there is to say.
      {2, "usage: pictograve-convert -resize P% P% FILE\n", "/out/a.jpg", "the converter ended with code 2"},
      {1, "/out/b.jpg: truncated file\n/out/a.jpg.tmp: no space\n", "/out/a.jpg", "the converter ended with code 1"},
      {1, "/out/caf?.jpg: truncated file\n", latin1, "the converter ended with code 1"},
      {137, "", "/out/a.jpg", "the converter ended with code 137"},
      {kStartErrorOffset + 53, "", "/out/a.jpg", "the converter could not be started (File not found)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConversionFailureReason(c.exitCode, c.errorOutput, c.file), c.expected)
        << c.exitCode << " " << c.errorOutput.toStdString();
  }
}

}  // namespace
}  // namespace pictograve
