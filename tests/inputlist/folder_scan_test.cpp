// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "inputlist/folder_listing.h"
#include "inputlist/folder_scan.h"
#include "support/file_fixtures.h"
#include "support/scripted_user_interface.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

using testing::ScriptedUserInterface;
using testing::TempFolder;

// Counts the window-message passes, and runs an optional action in them.
class CountingPump {
 public:
  // Swaps in a window-message pump for the lifetime of this object. Each pass bumps count, then
  // runs the action if one was given, so a test can act at a chosen pass.
  explicit CountingPump(std::function<void()> action = {}) : action_(std::move(action)) {
    ReplaceWindowMessagePump([this] {
      ++count;
      if (action_) action_();
    });
  }
  // Puts back an empty pump, so later code never calls into this destroyed object through the
  // captured this.
  ~CountingPump() { ReplaceWindowMessagePump({}); }
  int count = 0;

 private:
  std::function<void()> action_;
};

// The list goes in holding only the root with a trailing slash and comes back with the found
// folders after it. Every expected path below ends in a slash for this reason.
QStringList Scan(const QString& root, ScriptedUserInterface& ui) {
  QStringList folders{root + "/"};
  GetSubDirectories2016(folders, true, ui);
  return folders;
}

// Cuts off the first root.size() characters of each entry, so expectations read "/a/" instead of
// full temporary paths. Each entry must start with root.
QStringList Relative(const QStringList& folders, const QString& root) {
  QStringList relative;
  for (const QString& folder : folders) relative << folder.mid(root.size());
  return relative;
}

TEST(FolderScanTest, CollectsLevelByLevel) {
  TempFolder temp;
  // The expected order is breadth first and sorted within each level: root, then a, b, c, then a1,
  // a2, b1, then a11. The file under a never appears.
  for (const char* folder : {"b/b1", "a/a1/a11", "a/a2", "c"}) temp.makeFolder(folder);
  temp.write("a/file-not-folder.txt");
  ScriptedUserInterface ui;
  CountingPump pump;

  const QStringList folders = Scan(temp.path(), ui);

  EXPECT_EQ(Relative(folders, temp.path()),
            (QStringList{"/", "/a/", "/b/", "/c/", "/a/a1/", "/a/a2/", "/b/b1/", "/a/a1/a11/"}));
  EXPECT_TRUE(ui.messages.empty());
  // The window keeps repainting: at least one pass per folder examined.
  EXPECT_GE(pump.count, folders.size());
}

TEST(FolderScanTest, LeavesOutWhatCannotOrMustNotBeEntered) {
  // Without this, root could still enter the folder that is chmod 0 below, and locked would be
  // listed.
  testing::GiveUpRootFileOverrides();
  TempFolder temp;
  temp.makeFolder("open/inner");
  temp.makeFolder("locked/inner");
  temp.makeFolder("bad\x01name/inner");
  temp.makeFolder("odd" + QString(QChar(0x85)) + "name");
  temp.makeFolder("why?");
  temp.makeFolder("Trip *2023*");
  temp.makeFolderNamed("\xe9t\xe9/inner");
  temp.makeFolder(QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"));
  temp.makeFolder(".hidden");
  ::chmod(temp.file("locked").toUtf8().constData(), 0);
  ScriptedUserInterface ui;

  // locked is made unreadable just before this and given back 0755 right after it, so the
  // temporary folder can still be removed.
  const QStringList folders = Scan(temp.path(), ui);
  ::chmod(temp.file("locked").toUtf8().constData(), 0755);

  // locked is left out, and so are the names made with a \x01 byte, with QChar(0x85) and from raw
  // bytes, along with their inner folders. Wildcard and question-mark names, the hidden folder and
  // the name built with fromUtf8 stay. Trip sorts between open and why?, so names at one level
  // compare without regard to case.
  EXPECT_EQ(Relative(folders, temp.path()),
            (QStringList{"/", "/.hidden/", "/open/", "/Trip *2023*/", "/why?/",
                         QString::fromUtf8("/\xe5\x86\x99\xe7\x9c\x9f/"), "/open/inner/"}));
  // Skipped folders raise no message. On failure, the texts are printed to show which folder did.
  EXPECT_TRUE(ui.messages.empty()) << ui.messageTexts().join("\n").toStdString();
}

TEST(FolderScanTest, SymbolicLinksBackIntoTheTreeAreNotEntered) {
  TempFolder temp;
  temp.makeFolder("sub/deeper");
  temp.makeFolder("elsewhere");
  // Two loops in one folder would double the paths at every level.
  ASSERT_EQ(::symlink("..", temp.file("sub/up").toUtf8().constData()), 0);
  ASSERT_EQ(::symlink(".", temp.file("sub/here").toUtf8().constData()), 0);
  // An absolute link to the top folder counts as a way back into the tree, just like the relative
  // . and .. links.
  ASSERT_EQ(::symlink(temp.path().toUtf8().constData(), temp.file("sub/deeper/top").toUtf8().constData()), 0);
  // A link to a folder outside its own ancestry is entered as usual.
  ASSERT_EQ(::symlink("../elsewhere", temp.file("sub/side").toUtf8().constData()), 0);
  ScriptedUserInterface ui;

  const QStringList folders = Scan(temp.path(), ui);

  // Of the four links, only side is listed. up, here and top lead into the link's own ancestry and
  // are dropped. Nothing appears below side, because elsewhere is empty.
  EXPECT_EQ(folders, (QStringList{temp.path() + "/", temp.path() + "/elsewhere/", temp.path() + "/sub/",
                                  temp.path() + "/sub/deeper/", temp.path() + "/sub/side/"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST(FolderScanTest, LinksBetweenSiblingFoldersEndAtTheFirstReturn) {
  TempFolder temp;
  temp.makeFolder("a");
  temp.makeFolder("b");
  for (const char* name : {"a/to-b-1", "a/to-b-2"})
    ASSERT_EQ(::symlink("../b", temp.file(name).toUtf8().constData()), 0);
  for (const char* name : {"b/to-a-1", "b/to-a-2"})
    ASSERT_EQ(::symlink("../a", temp.file(name).toUtf8().constData()), 0);
  ScriptedUserInterface ui;

  const QStringList folders = Relative(Scan(temp.path(), ui), temp.path());

  // The sibling links are entered once, since b is not an ancestor of a. Inside /a/to-b-1/, the
  // links to a lead back to an ancestor and are not entered, so the walk stops at the second level
  // instead of bouncing between the two.
  EXPECT_EQ(folders, (QStringList{"/", "/a/", "/b/", "/a/to-b-1/", "/a/to-b-2/", "/b/to-a-1/", "/b/to-a-2/"}));
}

TEST(FolderScanTest, FolderGoneBeforeMergeIsReportedAndScanGoesOn) {
  TempFolder temp;
  temp.makeFolder("a/vanishing");
  temp.makeFolder("b");
  ScriptedUserInterface ui;
  // The passes, in order: examine the top folder, read its names ".", "..",
  // "a", "b" (5); examine a, read ".", "..", "vanishing", examine b, read
  // ".", ".." (12); examine vanishing, read ".", ".." (15); then merge
  // vanishing into a's level (16). It disappears right there, after it was
  // seen to exist and before it is examined.
  int passes = 0;
  // passes counts apart from pump.count, only to pick the sixteenth pass, where the folder is
  // deleted.
  CountingPump pump([&] {
    if (++passes == 16) QDir(temp.file("a/vanishing")).removeRecursively();
  });

  const QStringList folders = Scan(temp.path(), ui);

  // The vanished folder gets no entry, while b, listed before it, stays. The error is reported
  // once and the scan carries on.
  EXPECT_EQ(Relative(folders, temp.path()), (QStringList{"/", "/a/", "/b/"}));
  ASSERT_EQ(ui.messages.size(), 1u);
  // Only the start is compared: the error name, then the place it arose, with a line number that
  // follows.
  EXPECT_TRUE(ui.messages[0].text.startsWith(
      "Path not found\r\nin FerrowTitle2021/08/31.AddFolder.GetSubDirectories2016 at line "))
      << ui.messages[0].text.toStdString();
}

TEST(FolderScanTest, RootFolderHoweverSpelled) {
  // A path made only of slashes is the root, however many there are. The empty string is not.
  EXPECT_TRUE(IsRootFolder("/"));
  EXPECT_TRUE(IsRootFolder("//"));
  EXPECT_FALSE(IsRootFolder("/tmp/"));
  EXPECT_FALSE(IsRootFolder(""));
}

TEST(FileListingTest, ListsMatchingFilesOnlyAndNeverYields) {
  TempFolder temp;
  for (const char* name : {"b.jpg", "A.JPG", ".hidden.jpg", "c.png", "~tmp.jpg"}) temp.write(name);
  temp.makeFolder("folder.jpg");
  ASSERT_EQ(::symlink("gone", temp.file("dangling.jpg").toUtf8().constData()), 0);
  ASSERT_EQ(::symlink("b.jpg", temp.file("link.jpg").toUtf8().constData()), 0);
  CountingPump pump;

  // Matching ignores case and keeps hidden and ~ names. The folder named folder.jpg and the
  // dangling link are dropped, while the link to a real file stays. The order is case-insensitive.
  EXPECT_EQ(ListFilesInFolder(temp.path(), "*.jpg"),
            (QStringList{".hidden.jpg", "A.JPG", "b.jpg", "link.jpg", "~tmp.jpg"}));
  // A trailing slash on the folder is accepted.
  EXPECT_EQ(ListFilesInFolder(temp.path() + "/", "*.gif"), QStringList{});
  // A missing folder gives an empty list, not an error.
  EXPECT_EQ(ListFilesInFolder(temp.file("missing"), "*.*"), QStringList{});
  // Zero passes: listing never pumps window messages.
  EXPECT_EQ(pump.count, 0);
}

}  // namespace
}  // namespace pictograve
