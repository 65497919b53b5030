#include <gtest/gtest.h>

#include "thumbnails/run_summary.h"
#include "thumbnails/shell_and_wait.h"

namespace pictograve {
namespace {

TEST(RunSummaryTest, DoneAloneOnlyWhenNothingFailed) {
  EXPECT_EQ(RunSummaryText(3, {}), "Done.");
  EXPECT_EQ(RunSummaryText(3, {{"/in/a.jpg", "not a picture"}, {"/in/b.png", "it could not be copied"}}),
            "Done.\n\n2 of 3 files failed:\n/in/a.jpg: not a picture\n/in/b.png: it could not be copied");
  EXPECT_EQ(RunSummaryText(1, {{"/in/a.jpg", "broken"}}), "Done.\n\n1 of 1 file failed:\n/in/a.jpg: broken");
}

TEST(RunSummaryTest, ALongListIsCutAfterTwentyNames) {
  std::vector<FailedFile> failures;
  for (int i = 1; i <= 23; ++i) failures.push_back({QStringLiteral("/in/%1.jpg").arg(i), "broken"});
  const QStringList lines = RunSummaryText(30, failures).split('\n');
  ASSERT_EQ(lines.size(), 3 + 20 + 1);
  EXPECT_EQ(lines[2], "23 of 30 files failed:");
  EXPECT_EQ(lines[22], "/in/20.jpg: broken");
  EXPECT_EQ(lines[23], "and 3 more.");
}

TEST(RunSummaryTest, ReasonsComeFromTheConvertersOwnWords) {
  struct Case { int exitCode; QString errorOutput; QString expected; };
  const Case cases[] = {
      {1, "/out/a.jpg: not a picture this converter reads\n", "not a picture this converter reads"},
      {1, "warning: something\n/out/a.jpg: truncated file\nmore noise\n", "truncated file"},
      {2, "usage: pictograve-convert -resize P% P% FILE\n", "usage: pictograve-convert -resize P% P% FILE"},
      {137, "", "the converter ended with code 137"},
      {kStartErrorOffset + 53, "", "the converter could not be started (File not found)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConversionFailureReason(c.exitCode, c.errorOutput, "/out/a.jpg"), c.expected) << c.exitCode;
  }
}

}  // namespace
}  // namespace pictograve
