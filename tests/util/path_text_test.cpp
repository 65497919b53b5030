// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "util/desktop_folder.h"
#include "util/paths.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

TEST(PathText, ParentFolderAndFileName) {
  struct Case {
    const char* path;
    const char* parent;
    const char* name;
  };
  // The parent keeps its trailing slash. A path ending in a slash is all parent with an empty
  // name, and a bare name has an empty parent.
  const Case cases[] = {
      {"/a/b.jpg", "/a/", "b.jpg"}, {"b.jpg", "", "b.jpg"}, {"/a/b/", "/a/b/", ""}, {"/", "/", ""}, {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
  }
}

TEST(PathText, NormalizeBackslashesCollapsesInOnePass) {
  // As the cases show, pairs of slashes inside a path merge one at a time left to right without
  // rescanning, so three or four slashes become two, while a leading run collapses to one, e.g.
  // "////a//b" gives "/a/b".
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"/a//b.jpg", "/a/b.jpg"},
      {"/a///b.jpg", "/a//b.jpg"},
      {"/a////b.jpg", "/a//b.jpg"},
      {"a//b", "a/b"},
      {"/", "/"},
      {"////", "/"},
      {"//a/b", "/a/b"},
      {"////a//b", "/a/b"},
      {"/home/x/\xc3\xa9t\xc3\xa9//p.png", "/home/x/\xc3\xa9t\xc3\xa9/p.png"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(NormalizeBackslashes(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  }
}

TEST(DesktopFolder, EndsInOneSeparatorAndFailsWithoutALocation) {
  // A separator is added only when the location lacks one.
  EXPECT_EQ(DesktopFolderFromLocation("/home/u/Desktop"), "/home/u/Desktop/");
  EXPECT_EQ(DesktopFolderFromLocation("/home/u/Desktop/"), "/home/u/Desktop/");
  try {
    // An empty location must raise kInvalidArgument rather than return a bare separator.
    DesktopFolderFromLocation("");
    FAIL() << "no error raised";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), error_number::kInvalidArgument);
  }
  // The desktop folder the system reports ends in a separator too.
  EXPECT_TRUE(GetDesktopFolder().endsWith('/'));
}

}  // namespace
}  // namespace pictograve
